/*
 * Implements the item-array helpers and the pick-list loop. Stored reads one slot's counted text,
 * and ItemText, FindItem and ItemValue build on it. PickFromArray places the window and feeds each
 * key to a PickList, which keeps the current item, the first shown item (Top) and the first shown
 * column; Key works out the new position, and Move unmarks the old row before Redraw scrolls,
 * rewrites rows when needed and marks again.
 */
#include "ui/pick_list.h"

#include <algorithm>

#include "console/key_codes.h"
#include "ui/events.h"
#include "ui/window.h"

namespace ui {

namespace keys = console::keys;

namespace {

// The stored text of item number (1-based) of a valid array.
std::string_view Stored(int number, std::string_view items, int itemSize) {
  // Example: with itemSize 8, item 3's length byte is at offset 16 and its text starts at 17; a
  // length above itemSize - 1 is capped so the read stays in the slot.
  const size_t at = static_cast<size_t>(number - 1) * static_cast<size_t>(itemSize);
  const size_t len = std::min<size_t>(static_cast<uint8_t>(items[at]), static_cast<size_t>(itemSize - 1));
  return items.substr(at + 1, len);
}

// The list's state while it runs.
class PickList {
 public:
  // h_ counts the inside rows, v_ the text columns shown.
  PickList(Window& w, std::string_view items, int itemSize, int n, int visible)
      : w_(w), items_(items), itemSize_(itemSize), n_(n), v_(visible), h_(w.Y2 - w.Y1 - 1) {}

  int Current = 1, Top = 0, Column = 1;

  // The item rows again (all of them when full or when the first row's item
  // changed), then the current item's row marked.
  void Redraw(bool full) {
    // Scrolls just enough to keep Current on screen: h_ = 5, Top 1 and Current 8 make Top 4,
    // showing items 4 to 8.
    const int oldTop = Top;
    if (Top <= 0) Top = 1;
    Current = std::clamp(Current, 1, n_);
    if (Current < Top) Top = Current;
    if (Current - Top + 1 > h_) Top = Current - h_ + 1;
    if (full || Top != oldTop) {
      PointerHidden ph;
      console::LockUpdates();
      // Rows past the last item come out blank, as ItemText pads an out-of-range number with
      // blanks.
      for (int r = 1; r <= h_; ++r) {
        const std::string t = ItemText(Top + r - 1, items_, itemSize_);
        std::string shown = Column <= static_cast<int>(t.size()) ? t.substr(static_cast<size_t>(Column - 1)) : "";
        shown.resize(static_cast<size_t>(v_), ' ');
        WriteCharsAt(w_.X1 + 1, w_.Y1 + r, shown);
      }
      console::UnlockUpdates();
    }
    MarkCurrent(true);
    w_.SetVThumb(Current, n_);
    w_.SetHThumb(Column, std::max(itemSize_ - v_, 1));
  }
  // Gives the current row the body attribute back (before Current moves)
  // or marks it.
  void MarkCurrent(bool on) {
    const int y = w_.Y1 + Current - Top + 1;
    // The body is already in swapped colours, so swapping again shows the current row in the
    // normal ones.
    ColourArea(w_.X1 + 1, y, w_.X2 - 1, y, on ? SwapColours(w_.BodyAttr) : w_.BodyAttr);
  }
  // The item on the clicked row, or 0.
  int ItemAtMouse() const {
    if (!w_.MouseInside()) return 0;
    const int item = Top + MouseY - w_.Y1 - 1;
    return item >= 1 && item <= n_ ? item : 0;
  }
  // Handles one key; returns true when the list ends (result set).
  bool Key(uint8_t key, int& result) {
    // lastColumn puts the slot's last character at the right edge: itemSize 31 and v_ 20 give 11,
    // showing characters 11 to 30.
    const bool wide = v_ < itemSize_ - 1;
    const int lastColumn = itemSize_ - v_;
    int current = Current, column = Column;
    switch (key) {
      case keys::kMouseLeftHeld:
      case keys::kMouseLeftDown:
      case keys::kMouseLeftDouble:
      case keys::kMouseLeftUp:
        if (const int item = ItemAtMouse()) {
          current = item;
          if (key == keys::kMouseLeftDouble || key == keys::kMouseLeftUp) {
            Move(current, column, false);
            result = Current;
            return true;
          }
        }
        // A click off the item rows leaves current and column as they were, so Move below does
        // nothing.
        break;
      case keys::kHome: current = 1; column = 1; break;
      case keys::kEnd: current = n_; column = 1; break;
      case keys::kUp: if (current > 1) --current; break;
      case keys::kDown: if (current < n_) ++current; break;
      // PgUp first goes to the top row and only from there a page up; PgDn likewise. The target
      // may pass n and Redraw clamps it: h_ 5, Top 1, Current 3 give 5, then 10.
      case keys::kPgUp: current = std::max(current == Top ? current - h_ : Top, 1); break;
      case keys::kPgDn: current = current == Top + h_ - 1 ? current + h_ : Top + h_ - 1; break;
      case keys::kLeft: if (column > 1) --column; break;
      case keys::kRight: if (wide && column < lastColumn) ++column; break;
      case keys::kCtrlLeft: column = std::max(column - v_ / 2, 1); break;
      case keys::kCtrlRight:
        if (wide && column < lastColumn) column = std::min(column + v_ / 2, lastColumn);
        break;
      case keys::kEnter: result = Current; return true;
      case keys::kEsc: result = 0; return true;
      default: break;
    }
    // A new column shifts the text of every row, so all rows are rewritten.
    const bool full = key == keys::kHome || key == keys::kEnd || column != Column;
    Move(current, column, full);
    return false;
  }

