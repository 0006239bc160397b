// The list screen run shared by the row lists and the record lists: the
// slots that hold the shown rows, filling and scrolling them from a source,
// drawing, and the key loop.
#include <algorithm>
#include <array>
#include <memory>

#include "console/key_codes.h"
#include "console/screen.h"
#include "lists/line_menu.h"
#include "lists/list_core.h"
#include "text/strings.h"
#include "ui/events.h"
#include "ui/key_bar.h"
#include "ui/window.h"

namespace lists::core {

// --- Busy indicator ---------------------------------------------------------------

void BusyIndicator::Start(const ui::FrameSet& frameSet) {
  reads_ = 0;
  step_ = 0;
  shown_ = !ui::IsBlankSet(frameSet);
  const console::Rect w = console::WindowRect();
  column_ = w.Left + (w.Right - w.Left) / 2;
  row_ = std::min(w.Bottom + 1, 25);
  if (shown_) saved_ = platform::CellChar(platform::CellAt(row_, column_));
}

void BusyIndicator::Tick() {
  if (reads_ % 3 == 0) {
    step_ = (step_ + 1) % 4;
    reads_ = 0;
  }
  if (shown_) ui::WriteCharsAt(column_, row_, std::string_view(&kCycle[step_], 1));
  ++reads_;
}

void BusyIndicator::Restore() {
  if (!shown_) return;
  const char c = static_cast<char>(saved_);
  ui::WriteCharsAt(column_, row_, std::string_view(&c, 1));
}

namespace {

using namespace console::keys;

constexpr int kMaxSlots = 25;
constexpr uint8_t kAttrMark = 1;     // the character before it is the line's attribute
constexpr char kAttrSeparator = '\xFF';  // characters, then one attribute per cell
constexpr size_t kLineCapacity = 80;
constexpr uint8_t kLetterJ = 'J';
// The answers of a run that read no key: only shown, and highlight moved.
constexpr uint8_t kShownOnly = 1;
constexpr uint8_t kMovedOn = 2;

struct Slot {
  int32_t ItemNo = 0;  // 0: empty
  std::string ItemKey;
  std::string LineText;
  std::string LineAttrs;  // empty: the whole line in LineAttr
  uint8_t LineAttr = 0;
};

bool SameLook(const Slot& a, const Slot& b) {
  return a.ItemNo == b.ItemNo && a.LineText == b.LineText && a.LineAttrs == b.LineAttrs &&
         a.LineAttr == b.LineAttr;
}

class ListScreen {
 public:
  ListScreen(ListSource& source, const ScreenArgs& args)
      : src_(source),
        args_(args),
        firstColumn_(*args.FirstColumn),
        highRow_(*args.HighRow),
        lastKey_(*args.LastKey),
        endKeys_(*args.EndKeys) {}

  void Run() {
    previousBar_ = ui::ActiveBar;
    savedAttr_ = console::GetTextAttr();
    previousHigh_ = src_.CurrentItem;
    src_.Busy.Start(*args_.Frames);
    console::LowIntensity();
    if (Start()) {
      ShowLegend();
      KeyLoop();
    }
    Finish();
  }

 private:
  // --- Slots ---------------------------------------------------------------------

  // Formats slot r from the item buffer.
  void FormatSlot(int r) {
    Slot& s = slots_[r];
    std::string line;
    if (args_.Formatter) args_.Formatter(line, h_ + r, firstColumn_, args_.Item, s.ItemNo);
    s.LineAttr = console::GetTextAttr();
    const size_t mark = line.find(static_cast<char>(kAttrMark));
    if (mark != std::string::npos) {
      // A mark at the very start has no character before it: the line keeps
      // the current attribute.
      if (mark > 0) s.LineAttr = static_cast<uint8_t>(line[mark - 1]);
      line[mark] = ' ';
    }
    s.LineText = text::FieldOf(line, kAttrSeparator, 1).substr(0, kLineCapacity);
    s.LineAttrs = text::FieldOf(line, kAttrSeparator, 2).substr(0, kLineCapacity);
  }

  // Slot r shows the source's current item (held in the item buffer).
  void TakeCurrent(int r) {
    slots_[r].ItemNo = src_.CurrentItem;
    slots_[r].ItemKey = src_.CurrentKey;
    FormatSlot(r);
  }

