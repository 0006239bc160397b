// The three forms of a field's value and the conversions between them.
//
// A field's value lives in three forms:
//   stored form   what the record holds (NormaliseText gives it)
//   edit text     what the field editor starts from (PrepareEditText)
//   shown form    what a box on the screen shows (DisplayText)
//
// Kinds (the field model's kind letters):
//   B   yes/no: stored "I" or "N", edited and shown as "Igen" or "Nem "
//   O   three-state "?", "I" or "N" (used while filtering); kept as it is
//   C   text: stored padded with blanks to the width
//   D   date digits: stored padded with blanks to the width
//   N   digit code: stored padded with "0" on the right to the width
//   S   number: stored as the value x 10^decimals in width characters:
//       digits with leading zeros, with a sign flag the last of the width
//       characters a "+" or "-" (so width - 1 digits)
// Any other kind letter leaves the text unchanged.
//
// A picture for C, D and N has the places "#" and "@" for the text's
// characters; every other character of it is fixed: shown as it stands and
// never part of the text.
#pragma once

#include <string>
#include <string_view>

namespace maint {

// The text at the start of editing:
//   B        "Igen" when it begins with "I" or the byte 1, else "Nem "
//   C, D, N  without trailing blanks and 0 bytes
//   S        sign + digits + ("." + the last decimals digits): the stored
//            digits padded with leading zeros to width + 1 (leading zeros
//            beyond that removed); the sign is the stored sign place when
//            signFlag is set ("-" stays "-", anything else is "+"), else a
//            "-" found in the text, else none. "0123+" (width 5, 2
//            decimals, sign) gives "+0001.23".
std::string PrepareEditText(std::string_view text, char kind, int width, int decimals,
                            bool signFlag);

// The stored form of an edit text:
//   B     "I" when it begins with "I" or the byte 1, else "N"
//   C, D  padded with blanks to the width (a longer text is cut)
//   N     padded with "0" on the right to the width (a longer text is cut)
//   S     StoredNumber(NumberFromText(text), ...). Inverse of
//         PrepareEditText for S.
std::string NormaliseText(std::string_view text, char kind, int width, int decimals,
                          bool signFlag);

// The form a box shows for a stored or edit text:
//   B        "Igen" or "Nem " (as PrepareEditText); with a picture of one
//            character only the first letter; padded with blanks to (and
//            cut to) the picture's length when there is a picture
//   C, D, N  with a picture, each "#" or "@" takes the next character of the
//            text (a blank once it is used up) and the other picture
//            characters stand as they are; without one the text itself.
//            Kind C with decimals > 0 shows only its first decimals
//            characters (the width of its scrolling box).
//   S        the value NumberFromText(text) x 10^-decimals, through the
//            picture when there is one; else its magnitude with decimals
//            decimals right-aligned in width characters (one less with
//            signFlag, one more with decimals), with signFlag followed by
//            "-" (negative) or "+". A value that does not fit is not cut.
std::string DisplayText(std::string_view text, char kind, int width, int decimals, bool signFlag,
                        std::string_view picture);

// The stored form of a number of kind S: value x 10^decimals, rounded half
// away from zero, written in width characters: digits with leading zeros,
// with signFlag the last character "+" (0 and above) or "-" in place of a
// digit (width 5: "0123-" is -123). Without signFlag a negative value puts
// "-" in the first place ("-0123"). A value with more digits than the places
// is written in full and comes out wider than the width, or without its
// sign place ("12345" for width 5 with signFlag): StoreEditText refuses
// such a text rather than cut it.
std::string StoredNumber(long double value, int width, int decimals, bool signFlag);

// The number written in a text: "," and ":" are decimal points, leading
// characters other than "-", "." and digits are skipped, a "+" or "-"
// anywhere gives the sign; 0 for an empty text or one without a number.
long double NumberFromText(std::string_view text);

// The screen offset of place n (0-based) inside a picture: n plus the number
// of fixed picture characters before the (n+1)-th place. Past the last place,
// every fixed character counts. An empty picture gives n.
int CursorOffset(std::string_view picture, int n);

// Whether a picture character is a place for one of the text's characters.
constexpr bool IsPicturePlace(char c) { return c == '#' || c == '@'; }

}  // namespace maint
