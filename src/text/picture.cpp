#include "text/picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdio>
#include <system_error>

#include "text/strings.h"

namespace text {
namespace {

bool IsSeparator(char c) { return c == ',' || c == '.' || c == ':'; }
bool IsDigitPlace(char c) { return c == '#' || c == '@'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number read as decimal digits: value = (negative ? -1 : 1) * 0.digits
// * 10^point, i.e. the first `point` digits are the integer part. Leading
// zeros of the integer part are kept only as far as they are given.
struct Decimal {
  bool Negative = false;
  std::string Digits;
  long long Point = 0;
};

// The decimal text that to_chars writes in plain notation ("-12.35",
// "16384.2", "100") taken apart into a Decimal.
Decimal SplitPlain(const char* first, const char* last) {
  Decimal d;
  if (first < last && *first == '-') {
    d.Negative = true;
    ++first;
  }
  const char* dot = std::find(first, last, '.');
  d.Digits.assign(first, dot);
  d.Point = static_cast<long long>(d.Digits.size());
  if (dot < last) d.Digits.append(dot + 1, last);
  return d;
}

// The decimal reading of a finite x: the shortest plain decimal text that
// converts back to x. A value that a double holds exactly is read as that
// double, so a number that went through a 64-bit variable reads the way it
// was typed: 12.35 stored in a double reads "12.35", not
// "12.349999999999999645".
template <typename Real>
Decimal ShortestReading(Real x) {
  // The longest plain text of a long double has some 4950 digits after
  // the point (the smallest subnormal) or before it (the largest value).
  char buf[5200];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  return SplitPlain(buf, r.ec == std::errc{} ? r.ptr : buf);
}

Decimal DecimalReading(long double x) {
  const double asDouble = static_cast<double>(x);
  if (static_cast<long double>(asDouble) == x) return ShortestReading(asDouble);
  return ShortestReading(x);
}

// The reading rounded half away from zero to d decimals (d < 0: to tens,
// hundreds...): the first dropped digit decides, 5 and above round up. The
// result has exactly max(d, 0) digits after its point.
Decimal RoundDecimal(Decimal v, long long d) {
  const long long kept = v.Point + d;  // digits that stay, from the left
  if (kept < 0) {
    v.Digits.clear();  // every digit dropped, and the first dropped one is 0
  } else if (kept < static_cast<long long>(v.Digits.size())) {
    const bool up = v.Digits[static_cast<std::size_t>(kept)] >= '5';
    v.Digits.resize(static_cast<std::size_t>(kept));
    if (up) {
      std::size_t i = v.Digits.size();
      while (i > 0 && v.Digits[i - 1] == '9') v.Digits[--i] = '0';
      if (i > 0) {
        ++v.Digits[i - 1];
      } else {
        v.Digits.insert(v.Digits.begin(), '1');
        ++v.Point;
      }
    }
  }
  // Zeros up to the point and through the decimals.
  const long long want = std::max(v.Point + std::max(d, 0LL), v.Point);
  if (want > static_cast<long long>(v.Digits.size()))
    v.Digits.append(static_cast<std::size_t>(want - static_cast<long long>(v.Digits.size())), '0');
  if (v.Digits.find_first_not_of('0') == std::string::npos) v.Negative = false;  // no "-0"
  return v;
}

// Plain text of a rounded Decimal: sign, integer digits (at least "0"),
// and the decimals when there are any.
std::string PlainText(const Decimal& v) {
  std::string whole = v.Digits.substr(0, static_cast<std::size_t>(std::max(v.Point, 0LL)));
  const std::size_t nonZero = whole.find_first_not_of('0');
  whole = nonZero == std::string::npos ? "0" : whole.substr(nonZero);
  std::string out = v.Negative ? "-" + whole : whole;
  if (static_cast<long long>(v.Digits.size()) > v.Point)
    out += "." + v.Digits.substr(static_cast<std::size_t>(v.Point));
  return out;
}

// Decimals beyond any reading's own digits change nothing; the bound keeps
// the arithmetic of far-off places (an int's whole range) out of overflow.
constexpr long long kDecimalLimit = 6000;
long long ClampPlaces(int d) {
  return std::clamp(static_cast<long long>(d), -kDecimalLimit, kDecimalLimit);
}

// Infinity and not-a-number have no digits: they show as "inf", "nan".
std::string NonFiniteText(long double x) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%Lf", x);
  return buf;
}

// The absolute value a rounded to e decimals, written without the decimal
// point and right-aligned with blanks: e + 1 digits at least (a "0" before
// the point), i + e characters at least.
std::string DigitsText(long double a, int i, int e) {
  std::string digits;
  if (std::isfinite(a)) {
    digits = PlainText(RoundDecimal(DecimalReading(a), e));
    if (std::size_t dot = digits.find('.'); dot != std::string::npos) digits.erase(dot, 1);
  } else {
    digits = NonFiniteText(a);
  }
  const std::size_t width = static_cast<std::size_t>(i + e);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

// The longest decimal number at the start of s: [sign] digits [. digits]
// [e [sign] digits]. Returns 0 when s does not start with one.
template <typename Real>
Real LeadingNumber(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t start = i;
  // Decimal magnitude of the mantissa: integer digits after leading zeros,
  // or minus the zeros after the point before the first other digit.
  long long magnitude = 0;
  bool nonZeroSeen = false;
  std::size_t mantissaDigits = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i, ++mantissaDigits) {
    nonZeroSeen = nonZeroSeen || s[i] != '0';
    if (nonZeroSeen) ++magnitude;
  }
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && IsDigit(s[i]); ++i, ++mantissaDigits) {
      if (!nonZeroSeen && s[i] == '0') --magnitude;
      nonZeroSeen = nonZeroSeen || s[i] != '0';
    }
  }
  if (mantissaDigits == 0) return 0;
  std::size_t end = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    bool negativeExponent = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) negativeExponent = s[j++] == '-';
    if (j < s.size() && IsDigit(s[j])) {
      long long exponent = 0;
      for (; j < s.size() && IsDigit(s[j]); ++j)
        exponent = std::min(exponent * 10 + (s[j] - '0'), 1000000000LL);
      magnitude += negativeExponent ? -exponent : exponent;
      end = j;
    }
  }
  Real value = 0;
  const auto result = std::from_chars(s.data() + start, s.data() + end, value);
  if (result.ec == std::errc::result_out_of_range)
    value = magnitude > 0 ? std::numeric_limits<Real>::infinity() : Real{0};
  return negative ? -value : value;
}

