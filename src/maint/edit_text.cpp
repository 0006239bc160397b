#include "maint/edit_text.h"

#include <algorithm>
#include <cmath>

#include "text/picture.h"
#include "text/strings.h"

namespace maint {
namespace {

bool MeansYes(std::string_view text) {
  return !text.empty() && (text[0] == 'I' || text[0] == '\x01');
}

std::string WithoutTrailingPadding(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return std::string(text);
}

// The text padded with fill, or cut, to exactly width characters.
std::string ToWidth(std::string_view text, int width, char fill) {
  if (width < 1) return {};
  std::string s(text.substr(0, static_cast<size_t>(width)));
  s.resize(static_cast<size_t>(width), fill);
  return s;
}

// The picture of a stored number: width characters, all "@" places, the
// last one a "+" sign place with signFlag. The sign place lies inside the
// width, so that the stored form fills the field's bytes exactly.
std::string StoredNumberPicture(int width, bool signFlag) {
  std::string picture(static_cast<size_t>(std::max(width, 0)), '@');
  if (signFlag && !picture.empty()) picture.back() = '+';
  return picture;
}

std::string PrepareNumber(std::string_view text, int width, int decimals, bool signFlag) {
  std::string_view body = text;
  char sign = 0;
  if (signFlag && !body.empty()) {
    sign = body.back() == '-' ? '-' : '+';
    body.remove_suffix(1);
  }
  std::string digits;
  for (char c : body) {
    if (c == '-') {
      if (!signFlag) sign = '-';
    } else if (c != '+' && c != ' ' && c != '\0') {
      digits += c;
    }
  }
  // The width + 1 characters counts a minus the text carries itself (a
  // sign place's character lies outside them).
  size_t room = static_cast<size_t>(std::max(width, 0)) + 1;
  if (sign == '-' && !signFlag && room > 1) --room;
  if (digits.size() < room) digits.insert(0, room - digits.size(), '0');
  size_t surplus = 0;
  while (digits.size() - surplus > room && digits[surplus] == '0') ++surplus;
  digits.erase(0, surplus);
  if (decimals > 0) {
    const size_t d = static_cast<size_t>(decimals);
    if (digits.size() <= d) digits.insert(0, d + 1 - digits.size(), '0');
    digits.insert(digits.size() - d, 1, '.');
  }
  if (sign) digits.insert(0, 1, sign);
  return digits;
}

std::string DisplayNumber(std::string_view text, int width, int decimals, bool signFlag,
                          std::string_view picture) {
  const long double value = text::ScaleByTen(NumberFromText(text), -decimals);
  if (!picture.empty()) return text::FormatNumber(picture, value);
  std::string shown = text::FixedText(std::fabs(value), std::max(decimals, 0));
  const int room = width - (signFlag ? 1 : 0) + (decimals > 0 ? 1 : 0);
  if (static_cast<int>(shown.size()) < room)
    shown.insert(0, static_cast<size_t>(room) - shown.size(), ' ');
  // A value that rounds to zero at the shown decimals is not negative.
  if (signFlag) shown += (text::RoundTo(value, std::max(decimals, 0)) < 0) ? '-' : '+';
  return shown;
}

}  // namespace

std::string PrepareEditText(std::string_view text, char kind, int width, int decimals,
                            bool signFlag) {
  switch (kind) {
    case 'B':
      return MeansYes(text) ? "Igen" : "Nem ";
    case 'C':
    case 'D':
    case 'N':
      return WithoutTrailingPadding(text);
    case 'S':
      return PrepareNumber(text, width, decimals, signFlag);
    default:
      return std::string(text);
  }
}

std::string NormaliseText(std::string_view text, char kind, int width, int decimals,
                          bool signFlag) {
  switch (kind) {
    case 'B':
      return MeansYes(text) ? "I" : "N";
    case 'C':
    case 'D':
      return ToWidth(text, width, ' ');
    case 'N':
      return ToWidth(text, width, '0');
    case 'S':
      return StoredNumber(NumberFromText(text), width, decimals, signFlag);
    default:
      return std::string(text);
  }
}

std::string DisplayText(std::string_view text, char kind, int width, int decimals, bool signFlag,
                        std::string_view picture) {
  switch (kind) {
    case 'B': {
      std::string shown = MeansYes(text) ? "Igen" : "Nem ";
      if (picture.size() == 1) shown.resize(1);
      if (!picture.empty()) shown = ToWidth(shown, static_cast<int>(picture.size()), ' ');
      return shown;
    }
    case 'C':
    case 'D':
    case 'N': {
      std::string shown = picture.empty() ? std::string(text) : text::FormatText(picture, text);
      if (kind == 'C' && decimals > 0 && shown.size() > static_cast<size_t>(decimals))
        shown.resize(static_cast<size_t>(decimals));
      return shown;
    }
    case 'S':
      return DisplayNumber(text, width, decimals, signFlag, picture);
    default:
      return std::string(text);
  }
}

std::string StoredNumber(long double value, int width, int decimals, bool signFlag) {
  return text::FormatNumber(StoredNumberPicture(width, signFlag), text::ScaleByTen(value, decimals));
}

long double NumberFromText(std::string_view text) { return text::TextToNumber(text); }

int CursorOffset(std::string_view picture, int n) {
  int places = 0;
  int fixed = 0;
  for (char c : picture) {
    if (IsPicturePlace(c)) {
      if (places == n) break;
      ++places;
    } else {
      ++fixed;
    }
  }
  return n + fixed;
}

}  // namespace maint
