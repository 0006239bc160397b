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

// --- Passwords stored as hashes -------------------------------------------------
//
// A program that keeps a password keeps StoredPasswordForm of it: the salted
// hash (platform/password_hash.h) of the text without its trailing blanks,
// upper-cased as the comparison above ignores case.

// The widest password the log-in box takes.
inline constexpr int kLogInWidth = 30;

// The form of a password a program stores (empty for an empty password, or
// when no hash could be made).
std::string StoredPasswordForm(std::string_view password);

// Whether the typed text is the stored password: the whole typed text (its
// trailing blanks aside), ignoring case. The stored form is a hash of
// StoredPasswordForm, or, in settings written before passwords were hashed,
// the password's text itself.
bool PasswordFits(std::string_view typed, std::string_view stored);

// Asks for the password in a framed box of a fixed width at (column, row)
// (0: centred, row 12), whatever the stored password is, so that the box
// tells nothing of its length; the field takes up to kLogInWidth characters.
// Enter tests the typed text with PasswordFits; a mismatch shows "Hibás
// jelszó!". Esc gives false without a message. The screen comes back as it
// was.
bool AskStoredPassword(int column, int row, std::string_view stored);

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
