// The main menu: a vertical menu that opens each screen of the toolkit.
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "demo.h"
#include "text/literal.h"
#include "ui/menu.h"
#include "ui/window.h"

using namespace text::literals;
namespace keys = console::keys;

namespace demo {

void MainMenu() {
  static const std::vector<std::string> items = {
      "FfFüggőleges menü"_cp,  "VvVízszintes menü"_cp,        "SsSzólista (300 szó)"_cp,
      "BbBöngészés (tételek)"_cp, "EeEgysoros menü"_cp,     "KkKérdés a sorban"_cp,
      "JjJelmagyarázat"_cp,    "TtBeállítások (űrlap)"_cp, "MmMezőszerkesztő"_cp,
  };
  ui::KeySet exitKeys;
  exitKeys.set(keys::kEsc);
  // 1-based position of the chosen item; Menu updates it, so the menu reopens on the last screen
  // chosen.
  int current = 1;
  for (;;) {
    // The screen state is saved and the text window set to the whole screen around the menu, so
    // each screen starts from the state the menu found.
    ui::ScreenState state;
    ui::SaveScreenState(state);
    console::SetTextWindow(1, 1, 80, 25);
    const uint8_t key = ui::Menu(static_cast<int>(items.size()), 24, 4, false, "Főmenü"_cp, 3, 0,
                                 items, exitKeys, current, true);
    ui::RestoreScreenState(state);
    if (key == keys::kEsc) break;
    // Logs the item's first character, so the first item logs "menu F".
    Log("menu " + std::string(1, static_cast<char>(items[static_cast<size_t>(current - 1)][0])));
    ui::SaveScreenState(state);
    console::SetTextWindow(1, 1, 80, 25);
    switch (current) {
      case 1: VerticalMenuDemo(); break;
      case 2: HorizontalMenuDemo(); break;
      case 3: PickListDemo(); break;
      case 4: BrowseDemo(); break;
      case 5: LineMenuDemo(); break;
      case 6: AskDemo(); break;
      case 7: LegendDemo(); break;
      case 8: SettingsDemo(); break;
      case 9: EditDemo(); break;
      default: break;
    }
    ui::RestoreScreenState(state);
    // A screen may have shown a bar of its own, so the main bar is made active again after each.
    ReactivateMainBar();
  }
}

}  // namespace demo
