/*
 * Runs a modal menu: each item text is split into two hot characters and a caption, the items are
 * laid out stacked in a framed window or side by side on one row, and keys are read through the
 * window until an exit key, a hot character, Enter or a mouse release ends it. MenuScreen bundles
 * the window, the laid-out items and both attributes so the loop can move the highlight and map
 * mouse rows. Item positions stay relative to the window's inside and become screen positions only
 * when colouring.
 */
#include "ui/menu.h"

#include <algorithm>
#include <vector>

#include "console/key_codes.h"
#include "text/strings.h"
#include "ui/events.h"

namespace ui {

namespace keys = console::keys;

namespace {

// Texts are cut to this before splitting, so a caption holds at most 38 characters.
constexpr size_t kItemCapacity = 40;

struct MenuItem {
  uint8_t Hot1 = 0, Hot2 = 0;
  std::string Caption;
  int Column = 1, Row = 1;  // inside the window
  int Highlight = 0;        // width of the highlight
};

struct MenuScreen {
  Window& Frame;
  std::vector<MenuItem>& Items;
  bool Horizontal;
  uint8_t Normal, Marked;

  // The inside's top-left corner on the screen (the window may be dragged).
  int InsideLeft() const { return Horizontal ? Frame.X1 : Frame.X1 + 1; }
  int InsideTop() const { return Horizontal ? Frame.Y1 : Frame.Y1 + 1; }

