#include "maint/field_storage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "maint/edit_text.h"
#include "text/picture.h"

namespace maint {
namespace {

// Writes bytes at the field's 1-based position, as far as the record holds
// them.
void PutBytes(std::span<uint8_t> record, int pos1, const uint8_t* bytes, int len) {
  if (pos1 < 1 || len < 1) return;
  const size_t from = static_cast<size_t>(pos1 - 1);
  if (from >= record.size()) return;
  const size_t n = std::min(static_cast<size_t>(len), record.size() - from);
  std::memcpy(record.data() + from, bytes, n);
}

// The integer an 'I' field holds for a value: truncated toward zero, held
// at the ends of the 16-bit range.
int16_t ToInt16(long double v) {
  if (std::isnan(v)) return 0;
  if (v >= 32767) return 32767;
  if (v <= -32768) return -32768;
  return static_cast<int16_t>(std::trunc(v));
}

// The "@" picture of a number's edit text (as FieldEditText writes it).
std::string EditPicture(const FieldDef& f) {
  const int width = std::clamp<int>(f.Width, 0, 255);
  std::string picture(static_cast<size_t>(width), '@');
  if (f.SignFlag && !picture.empty()) picture.back() = '+';
  return picture;
}

// The digits of a number held as characters, fitted to the field's width:
// trailing blanks and 0 bytes and surplus leading zeros dropped. Cutting
// anything else would change the value, so a text that is still wider does
// not fit; nor, with SignFlag, one that fills the width without a sign in
// its last place (the reader would take its last digit for the sign).
bool NumberTextFits(const FieldDef& f, int width, std::string_view text, std::string& out) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  while (text.size() > static_cast<size_t>(width) && text.front() == '0') text.remove_prefix(1);
  if (text.size() > static_cast<size_t>(width)) return false;
  if (f.SignFlag && width > 0 && text.size() == static_cast<size_t>(width) &&
      text.back() != '+' && text.back() != '-')
    return false;
  out = std::string(text);
  return true;
}

}  // namespace

long double EditTextValue(const FieldDef& field, std::string_view text) {
  // One division by the power of ten (exact in a long double up to 10^27),
  // so that the value is the one nearest to the decimal the text writes.
  const long double x = text::TextToNumber(text);
  if (field.Decimals <= 0 || field.Decimals > 27) return text::ScaleByTen(x, -field.Decimals);
  long double p = 1;
  for (int i = 0; i < field.Decimals; ++i) p *= 10;
  return x / p;
}

bool StoreEditText(const FieldDef& field, std::string_view text, std::span<uint8_t> work) {
  switch (field.Storage) {
    case 'E': {
      uint8_t b[10];
      PutExtended(b, EditTextValue(field, text));
      PutBytes(work, field.WorkPos, b, 10);
      return true;
    }
    case 'R': {
      uint8_t b[8];
      PutDouble(b, static_cast<double>(EditTextValue(field, text)));
      PutBytes(work, field.WorkPos, b, 8);
      return true;
    }
    case 'I': {
      const auto v = static_cast<uint16_t>(ToInt16(EditTextValue(field, text)));
      const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
      PutBytes(work, field.WorkPos, b, 2);
      return true;
    }
    default: {
      const int width = std::clamp<int>(field.Width, 0, 255);
      std::string s;
      if (field.Kind == 'S') {
        if (!NumberTextFits(field, width, text, s)) return false;
      } else {
        s = std::string(text.substr(0, static_cast<size_t>(width)));
      }
      s.resize(static_cast<size_t>(width), field.Kind == 'N' ? '0' : ' ');
      PutBytes(work, field.WorkPos, reinterpret_cast<const uint8_t*>(s.data()),
               static_cast<int>(s.size()));
      return true;
    }
  }
}

std::string FileFieldText(const FieldDef& field, std::span<const uint8_t> fileRecord) {
  if (field.FilePos <= 0)
    return NormaliseText("", field.Kind, field.Width, field.Decimals, field.SignFlag != 0);
  FieldDef at = field;
  at.WorkPos = field.FilePos;
  return FieldEditText(at, fileRecord);
}

std::string InputEditText(const FieldDef& field, std::span<const uint8_t> work) {
  if (field.Storage == 'I' && field.Decimals > 0)
    return text::FormatNumber(EditPicture(field),
                              text::ScaleByTen(FieldNumericValue(field, work), field.Decimals));
  return FieldEditText(field, work);
}

}  // namespace maint
