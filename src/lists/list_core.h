// The parts of the list screen that its two sources share: the source
// interface the screen walks, the busy indicator, and the screen run itself.
// Used by ListRows and ListRecords only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lists/list_screen.h"
#include "ui/colours.h"
#include "ui/dialog.h"

namespace lists::core {

// The character turning on the bottom frame line while items are read: one
// step of "/=\|" every third read. Nothing is shown for a blank frame set.
class BusyIndicator {
 public:
  // Finds the cell under the middle of the current text window's bottom frame
  // line and keeps its character.
  void Start(const ui::FrameSet& frameSet);
  // One read: the indicator moves on every third read and is shown.
  void Tick();
  // Writes the kept character back.
  void Restore();

  // The characters of the cycle, and where the indicator stands.
  static constexpr char kCycle[4] = {'/', '=', '\\', '|'};
  int Column() const { return column_; }
  int Row() const { return row_; }

 private:
  bool shown_ = false;
  int column_ = 0, row_ = 0;
  uint8_t saved_ = ' ';
  int reads_ = 0;
  int step_ = 0;
};

// An item source walked by the list screen. Items are numbered (row numbers
// or record numbers, 0 = none) and may carry a key (records in index order).
// The source has a current item (CurrentItem, CurrentKey) from which it steps.
class ListSource {
 public:
  virtual ~ListSource() = default;

  // Whether the source holds no item at all.
  virtual bool Empty() = 0;
  // Reads item n into the item buffer (one tick of the busy indicator); true
  // when it was read and is live.
  virtual bool ReadItem(int32_t n) = 0;
  // Reads the current item just positioned on (Position): like ReadItem,
  // and false when it left its place meanwhile.
  virtual bool ReadPositioned() { return ReadItem(CurrentItem); }
  // Whether item n, just read, lies in the key range and passes the filter.
  virtual bool Passes(int32_t n) = 0;
  // Readies the item just read for showing (record conversion).
  virtual void TakeItem() {}
  // Positions on item n with key: true when it is (still) there; it becomes
  // the current item then.
  virtual bool Position(int32_t n, const std::string& key) = 0;
  // Positions for a step from item n: on the item itself, or, when it left
  // the source meanwhile, on its place, so that the next step goes on to
  // its neighbours as they are now. False only when n names no item.
  virtual bool Resume(int32_t n, const std::string& key) { return Position(n, key); }
  // The next / previous item that passes becomes current (taken); false
  // when there is none, and the current item is the one the step started
  // from. The item buffer then holds whatever the step read last (an item
  // the filter hid, or one that went meanwhile), not the current item.
  virtual bool NextItem() = 0;
  virtual bool PrevItem() = 0;
  // Before the first / after the last item: NextItem / PrevItem then give
  // the first / last one.
  virtual void ToFirst() = 0;
  virtual void ToLast() = 0;

  int32_t CurrentItem = 0;
  std::string CurrentKey;
  BusyIndicator Busy;
};

// What a list screen run is given besides its source.
struct ScreenArgs {
  int HeaderLines = 0;
  int16_t* FirstColumn = nullptr;
  int16_t* HighRow = nullptr;
  void* Item = nullptr;
  std::string_view Legend;
  const ui::KeySet* EndKeys = nullptr;
  uint8_t* LastKey = nullptr;
  const ui::FrameSet* Frames = nullptr;
  LineFormatter Formatter = nullptr;
};

// Runs the list screen over source: starting, key loop and ending. The
// source's CurrentItem and CurrentKey come in as the item to show and leave
// as the highlighted item.
void RunListScreen(ListSource& source, const ScreenArgs& args);

}  // namespace lists::core
