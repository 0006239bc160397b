// Pick lists over the host's lists: one of fixed-size records, whose lines
// a caller's formatter makes, and one of texts. Both show the toolkit's pick
// list (ui/pick_list.h): a framed window in the swapped colours with its top
// left corner at (column, row), width + 2 columns wide (width below 1: the
// first entry's line; at least 4), cut at row 24 with a scroll bar and moved
// up to show at least five entries; Up, Down, PgUp, PgDn, Home, End, the
// sideways keys, Enter, Esc and the mouse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "maint/text_lists.h"

namespace maint {

// A list of records of one size, each kept in a block of its own.
class RecordList {
 public:
  explicit RecordList(int32_t itemSize) : itemSize_(itemSize < 0 ? 0 : itemSize) {}

  int32_t ItemSize() const { return itemSize_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // Appends a copy of ItemSize bytes of the record.
  void Add(const void* record);
  // false when index is outside 0 .. Count() - 1; else the item is copied
  // into buffer (ItemSize bytes).
  bool Get(int index, void* buffer) const;
  // The same test, then buffer is copied into the item.
  bool Put(int index, const void* buffer);
  const uint8_t* Item(int index) const { return items_[static_cast<size_t>(index)].data(); }

 private:
  int32_t itemSize_;
  std::vector<std::vector<uint8_t>> items_;
};

// Turns a record of the list into its line.
using RecordLineFormatter = std::string (*)(const uint8_t* item);

// The chosen index (0-based), or -1 on Esc or for an empty list. start is
// the index to begin on.
int PickRecord(std::string_view title, int column, int row, int width, const RecordList& list,
               RecordLineFormatter formatter, int start);
// The same over texts; an empty list shows "Nincs választék!" and gives -1.
int PickText(std::string_view title, int column, int row, int width, const TextList& list,
             int start);

}  // namespace maint