  // Screen coordinates are worked out afresh on each call, so the highlight still lands right
  // after the window is dragged; a zero highlight width (an empty horizontal caption) colours
  // nothing.
  void Mark(int number, bool on) {
    const MenuItem& it = Items[static_cast<size_t>(number - 1)];
    if (it.Highlight <= 0) return;
    const int x = InsideLeft() + it.Column - 1, y = InsideTop() + it.Row - 1;
    ColourArea(x, y, x + it.Highlight - 1, y, on ? Marked : Normal);
  }
  void Move(int& current, int to) {
    if (to == current) return;
    Mark(current, false);
    current = to;
    Mark(current, true);
  }
  uint8_t Choice(int number) const {
    const MenuItem& it = Items[static_cast<size_t>(number - 1)];
    return it.Hot1 != 0 ? it.Hot1 : it.Hot2;
  }
  // The item on the clicked row of a vertical menu, or 0.
  int ItemAtMouse() const {
    // The first inside row is the blank row under the title and maps to no item; the next row
    // holds item 1, matching Row = i + 2 below.
    if (Horizontal || !Frame.MouseInside() || MouseY == InsideTop()) return 0;
    const int number = MouseY - InsideTop();
    return number >= 1 && number <= static_cast<int>(Items.size()) ? number : 0;
  }
};

}  // namespace

uint8_t Menu(int n, int x, int y, bool horizontal, std::string_view title, uint8_t background,
             uint8_t foreground, std::span<const std::string> itemTexts, const KeySet& exitKeys,
             int& current, bool remove) {
  n = std::min<int>(n, static_cast<int>(itemTexts.size()));
  if (n <= 0) {
    current = 1;
    return keys::kEsc;
  }
  if (current < 1 || current > n) current = 1;
  std::vector<MenuItem> items(static_cast<size_t>(n));
  int widest = 0;
  for (int i = 0; i < n; ++i) {
    const std::string_view t = std::string_view(itemTexts[static_cast<size_t>(i)]).substr(0, kItemCapacity);
    MenuItem& it = items[static_cast<size_t>(i)];
    it.Hot1 = t.size() > 0 ? static_cast<uint8_t>(t[0]) : 0;
    it.Hot2 = t.size() > 1 ? static_cast<uint8_t>(t[1]) : 0;
    it.Caption = t.size() > 2 ? std::string(t.substr(2)) : std::string();
    widest = std::max(widest, static_cast<int>(it.Caption.size()));
  }

  int x2, y2;
  if (!horizontal) {
    // Example: n = 5 at y = 20 would reach row 27, so the menu moves up to y = 18 and ends on row
    // 25.
    if (y + n + 2 > 25) y = 23 - n;
    y = std::max(y, 1);
    // Example: x = 10, a 5-character title and a 12-character caption give x2 = 18, then 22, then
    // 25 after the margin.
    x2 = x + static_cast<int>(title.size()) + 3;
    for (const MenuItem& it : items)
      if (static_cast<int>(it.Caption.size()) >= x2 - x) x2 = x + static_cast<int>(it.Caption.size());
    x2 += 3;
    // A menu wider than the room right of x moves left rather than leave
    // the screen.
    if (x2 > 80) {
      x = std::max(1, x - (x2 - 80));
      x2 = std::min(80, x2);
    }
    y2 = y + n + 2;
    // Centres the caption block: x = 10, x2 = 25 and widest 12 give (15 - 12) / 2 + 1 = 2; every
    // item gets the widest width as its highlight, so the bar is even.
    const int column = (x2 - x - widest) / 2 + 1;
    for (int i = 0; i < n; ++i) {
      items[static_cast<size_t>(i)].Column = column;
      items[static_cast<size_t>(i)].Row = i + 2;
      items[static_cast<size_t>(i)].Highlight = widest;
    }
  } else {
    x2 = console::WindowRect().Right;
    y2 = y;
    int column = 1;
    for (MenuItem& it : items) {
      it.Column = column;
      it.Row = 1;
      // The highlight covers only the trimmed caption, while the next item starts after the full
      // caption plus one blank.
      it.Highlight = static_cast<int>(text::TrimRight(it.Caption).size());
      column += static_cast<int>(it.Caption.size()) + 1;
    }
  }

  const uint8_t normal = MakeAttr(background, foreground);
  const uint8_t marked = MakeAttr(foreground, background);
  Window window(x, y, x2, y2);
  if (horizontal) window.SetFrameStyle(kBlankFrame);
  window.SetTitle(title);
  window.SetBodyAttr(normal);
  window.SetFrameAttr(normal);
  window.SetTitleAttr(normal);
  window.Draw();
  for (const MenuItem& it : items) WriteAt(it.Column, it.Row, it.Caption, normal);
  MenuScreen screen{window, items, horizontal, normal, marked};
  screen.Mark(current, true);

  uint8_t result = 0;
  for (;;) {
    const MenuItem& cur = items[static_cast<size_t>(current - 1)];
    console::SetCursorPos(cur.Column, cur.Row);
    console::RefreshScreen();
    uint8_t key = 0;
    window.GetKey(key);
    // Exit keys are tested before hot characters, so a key that is both leaves the menu without
    // choosing an item.
    if (exitKeys.test(key)) {
      result = key;
      break;
    }
    // Every first hot character is searched before any second one, so a later item's first
    // character beats an earlier item's second.
    int hit = 0;
    for (int i = 1; i <= n && !hit; ++i)
      if (items[static_cast<size_t>(i - 1)].Hot1 == key) hit = i;
    for (int i = 1; i <= n && !hit; ++i)
      if (items[static_cast<size_t>(i - 1)].Hot2 == key) hit = i;
    if (hit) {
      screen.Move(current, hit);
      result = key;
      break;
    }
    // Held and down only move the highlight; release or double click also choose. A click off the
    // item rows is dropped without a beep.
    if (key == keys::kMouseLeftHeld || key == keys::kMouseLeftDouble ||
        key == keys::kMouseLeftDown || key == keys::kMouseLeftUp) {
      if (const int at = screen.ItemAtMouse()) {
        screen.Move(current, at);
        if (key == keys::kMouseLeftDouble || key == keys::kMouseLeftUp) {
          result = screen.Choice(current);
          break;
        }
      }
      continue;
    }
    if (key == keys::kEnter) {
      result = screen.Choice(current);
      break;
    }
    if (key == keys::kHome) {
      screen.Move(current, 1);
    } else if (key == keys::kEnd) {
      screen.Move(current, n);
    } else if (key == keys::kUp || key == keys::kLeft) {
      screen.Move(current, current > 1 ? current - 1 : n);
    } else if (key == keys::kDown || key == keys::kRight) {
      screen.Move(current, current < n ? current + 1 : 1);
    } else if (!keys::IsMouseCode(key)) {
      // The mouse elsewhere is quietly ignored: a held button gives a code
      // at every poll.
      ErrorBeep();
    }
  }
  // Copying the current screen into the saved background makes Done put the menu's own picture
  // back.
  if (!remove && window.Background)
    console::SaveRect(window.X1, window.Y1, window.X2, window.Y2, true, *window.Background);
  window.Done();
  return result;
}

}  // namespace ui
