/*
 * Converts single field values between a work record's stored form and the UTF-8 text of the
 * exchange files. ExportValue and StoreImportedValue both branch on Storage and Kind: any storage
 * other than 'C', or kind 'S', takes the number path, 'D' takes the date path, 'B' and 'N' have
 * their own rules, and everything else is text. Import first turns UTF-8 into code page 852 with
 * InternalText, then checks the value and writes it into the work span through
 * maint::StoreEditText or PutRaw. Export reads the field's edit text or numeric value and maps the
 * bytes back with ExternalText. Numbers pass through PlainNumber, a normalised sign-and-digits
 * form, in both directions.
 */
#include "field_text.h"

#include <cstdlib>
#include <cstring>

#include "maint/edit_text.h"
#include "maint/field_storage.h"
#include "platform/cp852.h"
#include "text/dates.h"
#include "text/picture.h"
#include "text/strings.h"

namespace tr4 {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view s) {
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}

// Only spaces are trimmed, at both ends; tabs and zero bytes are kept.
std::string TrimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

// The text without its trailing blanks and zero bytes.
std::string TrimStored(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
  return std::string(s.substr(0, e));
}

// A number as sign, integer digits without leading zeros and decimals
// without trailing zeros (zero is never negative).
struct PlainNumber {
  bool Negative = false;
  std::string Whole;
  std::string Fraction;
};

// Accepts an optional sign, digits, and then "." or "," followed by digits, needing at least one
// digit overall, so ".5" and "5." pass but "-", "." and "1e3" fail. For example " -007,50 " gives
// Negative, Whole "7", Fraction "5".
bool ParsePlainNumber(std::string_view text, PlainNumber& n) {
  const std::string s = TrimBlanks(text);
  size_t i = 0;
  n = PlainNumber{};
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) n.Negative = s[i++] == '-';
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) {
    n.Whole += s[i++];
    ++digits;
  }
  if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      n.Fraction += s[i++];
      ++digits;
    }
  }
  if (digits == 0 || i != s.size()) return false;
  // When every digit is '0', find_first_not_of gives npos and the whole string is erased.
  n.Whole.erase(0, n.Whole.find_first_not_of('0') == std::string::npos
                       ? n.Whole.size()
                       : n.Whole.find_first_not_of('0'));
  while (!n.Fraction.empty() && n.Fraction.back() == '0') n.Fraction.pop_back();
  if (n.Whole.empty() && n.Fraction.empty()) n.Negative = false;
  return true;
}

// Pads Fraction with zeros up to decimals but never cuts it, and decimals 0 drops the fraction
// entirely. Whole "7", Fraction "5" and decimals 2 give "7.50"; an empty Whole prints as "0".
std::string PlainNumberText(const PlainNumber& n, int decimals) {
  std::string out = n.Negative ? "-" : "";
  out += n.Whole.empty() ? "0" : n.Whole;
  if (decimals > 0) {
    std::string f = n.Fraction;
    if (static_cast<int>(f.size()) < decimals) f.append(static_cast<size_t>(decimals) - f.size(), '0');
    out += "." + f;
  }
  return out;
}

// The digit places of a number picture before its decimal point (the last
// ",", "." or ":" that a digit place follows); -1 without a picture.
int PictureWholePlaces(std::string_view picture) {
  if (picture.empty()) return -1;
  size_t point = std::string_view::npos;
  for (size_t i = 0; i < picture.size(); ++i) {
    const char c = picture[i];
    if (c != ',' && c != '.' && c != ':') continue;
    // The inner break leaves only this loop. The outer loop goes on, so the last separator with a
    // place after it becomes the point.
    for (size_t j = i + 1; j < picture.size(); ++j)
      if (maint::IsPicturePlace(picture[j])) {
        point = i;
        break;
      }
  }
  int places = 0;
  const size_t end = point == std::string_view::npos ? picture.size() : point;
  for (size_t i = 0; i < end; ++i)
    if (maint::IsPicturePlace(picture[i])) ++places;
  return places;
}

// The places of a value typed as its picture shows it, when it is written
// so (the same length, every fixed character where the picture has it).
bool StripPicture(std::string_view picture, std::string& value) {
  if (picture.empty() || value.size() != picture.size()) return false;
  std::string places;
  for (size_t i = 0; i < picture.size(); ++i) {
    if (maint::IsPicturePlace(picture[i])) {
      places += value[i];
    } else if (picture[i] != value[i]) {
      return false;
    }
  }
  value = places;
  return true;
}

