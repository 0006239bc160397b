#include "ui/screen_utils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "text/literal.h"

namespace ui {

using namespace text::literals;

namespace {

constexpr int kTextCapacity = 255;
constexpr int kFieldCapacity = 10000;
constexpr int kBytesCapacity = 256;

// Each accented letter and the plain capital it becomes, position for
// position.
constexpr std::string_view kAccented = "ÁÉÍÓÖŐÚÜŰáéíóöőúüű"_cpv;
constexpr std::string_view kPlain = "AEIOOOUUUAEIOOOUUU";
static_assert(kAccented.size() == kPlain.size());

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The amount of the nearest multiple of five: the decade of x (truncated
// towards zero) plus 0, 5 or 10 in the direction of x's sign. Built from the
// decade rather than by adding the difference, so that the result is an exact
// multiple of five whatever the binary form of x.
template <typename Real>
Real NearestFive(Real x) {
  const Real decade = std::trunc(x / 10) * 10;
  const Real a = std::fabs(x - decade);
  Real step = 0;
  if (a < Real(2.5))
    step = 0;
  else if (a < Real(7.5))
    step = 5;
  else if (a < 10)
    step = 10;
  else
    return x;  // not a finite amount: left alone
  return x < 0 ? decade - step : decade + step;
}

}  // namespace

void PadToWidth(std::string& text, int n) {
  const size_t width = static_cast<size_t>(std::clamp(n, 0, kTextCapacity));
  text.resize(width, ' ');
}

std::string PaddedToWidth(std::string_view text, int n) {
  std::string s(text.substr(0, static_cast<size_t>(std::clamp(n, 0, kTextCapacity))));
  PadToWidth(s, n);
  return s;
}

void TextToField(std::string_view text, std::span<char> buffer, int n, char fill) {
  const size_t count = std::min(static_cast<size_t>(std::clamp(n, 0, kFieldCapacity)), buffer.size());
  if (count == 0) return;
  std::memset(buffer.data(), fill, count);
  std::memcpy(buffer.data(), text.data(), std::min(text.size(), count));
}

std::string BytesToText(std::span<const char> bytes, int count) {
  size_t n = static_cast<size_t>(std::clamp(count, 0, kBytesCapacity));
  n = std::min({n, bytes.size(), static_cast<size_t>(kTextCapacity)});
  return std::string(bytes.data(), n);
}

std::string FolderOf(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && !IsSeparator(path[end - 1])) --end;
  std::string folder(path.substr(0, end));
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

uint8_t UpperPlain(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a' + 'A');
  const size_t at = kAccented.find(static_cast<char>(ch));
  return at == std::string_view::npos ? ch : static_cast<uint8_t>(kPlain[at]);
}

std::string UpperPlainText(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(UpperPlain(static_cast<uint8_t>(c)));
  return s;
}

double RoundToFive(double& x) {
  const double before = x;
  x = NearestFive(x);
  return x - before;
}

void RoundToFive(long double& x) { x = NearestFive(x); }

}  // namespace ui
