// The one-line menu, the one-row question and the key legend, each under a
// small window.
#include <memory>

#include "console/key_codes.h"
#include "demo.h"
#include "lists/line_menu.h"
#include "text/literal.h"
#include "ui/events.h"
#include "ui/window.h"

using namespace text::literals;
namespace keys = console::keys;

namespace demo {

namespace {

// Draws a window from (15,7) to (65,12) with its body in attribute 0x70 and one line of text on
// its row 2; the caller closes it with Done before showing the result.
std::unique_ptr<ui::Window> SmallWindow(std::string_view title, std::string_view line) {
  auto w = std::make_unique<ui::Window>(15, 7, 65, 12);
  w->SetBodyAttr(0x70);
  w->SetTitle(title);
  w->Draw();
  ui::WriteAt(2, 2, line, 0x70);
  return w;
}

}  // namespace

void LineMenuDemo() {
  auto w = SmallWindow("Egysoros menü"_cp, "Válasszon a nyilakkal, betűvel vagy egérrel!"_cp);
  // Static, so the menu opens again on the item chosen last time; LineMenu updates it.
  static int item = 1;
  const uint8_t key = lists::LineMenu("RrRögzítés MmMódosítás TtTörlés VvVége"_cp, item);
  w->Done();
  ShowResult("egysoros menü: kód "_cp + std::to_string(key) + ", tétel "_cp + std::to_string(item),
             "line " + std::to_string(key) + " " + std::to_string(item));
}

void AskDemo() {
  auto w = SmallWindow("Kérdés"_cp, "A kérdés az ablak alatti sorban jelenik meg."_cp);
  const int answer = lists::AskOnRow("Biztosan törli? I/N : "_cp, "IN");
  w->Done();
  ShowResult("kérdés: "_cp + std::to_string(answer), "ask " + std::to_string(answer));
}

void LegendDemo() {
  auto w = SmallWindow("Jelmagyarázat"_cp, "Billentyű vagy kattintás lent; Esc: vége"_cp);
  // The legend stays shown while this object lives and is reset before the window is closed.
  auto legend = lists::KeyLegend("F10-tárol Ins-új Del-töröl PgDn-lapoz Keresés Esc-kilép"_cp,
                                 13, 16, 64);
  for (;;) {
    const uint8_t key = ui::ReadKey();
    // Mouse codes are neither logged nor shown; Esc is logged before the loop ends.
    if (keys::IsMouseCode(key)) continue;
    Log("legend " + std::to_string(key));
    if (key == keys::kEsc) break;
    // The trailing spaces clear the digits of a longer earlier code.
    ui::WriteAt(2, 3, "Kód: "_cp + std::to_string(key) + "    ", 0x70);
  }
  legend.reset();
  w->Done();
  ShowResult("jelmagyarázat vége"_cp, "legend end");
}

}  // namespace demo