 private:
  void Move(int current, int column, bool full) {
    // The old row is unmarked before Current changes, because MarkCurrent finds its row from
    // Current and Top.
    if (current == Current && column == Column && !full) return;
    MarkCurrent(false);
    Current = current;
    Column = column;
    Redraw(full);
  }

  Window& w_;
  std::string_view items_;
  int itemSize_, n_, v_, h_;
};

}  // namespace

std::string MakeItemArray(const std::vector<std::string>& texts, int itemSize) {
  if (itemSize < 1) return {};
  std::string out(texts.size() * static_cast<size_t>(itemSize), '\0');
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string_view t = std::string_view(texts[i]).substr(0, static_cast<size_t>(itemSize - 1));
    out[i * static_cast<size_t>(itemSize)] = static_cast<char>(t.size());
    std::copy(t.begin(), t.end(), out.begin() + static_cast<std::ptrdiff_t>(i * static_cast<size_t>(itemSize) + 1));
  }
  return out;
}

int ItemCount(std::string_view items, int itemSize) {
  return itemSize < 1 ? 0 : static_cast<int>(items.size() / static_cast<size_t>(itemSize));
}

std::string ItemText(int number, std::string_view items, int itemSize) {
  if (itemSize < 1) return {};
  std::string t;
  if (number >= 1 && number <= ItemCount(items, itemSize)) t = std::string(Stored(number, items, itemSize));
  t.resize(static_cast<size_t>(itemSize - 1), ' ');
  return t;
}

int FindItem(std::string_view text, std::string_view items, int itemSize) {
  const int n = ItemCount(items, itemSize);
  for (int i = 1; i <= n; ++i)
    if (Stored(i, items, itemSize).substr(0, text.size()) == text) return i;
  return 0;
}

std::string ItemValue(std::string_view code, std::string_view items, int itemSize) {
  const int width = std::max(itemSize - static_cast<int>(code.size()) - 2, 0);
  const int found = FindItem(code, items, itemSize);
  if (found == 0) return std::string(static_cast<size_t>(width), ' ');
  const std::string t = ItemText(found, items, itemSize);
  // Skips the code and one separator: itemSize 12, code "AB" and item "AB apple" give "apple" and
  // three blanks, the same 8 characters as the blanks for a missing code.
  return code.size() + 1 < t.size() ? t.substr(code.size() + 1) : std::string();
}

int PickFromArray(std::string_view title, int x, int y, int width, std::string_view items,
                  int itemSize, int initial) {
  const int n = ItemCount(items, itemSize);
  if (n == 0 || itemSize < 2) return 0;
  // Geometry.
  int w = width < 1 ? itemSize - 1 : width;
  w = std::max(w, 4);
  x = std::max(x, 1);
  // Example: x = 70 and w = 20 give x2 = 91, so the window moves to 58..79 and still shows 20
  // columns; visible shrinks only when x is held at 2.
  int x2 = x + w + 1;
  if (x2 > 80) {
    x -= x2 - 79;
    x2 = 79;
    if (x < 2) x = 2;
  }
  const int visible = x2 - x - 1;
  y = std::max(y, 1);
  const int y2 = std::min(y + n + 1, 24);
  const int least = std::min(5, n);
  // Example: y = 22 and n = 10 cap y2 at 24, leaving two inside rows, so y moves up to 18 to show
  // five items.
  if (y2 - y < least + 1) y = std::max(y2 - (least + 1), 1);
  // Judged after the move up: a short list moved up from the bottom shows
  // every item and needs no scroll bar.
  const bool fits = y2 - y - 1 >= n;

  Window win(x, y, x2, y2);
  win.SetTitle(title);
  if (!fits) win.ShowVBar(1);
  if (visible < itemSize - 1) win.ShowHBar(1);
  const uint8_t attr = SwapColours(console::GetTextAttr());
  win.SetFrameAttr(attr);
  win.SetTitleAttr(attr);
  win.SetBodyAttr(attr);
  win.Draw();

  PickList list(win, items, itemSize, n, visible);
  list.Current = initial >= 1 && initial <= n ? initial : 1;
  list.Redraw(true);
  int result = 0;
  for (;;) {
    console::SetCursorPos(1, list.Current - list.Top + 1);
    console::RefreshScreen();
    uint8_t key = 0;
    win.GetKey(key);
    if (list.Key(key, result)) break;
  }
  win.Done();
  return result;
}

}  // namespace ui
