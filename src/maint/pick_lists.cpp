// Pick lists over record lists and text lists, shown by the toolkit's pick
// list.
#include "maint/pick_lists.h"

#include <algorithm>
#include <cstring>

#include "text/literal.h"
#include "ui/dialog.h"
#include "ui/pick_list.h"

namespace maint {

using namespace text::literals;

void RecordList::Add(const void* record) {
  const auto* p = static_cast<const uint8_t*>(record);
  items_.emplace_back(p, p + itemSize_);
}

bool RecordList::Get(int index, void* buffer) const {
  if (index < 0 || index >= Count()) return false;
  if (itemSize_ > 0)
    std::memcpy(buffer, items_[static_cast<size_t>(index)].data(), static_cast<size_t>(itemSize_));
  return true;
}

bool RecordList::Put(int index, const void* buffer) {
  if (index < 0 || index >= Count()) return false;
  if (itemSize_ > 0)
    std::memcpy(items_[static_cast<size_t>(index)].data(), buffer, static_cast<size_t>(itemSize_));
  return true;
}

namespace {

constexpr int kLastColumn = 80;  // the pick list's screen is 80 columns wide

// The lines as the toolkit's item array, each slot as wide as the widest
// line; the list's width is the caller's or the first line's.
int PickLines(std::string_view title, int column, int row, int width,
              const std::vector<std::string>& lines, int start) {
  if (lines.empty()) return -1;
  size_t widest = 1;
  for (const std::string& l : lines) widest = std::max(widest, std::min<size_t>(l.size(), 255));
  if (width < 1) width = static_cast<int>(std::min<size_t>(lines.front().size(), 255));
  width = std::max(width, 4);
  // A window that would pass the screen's right edge moves left by the
  // excess, so that its frame ends on the last column (not left of column 2).
  const int right = column + width + 1;
  if (right > kLastColumn) column = std::max(column - (right - kLastColumn), 2);
  // The current entry stays within the list: a start past its end is the
  // last entry.
  start = std::clamp(start, 0, static_cast<int>(lines.size()) - 1);
  const int itemSize = static_cast<int>(widest) + 1;
  const std::string items = ui::MakeItemArray(lines, itemSize);
  return ui::PickFromArray(title, column, row, width, items, itemSize, start + 1) - 1;
}

}  // namespace

int PickRecord(std::string_view title, int column, int row, int width, const RecordList& list,
               RecordLineFormatter formatter, int start) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) lines.push_back(formatter(list.Item(i)));
  return PickLines(title, column, row, width, lines, start);
}

int PickText(std::string_view title, int column, int row, int width, const TextList& list,
             int start) {
  if (list.Count() == 0) {
    ui::Prompt("Nincs választék!"_cp, "");
    return -1;
  }
  return PickLines(title, column, row, width, list.Items(), start);
}

}  // namespace maint
