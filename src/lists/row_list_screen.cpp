// The list screen over a row list: items are the rows 1..Count, in order.
#include "lists/list_core.h"
#include "lists/list_screen.h"

namespace lists {

namespace {

// Feeds the generic list screen from a RowList: item numbers are row numbers, and reading an item
// copies that row into the caller's item buffer through GetRow.
class RowSource : public core::ListSource {
 public:
  RowSource(const RowList& list, void* item, LineFilter filter)
      : list_(list), item_(item), filter_(filter) {}

  bool Empty() override { return list_.Count <= 0; }

  bool ReadItem(int32_t n) override {
    Busy.Tick();
    if (n < 1 || n > list_.Count) return false;
    GetRow(list_, static_cast<int>(n), item_);
    return true;
  }

  // Item 0 never passes; otherwise the filter, if one is given, judges the row just read into
  // item_.
  bool Passes(int32_t n) override { return n != 0 && (!filter_ || filter_(item_, n)); }

  // Any positive n is accepted, even one past Count; the text argument is not used.
  bool Position(int32_t n, const std::string&) override {
    if (n <= 0) return false;
    CurrentItem = n;
    return true;
  }

  bool NextItem() override {
    // Scans forward from the row after CurrentItem, so after ToFirst (0) the first row tried is 1.
    // Rejected rows are skipped, and CurrentItem stays unchanged when no row is left.
    for (int32_t n = CurrentItem; n < list_.Count;) {
      ++n;
      if (ReadItem(n) && Passes(n)) {
        CurrentItem = n;
        return true;
      }
    }
    return false;
  }

  bool PrevItem() override {
    // Capping at Count + 1 makes the first row tried at most Count, even when CurrentItem lies
    // beyond the list; after ToLast it is exactly Count.
    for (int32_t n = std::min<int32_t>(CurrentItem, list_.Count + 1); n > 1;) {
      --n;
      if (ReadItem(n) && Passes(n)) {
        CurrentItem = n;
        return true;
      }
    }
    return false;
  }

  void ToFirst() override { CurrentItem = 0; }
  void ToLast() override { CurrentItem = list_.Count + 1; }

 private:
  const RowList& list_;
  void* item_;
  LineFilter filter_;
};

}  // namespace

void ListRows(const RowList& list, int headerLines, int16_t& firstColumn, int16_t& highRow,
              int32_t& currentItem, void* item, std::string_view legend,
              const ui::KeySet& endKeys, uint8_t& lastKey, const ui::FrameSet& frameSet,
              LineFilter filter, LineFormatter formatter) {
  RowSource source(list, item, filter);
  source.CurrentItem = currentItem;
  core::ScreenArgs args;
  args.HeaderLines = headerLines;
  args.FirstColumn = &firstColumn;
  args.HighRow = &highRow;
  args.Item = item;
  args.Legend = legend;
  args.EndKeys = &endKeys;
  args.LastKey = &lastKey;
  args.Frames = &frameSet;
  args.Formatter = formatter;
  core::RunListScreen(source, args);
  // The final position goes back to the caller, who can pass it in again to reopen the screen on
  // the same row.
  currentItem = source.CurrentItem;
}

}  // namespace lists
