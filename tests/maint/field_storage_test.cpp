// A field's value between its edit text and its stored bytes, and the
// 10-byte extended real against byte images worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "maint/edit_text.h"
#include "maint/field_storage.h"
#include "maint/maint_fixture.h"
#include "text/picture.h"

namespace maint::testing {
namespace {

using Image = std::vector<uint8_t>;

Image Extended(long double x) {
  Image b(10);
  PutExtended(b.data(), x);
  return b;
}

// Images from the layout itself: mantissa with its integer bit in bytes
// 0..7, the exponent biased by 16383 and the sign in bytes 8..9.
TEST(ExtendedImageTest, ValuesAndTheirBytes) {
  struct Case {
    long double Value;
    Image Bytes;
  };
  const Case cases[] = {
      {0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {1.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
      {-2.5L, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
      // 123.45 = 2469/20: 2^6 <= x < 2^7, mantissa round(x * 2^57).
      {123.45L, {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0xE6, 0xF6, 0x05, 0x40}},
      // 0.1: 2^-4 <= x < 2^-3, mantissa round(x * 2^67), rounded up.
      {0.1L, {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
      {-32768.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x0E, 0xC0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Extended(c.Value), c.Bytes) << static_cast<double>(c.Value);
    EXPECT_EQ(GetExtended(c.Bytes.data()), c.Value) << static_cast<double>(c.Value);
  }
}

TEST(ExtendedImageTest, TheExtremesOfTheLayout) {
  const Image largest = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F};
  const Image smallestNormal = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00};
  const Image smallestSubnormal = {1, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00};
  const Image infinity = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F};
  if constexpr (std::numeric_limits<long double>::digits == 64 &&
                std::numeric_limits<long double>::max_exponent == 16384) {
    using L = std::numeric_limits<long double>;
    EXPECT_EQ(Extended(L::max()), largest);
    EXPECT_EQ(GetExtended(largest.data()), L::max());
    EXPECT_EQ(Extended(-L::max())[9], 0xFF);
    EXPECT_EQ(Extended(L::min()), smallestNormal);
    EXPECT_EQ(GetExtended(smallestNormal.data()), L::min());
    EXPECT_EQ(Extended(L::denorm_min()), smallestSubnormal);
    EXPECT_EQ(GetExtended(smallestSubnormal.data()), L::denorm_min());
  } else {
    // A narrower long double reads the extremes as infinity and zero.
    EXPECT_GT(GetExtended(largest.data()), 1e300L);
    EXPECT_GE(GetExtended(smallestSubnormal.data()), 0.0L);
  }
  EXPECT_EQ(Extended(std::numeric_limits<long double>::infinity()), infinity);
  EXPECT_EQ(GetExtended(infinity.data()), std::numeric_limits<long double>::infinity());
}

// A field list of every storage, built from a parameter section.
class StorageTest : public MaintTest {
 protected:
  void SetUp() override {
    MaintTest::SetUp();
    WriteParam("S.tr4", {" C 6 P1 Y1 *C", " NC 5 P7 Y1 *N", " SE 8 :2 P12 Y1 *E",
                         " SR 7 :1 + P22 Y1 *R", " SI 6 + P30 Y1 *I", " SI 5 :2 P32 Y1 *ID",
                         " C 4 Y1 *NOTSTORED", " SE 5 Y1 *ENOT"});
    bool ok = false;
    c = Open("S X $NEMNYIT$", &ok);
    ASSERT_TRUE(ok);
    work.assign(static_cast<size_t>(c->WorkLen), 0);
  }
  FieldDef& F(int n) { return c->Fields[static_cast<size_t>(n - 1)]; }
  Image Bytes(int n) const {
    const FieldDef& f = c->Fields[static_cast<size_t>(n - 1)];
    return Image(work.begin() + f.WorkPos - 1, work.begin() + f.WorkPos - 1 + f.StoreLen);
  }
  MaintContext* c = nullptr;
  Image work;
};

TEST_F(StorageTest, EditTextsRoundTripThroughTheStoredBytes) {
  struct Case {
    int Field;
    std::string Text;   // what is stored
    Image Bytes;        // the field's bytes after StoreEditText
    std::string Back;   // FieldEditText afterwards
  };
  const Case cases[] = {
      {1, "ab", {'a', 'b', ' ', ' ', ' ', ' '}, "ab    "},
      {1, "abcdefgh", {'a', 'b', 'c', 'd', 'e', 'f'}, "abcdef"},
      {2, "123", {'1', '2', '3', '0', '0'}, "12300"},
      // E: 12345 x 10^-2 = 123.45 in its 10-byte image.
      {3, "00012345", {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0xE6, 0xF6, 0x05, 0x40}, "00012345"},
      {3, "", Image(10, 0), "00000000"},
      // R with a sign place: -2.5 as a double.
      {4, "000025-", {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, "000025-"},
      // 12.5 x 10^-1 = 1.25; its edit text has one decimal place, rounded.
      {4, "12,5", {0, 0, 0, 0, 0, 0, 0xF4, 0x3F}, "000013+"},
      // I: the integer truncated toward zero; the ends of its range.
      {5, "32767+", {0xFF, 0x7F}, "32767+"},
      {5, "00042-", {0xD6, 0xFF}, "00042-"},
      {5, "7,9", {7, 0}, "00007+"},
      {5, "99999", {0xFF, 0x7F}, "32767+"},
  };
  for (const Case& k : cases) {
    StoreEditText(F(k.Field), k.Text, work);
    EXPECT_EQ(Bytes(k.Field), k.Bytes) << k.Field << " " << k.Text;
    EXPECT_EQ(FieldEditText(F(k.Field), work), k.Back) << k.Field << " " << k.Text;
  }
}

TEST_F(StorageTest, AnIntegerWithDecimalsKeepsItsValueThroughTypedInput) {
  // 5 held in an I field of two decimals: the input's edit text is 5 x 100,
  // and storing that text gives 5 back.
  const uint8_t five[2] = {5, 0};
  std::memcpy(work.data() + F(6).WorkPos - 1, five, 2);
  EXPECT_EQ(InputEditText(F(6), work), "00500");
  StoreEditText(F(6), InputEditText(F(6), work), work);
  EXPECT_EQ(Bytes(6), (Image{5, 0}));
  EXPECT_EQ(EditTextValue(F(6), "00350"), 3.5L);
}

TEST_F(StorageTest, FileFieldTextsReadTheFileRecord) {
  Image file(40, ' ');
  std::memcpy(file.data(), "Kovacs", 6);
  PutExtended(file.data() + 11, 7.25L);
  EXPECT_EQ(FileFieldText(F(1), file), "Kovacs");
  EXPECT_EQ(FileFieldText(F(3), file), "00000725");
  // Fields that are not stored give their kind's empty text.
  EXPECT_EQ(FileFieldText(F(7), file), "    ");
  EXPECT_EQ(FileFieldText(F(8), file), "00000");
}


// Numbers held as characters, from what the field editor hands back to the
// shown value of the record read back from its file record: the sign place
// is the last of the Width characters, so the record layout is Width bytes
// a field and the neighbours stay untouched.
TEST_F(MaintTest, CharacterNumbersSurviveTheirWayThroughTheFileRecord) {
  WriteParam("SZ.tr4", {" S 7 :2 + P1 Y1 *EGYENLEG", " S 5 + P8 Y1 *DARAB",
                        " S 6 :2 P13 Y1 *OSSZEG", " C 3 P19 Y1 *UTANA"});
  bool ok = false;
  MaintContext* c = Open("SZ X $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(c->WorkLen, 7 + 5 + 6 + 3);
  for (int n : {0, 1, 2}) {
    const FieldDef& f = c->Fields[static_cast<size_t>(n)];
    EXPECT_EQ(f.StoreLen, f.Width) << f.Name;
  }
  struct Case {
    int Field;          // 0-based
    std::string Typed;  // the value as the user writes it
    std::string Bytes;  // the field's bytes in the file record ("" = refused)
    std::string Shown;  // the loaded record's field as the form shows it
    std::string Value;  // its value with its decimals
  };
  const Case cases[] = {
      {0, "1234.56", "123456+", "1234.56+", "1234.56"},
      {0, "-1234.56", "123456-", "1234.56-", "-1234.56"},
      {0, "9999.99", "999999+", "9999.99+", "9999.99"},  // the widest that fits
      {0, "-9999,99", "999999-", "9999.99-", "-9999.99"},
      {0, "-7", "000700-", "   7.00-", "-7.00"},
      {0, "0.05", "000005+", "   0.05+", "0.05"},
      {0, "10000", "", "", ""},                         // needs a seventh digit
      {0, "-10000", "", "", ""},
      {1, "1234", "1234+", "1234+", "1234"},
      {1, "-1234", "1234-", "1234-", "-1234"},
      {1, "12345", "", "", ""},  // as wide as the field, but no sign place left
      {2, "1234.56", "123456", "1234.56", "1234.56"},
      {2, "9999.99", "999999", "9999.99", "9999.99"},
      {2, "-1.5", "-00150", "   1.50", "-1.50"},  // no sign place: "-" in front
      {2, "10000", "", "", ""},
      {2, "-9999", "", "", ""},
  };
  std::vector<uint8_t> empty(static_cast<size_t>(c->WorkLen));
  ClearWorkRecord(c->Fields, empty);
  std::memcpy(empty.data() + 18, "abc", 3);
  for (const Case& k : cases) {
    const FieldDef& f = c->Fields[static_cast<size_t>(k.Field)];
    SCOPED_TRACE(f.Name + " " + k.Typed);
    // The editor's end: the text in its stored form.
    const std::string stored =
        NormaliseText(k.Typed, f.Kind, f.Width, f.Decimals, f.SignFlag != 0);
    std::vector<uint8_t> work = empty;
    const bool taken = StoreEditText(f, stored, work);
    std::vector<uint8_t> file(static_cast<size_t>(c->WorkLen) + 4, 'x');
    StoreToFileRecord(c->Fields, work, file);
    std::vector<uint8_t> loaded(static_cast<size_t>(c->WorkLen), 0);
    LoadFromFileRecord(c->Fields, file, loaded);
    if (k.Bytes.empty()) {
      EXPECT_FALSE(taken) << stored;
      EXPECT_EQ(loaded, empty);  // nothing stored, nothing cut
      continue;
    }
    EXPECT_TRUE(taken);
    const std::string inFile(file.begin() + f.FilePos - 1, file.begin() + f.FilePos - 1 + f.Width);
    EXPECT_EQ(inFile, k.Bytes);
    const std::string text = FieldEditText(f, loaded);
    EXPECT_EQ(DisplayText(text, f.Kind, f.Width, f.Decimals, f.SignFlag != 0, ""), k.Shown);
    EXPECT_EQ(text::FixedText(FieldNumericValue(f, loaded), f.Decimals), k.Value);
    // Edited again without a change, the value stays the same.
    const std::string edit = PrepareEditText(text, f.Kind, f.Width, f.Decimals, f.SignFlag != 0);
    EXPECT_EQ(NormaliseText(edit, f.Kind, f.Width, f.Decimals, f.SignFlag != 0), k.Bytes);
    // The other fields kept their bytes.
    for (size_t i = 0; i < loaded.size(); ++i) {
      const int pos = static_cast<int>(i) + 1;
      if (pos < f.WorkPos || pos >= f.WorkPos + f.Width) {
        EXPECT_EQ(loaded[i], empty[i]) << "byte " << i;
      }
    }
  }
}

TEST_F(MaintTest, HostTextsOfCharacterNumbersAreNeverCut) {
  WriteParam("SH.tr4", {" S 5 + P1 Y1 *DARAB", " S 5 :1 P6 Y1 *HOSSZ"});
  bool ok = false;
  MaintContext* c = Open("SH X $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  struct Case {
    int Field;
    std::string Text;
    std::string Bytes;  // "" = refused, the field unchanged
  };
  const Case cases[] = {
      {0, "0000012+", "0012+"},  // surplus leading zeros go
      {0, "12", "12   "},        // a short text is padded as before
      {0, "0123-  ", "0123-"},   // trailing blanks go
      {0, "-1234", ""},          // the sign is not in its place
      {0, "123456+", ""},
      {1, "0000012345", "12345"},
      {1, "123456", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Text);
    const FieldDef& f = c->Fields[static_cast<size_t>(k.Field)];
    std::vector<uint8_t> work(static_cast<size_t>(c->WorkLen), '.');
    EXPECT_EQ(StoreEditText(f, k.Text, work), !k.Bytes.empty());
    const std::string bytes(work.begin() + f.WorkPos - 1, work.begin() + f.WorkPos - 1 + f.Width);
    EXPECT_EQ(bytes, k.Bytes.empty() ? std::string(5, '.') : k.Bytes);
  }
}

}  // namespace
}  // namespace maint::testing
