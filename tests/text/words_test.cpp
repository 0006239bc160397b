/*
 * Spells numbers and forint amounts in Hungarian words and compares NumberInWords and
 * AmountInWords with tables of expected text. Expected strings holding accented letters go through
 * the _cp literal, so they compare as code page bytes. The last test only asks that huge, infinite
 * and NaN inputs still give some text.
 */
#include "text/words.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "text/literal.h"

namespace text {
namespace {

using namespace text::literals;

TEST(NumberInWords, Table) {
  struct Case {
    long double X;
    std::string Want;
  };
  // From 2000 on, a hyphen joins the thousands group to a non-zero remainder (2001, 1234567);
  // below that there is none (1001). Any fraction is dropped, as 12.99 shows. A negative value
  // gets "MINUSZ " and then its words, whose first letter is raised only when it is an ASCII
  // letter.
  const Case cases[] = {
      {0, "Nulla"},
      {1, "Egy"},
      {10, "Tíz"_cp},
      {11, "Tizenegy"},
      {12, "Tizenkettö"_cp},
      {20, "Húsz"_cp},
      {21, "Huszonegy"},
      {30, "Harminc"},
      {99, "Kilencvenkilenc"},
      {100, "Száz"_cp},
      {101, "Százegy"_cp},
      {110, "Száztíz"_cp},
      {256, "Kettöszázötvenhat"_cp},
      {1000, "Egyezer"},
      {1001, "Egyezeregy"},  // no hyphen up to 2000
      {1500, "Egyezerötszáz"_cp},
      {2000, "Kettöezer"_cp},
      {2001, "Kettöezer-egy"_cp},
      {2500, "Kettöezer-ötszáz"_cp},
      {10000, "Tízezer"_cp},
      {1000000, "Egymillió"_cp},
      {1000001, "Egymillió-egy"_cp},
      {1001000, "Egymillióegyezer"_cp},
      {2000000, "Kettömillió"_cp},
      {1234567, "Egymilliókettöszázharmincnégyezer-ötszázhatvanhét"_cp},
      {1000000000, "Egymilliárd"_cp},
      {999999999999.0L,
       "Kilencszázkilencvenkilencmilliárdkilencszázkilencvenkilencmillió"
       "kilencszázkilencvenkilencezer-kilencszázkilencvenkilenc"_cp},
      {12.99, "Tizenkettö"_cp},  // the integer part only
      {-5, "MINUSZ öt"_cp},      // ö is no ASCII letter: it stays small
      {-7, "MINUSZ Hét"_cp},
      {-2001, "MINUSZ Kettöezer-egy"_cp},
      {-0.5, "MINUSZ Nulla"},
  };
  // Failure messages print the value as a double.
  for (const auto& c : cases)
    EXPECT_EQ(NumberInWords(c.X), c.Want) << static_cast<double>(c.X);
}

TEST(AmountInWords, Table) {
  struct Case {
    long double X;
    std::string Want;
  };
  // The fillér part is the two rounded decimals in small words, written straight after "Ft" with
  // no blank. It appears whenever the value has a fraction, even one that rounds to 00 (12.001). A
  // rounding to 100 stays in the fillér part and is not carried into the forints (12.998). A whole
  // value ends at "Ft".
  const Case cases[] = {
      {0, "Nulla Ft"},
      {12.5, "Tizenkettö Ftötven Fillér"_cp},
      {0.5, "Nulla Ftötven Fillér"_cp},
      {2001.05, "Kettöezer-egy Ftöt Fillér"_cp},
      {1234.56, "Egyezerkettöszázharmincnégy Ftötvenhat Fillér"_cp},
      {-1234.56, "MINUSZ Egyezerkettöszázharmincnégy Ftötvenhat Fillér"_cp},
      {12.001, "Tizenkettö Ftnulla Fillér"_cp},   // rounds to 00
      {12.998L, "Tizenkettö Ftszáz Fillér"_cp},   // rounds to 100
      {3, "Három Ft"_cp},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AmountInWords(c.X), c.Want) << static_cast<double>(c.X);
}

TEST(AmountInWords, BeyondTheDesignStillGivesWords) {
  // 10^12 and more: no group word beyond "milliárd", but no crash either.
  EXPECT_FALSE(NumberInWords(1e12L).empty());
  EXPECT_FALSE(NumberInWords(1e30L).empty());
  EXPECT_FALSE(AmountInWords(-1e300L).empty());
  // Infinity, NaN and the largest long double must yield text rather than fail.
  EXPECT_FALSE(NumberInWords(std::numeric_limits<long double>::infinity()).empty());
  EXPECT_FALSE(AmountInWords(std::numeric_limits<long double>::quiet_NaN()).empty());
  EXPECT_FALSE(NumberInWords(std::numeric_limits<long double>::max()).empty());
}

}  // namespace
}  // namespace text
