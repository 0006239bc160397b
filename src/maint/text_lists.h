// Texts in Hungarian alphabetical order, lists of texts, and the name=value
// texts kept in them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace maint {

// The Hungarian alphabet: A Á B C CS D E É F G GY H I Í J K L LY M N NY O Ó
// Ö Ő P Q R S SZ T TY U Ú Ü Ű V W X Y Z ZS, each two-letter letter one
// position. Texts are compared from the left: the first characters of both,
// ASCII letters upper-cased, are compared by their position in the alphabet
// when both are letters of it (a letter followed by s, y or z forming cs, gy,
// ly, ny, sz, ty or zs, in either case, counts as that letter and both its
// characters are passed); otherwise their bytes decide. A text that runs out
// first comes first. Returns -1, 0 or 1. Lower-case accented letters are
// not upper-cased and so fall back to byte order.
int HungarianCompare(std::string_view a, std::string_view b);

// A list of texts with count and indexed access. A sorted list keeps its
// texts in HungarianCompare order of their upper-cased forms (ties in byte
// order) and holds a text once.
class TextList {
 public:
  explicit TextList(bool sorted = false) : sorted_(sorted) {}

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& operator[](int i) const { return items_[static_cast<size_t>(i)]; }
  const std::vector<std::string>& Items() const { return items_; }
  bool Sorted() const { return sorted_; }

  // Appends the text, or in a sorted list inserts it at its place; returns
  // its index (an equal text already there: that one's index).
  int Add(std::string_view text);
  // The sorted search: true when the text is there; index is where it is or
  // where it would stand. In a list that is not sorted, a linear search
  // (index = Count() when absent).
  bool Find(std::string_view text, int& index) const;
  void Delete(int i);
  void Clear() { items_.clear(); }

 private:
  bool sorted_;
  std::vector<std::string> items_;
};

// A new sorted text list.
std::unique_ptr<TextList> NewTextList();
// Adds name + "=" + value.
void AddPair(TextList& list, std::string_view name, std::string_view value);
// The index of the entry whose name part is exactly name, or -1.
int IndexOfName(std::string_view name, const TextList& list);
// The part before / after the first "=" (the whole text / nothing when
// there is none).
std::string NamePart(std::string_view text);
std::string ValuePart(std::string_view text);

}  // namespace maint
