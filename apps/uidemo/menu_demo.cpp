// A vertical and a horizontal menu.
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "demo.h"
#include "text/literal.h"
#include "ui/menu.h"

using namespace text::literals;
namespace keys = console::keys;

namespace demo {

namespace {

// Reports the item at the 1-based current: its caption without the first two characters on the
// result row, and the key and position in the log, or "esc" with the position, such as "vmenu esc
// 2".
void Report(const char* which, const std::vector<std::string>& items, uint8_t key, int current) {
  // current must lie from 1 to items.size(), as the index is current - 1.
  const std::string caption = items[static_cast<size_t>(current - 1)].substr(2);
  if (key == keys::kEsc)
    ShowResult(std::string(which) + ": Esc", std::string(which) + " esc " + std::to_string(current));
  else
    ShowResult(std::string(which) + ": " + caption,
               std::string(which) + " " + std::to_string(key) + " " + std::to_string(current));
}

}  // namespace

void VerticalMenuDemo() {
  static const std::vector<std::string> items = {"ÚúÚj tétel"_cp, "MmMódosítás"_cp, "TtTörlés"_cp,
                                                 "NnNyomtatás"_cp, "KkKilépés"_cp};
  ui::KeySet exitKeys;
  exitKeys.set(keys::kEsc);
  // Static, so the menu opens on the item left last time; Menu updates it.
  static int current = 1;
  const uint8_t key = ui::Menu(static_cast<int>(items.size()), 44, 8, false, " Műveletek "_cp, 1, 15,
                               items, exitKeys, current, true);
  Report("vmenu", items, key, current);
}

void HorizontalMenuDemo() {
  static const std::vector<std::string> items = {"FfFájl "_cp, "SsSzerkesztés "_cp, "NnNézet "_cp,
                                                 "ÚúÚtmutató "_cp};
  ui::KeySet exitKeys;
  exitKeys.set(keys::kEsc);
  // Each menu keeps its own position, independent of the vertical one.
  static int current = 1;
  const uint8_t key = ui::Menu(static_cast<int>(items.size()), 1, 2, true, "", 3, 0, items,
                               exitKeys, current, true);
  Report("hmenu", items, key, current);
}

}  // namespace demo
