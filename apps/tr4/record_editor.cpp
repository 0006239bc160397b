/*
 * Runs "tr4 edit": checks the arguments and the folder, starts the program, opens the section for
 * changes, then loops on a three-item menu. Until Esc or the last item is chosen, the menu hands
 * the open context to the record list or to step browsing. Each screen sets maint::CurrentContext
 * before it is shown. The desktop is drawn again before the menu and before each screen. On
 * leaving, the context is cleared and closed before the desktop is torn down and the program ends.
 */
#include "record_editor.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/screen.h"
#include "maint/maint_screen.h"
#include "maint/param_file.h"
#include "maint/record_forms.h"
#include "maint/step_browse.h"
#include "platform/cp852.h"
#include "section_files.h"
#include "text/literal.h"
#include "ui/dialog.h"
#include "ui/header_line.h"
#include "ui/menu.h"
#include "updater/startup.h"

namespace tr4 {

using namespace text::literals;
namespace keys = console::keys;

namespace {

void Redraw(ui::Desktop& desktop) {
  // The whole 80 by 25 screen becomes the text window before the desktop is drawn.
  console::SetTextWindow(1, 1, 80, 25);
  console::SetTextAttr(0x1F);
  ui::DrawDesktop(desktop);
  console::RefreshScreen();
}

void Maintain(maint::MaintContext& c) {
  // MaintainRecords is given no context, so the one it works on is set here first.
  maint::CurrentContext = &c;
  maint::ShowMaintScreen(c);
  maint::MaintainRecords();
  maint::HideMaintScreen();
}

// Step-through browsing has no list of its own: the list window is put
// aside while it runs.
void Step(maint::MaintContext& c) {
  maint::CurrentContext = &c;
  const auto listWindow = c.ListWindow;
  c.ListWindow = {};
  maint::ShowMaintScreen(c);
  maint::StepBrowse();
  maint::HideMaintScreen();
  // The list window is given back, so a later record list still has its list.
  c.ListWindow = listWindow;
}

}  // namespace

void EditRecords(int argc, char** argv) {
  // Bad arguments end the tool with plain standard error output and exit 1, before the terminal is
  // started.
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: tr4 edit OPENSTRING [FOLDER]\n");
    std::exit(1);
  }
  const std::string folder = argc == 4 ? argv[3] : "";
  std::error_code ec;
  // The error_code form makes a path that cannot be examined count as no folder instead of
  // throwing.
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, "tr4: %s: no such folder\n", folder.c_str());
    std::exit(1);
  }
  updater::StartProgram(argc, argv);
  std::string error;
  auto context = std::make_unique<maint::MaintContext>();
  maint::MaintContext& c = *context;
  // The folder, when given, is entered first; the section is opened only if that worked. From here
  // on the error is shown as a prompt, because the terminal is running.
  if ((!folder.empty() && !EnterDataFolder(folder, error)) ||
      !OpenSection(c, argv[2], FileAccess::Change, error)) {
    ui::Prompt(platform::Utf8ToCp852(error), "");
    updater::EndProgram(1);
  }
  const std::string title = "Rekordok: "_cp + c.SourceName;
  auto desktop = std::make_unique<ui::Desktop>(1, 1, 80, 25, 0xB1, title, "");
  const std::vector<std::string> items = {
      "KkKarbantartás (rekordlista)"_cp,
      "LlLapozás rekordonként"_cp,
      "VvVége"_cp,
  };
  ui::KeySet exitKeys;
  exitKeys.set(keys::kEsc);
  // The choice is 1-based and is updated by the menu; the third item ends the loop as Esc does.
  int current = 1;
  for (;;) {
    Redraw(*desktop);
    const uint8_t key = ui::Menu(static_cast<int>(items.size()), 26, 8, false, "Főmenü"_cp, 3, 0,
                                 items, exitKeys, current, true);
    if (key == keys::kEsc || current == static_cast<int>(items.size())) break;
    Redraw(*desktop);
    if (current == 1) Maintain(c);
    if (current == 2) Step(c);
  }
  // The pointer is cleared before the context it points to is closed and freed.
  maint::CurrentContext = nullptr;
  maint::CloseMaintContext(c);
  desktop->Done();
  desktop.reset();
  updater::EndProgram(0);
}

}  // namespace tr4
