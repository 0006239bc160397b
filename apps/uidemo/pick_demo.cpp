// The pick list of 300 words.
#include "demo.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/pick_list.h"

using namespace text::literals;

namespace demo {

void PickListDemo() {
  constexpr int kItemSize = 21;
  // Built once: the words in fixed 21-byte slots of one string, which ItemText reads back by
  // number.
  static const std::string items = ui::MakeItemArray(Words(), kItemSize);
  // Changed only by a real choice, so after Esc the list opens at the previous pick.
  static int last = 1;
  const int chosen = ui::PickFromArray("Szavak"_cp, 30, 3, 0, items, kItemSize, last);
  if (chosen == 0) {
    ShowResult("szólista: Esc"_cp, "pick 0");
    return;
  }
  last = chosen;
  const std::string word = text::TrimRight(ui::ItemText(chosen, items, kItemSize));
  ShowResult("szólista: "_cp + std::to_string(chosen) + " " + word, "pick " + std::to_string(chosen));
}

}  // namespace demo
