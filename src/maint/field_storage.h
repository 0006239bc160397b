// A field's value between its edit text and its stored bytes.
//
// The edit text of a field (fields.h FieldEditText) is what the typed input
// hands to the field editor and what key texts are made of:
//   'C' storage  the Width characters at WorkPos, as they stand
//   'E', 'R'     the real x 10^Decimals written with Width "@" places
//                (digits with leading zeros; the last place a "+"/"-" sign
//                with SignFlag)
//   'I'          the 16-bit integer itself, through the same picture
// StoreEditText is the way back. Numbers are read from a text as the picture
// module reads them (text/picture.h TextToNumber): leading characters other
// than "-", "." and digits are skipped, "," and ":" are decimal points, a
// "+" or "-" anywhere gives the sign.
//
// Stored forms (little-endian, written and read byte by byte on every
// platform, whatever the compiler's long double is):
//   'E'  10 bytes: 64-bit mantissa with an explicit integer bit (bytes 0..7),
//        15-bit exponent biased by 16383 and the sign bit (bytes 8..9);
//        fields.h PutExtended / GetExtended
//   'R'  8 bytes: an IEEE double; fields.h PutDouble / GetDouble
//   'I'  2 bytes: a signed 16-bit integer
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "maint/fields.h"

namespace maint {

// Stores an edit text into the field's bytes of the work record:
//   'C'       the first Width characters of the text; a shorter text is
//             padded (with "0" for kind N, else with blanks). A number (kind
//             S) is never cut: its text (edit_text.h StoredNumber) must fit
//             the Width after trailing blanks and surplus leading zeros are
//             dropped, and with SignFlag a text of the full Width must end in
//             its sign place; otherwise nothing is stored and the result is
//             false
//   'E', 'R'  the number read from the text x 10^-Decimals, as a 10-byte or
//             8-byte real
//   'I'       the same number truncated toward zero to a 16-bit integer; a
//             value beyond -32768..32767 is held at the nearest end (typed
//             input refuses such values before they get here)
// Bytes outside the work record are not written. True when stored.
bool StoreEditText(const FieldDef& field, std::string_view text, std::span<uint8_t> work);

// The edit text of the field taken from a file record at its FilePos; for a
// field that is not stored (FilePos 0) the stored form of its kind's empty
// text (edit_text.h NormaliseText of "").
std::string FileFieldText(const FieldDef& field, std::span<const uint8_t> fileRecord);

// The edit text the typed input works on. FieldEditText, except for an 'I'
// field with Decimals > 0, whose integer is scaled by 10^Decimals like the
// reals, so that StoreEditText gives back the value it started from.
std::string InputEditText(const FieldDef& field, std::span<const uint8_t> work);

// The number an edit text stands for: the number read from it x
// 10^-Decimals (the value StoreEditText stores for 'E' and 'R').
long double EditTextValue(const FieldDef& field, std::string_view text);

}  // namespace maint