bool PutRaw(const maint::FieldDef& f, std::span<uint8_t> work, const uint8_t* bytes, int n) {
  // WorkPos is 1-based. WorkPos 5 with n 8 writes bytes 4 to 11, so the work record must hold at
  // least 12 bytes.
  if (f.WorkPos < 1 || static_cast<size_t>(f.WorkPos - 1 + n) > work.size()) return false;
  std::memcpy(work.data() + f.WorkPos - 1, bytes, static_cast<size_t>(n));
  return true;
}

// Eight digits "YYYYMMDD" become "YYYY-MM-DD". Six digits "YYMMDD" and four digits "YYMM" are
// prefixed with the century from text::CenturyOf. Other lengths, or digits that fail IsValidDate,
// are exported as the stored text.
ExternalValue ExportDate(std::string_view stored) {
  const std::string t = TrimStored(stored);
  ExternalValue v;
  if (t.empty()) return v;
  if (AllDigits(t) && text::IsValidDate(t)) {
    if (t.size() == 8) {
      v.Text = t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2);
      return v;
    }
    const std::string century = text::CenturyOf(t);
    if (t.size() == 6) {
      v.Text = century + t.substr(0, 2) + "-" + t.substr(2, 2) + "-" + t.substr(4, 2);
      return v;
    }
    if (t.size() == 4) {
      v.Text = century + t.substr(0, 2) + "-" + t.substr(2, 2);
      return v;
    }
  }
  v.Text = ExternalText(t);
  return v;
}

ExternalValue ExportNumber(const maint::FieldDef& f, std::span<const uint8_t> work) {
  ExternalValue v;
  v.Type = ExternalType::Number;
  // Binary storage is formatted from its numeric value with the field's Decimals.
  if (f.Storage != 'C') {
    v.Text = text::FixedText(maint::FieldNumericValue(f, work), f.Decimals);
    return v;
  }
  const std::string stored = maint::FieldEditText(f, work);
  PlainNumber n;
  // Stored digit text is prepared as an 'S' edit text before parsing. If it does not parse, the
  // value is exported as Text holding the stored characters.
  if (ParsePlainNumber(maint::PrepareEditText(stored, 'S', f.Width, f.Decimals, f.SignFlag != 0),
                       n)) {
    v.Text = PlainNumberText(n, f.Decimals);
  } else {
    v.Type = ExternalType::Text;
    v.Text = ExternalText(TrimStored(stored));
  }
  return v;
}

