// The list screen: a scrolling list of items inside the current text window.
//
// The window shows H header lines and below them R = window height - H list
// rows, one item each, with one row highlighted. The cursor keys, PgUp, PgDn,
// Home, End and the mouse move the highlight and scroll; Left, Right,
// Ctrl+Left and Ctrl+Right shift the lines horizontally (the caller's
// formatter applies the shift). While items are read, a busy indicator turns
// on the window's bottom frame line; an optional key legend stands on the row
// below the frame. The screen runs until a key of the end keys is pressed
// and never changes its source.
//
// Sources: a row list (ListRows) or a data file walked in the order of an
// index between two key prefixes (ListRecords, record_list.h).
//
// What a caller passes again to show the list in the same place: FirstColumn,
// HighRow, CurrentItem (and CurrentKey). On return they name the highlighted
// item, which the item buffer then holds, and LastKey the key that ended the
// run:
//   a key of EndKeys (letters a-z arrive upper-cased; a double click is
//       Enter, or J when EndKeys holds J and not Enter);
//   0 when the list is empty (nothing to show);
//   1 when EndKeys is empty: the list is only drawn, no key is read;
//   2 when EndKeys holds 2 and a key moved the highlight to another item.
//
// Only one list screen runs at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lists/row_list.h"
#include "ui/colours.h"
#include "ui/dialog.h"

namespace lists {

// Builds the text of window line lineNo for item itemNo (0 for the header
// lines 1..H; list row r is line H + r), shifted so that it starts at
// firstColumn (which the formatter may change). The line may carry one
// attribute byte per cell after a byte 255; a byte 1 makes the character
// just before it the line's attribute (the byte 1 itself shows as a blank).
using LineFormatter = void (*)(std::string& line, int lineNo, int16_t& firstColumn, void* item,
                               int32_t itemNo);
// Whether the item just read into item should be listed.
using LineFilter = bool (*)(void* item, int32_t itemNo);

// The row list screen. item is a buffer of at least list.RowSize bytes;
// legend is the text of a key legend (empty: none); frameSet is the frame of
// the window around the list (its bottom line carries the busy indicator,
// none for a blank set). filter may be null.
void ListRows(const RowList& list, int headerLines, int16_t& firstColumn, int16_t& highRow,
              int32_t& currentItem, void* item, std::string_view legend,
              const ui::KeySet& endKeys, uint8_t& lastKey, const ui::FrameSet& frameSet,
              LineFilter filter, LineFormatter formatter);

}  // namespace lists
