// The record layouts of the field model: work record <-> file record, the
// empty record, edit texts of the storage kinds, and key texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "maint/maint_fixture.h"

namespace maint::testing {
namespace {

// Copies len bytes starting at the 1-based position pos1, the way field positions are counted;
// there is no bounds check, so pos1 - 1 + len must stay within b.
std::string Text(const std::vector<uint8_t>& b, int pos1, int len) {
  return std::string(b.begin() + pos1 - 1, b.begin() + pos1 - 1 + len);
}

class SampleRecordTest : public MaintTest {
 protected:
  void SetUp() override {
    MaintTest::SetUp();
    CopyTestData("sample.tr4");
    bool ok = false;
    c = Open("sample/VEVO VEVO $NEMNYIT$", &ok);
    ASSERT_TRUE(ok);
    CurrentContext = c;
  }
  MaintContext* c = nullptr;
};

TEST_F(SampleRecordTest, StoreAndLoadMoveEveryStoredFieldAndNothingElse) {
  std::vector<uint8_t> work(static_cast<size_t>(c->WorkLen));
  // Each byte gets a letter from its position (byte 27 is 'B'), so a field copied from or to the
  // wrong place shows up as different letters.
  for (size_t i = 0; i < work.size(); ++i) work[i] = static_cast<uint8_t>('A' + i % 26);
  std::vector<uint8_t> file(static_cast<size_t>(c->RecLen), '#');
  StoreToFileRecord(c->Fields, work, file);
  for (const FieldDef& f : c->Fields) {
    // A FilePos of 0 marks a field with no place in the file record; on load such a field comes
    // back as blanks (see the expected text below).
    if (f.FilePos == 0) continue;
    EXPECT_EQ(Text(file, f.FilePos, f.StoreLen), Text(work, f.WorkPos, f.StoreLen)) << f.Name;
  }
  // Every byte of the file record belongs to a stored field except byte
  // 200, which none covers.
  EXPECT_EQ(file[199], '#');

  // Starting from 'z' makes any byte that LoadFromFileRecord leaves unwritten visible.
  std::vector<uint8_t> back(work.size(), 'z');
  LoadFromFileRecord(c->Fields, file, back);
  for (const FieldDef& f : c->Fields) {
    const std::string expected =
        f.FilePos > 0 ? Text(work, f.WorkPos, f.StoreLen) : std::string(f.StoreLen, ' ');
    EXPECT_EQ(Text(back, f.WorkPos, f.StoreLen), expected) << f.Name;
  }
}

TEST_F(MaintTest, FieldsBeyondTheRecordAreCutAtItsEnd) {
  // The last field reaches past the record length the section gives.
  WriteParam("K.tr4", {"F1 2 10 0", " C 4 P1 Y1 *A", " C 6 P8 Y1 *B", " SR 8 P9 Y1 *C", "L 1 1 9 9"});
  bool ok = false;
  MaintContext* c = Open("K X $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  std::vector<uint8_t> work(static_cast<size_t>(c->WorkLen), 'w');
  std::vector<uint8_t> file(10, '.');
  StoreToFileRecord(c->Fields, work, file);
  EXPECT_EQ(std::string(file.begin(), file.end()), "wwww...www");
  std::vector<uint8_t> back(work.size(), '-');
  LoadFromFileRecord(c->Fields, file, back);
  // In the work record B covers positions 5..10. Only its first 3 bytes come back from file bytes
  // 8..10; the other 3 keep their '-'.
  EXPECT_EQ(Text(back, 5, 6), "www---");
}

TEST_F(MaintTest, AnEmptyRecordHoldsTheEmptyValueOfEachKind) {
  WriteParam("E.tr4", {" B 1 Y1 *B", " C 3 Y1 *C", " D 8 Y1 *D", " N 4 Y1 *N", " S 5 :2 Y1 *S",
                       " S 3 + Y1 *SS", " SI 4 Y1 *I", " SR 6 Y1 *R", " SE 6 Y1 *E"});
  bool ok = false;
  MaintContext* c = Open("E X $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  std::vector<uint8_t> work(static_cast<size_t>(c->WorkLen), 'x');
  ClearWorkRecord(c->Fields, work);
  const std::string all(work.begin(), work.end());
  // Text kinds come first, 21 bytes in all. B empties to "N", C and D to blanks, N and S to zeros.
  EXPECT_EQ(all.substr(0, 1 + 3 + 8 + 4 + 5), "N" "   " "        " "0000" "00000");
  EXPECT_EQ(all.substr(21, 3), "00+");  // the sign place is the last of the width
  // SI, SR and SE take 2, 8 and 10 bytes whatever width they are given, and their empty value is
  // all zero bytes.
  EXPECT_EQ(all.substr(24), std::string(2 + 8 + 10, '\0'));
}

TEST(ExtendedRealTest, StoredFormAndBack) {
  uint8_t b[10];
  PutExtended(b, 1.0L);
  const uint8_t one[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  EXPECT_EQ(std::memcmp(b, one, 10), 0);
  PutExtended(b, -2.0L);
  // -2.0 has its exponent stored as 16384 (0x4000), and the sign bit turns byte 9 into 0xC0.
  EXPECT_EQ(b[9], 0xC0);
  EXPECT_EQ(b[8], 0x00);
  // Exact equality is expected, so each value must keep all its bits through the 10-byte image.
  for (long double x : {0.0L, 1.0L, -1.0L, 123.45L, -98765.4321L, 3.5e-10L, 1e300L, 0.1L}) {
    PutExtended(b, x);
    EXPECT_EQ(GetExtended(b), x);
  }
  uint8_t d[8];
  PutDouble(d, 1.0);
  // 1.0 as a little-endian double is 0x3FF0000000000000, so its top two bytes are 0x3F and 0xF0.
  EXPECT_EQ(d[7], 0x3F);
  EXPECT_EQ(d[6], 0xF0);
  EXPECT_EQ(GetDouble(d), 1.0);
}

TEST_F(MaintTest, EditTextsOfTheStorageKinds) {
  WriteParam("T.tr4", {" C 5 Y1 *C", " SE 8 :2 Y1 *E", " SR 6 :1 + Y1 *R", " SI 5 Y1 *I"});
  bool ok = false;
  MaintContext* c = Open("T X $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  std::vector<uint8_t> work(static_cast<size_t>(c->WorkLen), 0);
  std::memcpy(work.data(), "ab   ", 5);
  PutExtended(work.data() + 5, 123.45L);
  PutDouble(work.data() + 15, -12.5);
  // The fields lie at offsets 0, 5, 15 and 23, packed in their storage sizes. Here -300 is written
  // low byte first, as 0xD4 0xFE.
  work[23] = static_cast<uint8_t>(-300 & 0xFF);
  work[24] = static_cast<uint8_t>((-300 >> 8) & 0xFF);
  EXPECT_EQ(FieldEditText(c->Fields[0], work), "ab   ");
  EXPECT_EQ(FieldEditText(c->Fields[1], work), "00012345");
  // -12.5 with one decimal gives the digits 00125, and the sign takes the last of the 6 places.
  EXPECT_EQ(FieldEditText(c->Fields[2], work), "00125-");
  EXPECT_EQ(FieldNumericValue(c->Fields[3], work), -300);
}

TEST_F(SampleRecordTest, KeyTextsAreThePartsUpperCased) {
  std::vector<uint8_t> work(static_cast<size_t>(c->WorkLen), ' ');
  const std::string name = platform::Utf8ToCp852("Kovács Árpád");
  const std::string town = platform::Utf8ToCp852("Győr");
  std::memcpy(work.data() + 6, name.data(), name.size());
  std::memcpy(work.data() + 36, town.data(), town.size());
  std::memcpy(work.data(), "k00042", 6);
  // Key 1 is the 6 bytes at the start of the work record, upper-cased, and "k" becomes "K".
  EXPECT_EQ(KeyValue(1, work), "K00042");
  const std::string key2 = KeyValue(2, work);
  ASSERT_EQ(key2.size(), 50u);
  EXPECT_EQ(key2.substr(0, 12), platform::Utf8ToCp852("KOVÁCS ÁRPÁD"));
  // Key 2 is 50 characters long. The 30 bytes from offset 6 come first, then the bytes from offset
  // 36.
  EXPECT_EQ(key2.substr(30, 4), platform::Utf8ToCp852("GYŐR"));
  EXPECT_EQ(KeyValue(0, work), "");
  EXPECT_EQ(KeyValue(4, work), "");
}

TEST_F(MaintTest, AKeyTextIsCutTo246Characters) {
  WriteParam("L.tr4", {"F1 246 1000 0", " C 200 P1 Y1 *A", " C 100 P201 Y1 *B", "L 1 1 9 9 F 1(1,2)"});
  bool ok = false;
  MaintContext* c = Open("L X $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  std::vector<uint8_t> work(static_cast<size_t>(c->WorkLen), 'q');
  // The two fields together make 300 'q', which is upper-cased and cut to 246.
  EXPECT_EQ(KeyValue(*c, 1, work), std::string(246, 'Q'));
}

}  // namespace
}  // namespace maint::testing
