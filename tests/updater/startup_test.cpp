// The one reset of the start-up order: each layer's module state, changed,
// comes back to its start.
#include "updater/startup.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/screen.h"
#include "engine/status.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "settings/registry_settings.h"
#include "ui/dialog.h"
#include "ui/window.h"

namespace updater {
namespace {

TEST(ResetLayersTest, EveryLayerComesBackToItsStart) {
  struct Case {
    const char* module;
    std::function<void()> change;
    std::function<bool()> atStart;
  };
  const Case cases[] = {
      {"platform screen", [] { platform::SetTextWindow(5, 6, 10, 12); },
       [] { return platform::WinLeft() == 1 && platform::WinTop() == 1 && platform::WinRight() == 80 &&
                   platform::WinBottom() == 25; }},
      {"platform keyboard", [] { platform::SetBreakFlag(true); }, [] { return !platform::BreakFlag(); }},
      {"console screen output", [] { console::ScreenRows = 12; }, [] { return console::ScreenRows == 25; }},
      {"registry module", [] { settings::SetStationId("AB"); }, [] { return settings::StationId().empty(); }},
      {"toolkit", [] { ui::MousePresent = 1; }, [] { return ui::MousePresent == 0; }},
      {"dialogs", [] { ui::DefaultFirst = 1; }, [] { return ui::DefaultFirst == 0; }},
      {"database engine", [] { engine::OpOk = true; engine::IoStatus = 5; },
       [] { return !engine::OpOk && engine::IoStatus == 0; }},
  };
  ResetLayers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    ASSERT_TRUE(c.atStart());
    c.change();
    ASSERT_FALSE(c.atStart()) << "the change did not take";
    ResetLayers();
    EXPECT_TRUE(c.atStart());
  }
}

}  // namespace
}  // namespace updater
