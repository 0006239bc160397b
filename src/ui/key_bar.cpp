/*
 * Keeps a row of clickable key captions, each bound to a key code and a hot-key callback. A KeyBar
 * owns its BarItems in a vector and also links them through Prev/Next starting at Items, and the
 * drawing, mouse and choosing code walk that list. Each item registers its key under hot-key tag
 * 0, which every new bar clears. ShowBar makes a bar the ActiveBar and installs BarMouse as the
 * event reader's key-bar hook. It also saves the row under the bar, so that HideBar or Done can
 * put that row back. ChooseItem lets the keyboard walk and pick the items directly.
 */
#include "ui/key_bar.h"

#include <algorithm>

#include "console/key_codes.h"
#include "text/strings.h"

namespace ui {

namespace keys = console::keys;

// Set only by ShowBar and cleared by HideBar, Done of the active bar and ResetKeyBars; BarMouse
// does nothing while it is null.
KeyBar* ActiveBar = nullptr;

namespace {

constexpr size_t kCaptionCapacity = 30;

uint8_t Upper(uint8_t c) { return static_cast<uint8_t>(text::UpCaseChar(static_cast<char>(c))); }

bool PointerOn(const Region& r) {
  // Only row Y1 is tested, because bars and items are one row high.
  return MouseVisible && MouseY == r.Y1 && MouseX >= r.X1 && MouseX <= r.X2;
}

// Draws one item normal or pressed, unless it is already drawn so.
void DrawItem(BarItem& item, bool pressed) {
  const uint8_t want = pressed ? 2 : 1;
  // DrawnAs caches 0 (unknown), 1 (normal) or 2 (pressed). A caption of just the leading space has
  // nothing to draw.
  if (item.DrawnAs == want || item.Caption.size() <= 1) return;
  PointerHidden ph;
  const uint8_t normal = ResolveColour(BarColour);
  const uint8_t hotColour = ResolveColour(BarHotColour);
  const uint8_t face = pressed ? SwapColours(normal) : normal;
  // When pressed, the hot letters take the normal face's foreground as their background, matching
  // the swapped face around them.
  const uint8_t hotAttr = pressed ? MakeAttr(normal & 0x0F, hotColour & 0x0F) : hotColour;
  std::string chars, attrs;
  bool hot = false;
  for (char c : item.Caption) {
    // Each '~' toggles the hot attribute and is itself not shown.
    if (c == '~') {
      hot = !hot;
      continue;
    }
    chars += c;
    attrs += static_cast<char>(hot ? hotAttr : face);
  }
  const int width = item.Width;
  const int len = static_cast<int>(chars.size());
  if (len < width) {
    // The caption is centred in the item's width: 5 characters in width 8 gives 1 space in front
    // and 2 behind.
    const int front = (width - len) / 2;
    const int back = width - len - front;
    chars = std::string(front, ' ') + chars + std::string(back, ' ');
    attrs = std::string(front, static_cast<char>(face)) + attrs +
            std::string(back, static_cast<char>(face));
  }
  console::LockUpdates();
  WriteCharsAt(item.X1, item.Y1, chars);
  WriteAttrsAt(item.X1, item.Y1, attrs);
  console::UnlockUpdates();
  console::RefreshScreen();
  item.DrawnAs = want;
}

// The event reader's mouse handling while a bar is active. A press on an
// item presses it (and is swallowed, as is everything the button does until
// it is released); the release on the same item gives the item's key, run
// through the hot-key table as a key stroke would be.
uint8_t BarMouse(uint8_t code) {
  KeyBar* bar = ActiveBar;
  if (!bar || !MousePresent) return code;
  // Bit 0 of the buttons is the left button.
  const bool leftDown = (LastMouseEvent.Buttons & 1) != 0;
  if (leftDown) {
    if (code == keys::kMouseLeftDown) {
      if (BarItem* item = ItemAtMouse(*bar)) {
        bar->Pressed = item;
        DrawBar(*bar, false);
        return keys::kNoKey;
      }
    }
    if (bar->Pressed) {
      DrawBar(*bar, false);  // shown pressed only while the pointer is on it
      return keys::kNoKey;
    }
    return code;
  }
  if (!bar->Pressed) return code;
  // The button is up: a release code, or none after a drag.
  BarItem* item = bar->Pressed;
  const bool onItem = ItemAtMouse(*bar) == item;
  bar->Pressed = nullptr;
  if (!bar->NoRedraw) DrawBar(*bar, false);
  // Releasing off the pressed item, or on an item without a key, yields nothing.
  if (!onItem || item->Key == kNoItemKey) return keys::kNoKey;
  uint8_t key = item->Key;
  // A registered callback runs here and zeroes the key; otherwise the item's key is delivered as
  // an ordinary key code.
  HotKeyDispatch(key);
  return key;
}

}  // namespace

// --- Items ----------------------------------------------------------------------

BarItem::BarItem(int x, int y, std::string_view caption, uint8_t key, HotKeyCallback action) {
  std::string c = text::Trim(caption);
  if (c.size() > kCaptionCapacity) c.resize(kCaptionCapacity);
  // Without '~' markers, the first letter matching the key, ignoring case, is marked as hot.
  // Caption "Save" with key 's' becomes "~S~ave".
  if (c.find('~') == std::string::npos) {
    const std::string upper = text::UpperOem(c);
    const size_t p = upper.find(static_cast<char>(Upper(key)));
    if (p != std::string::npos) c = c.substr(0, p) + "~" + c.substr(p, 1) + "~" + c.substr(p + 1);
  }
  const int shown = static_cast<int>(std::count_if(c.begin(), c.end(), [](char ch) { return ch != '~'; }));
  // The extra column is the leading space added below, so "Save" gets width 5 and spans x..x+4.
  Width = static_cast<int16_t>(shown + 1);
  SetRegion(x, y, x + Width - 1, y);
  SetInclusive();
  Caption = (" " + c).substr(0, kCaptionCapacity);
  Key = key;
  Action = action;
  DrawnAs = 0;
  RegisterHotKey(0, key, action);
}

// --- Bars -----------------------------------------------------------------------

KeyBar::KeyBar(int row) {
  SetRegion(1, row, 80, row);
  SetInclusive();
  // The items of whatever bar was there before lose their tag-0 keys; this bar's items register
  // theirs as they are added.
  UnregisterHotKeys(0);
}

KeyBar::~KeyBar() {
  if (!done_) KeyBar::Done();
}

void KeyBar::Done() {
  if (done_) return;
  done_ = true;
  for (auto& item : items_) item->Done();
  items_.clear();
  Items = nullptr;
  Pressed = nullptr;
  // The row under the bar is put back even when this bar is not the active one.
  RestoreRow(UnderBar, true);
  WithBar.reset();
  // Another bar that is active stays active.
  if (ActiveBar == this) {
    ActiveBar = nullptr;
    KeyBarMouseHook = nullptr;
  }
}

BarItem* KeyBar::Item(int number) const {
  if (number < 1 || number > ItemCount()) return nullptr;
  // Item numbers are 1-based.
  return items_[static_cast<size_t>(number - 1)].get();
}

void KeyBar::AddItem(std::string_view caption, uint8_t key, HotKeyCallback action) {
  BarItem* last = items_.empty() ? nullptr : items_.back().get();
  // Items are laid out edge to edge from the bar's left column.
  const int x = last ? last->X1 + last->Width : X1;
  items_.push_back(std::make_unique<BarItem>(x, Y1, caption, key, action));
  BarItem* item = items_.back().get();
  ItemKeys.set(key);
  item->Prev = last;
  if (last)
    last->Next = item;
  else
    Items = item;
}

void KeyBar::CentreItems(int left, int right) {
  if (items_.empty()) return;
  const BarItem& last = *items_.back();
  // The span of the items (for a bar that starts at column 1, the column of
  // their right end), so that centring twice gives the same place.
  const int span = last.X1 + last.Width - items_.front()->X1;
  // With left 1, right 80 and a span of 30, the items start at column 1 + 40 - 15 = 26.
  const int col = std::max(1, left + (right - left + 1) / 2 - span / 2);
  const int shift = col - items_.front()->X1;
  for (auto& item : items_) item->SetRegion(item->X1 + shift, item->Y1, item->X2 + shift, item->Y2);
  for (auto& item : items_) item->SetInclusive();
  X1 = static_cast<int16_t>(col);
  X2 = static_cast<int16_t>(std::min(col + span - 1, 80));
}

BarItem* ItemAtMouse(const KeyBar& bar) {
  for (BarItem* item = bar.Items; item; item = item->Next)
    if (PointerOn(*item)) return item;
  return nullptr;
}

void DrawBar(KeyBar& bar, bool clear) {
  // A pressed item is drawn pressed only while the pointer is on it, so dragging off the item
  // shows it released.
  BarItem* shownPressed = bar.Pressed && PointerOn(*bar.Pressed) ? bar.Pressed : nullptr;
  PointerHidden ph;
  console::LockUpdates();
  if (clear) {
    const int width = std::max(bar.X2 - bar.X1 + 1, 0);
    WriteAtScreen(bar.X1, bar.Y1, std::string(static_cast<size_t>(width), ' '), ResolveColour(BarColour));
    // Clearing the row invalidates the cache, so every item is drawn again.
    for (BarItem* item = bar.Items; item; item = item->Next) item->DrawnAs = 0;
  }
  for (BarItem* item = bar.Items; item; item = item->Next) DrawItem(*item, item == shownPressed);
  console::UnlockUpdates();
  console::RefreshScreen();
}

void ShowBar(KeyBar* bar, bool redraw) {
  ActiveBar = bar;
  KeyBarMouseHook = bar ? BarMouse : nullptr;
  if (!bar) return;
  // A bar created meanwhile (a one-line menu, a legend) took the tag-0 hot
  // keys over; the shown bar's keys and actions are entered again.
  UnregisterHotKeys(0);
  for (BarItem* item = bar->Items; item; item = item->Next) RegisterHotKey(0, item->Key, item->Action);
  if (!redraw) {
    // A bar hidden with HideBar(false) gets its saved drawn row back without being redrawn.
    if (bar->WithBar) RestoreRow(bar->WithBar, true);
    return;
  }
  // The row under the bar is saved again before drawing, so HideBar(true) later restores what was
  // there at this showing.
  bar->UnderBar.reset();
  SaveRow(bar->Y1, bar->UnderBar, true);
  for (BarItem* item = bar->Items; item; item = item->Next) item->DrawnAs = 0;
  DrawBar(*bar, true);
}

void HideBar(bool restore) {
  KeyBar* bar = ActiveBar;
  if (!bar) return;
  if (restore) {
    RestoreRow(bar->UnderBar, true);
  } else {
    // The row as drawn with the bar is saved only once, on the first such hide.
    if (!bar->WithBar) SaveRow(bar->Y1, bar->WithBar, true);
    RestoreRow(bar->UnderBar, false);
  }
  ActiveBar = nullptr;
  KeyBarMouseHook = nullptr;
}

void SuspendBar(KeyBar*& saved) {
  saved = ActiveBar;
  // ResumeBar with the saved pointer shows it again; a null one just leaves no bar active.
  HideBar(true);
}

void ResumeBar(KeyBar* saved) { ShowBar(saved, true); }

uint8_t ChooseItem(KeyBar& bar, int& number) {
  // A bar without items reports Esc with number 1 at once.
  if (!bar.Items) {
    number = 1;
    return keys::kEsc;
  }
  ScreenState state;
  SaveScreenState(state);
  // Items are drawn with the whole screen as the text window; the caller's window comes back at
  // the end.
  console::SetTextWindow(1, 1, 80, 25);
  BarItem* current = bar.Item(number);
  // An out-of-range starting number starts at the first item.
  if (!current) current = bar.Items;
  DrawItem(*current, true);
  uint8_t result = 0;
  while (result == 0) {
    const uint8_t code = Upper(ReadKey());
    BarItem* next = current;
    // Esc is tested first and an item key before Enter and the arrows, so an item bound to one of
    // those codes is chosen instead of moving. Any other code is ignored.
    if (code == keys::kEsc) {
      result = keys::kEsc;
    } else if (BarItem* hit = [&]() -> BarItem* {
                 for (BarItem* item = bar.Items; item; item = item->Next)
                   if (Upper(item->Key) == code) return item;
                 return nullptr;
               }()) {
      next = hit;
      result = code;
    } else if (code == keys::kEnter) {
      result = Upper(current->Key);
    } else if (code == keys::kLeft) {
      next = current->Prev;
      // Left from the first item wraps to the last, and Right from the last wraps to the first.
      if (!next)
        for (next = current; next->Next;) next = next->Next;
    } else if (code == keys::kRight) {
      next = current->Next ? current->Next : bar.Items;
    }
    if (next != current) {
      DrawItem(*current, false);
      DrawItem(*next, true);
      current = next;
    }
  }
  number = 1;
  // On Esc the number is reset to 1; otherwise it is the chosen item's 1-based position, for
  // example 3 for the third item.
  if (result != keys::kEsc)
    for (BarItem* item = bar.Items; item != current; item = item->Next) ++number;
  DrawItem(*current, false);
  RestoreScreenState(state);
  return result;
}

void ResetKeyBars() {
  // Drops the active bar without touching the screen or the hot-key table.
  ActiveBar = nullptr;
  KeyBarMouseHook = nullptr;
}

}  // namespace ui
