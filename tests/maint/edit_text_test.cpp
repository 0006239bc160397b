#include "maint/edit_text.h"

#include <gtest/gtest.h>

#include <string>

namespace maint {
namespace {

using std::string_literals::operator""s;

struct Case {
  std::string Text;
  char Kind;
  int Width;
  int Decimals;
  bool Sign;
  std::string Want;
};

std::string Trace(const Case& c) {
  return std::string(1, c.Kind) + " w" + std::to_string(c.Width) + " d" +
         std::to_string(c.Decimals) + (c.Sign ? " +" : "") + " [" + c.Text + "]";
}

TEST(EditText, PrepareEditText) {
  const Case cases[] = {
      {"I", 'B', 1, 0, false, "Igen"},
      {"\x01", 'B', 1, 0, false, "Igen"},
      {"N", 'B', 1, 0, false, "Nem "},
      {"", 'B', 1, 0, false, "Nem "},
      {"i", 'B', 1, 0, false, "Nem "},  // only a capital I (or byte 1) means yes
      {"ABC  \0\0"s, 'C', 7, 0, false, "ABC"},
      {"  A B  ", 'C', 7, 0, false, "  A B"},
      {"1998    ", 'D', 8, 0, false, "1998"},
      {"120 \0"s, 'N', 5, 0, false, "120"},  // trailing zeros of a code stay
      {"?", 'O', 1, 0, false, "?"},
      // numbers: width + 1 digits, the sign in front, the decimal point
      {"00123", 'S', 5, 2, false, "0001.23"},
      {"00123+", 'S', 5, 2, true, "+0001.23"},
      {"00123-", 'S', 5, 2, true, "-0001.23"},
      {"000000", 'S', 5, 2, true, "+0000.00"},  // a 0 in the sign place is "+"
      // a value stored without sign place: its minus counts in the width + 1
      {"-0123", 'S', 5, 0, false, "-00123"},
      {"-27234", 'S', 6, 1, false, "-02723.4"},
      {"-5", 'S', 3, 2, false, "-0.05"},
      {"0000000012", 'S', 5, 0, false, "000012"},  // surplus leading zeros go
      {"1234567", 'S', 5, 0, false, "1234567"},    // digits are never dropped
      {"7", 'S', 1, 3, false, "0.007"},            // more decimals than the width
      {"", 'S', 3, 1, false, "000.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Trace(c));
    EXPECT_EQ(PrepareEditText(c.Text, c.Kind, c.Width, c.Decimals, c.Sign), c.Want);
  }
}

TEST(EditText, NormaliseText) {
  const Case cases[] = {
      {"Igen", 'B', 1, 0, false, "I"},
      {"\x01", 'B', 1, 0, false, "I"},
      {"Nem ", 'B', 1, 0, false, "N"},
      {"x", 'B', 1, 0, false, "N"},
      {"", 'B', 1, 0, false, "N"},
      {"AB", 'C', 5, 0, false, "AB   "},
      {"", 'C', 3, 0, false, "   "},
      {"ABCDEF", 'C', 4, 0, false, "ABCD"},
      {"2026", 'D', 8, 0, false, "2026    "},
      {"123", 'N', 5, 0, false, "12300"},
      {"", 'N', 2, 0, false, "00"},
      {"?", 'O', 1, 0, false, "?"},
      {"0001.23", 'S', 5, 2, false, "00123"},
      // the sign place is the last of the width characters
      {"+0001.23", 'S', 5, 2, true, "0123+"},
      {"-0001.23", 'S', 5, 2, true, "0123-"},
      {"0.00", 'S', 5, 2, true, "0000+"},
      {"-99.99", 'S', 5, 2, true, "9999-"},
      {"100", 'S', 5, 2, true, "10000"},        // too wide: no sign place is left
      {"12,5", 'S', 6, 2, false, "001250"},     // the comma is a decimal point
      {"12:5", 'S', 6, 2, false, "001250"},     // and so is the colon
      {"1.005", 'S', 4, 2, false, "0101"},      // rounded half away from zero
      {"", 'S', 3, 0, false, "000"},
      {"12345", 'S', 3, 0, false, "12345"},     // too wide: shown in full, never cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Trace(c));
    EXPECT_EQ(NormaliseText(c.Text, c.Kind, c.Width, c.Decimals, c.Sign), c.Want);
  }
}

TEST(EditText, PrepareAndNormaliseAreInverseForNumbers) {
  const Case cases[] = {
      {"00123", 'S', 5, 2, false, ""},  {"0123+", 'S', 5, 2, true, ""},
      {"8765-", 'S', 5, 0, true, ""},   {"0000+", 'S', 5, 3, true, ""},
      {"9-", 'S', 2, 0, true, ""},      {"-9999", 'S', 5, 0, false, ""},
      {"1", 'S', 1, 0, false, ""},       {"0000012345", 'S', 10, 4, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Trace(c));
    const std::string edit = PrepareEditText(c.Text, c.Kind, c.Width, c.Decimals, c.Sign);
    EXPECT_EQ(NormaliseText(edit, c.Kind, c.Width, c.Decimals, c.Sign), c.Text);
  }
}

TEST(EditText, DisplayText) {
  struct DisplayCase {
    std::string Text;
    char Kind;
    int Width;
    int Decimals;
    bool Sign;
    std::string Picture;
    std::string Want;
  } cases[] = {
      {"I", 'B', 1, 0, false, "", "Igen"},
      {"N", 'B', 1, 0, false, "", "Nem "},
      {"I", 'B', 1, 0, false, "X", "I"},
      {"N", 'B', 1, 0, false, "X", "N"},
      {"I", 'B', 1, 0, false, "XXXXXX", "Igen  "},
      {"N", 'B', 1, 0, false, "XX", "Ne"},  // a box narrower than the word
      {"20260131", 'D', 8, 0, false, "####.##.##", "2026.01.31"},
      {"2026", 'D', 8, 0, false, "####.##.##", "2026.  .  "},
      {"1234567", 'N', 7, 0, false, "@@@-@@@@", "123-4567"},
      {"ABCDEFGHIJ", 'C', 10, 4, false, "", "ABCD"},  // a scrolling box shows its window
      {"ABC", 'C', 10, 0, false, "", "ABC"},
      {"00123", 'S', 5, 2, false, "", "  1.23"},
      {"00123+", 'S', 5, 2, true, "", " 1.23+"},
      {"00123-", 'S', 5, 2, true, "", " 1.23-"},
      {"00000-", 'S', 5, 0, true, "", "   0+"},  // zero is never negative
      {"12345", 'S', 3, 0, false, "", "12345"},   // not cut
      {"0012345", 'S', 7, 2, false, "###.###,##", "    123,45"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.Kind) + " [" + c.Text + "] " + c.Picture);
    EXPECT_EQ(DisplayText(c.Text, c.Kind, c.Width, c.Decimals, c.Sign, c.Picture), c.Want);
  }
}

TEST(EditText, NumberFromText) {
  const struct {
    const char* text;
    long double want;
  } cases[] = {
      {"", 0},          {"abc", 0},         {"12", 12},        {"12,5", 12.5L},
      {"12:5", 12.5L},  {"12.5", 12.5L},    {"Ft 12", 12},     {"12-", -12},
      {"+12", 12},      {"00123-", -123},   {"-.5", -0.5L},    {"1 000", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberFromText(c.text), c.want);
  }
}

TEST(EditText, CursorOffset) {
  const struct {
    const char* picture;
    int n;
    int want;
  } cases[] = {
      {"", 0, 0},           {"", 5, 5},           {"####.##.##", 0, 0},
      {"####.##.##", 3, 3}, {"####.##.##", 4, 5}, {"####.##.##", 6, 8},
      {"####.##.##", 8, 10},  // after the last place
      {"(###) ###", 0, 1},  {"(###) ###", 3, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(c.n));
    EXPECT_EQ(CursorOffset(c.picture, c.n), c.want);
  }
}

}  // namespace
}  // namespace maint
