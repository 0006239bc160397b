// Menus: a short list of choices, stacked in a framed window (vertical) or
// side by side on one row without a frame (horizontal).
//
// An item is a text of at most 40 characters: its first two characters are
// the item's hot characters, the rest is the caption shown. Typing either hot
// character chooses the item at once; the highlight moves with the cursor
// keys (wrapping at the ends), Enter or a mouse click takes the highlighted
// item, and a key of the caller's exit keys leaves the menu.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/dialog.h"

namespace ui {

// Shows the first n items at (x, y) and reads keys until one is chosen or an
// exit key arrives. Returns the exit key, or the chosen item's first hot
// character (its second when the first is the byte 0). current gives the item
// to start on (1 when outside 1..n) and receives the highlighted item.
//
// Vertical: a double frame in MakeAttr(background, foreground) with the title,
// one blank row, then the items with their captions centred as one block; it
// moves up when it would pass row 25 and left when it would pass column 80,
// and holds at most 22 items. Horizontal: the row from x to the right edge of
// the current text window. The highlight is MakeAttr(foreground, background).
// A mouse click on an item row of a vertical menu highlights the item and its
// release (or a double click) chooses it; other keys beep.
//
// remove false leaves the menu's picture on the screen (its window is closed
// with the menu as its background); true gives back the screen under it.
// No items: 27 at once, nothing shown, current 1.
uint8_t Menu(int n, int x, int y, bool horizontal, std::string_view title, uint8_t background,
             uint8_t foreground, std::span<const std::string> items, const KeySet& exitKeys,
             int& current, bool remove);

}  // namespace ui
