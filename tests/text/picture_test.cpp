#include "text/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace text {
namespace {

struct FormatCase {
  const char* Picture;
  long double Value;
  std::string Want;
};

TEST(FormatNumber, Pictures) {
  const FormatCase cases[] = {
      {"###", 5, "  5"},
      {"###", 0, "  0"},
      {"###", 12345, "12345"},  // does not fit: the whole number
      {"###.###.###.", 1234, "      1.234"},
      {"###.###.###.", 1234567, "  1.234.567"},
      {"###.###.###.", 123456789, "123.456.789"},
      {"###.###.###.", -1234, "     -1.234"},
      {"###.###.###.", 1234567890, " 1234567890"},  // width of the picture without its last "."
      {"###,##", 12.5, " 12,50"},
      {"###,##", -2.5, " -2,50"},  // the sign on the last leading blank
      {"###,##", 0.5, "  0,50"},
      {"###,##", 0, "  0,00"},
      {"###,##", 999.994, "999,99"},
      {"###,##", 999.995, "  1000"},  // rounds up out of the picture: whole number
      {"#.###,##", 1234.5, "1.234,50"},
      {"#.###,##", 34.5, "   34,50"},
      {"+##", 7, " +7"},
      {"+##", -7, " -7"},
      {"+##", 0, " +0"},
      {"-##", 7, "  7"},
      {"-##", -7, " -7"},
      {"##-", -7, " 7-"},  // a sign position after the digits stays there
      {"##+", 7, " 7+"},
      {"-@@@", -5, "-005"},
      {"@@", 5, "05"},
      {"@@", 100, "100"},
      {"@@@@@@@@@@", 2147483646, "2147483646"},
      {"@@@@@@@@@@@@", 0, "000000000000"},
      {"###", -5, " -5"},
      {"###", -12, "-12"},
      {"###", -123, "-123"},  // no room for the sign: the whole number
      {"Ft ###", 42, "Ft  42"},
      {"#:##", 1.5, "1:50"},   // any separator can be the decimal point
      {"##.##.", 1234, "12.34"},  // group marks stand where the picture has them
      {"##.##.", 34, "   34"},  // a group mark after a blank is a blank
      {"", 5, ""},
      {"", -5, ""},
      {"abc", 5, "abc"},
      {"abc", -5, "-bc"},
      // The sign position keeps its place when the trailing separator before
      // it is dropped, also with other characters between them.
      {"###.+", 5, "  5+"},
      {"###.x+", 5, "  5x+"},
      {"###.x-", -5, "  5x-"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatNumber(c.Picture, c.Value), c.Want) << c.Picture << " " << static_cast<double>(c.Value);
}

// A number that does not fit is right-aligned to the picture's width, less
// one column only when the picture ends in "," or ".".
TEST(FormatNumber, OverflowWidth) {
  const FormatCase cases[] = {
      {"Ft ##.", 123, "  123"},
      {"Ft ##,", 123, "  123"},
      {"Ft ##:", 123, "   123"},
      {"#:###:", 12345, " 12345"},
      {"#:###:", -12345, "-12345"},
      {"#:###:", 123456, "123456"},    // wider than the picture: not cut
      {"#.###.", 12345, "12345"},
      {"#,###,", 12345, "12345"},
      {"#,###,", -12345, "-12345"},    // wider than the width less one
      {"#.###:", 12345, " 12345"},     // only the last character counts
      {"#:###.", 12345, "12345"},
      {"####:", 12345.6, "12346"},     // rounded to a whole number
      {"##,#", 123.45, " 123"},        // a picture with decimals: full width
      {"###,#", -1234.5, "-1235"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatNumber(c.Picture, c.Value), c.Want) << c.Picture << " " << static_cast<double>(c.Value);
}

// Values with a fraction that need more than 14 bits before the point, and
// pictures with groups and decimals over them.
TEST(FormatNumber, LargeValuesWithFractions) {
  const FormatCase cases[] = {
      {"###.###.###,##", 16384.2, "     16.384,20"},
      {"###.###.###,##", 16383.2, "     16.383,20"},
      {"###.###.###,##", -16384.2, "    -16.384,20"},
      {"###.###.###,##", 1234567.89, "  1.234.567,89"},
      {"###.###.###,##", -98765.43, "    -98.765,43"},
      {"###.###.###,##", 999999999.995, "    1000000000"},  // rounds out of the picture
      {"##########,#####", 123456789.12345L, " 123456789,12345"},
      {"@@@@@@,@", 65536.25, "065536,3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatNumber(c.Picture, c.Value), c.Want) << c.Picture << " " << static_cast<double>(c.Value);
}

TEST(FormatNumber, RoundsHalfAwayFromZero) {
  const FormatCase cases[] = {
      {"###", 2.5, "  3"},    {"###", -2.5, " -3"},   {"###", 3.5, "  4"},
      {"###", 2.4999, "  2"}, {"#,#", 0.25, "0,3"},   {"##,#", -0.25, "-0,3"},
      {"#,#", -0.25, "  0"},  // the sign takes the only integer place: overflow
      {"#,##", 0.125, "0,13"}, {"#,##", 0.005, "0,01"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatNumber(c.Picture, c.Value), c.Want) << c.Picture << " " << static_cast<double>(c.Value);
}

TEST(FormatNumber, LongPicturesAndOddValues) {
  const std::string wide(255, '#');
  EXPECT_EQ(FormatNumber(wide, 5), std::string(254, ' ') + "5");
  EXPECT_EQ(FormatNumber(wide + "###", 5).size(), 255u);
  // Values beyond any picture, and values that are no numbers, give a text
  // and nothing worse.
  EXPECT_FALSE(FormatNumber("###", 1e300L).empty());
  EXPECT_FALSE(FormatNumber("###", std::numeric_limits<long double>::infinity()).empty());
  EXPECT_FALSE(FormatNumber("@@@", std::numeric_limits<long double>::quiet_NaN()).empty());
  EXPECT_EQ(FormatNumber("###", std::numeric_limits<long double>::max()).size(), 255u);
}

TEST(FormatText, FillsDigitPlaces) {
  EXPECT_EQ(FormatText("##-##", "1234"), "12-34");
  EXPECT_EQ(FormatText("##-##", "12"), "12-  ");
  EXPECT_EQ(FormatText("@@/@@", "abcdef"), "ab/cd");
  EXPECT_EQ(FormatText("", "abc"), "");
  EXPECT_EQ(FormatText("(###)", ""), "(   )");
}

TEST(NumberTexts, PlainAndFixed) {
  struct Case {
    std::string Got, Want;
  };
  const Case cases[] = {
      {NumberText(2.5), "2.5"},
      {NumberText(3.0), "3"},
      {NumberText(0.1234567), "0.12346"},
      {NumberText(-0.1234567), "-0.12346"},
      {NumberText(0.000004), "0"},
      {NumberText(0.000005), "0.00001"},
      {NumberText(-0.000004), "0"},  // no "-0"
      {NumberText(1234567.25), "1234567.25"},
      {NumberText(100), "100"},
      {NumberText(0), "0"},
      {FixedText(2.5, 0), "3"},
      {FixedText(-2.5, 0), "-3"},
      {FixedText(1.005L, 2), "1.01"},
      {FixedText(12.5, 3), "12.500"},
      {FixedText(-0.001, 2), "0.00"},
      {FixedText(1250, -2), "1300"},
      {FixedText(0, 0), "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got, c.Want);
  EXPECT_LE(FixedText(1, 1000).size(), 255u);
}

// As few decimals as needed, for values of every size: the text comes from
// the decimal digits, so a value with a fraction never shows the binary
// remainder of its nearest representation.
TEST(NumberTexts, FractionsOfLargeValues) {
  struct Case {
    long double Value;
    const char* Want;
  };
  const Case cases[] = {
      {16383.2L, "16383.2"},
      {16384.2L, "16384.2"},
      {16384.5L, "16384.5"},
      {16385.7L, "16385.7"},
      {32768.1L, "32768.1"},
      {65536.25L, "65536.25"},
      {1000000.1L, "1000000.1"},
      {123456789.12345L, "123456789.12345"},
      {123456789.123456L, "123456789.12346"},
      {1e12L + 0.5L, "1000000000000.5"},
      {16384.000004L, "16384"},
      {16384.000005L, "16384.00001"},
      {16384.99999L, "16384.99999"},
      {16384.999995L, "16385"},
      {-16384.2L, "-16384.2"},
      {-1000000.1L, "-1000000.1"},
      {-123456789.12345L, "-123456789.12345"},
      {-16384.000004L, "-16384"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.Value), c.Want) << c.Want;
    // The same value stored in a double first.
    EXPECT_EQ(NumberText(static_cast<double>(c.Value)), c.Want) << c.Want << " (double)";
  }
}

// A tie as typed in decimal rounds away from zero, although the binary value
// nearest to it may lie just below (12.35, 1.005, 2.675) or above (0.005) the
// half. Digits beyond the half still decide the other way.
TEST(TextRounding, DecimalTiesRoundAsTyped) {
  struct Case {
    const char* Typed;
    int Decimals;
    const char* Want;
  };
  const Case cases[] = {
      {"0,005", 2, "0.01"},      {"-0,005", 2, "-0.01"},
      {"12,35", 1, "12.4"},      {"-12,35", 1, "-12.4"},
      {"1,005", 2, "1.01"},      {"-1,005", 2, "-1.01"},
      {"2,675", 2, "2.68"},      {"-2,675", 2, "-2.68"},
      {"1,45", 1, "1.5"},        {"0,285", 2, "0.29"},
      {"1,0049", 2, "1.00"},     {"-12,3499", 1, "-12.3"},
      {"16384,25", 1, "16384.3"}, {"-16384,25", 1, "-16384.3"},
      {"1234567,005", 2, "1234567.01"},
      {"0,000005", 5, "0.00001"}, {"-0,000005", 5, "-0.00001"},
      {"1250", -2, "1300"},      {"-1250", -2, "-1300"},
      {"0,4", 0, "0"},           {"-0,4", 0, "0"},
  };
  for (const auto& c : cases) {
    const long double extended = TextToNumber(c.Typed);
    const double wide = TextToNumber64(c.Typed);
    EXPECT_EQ(FixedText(extended, c.Decimals), c.Want) << c.Typed;
    EXPECT_EQ(FixedText(wide, c.Decimals), c.Want) << c.Typed << " (double)";
    // RoundTo gives the value nearest to the rounded text.
    const std::string want = c.Want;
    EXPECT_EQ(RoundTo(extended, c.Decimals), TextToNumber(want)) << c.Typed;
    EXPECT_EQ(RoundTo64(wide, c.Decimals), TextToNumber64(want)) << c.Typed << " (double)";
  }
  // The same ties through the pictures and the plain text.
  EXPECT_EQ(FormatNumber("##,#", 12.35), "12,4");
  EXPECT_EQ(FormatNumber("###,#", -12.35L), "-12,4");
  EXPECT_EQ(FormatNumber("##,##", -0.005), "-0,01");
  EXPECT_EQ(FormatNumber("#,##", 1.005), "1,01");
  EXPECT_EQ(FormatNumber("###.###,##", 1234.565), "  1.234,57");
  EXPECT_EQ(NumberText(0.000015), "0.00002");
  EXPECT_EQ(NumberText(-2.000005L), "-2.00001");
}

TEST(TextRounding, HalfAwayFromZero) {
  struct Case {
    long double X;
    int D;
    long double Want;
  };
  const Case cases[] = {
      {0.5, 0, 1},     {-0.5, 0, -1},     {1.5, 0, 2},      {2.5, 0, 3},
      {-2.5, 0, -3},   {1.25, 1, 1.3L},   {-1.25, 1, -1.3L}, {1.24, 1, 1.2L},
      {1250, -2, 1300}, {-1249, -2, -1200}, {0, 5, 0},       {7, 0, 7},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(static_cast<double>(RoundTo(c.X, c.D)), static_cast<double>(c.Want), 1e-12)
        << static_cast<double>(c.X) << " " << c.D;
    EXPECT_NEAR(RoundTo64(static_cast<double>(c.X), c.D), static_cast<double>(c.Want), 1e-12);
  }
  EXPECT_FALSE(std::signbit(RoundTo(-0.1L, 0)));  // no negative zero
  EXPECT_EQ(ScaleByTen(1.5L, 3), 1500);
  EXPECT_EQ(ScaleByTen(1500, -3), 1.5L);
  EXPECT_EQ(ScaleByTen(7, 0), 7);
  // A huge exponent ends at infinity or 0 without looping through all of it.
  EXPECT_TRUE(std::isinf(ScaleByTen(1, 2147483647)));
  EXPECT_EQ(ScaleByTen(1, -2147483647 - 1), 0);
  EXPECT_EQ(RoundTo(3.7L, 2147483647), 3.7L);
}

TEST(TextToNumber, ReadsDecimalCommaAndSignsAnywhere) {
  struct Case {
    std::string In;
    long double Want;
  };
  const Case cases[] = {
      {"-12,50", -12.5L},
      {"12-", -12},
      {"no digits", 0},
      {"", 0},
      {"  42", 42},
      {"+5", 5},
      {"Ft 1234,5", 1234.5L},
      {"1.234,5", 1.234L},  // the "," became a second point: the number ends there
      {"1:5", 1.5L},        // extended variant: ":" is a point too
      {"1e3", 1000},
      {"2E2", 200},
      {"2E-2", -200},       // a "-" anywhere is the sign, also in the exponent
      {"1e", 1},
      {".5", 0.5L},
      {"-.5", -0.5L},
      {"5.", 5},
      {"--5", 5},           // the first "-" is the sign, the rest reads -5
      {"+-3", -3},
      {"12abc", 12},
      {"0x10", 0},
      {"inf", 0},
      {"nan", 0},
      {"-", 0},
      {"1e99999", std::numeric_limits<long double>::infinity()},
      {"-1e99999", -std::numeric_limits<long double>::infinity()},
      {"1e+99999", std::numeric_limits<long double>::infinity()},
      {std::string("3\0" "7", 3), 3},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToNumber(c.In), c.Want) << c.In;
  EXPECT_EQ(TextToNumber64("-12,50"), -12.5);
  EXPECT_EQ(TextToNumber64("1:5"), 1);  // only "," is a point here
  EXPECT_EQ(TextToNumber64("7-"), -7);
  // A mantissa of many digits is read in full.
  EXPECT_NEAR(static_cast<double>(TextToNumber("0." + std::string(300, '9'))), 1.0, 1e-15);
}

TEST(MakePicture, Layouts) {
  struct Case {
    bool Groups;
    int Width, Decimals;
    bool Sign;
    std::string Want;
  };
  const Case cases[] = {
      {true, 11, 0, false, "###.###.###."},
      {false, 5, 0, false, "#####."},
      {false, 6, 2, false, "###,##"},
      {false, 6, 2, true, "-##,##"},
      {true, 10, 2, false, "###.###,##"},
      {true, 8, 0, true, "-###.###."},
      {true, 4, 0, false, "####."},
      {false, 3, 3, false, "###"},  // no room for decimals
      {false, 0, 0, false, "."},
      // A group mark needs a digit place before it: never on the first place.
      {true, 16, 0, false, "####.###.###.###."},
      {true, 20, 0, true, "-###.###.###.###.###."},  // not on the sign either
  };
  for (const auto& c : cases)
    EXPECT_EQ(MakePicture(c.Groups, c.Width, c.Decimals, c.Sign), c.Want)
        << c.Groups << " " << c.Width << " " << c.Decimals << " " << c.Sign;
  // Very wide pictures stay inside themselves and inside the capacity.
  for (int w : {27, 28, 40, 100, 254, 255, 1000}) {
    const std::string p = MakePicture(true, w, 0, true);
    EXPECT_LE(p.size(), 255u) << w;
    EXPECT_EQ(p[0], '-') << w;
    EXPECT_NE(p[1], '.') << w;
  }
  EXPECT_EQ(FormatNumber(MakePicture(true, 11, 0, false), 1234567), "  1.234.567");
  EXPECT_EQ(FormatNumber(MakePicture(false, 6, 2, true), -3.25), " -3,25");
}

}  // namespace
}  // namespace text
