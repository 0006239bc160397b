// Small tools for the rows just below a window: the one-line menu, the key
// legend, the row message and the one-row question.
//
// "The window" is the current text window; B is its bottom row, L and R its
// left and right columns. The row below a framed window is B + 2 (B + 1 is
// its bottom border).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "ui/key_bar.h"
#include "ui/window.h"

namespace lists {

// A row of choices on row B + 2 (at most the screen's last row), centred
// between L and R. text is blank-separated words, each two key bytes and a
// caption ("RrRögzités VvVége"): the first key byte found in the caption (or
// else the second) becomes the hot letter; the item's key is the first key
// byte upper-cased (a..z). Left and Right move, Enter or an item's key (either
// case) chooses, Esc ends, a click on an item chooses it. item is the item to
// start on (1 when out of range) and receives the chosen one (1 after Esc).
// Returns the key (27 for Esc; 27 at once for a text without words). The row
// is put back afterwards and no key bar is active.
uint8_t LineMenu(std::string_view text, int& item);

// A key bar on row min(row, 25), made active and shown; none for an empty
// text. The text is blank-separated words:
//   "F10-tárolás"  key name, "-", caption: the key name is the hot part and
//                  gives the key (ESC, ENTER, DEL, INS, PGUP, PGDN, HOME,
//                  END, TAB, F1..F10, "<┘" or "◄┘" for Enter, any case; an
//                  unknown name gives kNoItemKey, an item no key chooses);
//   "X~E~xit"      key byte, then the caption as it is;
//   "Keresés"      the first character that is not a small a..z is the hot
//                  letter (the first character when all are), its capital
//                  the key.
// The items are centred between left and right when both are above 0. The
// caller destroys the bar.
std::unique_ptr<ui::KeyBar> KeyLegend(std::string_view text, int row, int left, int right);
// The key code of a legend key name (upper-cased, at most 10 characters);
// kNoItemKey for an unknown name.
uint8_t LegendKeyCode(std::string_view name);

// Shows text (cut to 80; 1..78 characters get a blank on each side) centred
// under the window, on row B + 2 (row 25 when B is 24 or 25), in the current
// attribute or, with swap, in its swapped colours. The row is saved in a new
// record kept by the caller (a record still held there is replaced).
void NoteBelowWindow(std::string_view text, ui::SavedRowRef& saved, bool swap);
// Writes the saved row back; release frees the record. Nothing without one.
void RemoveNote(ui::SavedRowRef& saved, bool release);

// Shows message as a note below the window (swapped colours) and waits for
// one of keys (at most 80; compared with a..z upper-cased); other keys beep.
// Returns the key's 1-based position in keys, or 0 when keys is empty (any
// key answers then). The screen and console state are put back.
int AskOnRow(std::string_view message, std::string_view keys);

}  // namespace lists
