// The browse list over generated entries: each of the 300 words in turn,
// with a running number and an amount, in the order of their capitals.
#include <cstdio>

#include "demo.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/browse_list.h"

using namespace text::literals;

namespace demo {

int32_t BrowseEntries = 100000;

namespace {

std::string EntryText(int32_t i) {
  const std::vector<std::string>& words = Words();
  const size_t w = static_cast<size_t>((static_cast<int64_t>(i) - 1) * static_cast<int64_t>(words.size()) /
                                       BrowseEntries);
  char rest[48];
  std::snprintf(rest, sizeof rest, " %06d %12lld,00 Ft", static_cast<int>(i),
                static_cast<long long>(i) * 7919 % 1000000);
  return text::PadRight(words[w], 16, ' ') + rest;
}

}  // namespace

void BrowseDemo() {
  ui::NumberedSource source(BrowseEntries, EntryText);
  int32_t key = 0;
  ui::BrowseList(5, 2, 60, 21, "Tételek"_cp, 2, 1, 15, std::ref(source), nullptr, key);
  if (key == 0)
    ShowResult("böngészés: Esc"_cp, "browse 0");
  else
    ShowResult("böngészés: "_cp + EntryText(key), "browse " + std::to_string(key));
}

}  // namespace demo