  void EmptySlot(int r) { slots_[r] = Slot{}; }
  void EmptyAll() {
    for (int r = 1; r <= kMaxSlots; ++r) EmptySlot(r);
  }
  bool AllEmpty() const {
    for (int r = 1; r <= r_; ++r)
      if (slots_[r].ItemNo != 0) return false;
    return true;
  }

  // Every slot one row up; the last list row becomes empty.
  void ShiftUp() {
    for (int r = 1; r < r_; ++r) slots_[r] = std::move(slots_[r + 1]);
    EmptySlot(r_);
  }
  // Every slot one row down; the first becomes empty.
  void ShiftDown() {
    for (int r = r_; r > 1; --r) slots_[r] = std::move(slots_[r - 1]);
    EmptySlot(1);
  }

  // Fills slots from..R with the items after the current one and empties the
  // slots no item is left for; returns the last filled slot.
  int FillFrom(int from) {
    int last = from - 1;
    for (int r = from; r <= r_; ++r) {
      if (!src_.NextItem()) break;
      TakeCurrent(r);
      last = r;
    }
    for (int r = last + 1; r <= kMaxSlots; ++r) EmptySlot(r);
    return last;
  }
  // Slot 1 takes the current item, the following slots the items after it.
  int FillFromTop() {
    TakeCurrent(1);
    return FillFrom(2);
  }

  // The current item, just read, ends a page that ends as late as possible:
  // the rows above it take the R - 1 items before it (as far as there are
  // any); with fewer, the rows move up to row 1 and the rows below take the
  // items after it. The highlight goes to the last row filled. Every row is
  // formatted right after the step that read its item, as the step that
  // finds nothing leaves another item in the buffer.
  void PageEndingAtCurrent() {
    EmptyAll();
    TakeCurrent(r_);
    int top = r_;
    while (top > 1 && src_.PrevItem()) TakeCurrent(--top);
    int last = r_;
    if (top > 1) {
      for (int r = top; r <= r_; ++r) slots_[r - top + 1] = std::move(slots_[r]);
      last = r_ - top + 1;
      for (int r = last + 1; r <= r_; ++r) EmptySlot(r);
      const Slot& end = slots_[last];
      if (src_.Resume(end.ItemNo, end.ItemKey)) last = FillFrom(last + 1);
    }
    highRow_ = static_cast<int16_t>(last);
  }

  // --- Starting and the empty list ---------------------------------------------

  // Nothing to show: the header lines and blank rows are drawn and the run
  // ends with LastKey 0.
  void ShowEmpty() {
    highRow_ = 0;
    firstColumn_ = 1;
    src_.CurrentItem = 0;
    EmptyAll();
    Draw();
    lastKey_ = kNoKey;
  }

  // Home: the first item on row 1. False (and the list shown empty) when
  // there is none.
  bool Home() {
    src_.ToFirst();
    if (!src_.NextItem()) {
      ShowEmpty();
      return false;
    }
    FillFromTop();
    highRow_ = 1;
    return true;
  }

  // Places the current item and its neighbours in the slots; false when the
  // run has already ended (an empty list).
  bool Start() {
    const int height = console::WindowRect().Bottom - console::WindowRect().Top + 1;
    w_ = console::WindowRect().Right - console::WindowRect().Left + 1;
    h_ = std::clamp(args_.HeaderLines, 0, height);
    r_ = std::min(height - h_, kMaxSlots);
    if (highRow_ >= 1 && highRow_ > r_) highRow_ = static_cast<int16_t>(r_);
    if (firstColumn_ < 1) firstColumn_ = 1;
    if (r_ < 1 || src_.Empty()) {
      ShowEmpty();
      return false;
    }
    if (!src_.Position(src_.CurrentItem, src_.CurrentKey)) src_.CurrentItem = 0;
    if (src_.CurrentItem != 0 && src_.ReadPositioned() && src_.Passes(src_.CurrentItem)) {
      src_.TakeItem();
      if (highRow_ < 1) highRow_ = 1;
      TakeCurrent(highRow_);
      for (int r = highRow_ - 1; r >= 1; --r) {
        if (!src_.PrevItem()) break;
        TakeCurrent(r);
      }
      while (highRow_ >= 2 && slots_[1].ItemNo == 0) {
        ShiftUp();
        --highRow_;
      }
      const Slot& high = slots_[highRow_];
      if (src_.Resume(high.ItemNo, high.ItemKey)) FillFrom(highRow_ + 1);
    } else if (!Home()) {
      return false;
    }
    if (AllEmpty()) {
      ShowEmpty();
      return false;
    }
    return true;
  }

