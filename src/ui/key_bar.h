// Key bars: a one-row strip of key legends ("F10 Tárolás", "Esc Kilép")
// that stands for keys.
//
// Every item of a bar stands for a key code. The key is entered in the
// hot-key table of the event reader (with the item's action, if any, which
// then runs whenever the key is pressed anywhere), and a mouse click on the
// item gives the same key code through the event reader as the keyboard
// would. One bar at a time is the active bar: the event reader hands it the
// mouse. A screen can also let the user pick an item with the arrow keys and
// Enter (ChooseItem).
//
// Creating a bar removes the hot keys of any earlier bar (the keys
// registered under tag 0); showing a bar enters its own keys again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/window.h"

namespace ui {

// The key of an item that no key chooses (a legend with an unknown key
// name); a click on such an item gives nothing.
inline constexpr uint8_t kNoItemKey = 255;

// One item of a bar, one row high.
class BarItem : public Region {
 public:
  // The caption is trimmed and cut to 30; when it holds no "~", the first
  // occurrence of the key's character (upper-cased, also in the caption) is
  // marked as the hot letter. The key is registered as a tag-0 hot key with
  // action (none only clears an earlier callback of the key).
  BarItem(int x, int y, std::string_view caption, uint8_t key, HotKeyCallback action);
  virtual ~BarItem() = default;
  virtual void Done() {}

  uint8_t Key = 0;
  std::string Caption;  // a blank, then the caption with "~" around the hot letter
  HotKeyCallback Action = nullptr;
  int16_t Width = 0;    // the shown length, leading blank included
  BarItem* Next = nullptr;
  BarItem* Prev = nullptr;
  uint8_t DrawnAs = 0;  // 0 not drawn, 1 normal, 2 pressed
};

class KeyBar : public Region {
 public:
  // An empty bar on the row (columns 1..80). Removes every tag-0 hot key.
  explicit KeyBar(int row);
  // Done, unless it ran.
  virtual ~KeyBar();
  KeyBar(const KeyBar&) = delete;
  KeyBar& operator=(const KeyBar&) = delete;

  // Destroys the items, puts the row back as it was before the bar was
  // shown, and deactivates the bar when it is the active one. Once only.
  virtual void Done();

  // Appends an item right after the last one (the first starts at the bar's
  // first column).
  void AddItem(std::string_view caption, uint8_t key, HotKeyCallback action);
  // Moves the items so that they stand centred between the two columns (at
  // least at column 1). Nothing for an empty bar.
  void CentreItems(int left, int right);
  // The number of items.
  int ItemCount() const { return static_cast<int>(items_.size()); }
  // Item number (1-based), or none.
  BarItem* Item(int number) const;

  BarItem* Items = nullptr;    // the first item
  KeySet ItemKeys;             // the set of all item keys
  BarItem* Pressed = nullptr;  // the item under a held mouse button
  int32_t NoRedraw = 0;        // non-zero: no redraw after a click
  SavedRowRef UnderBar;        // the row before the bar was shown
  SavedRowRef WithBar;         // the row with the bar, while it is hidden

 private:
  std::vector<std::unique_ptr<BarItem>> items_;
  bool done_ = false;
};

// The bar that receives mouse clicks, or none.
extern KeyBar* ActiveBar;

// Makes bar the active bar (nothing more for none); its item keys become
// the tag-0 hot keys again, with their actions. redraw false puts back
// the row kept by HideBar(false), exactly as it was; redraw true saves the
// row under the bar anew and draws the bar whole.
void ShowBar(KeyBar* bar, bool redraw);
// Deactivates the active bar. restore true puts back the row as it was
// before the bar; restore false keeps the row with the bar for a cheap
// ShowBar(bar, false) and also puts back the row before the bar.
void HideBar(bool restore);
// Remembers the active bar in saved and hides it (restoring the row);
// ResumeBar shows it again. Screens bracket their dialogs with these.
void SuspendBar(KeyBar*& saved);
void ResumeBar(KeyBar* saved);
// Draws the items (pressed: the Pressed item while the pointer is on it);
// clear first blanks the bar's columns and draws every item anew.
void DrawBar(KeyBar& bar, bool clear);
// The item under the pointer, or none.
BarItem* ItemAtMouse(const KeyBar& bar);
// Lets the user pick an item: Left and Right move (wrapping), Enter takes
// the current item, an item's key (upper-cased) takes that item, Esc ends.
// number is the 1-based item to start on (the first when out of range) and
// receives the final one (1 after Esc). Returns 27 for Esc, else the chosen
// item's key upper-cased. An empty bar returns 27 at once. The console
// state is restored afterwards.
uint8_t ChooseItem(KeyBar& bar, int& number);

// No active bar, no mouse hook (tests).
void ResetKeyBars();

}  // namespace ui
