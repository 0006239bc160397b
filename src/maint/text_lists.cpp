// Hungarian order, text lists and name=value texts.
#include "maint/text_lists.h"

#include <algorithm>

#include "text/literal.h"
#include "text/strings.h"

namespace maint {

using namespace text::literals;

namespace {

// The alphabet's single letters with their positions; a two-letter letter
// takes the position after its first letter's (CS after C...).
struct Letter {
  char Byte;
  int Position;
};

constexpr std::string_view kSingles = "AÁBCDEÉFGHIÍJKLMNOÓÖŐPQRSTUÚÜŰVWXYZ"_cpv;

// Two-letter letters: first letter, second letter (upper case).
constexpr char kDigraphs[][2] = {{'C', 'S'}, {'G', 'Y'}, {'L', 'Y'}, {'N', 'Y'},
                                 {'S', 'Z'}, {'T', 'Y'}, {'Z', 'S'}};

char UpAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The position of a single letter in the alphabet counting the two-letter
// letters (0 when the byte is not a letter of it).
int SinglePosition(char c) {
  const size_t i = kSingles.find(c);
  if (i == std::string_view::npos) return 0;
  int position = static_cast<int>(i) + 1;
  // Every two-letter letter whose first letter comes before c moves c on.
  for (const auto& d : kDigraphs)
    if (kSingles.find(d[0]) < i) ++position;
  return position;
}

// The letter at the start of s (s not empty, its first byte upper-cased is
// a letter of the alphabet): its position, and how many bytes it takes.
int LetterAt(std::string_view s, int& length) {
  const char first = UpAscii(s[0]);
  length = 1;
  if (s.size() >= 2) {
    const char second = UpAscii(s[1]);
    for (const auto& d : kDigraphs) {
      if (d[0] == first && d[1] == second) {
        length = 2;
        return SinglePosition(first) + 1;
      }
    }
  }
  return SinglePosition(first);
}

int ListOrder(std::string_view a, std::string_view b) {
  const int h = HungarianCompare(text::UpperOem(a), text::UpperOem(b));
  if (h != 0) return h;
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

int HungarianCompare(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    const char ca = UpAscii(a[0]);
    const char cb = UpAscii(b[0]);
    if (SinglePosition(ca) > 0 && SinglePosition(cb) > 0) {
      int la = 1, lb = 1;
      const int pa = LetterAt(a, la);
      const int pb = LetterAt(b, lb);
      if (pa != pb) return pa < pb ? -1 : 1;
      a.remove_prefix(static_cast<size_t>(la));
      b.remove_prefix(static_cast<size_t>(lb));
    } else {
      const auto ua = static_cast<unsigned char>(ca);
      const auto ub = static_cast<unsigned char>(cb);
      if (ua != ub) return ua < ub ? -1 : 1;
      a.remove_prefix(1);
      b.remove_prefix(1);
    }
  }
  if (a.size() == b.size()) return 0;
  return a.empty() ? -1 : 1;
}

int TextList::Add(std::string_view text) {
  if (!sorted_) {
    items_.emplace_back(text);
    return Count() - 1;
  }
  int index = 0;
  if (Find(text, index)) return index;
  items_.insert(items_.begin() + index, std::string(text));
  return index;
}

bool TextList::Find(std::string_view text, int& index) const {
  if (!sorted_) {
    const auto it = std::find(items_.begin(), items_.end(), text);
    index = static_cast<int>(it - items_.begin());
    return it != items_.end();
  }
  const auto it = std::lower_bound(
      items_.begin(), items_.end(), text,
      [](const std::string& item, std::string_view t) { return ListOrder(item, t) < 0; });
  index = static_cast<int>(it - items_.begin());
  return it != items_.end() && *it == text;
}

void TextList::Delete(int i) {
  if (i >= 0 && i < Count()) items_.erase(items_.begin() + i);
}

std::unique_ptr<TextList> NewTextList() { return std::make_unique<TextList>(true); }

void AddPair(TextList& list, std::string_view name, std::string_view value) {
  list.Add(std::string(name) + "=" + std::string(value));
}

std::string NamePart(std::string_view text) { return std::string(text.substr(0, text.find('='))); }

std::string ValuePart(std::string_view text) {
  const size_t eq = text.find('=');
  return eq == std::string_view::npos ? std::string() : std::string(text.substr(eq + 1));
}

int IndexOfName(std::string_view name, const TextList& list) {
  if (list.Count() == 0) return -1;
  int index = 0;
  list.Find(name, index);
  if (!list.Sorted()) {
    // A list in no order: every entry is looked at.
    for (int i = 0; i < list.Count(); ++i)
      if (NamePart(list[i]) == name) return i;
    return -1;
  }
  // The entries "name=..." stand from where the name itself would stand;
  // other names that begin with it ("name!x=...") may come between.
  for (int i = index; i < list.Count(); ++i) {
    if (NamePart(list[i]) == name) return i;
    if (text::UpperOem(list[i]).compare(0, name.size(), text::UpperOem(name)) != 0) break;
  }
  return -1;
}

}  // namespace maint