  // The legend as a key bar on the row below the window's bottom frame line.
  void ShowLegend() {
    if (args_.Legend.empty()) return;
    const console::Rect w = console::WindowRect();
    legendBar_ = KeyLegend(args_.Legend, w.Bottom + 2, w.Left, w.Right);
  }

  // --- Drawing -------------------------------------------------------------------

  int ScreenRowOf(int r) const { return console::ToScreenRow(h_ + r); }
  int LeftColumn() const { return console::ToScreenColumn(1); }

  // The slot's attributes padded to the window width.
  std::string PaddedAttrs(const Slot& s) const {
    std::string a = s.LineAttrs.substr(0, static_cast<size_t>(w_));
    a.resize(static_cast<size_t>(w_), static_cast<char>(console::GetTextAttr() / 16));
    return a;
  }

  void DrawSlot(int r, bool highlighted) {
    const Slot& s = slots_[r];
    const uint8_t attr = console::GetTextAttr();
    if (s.ItemNo == 0) {
      ui::WriteAt(1, h_ + r, std::string(static_cast<size_t>(w_), ' '), attr);
      return;
    }
    std::string line = s.LineText.substr(0, static_cast<size_t>(w_));
    line.resize(static_cast<size_t>(w_), ' ');
    if (highlighted) {
      ui::WriteAt(1, h_ + r, line, console::SwapColours(s.LineAttr));
    } else if (!s.LineAttrs.empty()) {
      ui::WriteCharsAt(LeftColumn(), ScreenRowOf(r), line);
      ui::WriteAttrsAt(LeftColumn(), ScreenRowOf(r), PaddedAttrs(s));
    } else {
      ui::WriteAt(1, h_ + r, line, s.LineAttr);
    }
  }

  // A slot whose item can no longer be read (another station deleted it)
  // leaves the list: the slots below move up and the rows freed at the
  // bottom take the items after the last one left.
  void DropSlot(int r) {
    for (int k = r; k < r_; ++k) slots_[k] = std::move(slots_[k + 1]);
    EmptySlot(r_);
  }
  void RefillAfterDrops() {
    int last = r_;
    while (last >= 1 && slots_[last].ItemNo == 0) --last;
    if (last == r_ || last == 0) return;
    if (src_.Resume(slots_[last].ItemNo, slots_[last].ItemKey)) FillFrom(last + 1);
  }

  // Every row's item is read again and formatted for the new shift.
  void ReformatAll() {
    bool dropped = false;
    for (int r = 1; r <= r_; ++r) {
      while (slots_[r].ItemNo != 0 &&
             !(src_.Position(slots_[r].ItemNo, slots_[r].ItemKey) && src_.ReadPositioned())) {
        DropSlot(r);
        dropped = true;
      }
      if (slots_[r].ItemNo == 0) continue;
      src_.TakeItem();
      FormatSlot(r);
    }
    if (dropped) {
      RefillAfterDrops();
      if (AllEmpty()) highRow_ = 0;
      while (highRow_ > 1 && slots_[highRow_].ItemNo == 0) --highRow_;
    }
  }

  bool HighlightShown() const { return endKeys_.any(); }

  void Draw() {
    ui::PointerHidden pointer;
    console::LockUpdates();
    if (drawnFirstColumn_ != firstColumn_ && drawnFirstColumn_ != 0) ReformatAll();
    bool full = drawnFirstColumn_ != firstColumn_;
    for (int r = 1; r <= kMaxSlots && !full; ++r) full = !SameLook(slots_[r], drawn_[r]);
    if (full) {
      DrawAll();
    } else if (drawnHigh_ != highRow_) {
      MoveHighlight();
    }
    src_.Busy.Restore();
    console::UnlockUpdates();
    console::RefreshScreen();
  }