template <typename Real>
Real ReadNumber(std::string_view in, bool colonIsPoint) {
  if (in.empty()) return 0;
  std::string t(in);
  if (std::size_t p = t.find(','); p != std::string::npos) t[p] = '.';
  if (colonIsPoint)
    if (std::size_t p = t.find(':'); p != std::string::npos) t[p] = '.';
  std::size_t first = 0;
  while (first < t.size() && t[first] != '-' && t[first] != '.' && !IsDigit(t[first])) ++first;
  t.erase(0, first);
  bool positive = true;
  if (std::size_t p = t.find('+'); p != std::string::npos) {
    t.erase(p, 1);
  } else if (std::size_t m = t.find('-'); m != std::string::npos) {
    t.erase(m, 1);
    positive = false;
  }
  const Real value = LeadingNumber<Real>(t);
  return positive ? value : -value;
}

}  // namespace

long double ScaleByTen(long double x, int n) {
  // Once the value is 0, infinite or not a number, further steps change
  // nothing: stop there so that a huge n costs no time.
  for (; n > 0 && std::isfinite(x) && x != 0; --n) x *= 10;
  for (; n < 0 && std::isfinite(x) && x != 0; ++n) x /= 10;
  return x;
}

namespace {

// x rounded on its decimal reading; x itself when nothing is dropped.
template <typename Real>
Real RoundOnReading(Real x, const Decimal& reading, int decimals) {
  const long long d = ClampPlaces(decimals);
  if (reading.Point + d >= static_cast<long long>(reading.Digits.size())) return x;
  const std::string t = PlainText(RoundDecimal(reading, d));
  Real r = 0;
  std::from_chars(t.data(), t.data() + t.size(), r);
  return r == 0 ? 0 : r;  // no negative zero
}

}  // namespace

long double RoundTo(long double x, int decimals) {
  if (x == 0) return 0;
  if (!std::isfinite(x)) return x;
  return RoundOnReading(x, DecimalReading(x), decimals);
}

double RoundTo64(double x, int decimals) {
  if (x == 0) return 0;
  if (!std::isfinite(x)) return x;
  return RoundOnReading(x, ShortestReading(x), decimals);
}

std::string FixedText(long double x, int decimals) {
  if (!std::isfinite(x)) return NonFiniteText(x);
  const int shown = std::min(decimals, static_cast<int>(kMaxText));
  return CutToCapacity(PlainText(RoundDecimal(DecimalReading(x), ClampPlaces(shown))));
}

std::string NumberText(long double x) {
  std::string t = FixedText(x, 5);
  if (t.find('.') != std::string::npos) {
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
  }
  return t;
}

