// The one reset of the start-up order: each layer's module state, changed,
// comes back to its start.
#include "updater/startup.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/screen.h"
#include "engine/status.h"
#include "files/program_launch.h"
#include "maint/maint_screen.h"
#include "maint/record_scan.h"
#include "maint/record_store.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "settings/registry_settings.h"
#include "ui/console_setup.h"
#include "ui/dialog.h"
#include "ui/window.h"

namespace updater {
namespace {

// Each case pairs a change to one module's state with a check that the state is back at its start.
// For example, the text window must return to columns 1 to 80 and rows 1 to 25.
TEST(ResetLayersTest, EveryLayerComesBackToItsStart) {
  struct Case {
    const char* Module;
    std::function<void()> Change;
    std::function<bool()> AtStart;
  };
  const Case cases[] = {
      {"platform screen", [] { platform::SetTextWindow(5, 6, 10, 12); },
       [] { return platform::WinLeft() == 1 && platform::WinTop() == 1 && platform::WinRight() == 80 &&
                   platform::WinBottom() == 25; }},
      {"platform keyboard", [] { platform::SetBreakFlag(true); }, [] { return !platform::BreakFlag(); }},
      {"console screen output", [] { console::ScreenRows = 12; }, [] { return console::ScreenRows == 25; }},
      {"registry module", [] { settings::SetStationId("AB"); }, [] { return settings::StationId().empty(); }},
      {"toolkit", [] { ui::MousePresent = true; }, [] { return !ui::MousePresent; }},
      {"dialogs", [] { ui::DefaultFirst = true; }, [] { return !ui::DefaultFirst; }},
      {"console window", [] { ui::TerminalMode = true; ui::SavedColumns = 132; },
       [] { return !ui::TerminalMode && ui::SavedColumns == 0; }},
      {"database engine", [] { engine::OpOk = true; engine::IoStatus = 5; },
       [] { return !engine::OpOk && engine::IoStatus == 0; }},
      {"program launch", [] { files::RunProgram("bad|name.exe", "", false); },
       [] { return files::LastLaunchError() == 0; }},
      {"record scan", [] { maint::WordMode = true; maint::StopAtFirst = false; maint::ScanStartRecord = 7; },
       [] { return !maint::WordMode && maint::StopAtFirst && maint::ScanStartRecord == 0; }},
      {"record store", [] { maint::ClearBeforeAdd = false; }, [] { return maint::ClearBeforeAdd; }},
      {"record screen", [] { maint::StatusShown = false; }, [] { return maint::StatusShown; }},
  };
  // A first reset puts every module at its start, whatever earlier tests left behind.
  ResetLayers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Module);
    // Asserting before the change shows that the start state holds after a reset.
    ASSERT_TRUE(c.AtStart());
    c.Change();
    // A change that never reaches the checked state would let the case pass without proving the
    // reset works.
    ASSERT_FALSE(c.AtStart()) << "the change did not take";
    // Resetting after each case means the next case starts from a clean state, and this case
    // confirms that the change is undone.
    ResetLayers();
    EXPECT_TRUE(c.AtStart());
  }
}

}  // namespace
}  // namespace updater