bool ImportNumber(const maint::FieldDef& f, const std::string& value, std::span<uint8_t> work,
                  std::string& reason) {
  PlainNumber n;
  if (!TrimBlanks(value).empty() && !ParsePlainNumber(value, n)) {
    reason = "\"" + ExternalText(value) + "\" is not a number";
    return false;
  }
  const int decimals = f.Storage == 'I' ? 0 : std::max<int>(f.Decimals, 0);
  if (static_cast<int>(n.Fraction.size()) > decimals) {
    reason = decimals == 0 ? "a whole number is wanted"
                           : "more than " + std::to_string(decimals) + " decimals";
    return false;
  }
  if (n.Negative && !f.SignFlag) {
    reason = "a negative number in a field without a sign";
    return false;
  }
  if (f.Storage == 'I') {
    // The length test comes first so that atol never sees a long digit string. "123456" is
    // rejected by length, and "32768" by value; -32767 passes because only the magnitude is
    // checked.
    if (n.Whole.size() > 5 || std::atol(n.Whole.c_str()) > 32767) {
      reason = "more than 32767";
      return false;
    }
  } else if (f.Width > 0) {
    // Width 8 with a sign place and 2 decimals leaves 5 digits before the point.
    const int places = f.Width - (f.SignFlag ? 1 : 0) - std::max<int>(f.Decimals, 0);
    if (static_cast<int>(n.Whole.size()) > places) {
      reason = "more than " + std::to_string(std::max(places, 0)) +
               " digits before the decimal point";
      return false;
    }
  }
  // A picture can limit the whole digits further; -1 (no picture) skips this check.
  const int picturePlaces = PictureWholePlaces(f.Picture);
  if (picturePlaces >= 0 && static_cast<int>(n.Whole.size()) > picturePlaces) {
    reason = "more than the " + std::to_string(picturePlaces) + " digits its picture shows";
    return false;
  }
  // Negative, Whole "12" and Fraction "5" give "-12.5"; an empty value gives "0".
  const std::string plain = PlainNumberText(n, 0) + (n.Fraction.empty() ? "" : "." + n.Fraction);
  switch (f.Storage) {
    case 'E': {
      uint8_t b[10];
      maint::PutExtended(b, std::strtold(plain.c_str(), nullptr));
      return PutRaw(f, work, b, 10);
    }
    case 'R': {
      uint8_t b[8];
      maint::PutDouble(b, std::strtod(plain.c_str(), nullptr));
      return PutRaw(f, work, b, 8);
    }
    case 'I': {
      const long x = std::atol(plain.c_str());
      // After the checks above x lies within ±32767. It is stored little-endian in two's
      // complement, so -2 becomes 0xFE 0xFF.
      const auto u = static_cast<uint16_t>(static_cast<int16_t>(x));
      const uint8_t b[2] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)};
      return PutRaw(f, work, b, 2);
    }
    default: {
      // The stored digits: value x 10^Decimals with leading zeros, the sign
      // place last.
      std::string digits = n.Whole + n.Fraction;
      // The check above ensures decimals is at least the fraction's length, so this count cannot
      // wrap. Width 6, a sign place, Decimals 2 and "-3.5" give "350", then "00350", then
      // "00350-".
      digits.append(static_cast<size_t>(decimals) - n.Fraction.size(), '0');
      const size_t places = static_cast<size_t>(std::max(f.Width - (f.SignFlag ? 1 : 0), 0));
      if (digits.size() < places) digits.insert(0, places - digits.size(), '0');
      if (f.SignFlag) digits += n.Negative ? '-' : '+';
      if (!maint::StoreEditText(f, digits, work)) {
        reason = "does not fit the field's " + std::to_string(f.Width) + " places";
        return false;
      }
      return true;
    }
  }
}

// Accepts an empty value, YYYY-MM-DD, YYYY-MM or bare digits. An ISO day goes whole into a width
// of 8 or more, and as YYMMDD into a width of 6 or 7. An ISO month goes only into a width of 4 or
// 5, as YYMM. A shortened date passes only if CenturyOf gives back the century that was dropped.
bool ImportDate(const maint::FieldDef& f, const std::string& value, std::span<uint8_t> work,
                std::string& reason) {
  const std::string s = TrimBlanks(value);
  std::string digits;
  const auto notADate = [&] {
    reason = "\"" + ExternalText(s) + "\" is not a date (YYYY-MM-DD)";
    return false;
  };
  const bool isoDay = s.size() == 10 && s[4] == '-' && s[7] == '-' &&
                      AllDigits(s.substr(0, 4)) && AllDigits(s.substr(5, 2)) &&
                      AllDigits(s.substr(8, 2));
  const bool isoMonth = s.size() == 7 && s[4] == '-' && AllDigits(s.substr(0, 4)) &&
                        AllDigits(s.substr(5, 2));
  if (s.empty()) {
    digits.clear();
  } else if (isoDay || isoMonth) {
    const std::string full = s.substr(0, 4) + s.substr(5, 2) + (isoDay ? s.substr(8, 2) : "");
    if (isoDay && f.Width >= 8) {
      digits = full;
    } else if ((isoDay && f.Width >= 6) || (isoMonth && f.Width >= 4 && f.Width < 6)) {
      digits = full.substr(2);
      if (text::CenturyOf(digits) != full.substr(0, 2)) {
        reason = "the year " + full.substr(0, 4) + " does not fit a date of " +
                 std::to_string(digits.size()) + " digits";
        return false;
      }
    } else {
      return notADate();
    }
  } else if (AllDigits(s)) {
    digits = s;
  } else {
    return notADate();
  }
  // Bare digits longer than Width, such as nine digits in an 8-place field, are rejected before
  // the validity check.
  if (static_cast<int>(digits.size()) > f.Width) return notADate();
  if (!digits.empty() && !text::IsValidDate(digits)) {
    reason = "\"" + ExternalText(s) + "\" is no real day";
    return false;
  }
  return maint::StoreEditText(f, digits, work);
}

}  // namespace

// Each byte maps to one glyph, control bytes included. The reserve is only a lower bound, since
// UTF-8 can take more bytes.
std::string ExternalText(std::string_view cp852) {
  std::string out;
  out.reserve(cp852.size());
  for (char c : cp852) platform::AppendUtf8(out, platform::Cp852Glyph(static_cast<uint8_t>(c)));
  return out;
}