  void DrawAll() {
    ui::SetCursorHidden();
    console::HighIntensity();
    for (int i = 1; i <= h_; ++i) {
      std::string line;
      if (args_.Formatter) args_.Formatter(line, i, firstColumn_, args_.Item, 0);
      line.resize(std::max(line.size(), static_cast<size_t>(w_)), ' ');
      ui::WriteAt(1, i, line, console::GetTextAttr());
    }
    console::LowIntensity();
    for (int r = 1; r <= r_; ++r) DrawSlot(r, r == highRow_ && HighlightShown());
    for (int r = 1; r <= kMaxSlots; ++r) drawn_[r] = slots_[r];
    drawnFirstColumn_ = firstColumn_;
    drawnHigh_ = highRow_;
    ui::SetCursorNormal();
  }

  void MoveHighlight() {
    const int left = LeftColumn(), right = left + w_ - 1;
    if (drawnHigh_ >= 1 && drawnHigh_ <= r_ && slots_[drawnHigh_].ItemNo != 0) {
      const Slot& old = slots_[drawnHigh_];
      // The row gets back the look of a full drawing.
      if (!old.LineAttrs.empty()) {
        ui::WriteAttrsAt(left, ScreenRowOf(drawnHigh_), PaddedAttrs(old));
      } else {
        ui::ColourArea(left, ScreenRowOf(drawnHigh_), right, ScreenRowOf(drawnHigh_), old.LineAttr);
      }
    }
    if (highRow_ >= 1 && highRow_ <= r_ && slots_[highRow_].ItemNo != 0 && HighlightShown()) {
      ui::ColourArea(left, ScreenRowOf(highRow_), right, ScreenRowOf(highRow_),
                     console::SwapColours(slots_[highRow_].LineAttr));
    }
    drawnHigh_ = highRow_;
    drawnFirstColumn_ = firstColumn_;
  }

  // --- Keys ----------------------------------------------------------------------

  // A left press on a list row that holds an item moves the highlight there.
  void ClickAt() {
    const console::Rect w = console::WindowRect();
    const int column = ui::MouseX - w.Left + 1;
    const int row = ui::MouseY - w.Top + 1 - h_;
    if (column < 1 || column > w_ || row < 1 || row > r_ || slots_[row].ItemNo == 0) return;
    highRow_ = static_cast<int16_t>(row);
    Draw();
    PlaceCursor();
  }

  void PlaceCursor() { console::SetCursorPos(1, h_ + highRow_); }

  // The next key for the list: letters upper-cased, a double click as
  // Enter (or J), a left press handled here.
  uint8_t ReadListKey() {
    for (;;) {
      uint8_t key = ui::ReadKey();
      if (key == kMouseLeftDouble && ui::TopWindow && ui::TopWindow->MouseOutside()) continue;
      if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
      if (key == kMouseLeftDouble)
        return endKeys_[kLetterJ] && !endKeys_[kEnter] ? kLetterJ : kEnter;
      if (IsMouseCode(key)) {
        if (key == kMouseLeftDown) ClickAt();
        continue;
      }
      return key;
    }
  }

  void Up() {
    if (highRow_ >= 2) {
      if (slots_[highRow_ - 1].ItemNo != 0) --highRow_;
      return;
    }
    if (!src_.Resume(slots_[1].ItemNo, slots_[1].ItemKey) || !src_.PrevItem()) return;
    ShiftDown();
    TakeCurrent(1);
  }

  void Down() {
    if (highRow_ < r_) {
      if (slots_[highRow_ + 1].ItemNo != 0) ++highRow_;
      return;
    }
    if (!src_.Resume(slots_[r_].ItemNo, slots_[r_].ItemKey) || !src_.NextItem()) return;
    ShiftUp();
    TakeCurrent(r_);
  }

  void PageUp() {
    if (!src_.Resume(slots_[1].ItemNo, slots_[1].ItemKey) || !src_.PrevItem()) return;
    PageEndingAtCurrent();
  }

