// The array pick list: a fixed array of short texts in a framed window in
// inverse colours, with scroll bars when it does not fit, from which the user
// picks one; and helpers over the same arrays.
//
// An item array is n contiguous counted strings of itemSize bytes each: a
// length byte (at most itemSize - 1) followed by the characters, the rest of
// the slot unused. n = the array's bytes div itemSize.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui {

// An item array of slots of itemSize bytes, one per text (each cut to
// itemSize - 1 characters).
std::string MakeItemArray(const std::vector<std::string>& texts, int itemSize);
// The number of items of an array.
int ItemCount(std::string_view items, int itemSize);

// Item number (1-based) cut or padded with blanks to exactly itemSize - 1
// characters; blanks for a number outside the array.
std::string ItemText(int number, std::string_view items, int itemSize);
// The number of the first item whose first length(text) characters are text
// exactly (letter case counts); 0 when none is.
int FindItem(std::string_view text, std::string_view items, int itemSize);
// For items made of a code, one separator and a value: the padded item that
// FindItem(code) finds, from its character length(code) + 2 on; when no item
// starts with the code, itemSize - length(code) - 2 blanks.
std::string ItemValue(std::string_view code, std::string_view items, int itemSize);

// Shows the items in a window with its top-left corner at (x, y) and returns
// the number of the chosen item, or 0 when the list was left with Esc (or
// the array is empty).
//
// The window is width + 2 columns wide (width below 1: itemSize - 1; at least
// 4) and moves left to end at column 79 when it would pass column 80, never
// left of column 2 then; it is n + 2 rows high but ends at row 24 at the
// latest (a vertical scroll bar then), and shows at least min(5, n) items.
// A horizontal scroll bar appears when the items are wider than the window.
// The list is drawn in the swapped colours of the current attribute, the
// current item in the normal ones.
//
// Keys: Up, Down, PgUp, PgDn, Home, End; Left, Right, Ctrl+Left, Ctrl+Right
// shift the text sideways; Enter chooses, Esc leaves. A click on an item
// makes it current; its release (or a double click) chooses it.
// initial is the item to start on (1 when outside 1..n).
int PickFromArray(std::string_view title, int x, int y, int width, std::string_view items,
                  int itemSize, int initial);

}  // namespace ui
