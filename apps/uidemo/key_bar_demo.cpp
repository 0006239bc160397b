// The key bar of row 25.
#include <memory>

#include "console/key_codes.h"
#include "demo.h"
#include "text/literal.h"
#include "ui/window.h"

using namespace text::literals;
namespace keys = console::keys;

namespace demo {

namespace {

// Owns the bar; it is empty before MakeMainBar and after DestroyMainBar, which is why
// ReactivateMainBar checks it.
std::unique_ptr<ui::KeyBar> mainBar;
int counter = 0;

// F3 anywhere: counts, without the key reaching the screen that waits.
void Count() {
  // The count lasts for the whole run, so the third press logs "counter 3".
  ++counter;
  ui::WriteAtScreen(2, 21, " Számláló: "_cp + std::to_string(counter) + " ", 0x1E);
  Log("counter " + std::to_string(counter));
}

}  // namespace

void MakeMainBar() {
  mainBar = std::make_unique<ui::KeyBar>(25);
  mainBar->AddItem("F2 Menü"_cp, keys::kF2, nullptr);
  mainBar->AddItem("P Kérdés"_cp, 'P', nullptr);
  mainBar->AddItem("T Időzített"_cp, 'T', nullptr);
  // Only F3 carries an action; the other items have none.
  mainBar->AddItem("F3 Számláló"_cp, keys::kF3, Count);
  mainBar->AddItem("Q Vége"_cp, 'Q', nullptr);
  mainBar->CentreItems(1, 80);
  ui::ShowBar(mainBar.get(), true);
}

void ReactivateMainBar() {
  if (mainBar) ui::ShowBar(mainBar.get(), false);
}

void DestroyMainBar() { mainBar.reset(); }

}  // namespace demo