  void PageDown() {
    if (!src_.Resume(slots_[r_].ItemNo, slots_[r_].ItemKey) || !src_.NextItem()) return;
    EmptyAll();
    FillFromTop();
    highRow_ = 1;
    src_.Position(slots_[1].ItemNo, slots_[1].ItemKey);
  }

  // False when the list turned out empty (the run ends).
  bool End() {
    src_.ToLast();
    if (!src_.PrevItem()) {
      ShowEmpty();
      return false;
    }
    PageEndingAtCurrent();
    return true;
  }

  void Shift(int by) {
    firstColumn_ = static_cast<int16_t>(std::clamp(firstColumn_ + by, 1, 32767));
  }

  // Acts on a key that is not an end key; false when the run has ended.
  bool Act(uint8_t key) {
    switch (key) {
      case kHome: return Home();
      case kUp: Up(); break;
      case kPgUp: PageUp(); break;
      case kLeft:
        if (firstColumn_ >= 2) Shift(-1);
        break;
      case kRight: Shift(1); break;
      case kEnd: return End();
      case kDown: Down(); break;
      case kPgDn: PageDown(); break;
      case kCtrlLeft: Shift(-(w_ / 2)); break;
      case kCtrlRight: Shift(w_ / 2); break;
      case kNoKey:
      case kShownOnly:  // nothing was pressed
        break;
      default: ui::ErrorBeep();
    }
    return true;
  }

  void KeyLoop() {
    for (;;) {
      Draw();
      PlaceCursor();
      if (AllEmpty()) {
        lastKey_ = kNoKey;
      } else if (endKeys_.none()) {
        lastKey_ = kShownOnly;
      } else {
        lastKey_ = ReadListKey();
      }
      if (!endKeys_[lastKey_] && !Act(lastKey_)) return;
      const int32_t high = highRow_ >= 1 && highRow_ <= r_ ? slots_[highRow_].ItemNo : 0;
      if (endKeys_[kMovedOn]) {
        if (lastKey_ > kShownOnly && !endKeys_[lastKey_] && high != previousHigh_)
          lastKey_ = kMovedOn;
        previousHigh_ = high;
      }
      if (endKeys_[lastKey_] || lastKey_ <= kMovedOn) break;
    }
    // The caller gets the screen as the last key left it (a moved
    // highlight that ended the run with 2 is shown).
    if (!AllEmpty()) Draw();
  }

  // --- Ending --------------------------------------------------------------------

  void Finish() {
    if (highRow_ >= 1 && highRow_ <= r_ && slots_[highRow_].ItemNo != 0) {
      const Slot& high = slots_[highRow_];
      // The highlighted item is the answer even when it left the index
      // meanwhile (another station changed its key or deleted it): the
      // caller reads it by number and finds out.
      const bool there = src_.Position(high.ItemNo, high.ItemKey) && src_.ReadPositioned();
      src_.CurrentItem = high.ItemNo;
      src_.CurrentKey = high.ItemKey;
      if (there || src_.ReadItem(high.ItemNo)) src_.TakeItem();
    }
    console::SetTextAttr(savedAttr_);
    if (legendBar_) {
      legendBar_->Done();
      legendBar_.reset();
    }
    ui::ShowBar(previousBar_, false);
    src_.Busy.Restore();
    console::RefreshScreen();
  }

  ListSource& src_;
  const ScreenArgs& args_;
  int16_t& firstColumn_;
  int16_t& highRow_;
  uint8_t& lastKey_;
  const ui::KeySet& endKeys_;
  int h_ = 0, w_ = 0, r_ = 0;
  std::array<Slot, kMaxSlots + 1> slots_{};  // 1-based
  std::array<Slot, kMaxSlots + 1> drawn_{};  // as last drawn
  int16_t drawnFirstColumn_ = 0;              // 0: nothing drawn yet
  int drawnHigh_ = 0;
  int32_t previousHigh_ = 0;
  uint8_t savedAttr_ = 0;
  std::unique_ptr<ui::KeyBar> legendBar_;
  ui::KeyBar* previousBar_ = nullptr;
};

}  // namespace

void RunListScreen(ListSource& source, const ScreenArgs& args) {
  ListScreen screen(source, args);
  screen.Run();
}

}  // namespace lists::core
