// The password dialogs: asking for a user's password and taking a new one,
// and the masked one-line entry they type into.
//
// The calling program supplies the stored password and stores the new one;
// the dialogs only ask and compare. A password never reaches the screen:
// every typed character shows as ".", and once the entry ends every place of
// the field does, so that not even the length shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/dialog.h"

namespace maint {

// Asks for the password in a framed box three rows high at (column, row)
// (0: column 39 - (length + 11) div 2, row 12), length + 13 columns wide,
// with "Jelszó : " and a masked field as wide as the expected password.
// Enter compares the typed text, padded with blanks to the expected
// password's length, with it, ignoring case (code page 852); a mismatch
// shows "Hibás jelszó!". Esc gives false without a message. The screen comes
// back as it was.
bool AskPassword(int column, int row, std::string_view expected);

// Takes a new password in a framed box at (column, row) (0: column
// 32 - length div 2, row 12), length + 16 columns wide, with "Uj jelszó : "
// and a masked field as wide as the text passed in. Returns true on Enter,
// with the text as typed, padded with blanks to the width; Esc returns false
// and leaves the text as it was.
bool AskNewPassword(int column, int row, std::string& password);

// One-line entry showing a mask at (column, row) of the current text window:
// a "." for each character of the text, blanks for the rest of the width.
// The text passed in loses its trailing blanks and 0 bytes first; a key of
// exitKeys ends the entry, pads the text with blanks to the width and shows
// a "." on every place. Typed ASCII letters are upper-cased while
// UpperInput is on.
void MaskedInput(std::string& text, int width, int column, int row, const ui::KeySet& exitKeys,
                 uint8_t& key);

}  // namespace maint
