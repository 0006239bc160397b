/*
 * Tests small text and number helpers: plain upper-casing of accented letters, rounding to the
 * nearest five, taking the folder part of a path, padding or cutting to a width, copying text into
 * a fixed field and taking a counted run of bytes as text.
 */
#include "ui/screen_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "text/literal.h"

namespace ui {
namespace {

using namespace text::literals;

// ASCII letters and the Hungarian accented letters, in either case, become plain capitals. Every
// other byte, NUL and 0xff included, comes back unchanged.
TEST(ScreenUtilsTest, UpperPlain) {
  struct Case {
    std::string In, Out;
  } cases[] = {
      {"abcxyz", "ABCXYZ"},
      {"ABC 123 -.,", "ABC 123 -.,"},
      {"árvíztűrő tükörfúrógép"_cp, "ARVIZTURO TUKORFUROGEP"},
      {"ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP"_cp, "ARVIZTURO TUKORFUROGEP"},
      {"\x8b", "O"},             // ő
      {"\xfb", "U"},             // ű
      {"\xe1", "\xe1"},          // ß stays
      {"äčĺ"_cp, "äčĺ"_cp},      // letters of other languages stay
      {std::string("\0\x01\xff", 3), std::string("\0\x01\xff", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(UpperPlainText(c.In), c.Out) << c.In;
  EXPECT_EQ(UpperPlain(0x8b), 'O');
  EXPECT_EQ(UpperPlain(0xe1), 0xe1);
}

// Rounds in place, with halves away from zero (12.5 to 15, -12.5 to -15), and returns the change
// made: 12.4 becomes 10 and the return is -2.4. The long double overload must agree, and infinity
// stays infinite.
TEST(ScreenUtilsTest, RoundToFive) {
  struct Case {
    double In, Out;
  } cases[] = {
      {0, 0},       {12.4, 10},   {12.5, 15},   {17.49, 15},  {17.5, 20},   {-12.5, -15},
      {-12.4, -10}, {-17.5, -20}, {7.49, 5},    {9.99, 10},   {2.5, 5},     {2.49, 0},
      {100, 100},   {1234567.6, 1234570},       {-0.01, 0},   {99997.5, 100000},
  };
  for (const Case& c : cases) {
    double x = c.In;
    const double adjustment = RoundToFive(x);
    EXPECT_EQ(x, c.Out) << c.In;
    EXPECT_NEAR(adjustment, c.Out - c.In, 1e-9) << c.In;
    long double y = c.In;
    RoundToFive(y);
    EXPECT_EQ(y, static_cast<long double>(c.Out)) << c.In;
  }
  double inf = INFINITY;
  RoundToFive(inf);
  EXPECT_TRUE(std::isinf(inf));
}

// The last path part and any trailing separator are dropped. A bare drive stays "C:", either slash
// separates, and a path with no folder part gives an empty string.
TEST(ScreenUtilsTest, FolderOf) {
  struct Case {
    std::string In, Out;
  } cases[] = {
      {"C:\\DATA\\VEVO.DAT", "C:\\DATA"},
      {"C:\\DATA\\ALT\\", "C:\\DATA\\ALT"},
      {"C:\\VEVO.DAT", "C:"},
      {"C:\\", "C:"},
      {"C:VEVO.DAT", "C:"},
      {"..\\PRG\\x", "..\\PRG"},
      {"VEVO.DAT", ""},
      {"", ""},
      {"\\", ""},
      {"/home/user/file", "/home/user"},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderOf(c.In), c.Out) << c.In;
}

// The copying and in-place forms must agree. Widths of 0 or below give an empty string, and no
// result is longer than 255.
TEST(ScreenUtilsTest, PadToWidth) {
  struct Case {
    std::string In;
    int N;
    std::string Out;
  } cases[] = {
      {"abc", 5, "abc  "}, {"abcdef", 3, "abc"}, {"abc", 3, "abc"},
      {"abc", 0, ""},      {"abc", -4, ""},      {"", 2, "  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PaddedToWidth(c.In, c.N), c.Out) << c.In << " " << c.N;
    std::string s = c.In;
    PadToWidth(s, c.N);
    EXPECT_EQ(s, c.Out);
  }
  EXPECT_EQ(PaddedToWidth("x", 1000).size(), 255u);
}

// The first width bytes are filled, then the text is copied over them, cut to width. The second
// call only writes "abcd" over the same letters, so the buffer looks unchanged.
TEST(ScreenUtilsTest, TextToFieldFillsThenCopies) {
  std::vector<char> buffer(12, '#');
  TextToField("abcdef", buffer, 8, '.');
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "abcdef..####");
  TextToField("abcdefghij", buffer, 4, ' ');
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "abcdef..####");
  // A width beyond the buffer never writes past it.
  std::vector<char> small(3, '#');
  TextToField("xy", small, 50, '0');
  EXPECT_EQ(std::string(small.begin(), small.end()), "xy0");
  TextToField("zz", small, 0, '0');
  EXPECT_EQ(std::string(small.begin(), small.end()), "xy0");
  // At most 10000 bytes are filled.
  std::vector<char> big(10005, '#');
  TextToField("", big, 20000, ' ');
  EXPECT_EQ(big[9999], ' ');
  EXPECT_EQ(big[10000], '#');
}

// The first n bytes are taken, NUL included. An n of 0 or below gives nothing, an n past the data
// is cut to the data, and the result is at most 255 bytes.
TEST(ScreenUtilsTest, BytesToText) {
  const std::string bytes("ab\0cd", 5);
  EXPECT_EQ(BytesToText(bytes, 5), bytes);
  EXPECT_EQ(BytesToText(bytes, 2), "ab");
  EXPECT_EQ(BytesToText(bytes, 0), "");
  EXPECT_EQ(BytesToText(bytes, -1), "");
  EXPECT_EQ(BytesToText(bytes, 9), bytes);  // never beyond what was given
  const std::string many(300, 'x');
  EXPECT_EQ(BytesToText(many, 256).size(), 255u);
}

}  // namespace
}  // namespace ui
