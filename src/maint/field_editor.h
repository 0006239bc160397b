// The field editor: one value edited in place in its box on the screen.
//
// EditField edits a text of one of the field kinds of maint/edit_text.h:
// only "I" and "N" in a yes/no field, only digits in a code or date, a
// picture whose fixed characters the cursor steps over, a long text seen
// through a narrower box that scrolls, and numbers entered as on a
// calculator (EditNumber). It reads keys and mouse clicks (ui::ReadKey)
// until one of the caller's exit keys and hands back the text in its stored
// form and the key that ended the edit.
//
// Positions (column, row) are relative to the current text window; the box
// is drawn from there to the right in the current attribute with foreground
// and background swapped (SwapFieldColours), and once more in the current
// attribute when the edit ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/dialog.h"

namespace maint {

// Switches read by the editors (start-up values in brackets).
// [on] Typed letters are upper-cased (code page 852); so is a pasted text.
extern bool UpperInput;
// [off] Left at the first position leaves the field with Up; Right past the
// last character, or typing into the last place, leaves it with Enter.
extern bool LeaveAtEdges;
// [off] Kind C fields without fixed picture characters start in insert state
// and Ins toggles it; when off they overwrite and Ins inserts a blank.
extern bool InsertDefault;
// [on] The box is drawn with foreground and background swapped.
extern bool SwapFieldColours;

// Puts the switches back to their start-up values.
void ResetFieldEditor();

// Edits text as a field of the kind (B, O, C, D, N or S) in place at
// (column, row).
//   width, decimals, signFlag, picture  the field's layout. Kind C with
//       0 < decimals <= width shows the text through a box decimals wide
//       that scrolls; kinds C, D and N place the text into the picture's
//       places; kind S is edited with EditNumber.
//   exitKeys  the keys that end the edit. The mouse codes 1, 5 and 7 end it
//       only when they fall outside the box. Member 0 keeps the text in its
//       edit form (no NormaliseText, no final redraw).
//   key  receives the key that ended the edit (Up or Enter when LeaveAtEdges
//       left the field).
// The text comes back in its stored form (NormaliseText).
void EditField(std::string& text, char kind, int width, int decimals, bool signFlag,
               std::string_view picture, int column, int row, const ui::KeySet& exitKeys,
               uint8_t& key);

// Edits a number against a picture of "#"/"@" places with at most one
// decimal separator ("," "." or ":" followed by places) and an optional "+"
// or "-" sign place (text/picture.h). The first digit (or sign) typed clears
// the value unless noReset is set; then digits shift in at the right of the
// integer part as on a calculator, a separator jumps to the decimals, Left
// and Right move over the places. A value the picture cannot hold (more
// integer digits than places) is kept unchanged unless it is edited; a
// picture without places is not edited (key becomes Enter).
void EditNumber(long double& value, std::string_view picture, int column, int row,
                const ui::KeySet& exitKeys, uint8_t& key, bool noReset);

// The picture kind S is edited with when the field has none: width "#"
// places with a "." before the last decimals of them; with signFlag the first
// character is dropped and a "+" sign place appended.
std::string DefaultNumberPicture(int width, int decimals, bool signFlag);

}  // namespace maint
