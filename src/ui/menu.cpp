#include "ui/menu.h"

#include <algorithm>
#include <vector>

#include "console/key_codes.h"
#include "text/strings.h"
#include "ui/events.h"

namespace ui {

namespace keys = console::keys;

namespace {

constexpr size_t kItemCapacity = 40;

struct MenuItem {
  uint8_t hot1 = 0, hot2 = 0;
  std::string caption;
  int column = 1, row = 1;  // inside the window
  int highlight = 0;        // width of the highlight
};

struct MenuScreen {
  Window& window;
  std::vector<MenuItem>& items;
  bool horizontal;
  uint8_t normal, marked;

  // The inside's top-left corner on the screen (the window may be dragged).
  int InsideLeft() const { return horizontal ? window.X1 : window.X1 + 1; }
  int InsideTop() const { return horizontal ? window.Y1 : window.Y1 + 1; }

  void Mark(int number, bool on) {
    const MenuItem& it = items[static_cast<size_t>(number - 1)];
    if (it.highlight <= 0) return;
    const int x = InsideLeft() + it.column - 1, y = InsideTop() + it.row - 1;
    ColourArea(x, y, x + it.highlight - 1, y, on ? marked : normal);
  }
  void Move(int& current, int to) {
    if (to == current) return;
    Mark(current, false);
    current = to;
    Mark(current, true);
  }
  uint8_t Choice(int number) const {
    const MenuItem& it = items[static_cast<size_t>(number - 1)];
    return it.hot1 != 0 ? it.hot1 : it.hot2;
  }
  // The item on the clicked row of a vertical menu, or 0.
  int ItemAtMouse() const {
    if (horizontal || !window.MouseInside() || MouseY == InsideTop()) return 0;
    const int number = MouseY - InsideTop();
    return number >= 1 && number <= static_cast<int>(items.size()) ? number : 0;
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
    it.hot1 = t.size() > 0 ? static_cast<uint8_t>(t[0]) : 0;
    it.hot2 = t.size() > 1 ? static_cast<uint8_t>(t[1]) : 0;
    it.caption = t.size() > 2 ? std::string(t.substr(2)) : std::string();
    widest = std::max(widest, static_cast<int>(it.caption.size()));
  }

  int x2, y2;
  if (!horizontal) {
    if (y + n + 2 > 25) y = 23 - n;
    y = std::max(y, 1);
    x2 = x + static_cast<int>(title.size()) + 3;
    for (const MenuItem& it : items)
      if (static_cast<int>(it.caption.size()) >= x2 - x) x2 = x + static_cast<int>(it.caption.size());
    x2 += 3;
    // A menu wider than the room right of x moves left rather than leave
    // the screen.
    if (x2 > 80) {
      x = std::max(1, x - (x2 - 80));
      x2 = std::min(80, x2);
    }
    y2 = y + n + 2;
    const int column = (x2 - x - widest) / 2 + 1;
    for (int i = 0; i < n; ++i) {
      items[static_cast<size_t>(i)].column = column;
      items[static_cast<size_t>(i)].row = i + 2;
      items[static_cast<size_t>(i)].highlight = widest;
    }
  } else {
    x2 = console::WindowRect().Right;
    y2 = y;
    int column = 1;
    for (MenuItem& it : items) {
      it.column = column;
      it.row = 1;
      it.highlight = static_cast<int>(text::TrimRight(it.caption).size());
      column += static_cast<int>(it.caption.size()) + 1;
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
  for (const MenuItem& it : items) WriteAt(it.column, it.row, it.caption, normal);
  MenuScreen screen{window, items, horizontal, normal, marked};
  screen.Mark(current, true);

  uint8_t result = 0;
  for (;;) {
    const MenuItem& cur = items[static_cast<size_t>(current - 1)];
    console::SetCursorPos(cur.column, cur.row);
    console::RefreshScreen();
    uint8_t key = 0;
    window.GetKey(key);
    if (exitKeys.test(key)) {
      result = key;
      break;
    }
    int hit = 0;
    for (int i = 1; i <= n && !hit; ++i)
      if (items[static_cast<size_t>(i - 1)].hot1 == key) hit = i;
    for (int i = 1; i <= n && !hit; ++i)
      if (items[static_cast<size_t>(i - 1)].hot2 == key) hit = i;
    if (hit) {
      screen.Move(current, hit);
      result = key;
      break;
    }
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
  if (!remove && window.Background)
    console::SaveRect(window.X1, window.Y1, window.X2, window.Y2, true, *window.Background);
  window.Done();
  return result;
}

}  // namespace ui
