// A field's value as the text of an exchange file (CSV or JSON Lines) and
// back: the one place that decides how each kind of field looks outside
// the data file.
//
// Columns are the stored fields of a section (FilePos > 0, not labels),
// named by their names in UTF-8. Per kind:
//   C  text        trailing blanks and zero bytes dropped; code page 852 as
//                  UTF-8 (bytes below 32 as their DOS glyphs, so that they
//                  come back as the same bytes)
//   N  digit code  the stored digits as text, leading zeros kept; an
//                  all-"0" value (the empty code) as the empty text
//   D  date        YYYY-MM-DD (an 8-digit date, or a 6-digit one with its
//                  century), YYYY-MM (a 4-digit month); blank: empty; a
//                  stored text that is no date: the text as it stands
//   B  yes/no      I or N (JSON: true or false)
//   S  number      "-" when negative, the integer digits without leading
//                  zeros, "." and exactly Decimals decimals; no grouping
//   any field held as E, I or R storage is a number as S is
// Reading back takes what writing gives and also the forms people type:
// a date as its stored digits, a number with "," as decimal point, a value
// of a field with a picture as the picture shows it, I/N/Igen/Nem/true/false
// for yes/no. Every value is checked as the entry form checks it (see
// StoreImportedValue).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "maint/fields.h"

namespace tr4 {

enum class ExternalType { Text, Number, Flag };

struct ExternalValue {
  ExternalType Type = ExternalType::Text;
  std::string Text;  // UTF-8; a Flag is "I" or "N", a Number a plain number
};

// Whether the field is a column of the exchange files.
bool IsColumn(const maint::FieldDef& field);

// The value of the field in a work record.
ExternalValue ExportValue(const maint::FieldDef& field, std::span<const uint8_t> work);

// Checks a value (UTF-8) against the field and stores it into the work
// record. False, with the reason in English and nothing stored, when the
// value does not suit the field: bytes that are not UTF-8, a character code
// page 852 lacks or a control character (a line break or tab in a text
// becomes a blank), a text longer than Width, a digit code with a non-digit
// or more than Width digits, a date that is no real day, a yes/no that is
// neither, a number that is not one, has more decimals than the field, more
// digits than its places (Width, less one for the sign place; an I field
// holds whole numbers up to 32767 in magnitude), or is negative in a field
// without a sign. A text field with option N is upper-cased, as typed input
// does. An empty value stores the field's empty value.
bool StoreImportedValue(const maint::FieldDef& field, std::string_view utf8,
                        std::span<uint8_t> work, std::string& reason);

// Code page 852 text as UTF-8 for the exchange files (control bytes as
// their DOS glyphs).
std::string ExternalText(std::string_view cp852);
// UTF-8 to code page 852; false with the reason when the text has bytes
// that are not UTF-8 or a character code page 852 lacks.
bool InternalText(std::string_view utf8, std::string& cp852, std::string& reason);

}  // namespace tr4