std::string FormatNumber(std::string_view picture, long double x) {
  const std::string p(picture.substr(0, kMaxText));
  const bool negative = x < 0;
  std::string w = p;

  // Sign position q (1-based, 0 = none) and the character that stood there.
  std::size_t q = 0;
  if (std::size_t at = w.find('+'); at != std::string::npos) {
    q = at + 1;
  } else if (std::size_t minus = w.find('-'); minus != std::string::npos) {
    q = minus + 1;
  }
  if (negative && q == 0 && !w.empty()) q = 1;
  char signChar = 0;
  if (q > 0) {
    signChar = w[q - 1];
    w[q - 1] = ' ';
  }

  // Digit places, the last separator s (1-based) and the decimals after it.
  int digitPlaces = 0;
  std::size_t s = 0;
  int decimals = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (IsDigitPlace(w[i])) {
      ++digitPlaces;
      ++decimals;
    } else if (IsSeparator(w[i])) {
      s = i + 1;
      decimals = 0;
    }
  }
  if (s == 0) decimals = 0;
  const int integerPlaces = digitPlaces - decimals;

  // Without decimals the last separator goes; the sign position shifts with
  // the characters after it.
  const bool dropSeparator = decimals == 0 && s > 0;
  if (dropSeparator) {
    w.erase(s - 1, 1);
    if (s < q) --q;
  }

  const std::string t = DigitsText(std::fabs(x), integerPlaces, decimals);

  std::size_t k = 0;
  for (std::size_t i = 0; i < w.size() && k < t.size(); ++i) {
    const std::size_t pos = i + 1;
    const char c = w[i];
    if (c == '#') {
      w[i] = t[k++];
      if (w[i] == ' ' && q > 0 && pos > q) q = pos;
    } else if (c == '@') {
      const char d = t[k++];
      w[i] = IsDigit(d) ? d : '0';
    } else if (IsSeparator(c)) {
      if (pos == q + 1) q = pos;
      if (i > 0 && w[i - 1] == ' ') w[i] = ' ';
    }
  }
  if (k < t.size()) {  // the number did not fit
    w = p;
    if (dropSeparator) w.erase(s - 1, 1);
  }

  const char sign = negative ? '-' : signChar == '+' ? '+' : ' ';
  if (q > 0 && q <= w.size()) w[q - 1] = sign;

  if (w.find_first_of("#@") != std::string::npos) {
    std::string whole = NumberText(RoundTo(x, 0));
    // The overflow fills the picture's width, less the trailing "," or "."
    // that ends a picture without decimals (amount pictures end so); a
    // trailing ":" keeps its column.
    std::size_t width = p.size();
    if (!p.empty() && (p.back() == ',' || p.back() == '.')) --width;
    if (whole.size() < width) whole.insert(0, width - whole.size(), ' ');
    w = whole;
  }
  return CutToCapacity(std::move(w));
}

std::string FormatText(std::string_view picture, std::string_view s) {
  std::string out(picture.substr(0, kMaxText));
  std::size_t k = 0;
  for (char& c : out) {
    if (!IsDigitPlace(c)) continue;
    c = k < s.size() ? s[k] : ' ';
    ++k;
  }
  return out;
}

long double TextToNumber(std::string_view s) { return ReadNumber<long double>(s, true); }
double TextToNumber64(std::string_view s) { return ReadNumber<double>(s, false); }

std::string MakePicture(bool groups, int width, int decimals, bool sign) {
  if (width < 1) return decimals == 0 ? "." : "";
  const int w = std::min(width, static_cast<int>(kMaxText) - 1);
  std::string p(static_cast<std::size_t>(w), '#');
  int integerPlaces = w;
  if (decimals > 0 && decimals < w) {
    p[static_cast<std::size_t>(w - decimals - 1)] = ',';
    integerPlaces = w - decimals - 1;
  }
  if (sign) {
    p[0] = '-';
    --integerPlaces;
  }
  if (groups) {
    const int marks = (integerPlaces - 1) / 3 - 1;
    // 1-based position of the "," or one past the end.
    int pos = (decimals > 0 && decimals < w) ? w - decimals : w + 1;
    // A mark needs a digit place before it: never on the first place or the
    // sign, and never outside the picture.
    const int lowest = sign ? 3 : 2;
    for (int m = 0; m < marks; ++m) {
      pos -= 4;
      if (pos < lowest) break;
      p[static_cast<std::size_t>(pos - 1)] = '.';
    }
  }
  if (decimals == 0) p += '.';
  return p;
}

}  // namespace text
