// uidemo: the toolkit in a real terminal, for trying it and for its
// end-to-end tests. Two framed windows over a patterned background, a key
// bar on row 25 and a main menu that opens every other screen.
//
//   p        asks "Menti a változásokat?" with Igen / Nem and shows the answer
//   t        the same with the ten-second countdown
//   m, F2    the main menu: menus, the word list, the browse list, the
//            one-line menu, the row question, the key legend
//   F3       counts (an action of the key bar)
//   q        ends the program
// The top window can be dragged by its top-left corner.
//
//   uidemo [--log FILE] [--entries N]
//     --log      appends a line for every result to FILE ("answer 1", ...)
//     --entries  the number of entries of the browse list (100000)
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/key_codes.h"
#include "console/screen.h"
#include "demo.h"
#include "text/literal.h"
#include "ui/console_setup.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/window.h"
#include "updater/startup.h"

using namespace text::literals;
namespace keys = console::keys;

namespace {

void Background() {
  console::LockUpdates();
  console::FillRect(1, 1, 80, 25, 0xB1, 0x13);
  console::PutText(" uidemo: p = kérdés, t = időzített kérdés, m = menü, q = vége "_cp, 1, 2, 0x1E);
  console::UnlockUpdates();
  console::RefreshScreen();
}

void ShowAnswer(int answer) {
  ui::WriteAt(2, 4, "Válasz: "_cp + std::to_string(answer) + "   ", 0x1E);
  demo::Log("answer " + std::to_string(answer));
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--log") == 0) demo::OpenLog(argv[i + 1]);
    if (std::strcmp(argv[i], "--entries") == 0) demo::BrowseEntries = std::max(0, std::atoi(argv[i + 1]));
  }

  updater::StartProgram(argc, argv);
  ui::TerminalMode = ui::TerminalModeFromEnvironment();
  ui::ConsoleSetup();
  ui::StartToolkitModule();

  Background();
  demo::MakeMainBar();
  console::SetTextAttr(0x1F);
  ui::Window first(5, 3, 45, 12);
  first.SetTitle("Első ablak"_cp);
  first.Draw();
  ui::WriteAt(2, 2, "Ez az első ablak."_cp, 0x1F);
  ui::DrawShadow(5, 3, 45, 12);

  console::SetTextAttr(0x2F);
  ui::Window second(30, 12, 70, 20);
  second.SetTitle("Második ablak\0húzható a bal felső sarkánál"_cp);
  second.Draw();
  ui::WriteAt(2, 2, "Nyomja meg a p betűt a kérdéshez."_cp, 0x2F);
  ShowAnswer(-1);

  for (;;) {
    const uint8_t key = ui::ReadKey();
    if (key == 'q' || key == 'Q') break;
    if (key == 'p' || key == 'P') ShowAnswer(ui::Prompt("Menti a változásokat?"_cp, "IN"));
    if (key == 't' || key == 'T') ShowAnswer(ui::PromptTimed("Menti a változásokat?"_cp, "IN"));
    if (key == 'm' || key == 'M' || key == keys::kF2) demo::MainMenu();
  }

  second.Done();
  first.Done();
  demo::DestroyMainBar();
  ui::ConsoleShutdown();
  demo::CloseLog();
  updater::EndProgram(0);
}