bool InternalText(std::string_view utf8, std::string& cp852, std::string& reason) {
  cp852.clear();
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c = 0;
    // n is the number of bytes the character takes at pos; zero or less marks an invalid sequence.
    const int n = platform::DecodeUtf8(utf8, pos, c);
    if (n <= 0) {
      reason = "bytes that are not UTF-8";
      return false;
    }
    if (c == '\r' || c == '\n' || c == '\t') {
      // A line break (CR LF counts once) or a tab: one blank.
      if (!(c == '\n' && pos > 0 && utf8[pos - 1] == '\r')) cp852 += ' ';
      pos += static_cast<size_t>(n);
      continue;
    }
    // Any other control character or DEL is refused, for example a bell, code 7.
    if (c < 32 || c == 127) {
      reason = "a control character (code " + std::to_string(static_cast<int>(c)) + ")";
      return false;
    }
    const int b = platform::GlyphToCp852(c);
    if (b < 0) {
      reason = "the character \"" + std::string(utf8.substr(pos, static_cast<size_t>(n))) +
               "\", which code page 852 lacks";
      return false;
    }
    cp852 += static_cast<char>(b);
    pos += static_cast<size_t>(n);
  }
  return true;
}

bool IsColumn(const maint::FieldDef& field) {
  return !field.IsLabel() && field.FilePos > 0 && field.StoreLen > 0 && !field.Name.empty();
}

ExternalValue ExportValue(const maint::FieldDef& field, std::span<const uint8_t> work) {
  if (field.Storage != 'C' || field.Kind == 'S') return ExportNumber(field, work);
  const std::string stored = maint::FieldEditText(field, work);
  ExternalValue v;
  switch (field.Kind) {
    case 'B':
      v.Type = ExternalType::Flag;
      v.Text = maint::NormaliseText(stored, 'B', 1, 0, false);
      return v;
    case 'D':
      return ExportDate(stored);
    case 'N': {
      const std::string t = TrimStored(stored);
      // A stored code of only zeros, or an empty one, exports as empty text.
      if (t.find_first_not_of('0') != std::string::npos) v.Text = ExternalText(t);
      return v;
    }
    default:
      v.Text = ExternalText(TrimStored(stored));
      return v;
  }
}

bool StoreImportedValue(const maint::FieldDef& field, std::string_view utf8,
                        std::span<uint8_t> work, std::string& reason) {
  std::string value;
  // Conversion comes first, so every later width check counts code page 852 bytes, not UTF-8
  // bytes.
  if (!InternalText(utf8, value, reason)) return false;
  if (field.Storage != 'C' || field.Kind == 'S') return ImportNumber(field, value, work, reason);
  switch (field.Kind) {
    case 'B': {
      // Upper-casing makes "igen", "true" and "Nem" match, and an empty value stores N.
      const std::string t = text::UpperOem(TrimBlanks(value));
      if (t == "I" || t == "IGEN" || t == "TRUE" || t == "1") return maint::StoreEditText(field, "I", work);
      if (t.empty() || t == "N" || t == "NEM" || t == "FALSE" || t == "0")
        return maint::StoreEditText(field, "N", work);
      reason = "\"" + ExternalText(value) + "\" is neither I nor N";
      return false;
    }
    case 'D':
      return ImportDate(field, value, work, reason);
    case 'N': {
      std::string t = TrimBlanks(value);
      StripPicture(field.Picture, t);
      if (!AllDigits(t)) {
        reason = "\"" + ExternalText(t) + "\" is not a digit code";
        return false;
      }
      if (static_cast<int>(t.size()) > field.Width) {
        reason = "more than " + std::to_string(field.Width) + " digits";
        return false;
      }
      return maint::StoreEditText(field, t, work);
    }
    default: {
      // Only trailing blanks are dropped and leading ones are kept. Upper-casing comes after the
      // picture is stripped.
      std::string t = value;
      while (!t.empty() && t.back() == ' ') t.pop_back();
      StripPicture(field.Picture, t);
      if (field.Upper) t = text::UpperOem(t);
      if (static_cast<int>(t.size()) > field.Width) {
        reason = "longer than " + std::to_string(field.Width) + " characters";
        return false;
      }
      return maint::StoreEditText(field, t, work);
    }
  }
}

}  // namespace tr4
