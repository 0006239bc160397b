// Parameter files: the line encoding, sections, field lines with their
// options, repeat groups, keys, the layout line, labels and repair mode.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "maint/maint_fixture.h"
#include "maint/param_parse.h"
#include "platform/dos_file.h"
#include "text/strings.h"

namespace maint::testing {
namespace {

using engine::testing::Bytes;

// --- Line encoding ------------------------------------------------------------------

TEST(ParamLineTest, EncodingFollowsTheMaskRule) {
  // Length byte XOR 0x42; text byte i XOR (i OR 0x42), i from 1.
  const std::string e = EncodeParamLine("Ab*x");
  // Worked example for "Ab*x": the length byte is 4 ^ 0x42, then positions 1 to 4 use masks 1|0x42
  // = 0x43, 2|0x42 = 0x42, 3|0x42 = 0x43 and 4|0x42 = 0x46, so the mask changes with the position.
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(static_cast<uint8_t>(e[0]), 4 ^ 0x42);
  EXPECT_EQ(static_cast<uint8_t>(e[1]), 'A' ^ 0x43);
  EXPECT_EQ(static_cast<uint8_t>(e[2]), 'b' ^ 0x42);
  EXPECT_EQ(static_cast<uint8_t>(e[3]), '*' ^ 0x43);
  EXPECT_EQ(static_cast<uint8_t>(e[4]), 'x' ^ 0x46);
  // A text longer than 255 bytes is cut to a whole record of 255.
  EXPECT_EQ(EncodeParamLine(std::string(300, 'a')).size(), 256u);
}

// Builds n lines of 0 to 255 random bytes from a fixed seed, so every run checks the same data,
// then adds two edge cases: a full 255-byte line of 0xFF bytes and an empty line.
std::vector<std::string> RandomLines(int n) {
  std::mt19937 rng(20261212);
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) {
    std::string s(rng() % 256, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    lines.push_back(s);
  }
  lines.push_back(std::string(255, '\xFF'));
  lines.push_back("");
  return lines;
}

TEST(ParamLineTest, RandomLinesRoundTripInMemory) {
  const std::vector<std::string> lines = RandomLines(400);
  std::string bytes;
  for (const std::string& l : lines) bytes += EncodeParamLine(l);
  // Each DecodeParamLine call moves pos past the record it read, which is how consecutive records
  // are found in one buffer.
  size_t pos = 0;
  std::string line;
  for (const std::string& l : lines) {
    ASSERT_TRUE(DecodeParamLine(bytes, pos, line));
    ASSERT_EQ(line, l);
  }
  // Once every record is consumed, the decoder reports false and pos rests exactly at the end of
  // the buffer.
  EXPECT_FALSE(DecodeParamLine(bytes, pos, line));
  EXPECT_EQ(pos, bytes.size());
}

TEST_F(MaintTest, RandomLinesRoundTripThroughAFile) {
  const std::vector<std::string> lines = RandomLines(200);
  {
    // The writer sits in its own block so that the file is closed before it is opened again for
    // reading.
    platform::DosFile f;
    ASSERT_EQ(platform::CreateFile("LINES.TR4", f), 0);
    for (const std::string& l : lines) ASSERT_EQ(WriteScrambledLine(f, l), 0);
  }
  platform::DosFile f;
  ASSERT_EQ(platform::OpenFile("LINES.TR4", platform::Access::Read, platform::Share::DenyNone,
                               platform::Disposition::OpenExisting, f),
            0);
  std::string line;
  for (const std::string& l : lines) {
    ASSERT_TRUE(ReadScrambledLine(f, line));
    ASSERT_EQ(line, l);
  }
  // After the last record, ReadParamLine on the same handle reports the end with false.
  EXPECT_FALSE(ReadParamLine(f, line));
}

TEST_F(MaintTest, AFileCutInsideALineEndsThere) {
  std::string bytes = EncodeParamLine("*S") + EncodeParamLine(" C 4 P1 X1 Y10 *EGY") +
                      EncodeParamLine(" C 6 P5 X2 Y10 *KETTO");
  // Dropping four bytes leaves the third record's length byte promising more text than the file
  // holds.
  bytes.resize(bytes.size() - 4);  // the third line loses its end
  WriteBytes("CUT.tr4", bytes);

  platform::DosFile f;
  ASSERT_EQ(platform::OpenFile("CUT.tr4", platform::Access::Read, platform::Share::DenyNone,
                               platform::Disposition::OpenExisting, f),
            0);
  std::string line;
  // The section header "*S" and the field line of EGY still read whole.
  ASSERT_TRUE(ReadParamLine(f, line));
  ASSERT_TRUE(ReadParamLine(f, line));
  // The short record is not returned in part, and later reads keep failing.
  EXPECT_FALSE(ReadParamLine(f, line));
  EXPECT_FALSE(ReadParamLine(f, line));

  bool ok = false;
  // The open string names CUT and section S and the file is found under CUT.tr4; the cut line is
  // simply absent, so only the field from the second record exists.
  MaintContext* c = Open("CUT/S X $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(c->Fields.size(), 1u);
  EXPECT_EQ(c->Fields[0].Name, "EGY");
}

// --- The sample section, field by field -----------------------------------------------

struct FieldRow {
  // One expected row per sample field with the FieldDef values compared below; Column and Row are
  // also checked against X1, Y1, Y2 and LabelEnd, and BoxWidth against X2 - X1 + 1.
  int Number;
  const char* Name;
  char Kind, Storage;
  int Width, Decimals, WorkPos, FilePos, StoreLen, Column, Row, BoxWidth, InputMode, Tab,
      Element;
  // Copy numbers at the two repeat levels: {0,0} for an original, {k,0} for the k-th copy at level
  // 1, {k,1} for the copies made at level 2.
  std::array<int, 2> Repeat;
};

// Fields 12 and 13 are repeated twice one row further down (level 1), then
// the six of them once 40 columns to the right (level 2).
const FieldRow kSampleFields[] = {
    {1, "KOD", 'C', 'C', 6, 0, 1, 1, 6, 22, 1, 6, 0, 0, 0, {0, 0}},
    {2, "NEV", 'C', 'C', 30, 0, 7, 7, 30, 22, 2, 30, 0, 0, 0, {0, 0}},
    {3, "VAROS", 'C', 'C', 20, 0, 37, 37, 20, 22, 3, 20, 0, 0, 0, {0, 0}},
    {4, "FELVETEL", 'D', 'C', 8, 0, 57, 57, 8, 22, 4, 8, 0, 0, 0, {0, 0}},
    {5, "EGYENLEG", 'S', 'C', 10, 2, 65, 65, 10, 22, 5, 11, 0, 0, 0, {0, 0}},
    {6, "HITELKERET", 'S', 'R', 9, 2, 75, 75, 8, 22, 6, 10, 0, 0, 0, {0, 0}},
    {7, "ENGEDMENY", 'S', 'I', 4, 0, 83, 83, 2, 22, 7, 4, 0, 0, 0, {0, 0}},
    {8, "AKTIV", 'B', 'C', 1, 0, 85, 85, 1, 22, 8, 1, 0, 0, 0, {0, 0}},
    {9, "IRSZ", 'N', 'C', 5, 0, 86, 86, 5, 22, 9, 5, 0, 0, 0, {0, 0}},
    {10, "MEGJEGYZES", 'C', 'C', 24, 12, 91, 91, 24, 22, 10, 12, 7, 0, 0, {0, 0}},
    {11, "SZAMITOTT", 'C', 'C', 10, 0, 115, 0, 10, 22, 11, 10, 8, 1, 0, {0, 0}},
    {12, "TEL1", 'N', 'C', 9, 0, 125, 121, 9, 22, 12, 9, 0, 14, 0, {0, 0}},
    {13, "MELL1", 'N', 'C', 4, 0, 134, 130, 4, 36, 12, 4, 0, 14, 0, {0, 0}},
    {14, "TEL01", 'N', 'C', 9, 0, 138, 134, 9, 22, 13, 9, 0, 16, 1, {1, 0}},
    {15, "MELL01", 'N', 'C', 4, 0, 147, 143, 4, 36, 13, 4, 0, 16, 1, {1, 0}},
    {16, "TEL02", 'N', 'C', 9, 0, 151, 147, 9, 22, 14, 9, 0, 18, 2, {2, 0}},
    {17, "MELL02", 'N', 'C', 4, 0, 160, 156, 4, 36, 14, 4, 0, 18, 2, {2, 0}},
    {18, "TEL0001", 'N', 'C', 9, 0, 164, 160, 9, 62, 12, 9, 0, 20, 3, {0, 1}},
    {19, "MELL0001", 'N', 'C', 4, 0, 173, 169, 4, 76, 12, 4, 0, 20, 3, {0, 1}},
    {20, "TEL0101", 'N', 'C', 9, 0, 177, 173, 9, 62, 13, 9, 0, 22, 4, {1, 1}},
    {21, "MELL0101", 'N', 'C', 4, 0, 186, 182, 4, 76, 13, 4, 0, 22, 4, {1, 1}},
    {22, "TEL0201", 'N', 'C', 9, 0, 190, 186, 9, 62, 14, 9, 0, 24, 5, {2, 1}},
    {23, "MELL0201", 'N', 'C', 4, 0, 199, 195, 4, 76, 14, 4, 0, 24, 5, {2, 1}},
};

class SampleTest : public MaintTest {
 protected:
  void SetUp() override {
    MaintTest::SetUp();
    // Each test starts from a fresh copy of sample.tr4.
    CopyTestData("sample.tr4");
  }
};

TEST_F(SampleTest, FieldsOfTheSampleSection) {
  bool ok = false;
  // Section names match without regard to case: "vevo" here and "VEVO" in the next test select the
  // same section.
  MaintContext* c = Open("sample/vevo VEVO $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(c->Fields.size(), 35u);  // 23 fields and 12 labels
  for (const FieldRow& r : kSampleFields) {
    SCOPED_TRACE(r.Name);
    // FieldByNumber counts from 1, so table numbers map straight onto Fields.
    const FieldDef& f = *FieldByNumber(*c, r.Number);
    EXPECT_EQ(f.Name, r.Name);
    EXPECT_EQ(f.Kind, r.Kind);
    EXPECT_EQ(f.Storage, r.Storage);
    EXPECT_EQ(f.Width, r.Width);
    EXPECT_EQ(f.Decimals, r.Decimals);
    // In the table WorkPos grows by each field's StoreLen, e.g. HITELKERET at 75 storing 8 bytes
    // puts ENGEDMENY at 83, while SZAMITOTT has FilePos 0 because it is not kept in the file.
    EXPECT_EQ(f.WorkPos, r.WorkPos);
    EXPECT_EQ(f.FilePos, r.FilePos);
    EXPECT_EQ(f.StoreLen, r.StoreLen);
    EXPECT_EQ(f.Column, r.Column);
    EXPECT_EQ(f.Row, r.Row);
    EXPECT_EQ(f.X1, r.Column);
    EXPECT_EQ(f.Y1, r.Row);
    EXPECT_EQ(f.Y2, r.Row);
    // The box can differ from Width: EGYENLEG's 10 digits with 2 decimals take 11 cells,
    // HITELKERET's 9 take 10, and MEGJEGYZES stores 24 bytes but shows 12.
    EXPECT_EQ(f.X2 - f.X1 + 1, r.BoxWidth);
    EXPECT_EQ(f.LabelEnd, r.Column);
    EXPECT_EQ(f.InputMode, r.InputMode);
    EXPECT_EQ(f.TabTarget, r.Tab);
    EXPECT_EQ(f.ElementNo, r.Element);
    EXPECT_EQ(f.RepeatIndex[0], r.Repeat[0]);
    EXPECT_EQ(f.RepeatIndex[1], r.Repeat[1]);
  }
  // The work area ends at the last byte of MELL0201, 199 + 4 - 1 = 202, and WorkLength recomputed
  // from the fields must agree with the stored value.
  EXPECT_EQ(c->WorkLen, 202);
  EXPECT_EQ(WorkLength(c->Fields), 202);
  EXPECT_EQ(c->RecLen, 200);
  // The record buffer is sized to RecLen.
  EXPECT_EQ(c->Record.size(), 200u);
}

TEST_F(SampleTest, OptionsKeysLayoutAndLabels) {
  bool ok = false;
  MaintContext* c = Open("sample/VEVO VEVO $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  // Shorthand for a field by its number.
  auto F = [&](int n) -> const FieldDef& { return *FieldByNumber(*c, n); };
  // KOD: K N L and a help text after "&".
  EXPECT_EQ(F(1).Mandatory, 1);
  EXPECT_EQ(F(1).Upper, 1);
  EXPECT_EQ(F(1).InSearchFile, 1);
  // Texts are compared in code page 852, the encoding the parser keeps them in.
  EXPECT_EQ(F(1).HelpText, platform::Utf8ToCp852("A vevő hatjegyű kódja"));
  EXPECT_EQ(F(3).Mandatory, 0);
  // EGYENLEG: decimals, sign, picture.
  EXPECT_EQ(F(5).SignFlag, 1);
  EXPECT_EQ(F(5).Picture, "###.###,##-");
  // IRSZ: "C" skips the next five characters, letters of options among them.
  EXPECT_EQ(F(9).Mandatory, 0);
  EXPECT_EQ(F(9).InSearchFile, 0);
  EXPECT_EQ(F(9).Upper, 0);
  EXPECT_EQ(F(9).FilePos, 86);
  // MEGJEGYZES: input by the host with event 7 and argument 2; the help
  // text keeps its row prefix.
  EXPECT_EQ(F(10).InputArg, 2);
  EXPECT_EQ(F(10).HelpText, platform::Utf8ToCp852("2&Szabad szöveg"));
  // Repeat copies keep picture, help and input settings but not the flags.
  EXPECT_EQ(F(14).Mandatory, 0);

  // Search record: the "L" fields in list order.
  EXPECT_EQ(c->SearchLen, 56);
  // Search positions pack the L fields end to end: KOD 1..6, NEV 7..36, VAROS 37..56, giving the
  // 56 that SearchFileRecLen also reports.
  EXPECT_EQ(F(1).SearchPos, 1);
  EXPECT_EQ(F(2).SearchPos, 7);
  EXPECT_EQ(F(3).SearchPos, 37);
  EXPECT_EQ(SearchFileRecLen(*c), 56);

  // Keys in the order the layout line names them: F4 is key 2, F2 key 3.
  ASSERT_EQ(c->KeyCount, 3);
  // Each key's Length is the sum of its parts' widths: KOD 6, NEV plus VAROS 30 + 20 = 50,
  // FELVETEL 8; Parts hold field numbers.
  EXPECT_EQ(c->Keys[0].Length, 6);
  EXPECT_EQ(c->Keys[0].Duplicates, 0);
  EXPECT_EQ(c->Keys[0].PartCount, 1);
  EXPECT_EQ(c->Keys[1].Length, 50);
  EXPECT_EQ(c->Keys[1].Duplicates, 1);
  ASSERT_EQ(c->Keys[1].PartCount, 2);
  EXPECT_EQ(c->Keys[1].Parts[0], 2);
  EXPECT_EQ(c->Keys[1].Parts[1], 3);
  EXPECT_EQ(c->Keys[2].Length, 8);
  EXPECT_EQ(c->Keys[2].Parts[0], 4);

  EXPECT_EQ(c->FormTitle, platform::Utf8ToCp852("Vevők adatai"));
  EXPECT_EQ(c->FrameStyle, 2);
  EXPECT_EQ(c->FormWindow, (std::array<int16_t, 4>{1, 1, 80, 23}));
  EXPECT_EQ(c->ScanCount, 2);
  EXPECT_EQ(c->ScanOrder[0], 3);
  EXPECT_EQ(c->ScanOrder[1], 5);
  EXPECT_EQ(c->OrderNames, platform::Utf8ToCp852(" Kód Név Felvétel Város Egyenleg"));
  // SourceName keeps the file and section part of the open string.
  EXPECT_EQ(c->SourceName, "sample/VEVO");

  // The record list: window, headers and the columns resolved by name.
  EXPECT_EQ(c->ListWindow, (std::array<int16_t, 4>{1, 3, 80, 22}));
  EXPECT_EQ(c->ListHeaderCount, 2);
  EXPECT_EQ(c->ListHeaders[0].substr(0, 4), platform::Utf8ToCp852("Kód "));
  ASSERT_EQ(c->ColumnTable.size(), 4u);
  const int fields[] = {1, 2, 3, 5};
  const int starts[] = {1, 8, 39, 60};
  for (int i = 0; i < 4; ++i) {
    // The starts fit each column taking its field's width plus one blank: 1 + 6 + 1 = 8, 8 + 30 +
    // 1 = 39, 39 + 20 + 1 = 60.
    EXPECT_EQ(FieldNumber(*c, c->ColumnTable[i].Field), fields[i]);
    EXPECT_EQ(c->ColumnTable[i].StartColumn, starts[i]);
  }
  EXPECT_EQ(c->ColumnTable[3].Picture, "###.###,##-");
  // ListWork is as long as the work area, 202 bytes.
  EXPECT_EQ(c->ListWork.size(), 202u);

  // Labels follow the fields: text before "@", column 1, the row after it.
  EXPECT_EQ(c->Labels, 24);
  const FieldDef& label = F(26);
  EXPECT_TRUE(label.IsLabel());
  EXPECT_EQ(label.LabelText, platform::Utf8ToCp852("Város ..............."));
  EXPECT_EQ(label.Column, 1);
  EXPECT_EQ(label.Row, 3);
  // LabelEnd lies just after the label text: column 1 plus its 21 characters.
  EXPECT_EQ(label.LabelEnd, 1 + 21);
  EXPECT_EQ(label.StoreLen, 0);
  EXPECT_TRUE(Shown.empty());  // nothing to complain about
}

TEST_F(SampleTest, RepairModeGivesOneFieldARowWithItsLabel) {
  // RepairMode is set before Open, which lays out the form while reading the section.
  RepairMode = 1;
  bool ok = false;
  MaintContext* c = Open("sample/SZALLITO SZ $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  // Repair mode announces itself with a message, checked by its text.
  EXPECT_TRUE(Told("Nagyon figyelmesen javítson"));
  // Field, label, field, label; the section's label lines are not used.
  ASSERT_EQ(c->Fields.size(), 4u);
  EXPECT_EQ(c->Labels, 0);
  // The form takes the whole 80 by 25 screen.
  EXPECT_EQ(c->FormWindow, (std::array<int16_t, 4>{1, 1, 80, 25}));
  const char* names[] = {"SZKOD", "SZNEV"};
  for (int i = 0; i < 2; ++i) {
    // Entries alternate, the field at index 2i and its label at 2i + 1, both on row i + 1.
    const FieldDef& f = c->Fields[static_cast<size_t>(2 * i)];
    const FieldDef& l = c->Fields[static_cast<size_t>(2 * i + 1)];
    EXPECT_EQ(f.Name, names[i]);
    EXPECT_EQ(f.Row, i + 1);
    // The field starts at column 22 because its label, the name padded to 20 plus a colon, fills
    // 21 cells from column 1.
    EXPECT_EQ(f.Column, 22);
    EXPECT_EQ(f.InputMode, 0);
    EXPECT_TRUE(l.IsLabel());
    EXPECT_EQ(l.LabelText, text::PadRight(names[i], 20, ' ') + ":");
    EXPECT_EQ(l.Column, 1);
    EXPECT_EQ(l.Row, i + 1);
  }
}

TEST_F(MaintTest, RepairModeMakesUnstoredFieldsReadOnly) {
  RepairMode = 1;
  // One stored field with an E option, one without P and so not in the file, and one whose name is
  // over 20 characters and whose own X and Y are overridden.
  WriteParam("R.tr4", {" C 8 P1 E 9 *A", " C 8 *NINCS_TAROLVA", " C 30 P9 Y40 X7 *HOSSZU_NEV_AMI_HUSZNAL_HOSSZABB",
                       "L 5 5 50 20"});
  bool ok = false;
  MaintContext* c = Open("R X $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  // Three fields, each followed by its label.
  ASSERT_EQ(c->Fields.size(), 6u);
  EXPECT_EQ(c->Fields[0].InputMode, 0);  // its E 9 is not used
  EXPECT_EQ(c->Fields[2].InputMode, 1);  // not in the file
  EXPECT_EQ(c->Fields[2].Row, 2);
  // Rows follow list order, 1, 2, 3, and the label keeps only the first 20 characters of the long
  // name before its colon.
  EXPECT_EQ(c->Fields[4].Row, 3);
  EXPECT_EQ(c->Fields[4].Column, 22);
  EXPECT_EQ(c->Fields[5].LabelText, "HOSSZU_NEV_AMI_HUSZN:");
}

// --- Field lines ----------------------------------------------------------------------

struct LineCase {
  const char* What;
  std::vector<std::string> Lines;  // the section's lines (UTF-8)
  // Check receives the opened context and makes the case's own expectations.
  std::function<void(const MaintContext&)> Check;
};

class FieldLineTest : public MaintTest, public ::testing::WithParamInterface<LineCase> {};

// Each case becomes L.tr4 holding the header "*T" and its lines in code page 852, then is opened
// as section T.
TEST_P(FieldLineTest, Reads) {
  const LineCase& lc = GetParam();
  std::string bytes = EncodeParamLine("*T");
  for (const std::string& l : lc.Lines) bytes += EncodeParamLine(platform::Utf8ToCp852(l));
  WriteBytes("L.tr4", bytes);
  bool ok = false;
  MaintContext* c = Open("L/T X $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  lc.Check(*c);
}

// Counts from 1 like field numbers; at() throws on a missing entry instead of reading past the
// end.
const FieldDef& Nth(const MaintContext& c, int n) { return c.Fields.at(static_cast<size_t>(n - 1)); }

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldLineTest,
    ::testing::Values(
        LineCase{"option * ends the line",
                 {" C 5 X1 Y3 *NAME&segítség K L P9"},
                 [](const MaintContext& c) {
                   // After "*" the rest of the line is the name and, after "&", help text, so the
                   // K, L and P9 there set no flag and no file position.
                   EXPECT_EQ(Nth(c, 1).Name, "NAME");
                   EXPECT_EQ(Nth(c, 1).Mandatory, 0);
                   EXPECT_EQ(Nth(c, 1).InSearchFile, 0);
                   EXPECT_EQ(Nth(c, 1).FilePos, 0);
                   EXPECT_EQ(Nth(c, 1).HelpText, platform::Utf8ToCp852("segítség K L P9"));
                 }},
        LineCase{"kind B has width 1",
                 {" B 7 P1 X1 Y3 *IGEN"},
                 [](const MaintContext& c) {
                   // The B kind takes width and store length 1 whatever number follows it, here 7;
                   // its box ends at column 3 + 1 - 1 = 3.
                   EXPECT_EQ(Nth(c, 1).Width, 1);
                   EXPECT_EQ(Nth(c, 1).StoreLen, 1);
                   EXPECT_EQ(Nth(c, 1).X2, 3);
                 }},
        LineCase{"C with decimals shows a narrower box",
                 {" C 40 :20 P1 X1 Y3 *HOSSZU"},
                 [](const MaintContext& c) {
                   // For kind C the number after ":" sets the box to 20 cells while all 40 bytes
                   // are still stored.
                   EXPECT_EQ(Nth(c, 1).StoreLen, 40);
                   EXPECT_EQ(Nth(c, 1).X2 - Nth(c, 1).X1 + 1, 20);
                 }},
        LineCase{"S with decimals gets a place for the point",
                 {" S 6 :2 P1 X1 Y3 *OSSZEG"},
                 [](const MaintContext& c) { EXPECT_EQ(Nth(c, 1).X2 - Nth(c, 1).X1 + 1, 7); }},
        LineCase{"a field without a column is read-only",
                 {" C 5 X1 E 12(3) *NEV"},
                 [](const MaintContext& c) {
                   // X gives the row and Y the column: with no Y the column is 0, which makes the
                   // field read-only (InputMode 1), and E 12(3) leaves its argument 3.
                   EXPECT_EQ(Nth(c, 1).Column, 0);
                   EXPECT_EQ(Nth(c, 1).InputMode, 1);
                   EXPECT_EQ(Nth(c, 1).InputArg, 3);
                 }},
        LineCase{"storage letters and their store lengths",
                 {" SE 12 P1 Y1 *A", " SI 4 P11 Y1 *B", " SR 9 P13 Y1 *C", " N 3 P21 Y1 *D"},
                 [](const MaintContext& c) {
                   // SE 12 stores 10 bytes, SI 4 stores 2, SR 9 stores 8, and an N field stores
                   // its width, 3.
                   EXPECT_EQ(Nth(c, 1).StoreLen, 10);
                   EXPECT_EQ(Nth(c, 2).StoreLen, 2);
                   EXPECT_EQ(Nth(c, 3).StoreLen, 8);
                   EXPECT_EQ(Nth(c, 4).StoreLen, 3);
                   // 21 = 1 + 10 + 2 + 8, after the three fields before it.
                   EXPECT_EQ(Nth(c, 4).WorkPos, 21);
                 }},
        LineCase{"empty lines, comments and lines without a kind make no field",
                 {"", "# megjegyzés", " 12 34 xyz", "2 C 3 Y4 *EGY"},
                 [](const MaintContext& c) {
                   // Only the last line has a kind letter after its leading number, so it alone
                   // becomes a field.
                   ASSERT_EQ(c.Fields.size(), 1u);
                   EXPECT_EQ(Nth(c, 1).Name, "EGY");
                 }},
        LineCase{"a field name after _ gives its number; a tab target is inherited",
                 {" C 3 Y1 *ELSO", " C 3 Y1 G(_elso) *MASIK", " C 3 Y1 *HARMADIK", " C 3 Y1 G-2 *NEGY"},
                 [](const MaintContext& c) {
                   // G(_name) finds the field regardless of case, "elso" giving 1; a line without
                   // G takes the previous field's target, and a plain number is kept as is, even
                   // negative.
                   EXPECT_EQ(Nth(c, 1).TabTarget, 0);
                   EXPECT_EQ(Nth(c, 2).TabTarget, 1);
                   EXPECT_EQ(Nth(c, 3).TabTarget, 1);
                   EXPECT_EQ(Nth(c, 4).TabTarget, -2);
                 }},
        LineCase{"a B-line given twice replaces its text and counts once",
                 {" C 3 Y1 *A", "B1elso", "B1masodik", "B3harmadik", "BW1 2 3 4 5"},
                 [](const MaintContext& c) {
                   // Header 1 given twice keeps the later text and counts once, so headers 1 and 3
                   // count 2; the window takes the first four numbers of BW.
                   EXPECT_EQ(c.ListHeaders[0], "masodik");
                   EXPECT_EQ(c.ListHeaders[2], "harmadik");
                   EXPECT_EQ(c.ListHeaderCount, 2);
                   EXPECT_EQ(c.ListWindow, (std::array<int16_t, 4>{1, 2, 3, 4}));
                 }},
        LineCase{"a repeat group nests: names, rows and element numbers",
                 {" C 2 P1 X1 Y5 *A1", " C 2 P3 X1 Y9 *B", "I 1 2 1 0", "I 1 1 0 20"},
                 [](const MaintContext& c) {
                   // Level 1 adds two copies of the two fields, each a row further down, then
                   // level 2 copies all six once 20 columns right: 2 + 4 + 6 = 12.
                   ASSERT_EQ(c.Fields.size(), 12u);
                   // Copies gain two digits per level, the level-1 copy number then the level-2
                   // one, after the name without its trailing 1: A1 gives A01 and A0001, B gives
                   // B01 and B0201.
                   EXPECT_EQ(Nth(c, 3).Name, "A01");
                   EXPECT_EQ(Nth(c, 4).Name, "B01");
                   EXPECT_EQ(Nth(c, 6).Name, "B02");
                   EXPECT_EQ(Nth(c, 6).Row, 3);
                   // File positions shift by the group's 4 stored bytes per level-1 copy, so B02
                   // is at 3 + 2 * 4, and the level-2 copy adds the whole 12-byte block.
                   EXPECT_EQ(Nth(c, 6).FilePos, 3 + 2 * 4);
                   EXPECT_EQ(Nth(c, 7).Name, "A0001");
                   EXPECT_EQ(Nth(c, 12).Name, "B0201");
                   EXPECT_EQ(Nth(c, 12).Column, 29);
                   EXPECT_EQ(Nth(c, 12).FilePos, 3 + 2 * 4 + 12);
                   // Level-2 copy number times 3, the original plus two level-1 copies, plus the
                   // level-1 copy number: B0201 is 1 * 3 + 2 = 5, A0001 is 3.
                   EXPECT_EQ(Nth(c, 12).ElementNo, 1 * 3 + 2);
                   EXPECT_EQ(Nth(c, 7).ElementNo, 3);
                 }},
        LineCase{"a field not in the file and a column of 0 move with no repeat",
                 {" C 2 X0 *A", " C 2 P5 X2 *B", "I 1 1 3 3"},
                 [](const MaintContext& c) {
                   // A's copy keeps row, column and file position 0, while B's copy moves 3 rows
                   // down and by the 2 bytes the group stores: 5 + 2 = 7.
                   EXPECT_EQ(Nth(c, 3).Row, 0);
                   EXPECT_EQ(Nth(c, 3).Column, 0);
                   EXPECT_EQ(Nth(c, 3).FilePos, 0);
                   EXPECT_EQ(Nth(c, 4).FilePos, 7);
                   EXPECT_EQ(Nth(c, 4).Row, 5);
                 }},
        LineCase{"lines after the layout line are labels only",
                 {" C 2 Y1 *A", "L 1 2 3 4", " C 2 Y1 *NEMMEZO", "Címke@7", "nincs kukac"},
                 [](const MaintContext& c) {
                   // After the layout line field lines are ignored and only a line with "@"
                   // becomes a label, its row the number after it; Labels again gives the first
                   // label's number.
                   ASSERT_EQ(c.Fields.size(), 2u);
                   EXPECT_EQ(c.Labels, 2);
                   EXPECT_EQ(Nth(c, 2).LabelText, platform::Utf8ToCp852("Címke"));
                   EXPECT_EQ(Nth(c, 2).Row, 7);
                 }},
        LineCase{"key parts and scan orders stop at six",
                 {" C 1 Y1 *A", "F1 6 20 0", "L 0 0 0 0 F1(1,1,1,1,1,1,1,1) M(2,2,2,2,2,2,2)"},
                 [](const MaintContext& c) {
                   // Eight key parts and seven scan entries are both cut to six.
                   EXPECT_EQ(c.Keys[0].PartCount, 6);
                   EXPECT_EQ(c.ScanCount, 6);
                 }},
        LineCase{"keys beyond three are left out",
                 {" C 1 Y1 *A", "F1 1 20 0", "F2 1 0 0", "L 0 0 0 0 F1 F2 F2 F2(1)"},
                 [](const MaintContext& c) {
                   // A fourth key on the layout line is dropped; the third, F2 with no list, has
                   // no parts.
                   EXPECT_EQ(c.KeyCount, 3);
                   EXPECT_EQ(c.Keys[2].PartCount, 0);
                 }}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(MaintTest, AnUnknownFieldNameAfterUnderscoreIsToldAndReadsAsZero) {
  WriteParam("U.tr4", {" C 3 Y1 *A", " C 3 Y1 G(_NINCSILYEN) *B"});
  bool ok = false;
  MaintContext* c = Open("U X $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  // The target falls back to 0 and the failure is shown by name, yet the open still succeeds.
  EXPECT_EQ(c->Fields[1].TabTarget, 0);
  EXPECT_TRUE(Told("NINCSILYEN mezőnév nincs!"));
}

TEST_F(MaintTest, AnUnknownListColumnIsToldAndLeftEmpty) {
  WriteParam("U.tr4", {" C 3 Y1 *A", "BW1 1 80 20", "BMA ZZ", "BF### ###", "L 0 0 0 0"});
  bool ok = false;
  MaintContext* c = Open("U X $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  // ZZ matches no field, so its column has a null field but still gets a start, 1 + 3 + 1 = 5
  // after A's width of 3.
  ASSERT_EQ(c->ColumnTable.size(), 2u);
  EXPECT_NE(c->ColumnTable[0].Field, nullptr);
  EXPECT_EQ(c->ColumnTable[1].Field, nullptr);
  EXPECT_EQ(c->ColumnTable[1].StartColumn, 5);
  EXPECT_TRUE(Told("Mezőnév nincs"));
  EXPECT_TRUE(Told("ZZ"));
}

// --- Sections -----------------------------------------------------------------------------

TEST_F(MaintTest, SectionsAndTheirDirectoryEntries) {
  // A directory entry "*ELSO N" at the top names the byte offset (1-based)
  // of the header of section ELSO: here the second of two, so that reading
  // on from the top would find the other.
  const std::string body = EncodeParamLine("*ELSO") + EncodeParamLine(" C 3 Y1 *ELSO1") +
                           EncodeParamLine("*MASIK") + EncodeParamLine(" C 2 Y1 *M");
  // The entry's record is 1 length byte plus "*ELSO " plus the digits, and the offset counts from
  // 1, so with the body n lands on the second "*ELSO"; the loop takes the digit count that n
  // really has.
  std::string entry;
  for (size_t digits = 1; digits < 6 && entry.empty(); ++digits) {
    const size_t n = 1 + 6 + digits + body.size() + 1;
    if (std::to_string(n).size() == digits) entry = "*ELSO " + std::to_string(n);
  }
  WriteBytes("S.tr4", EncodeParamLine(entry) + body + EncodeParamLine("*ELSO") +
                          EncodeParamLine(" C 3 Y1 *ELSO2"));
  bool ok = false;
  // "elso" matches ELSO, and the entry leads past the first ELSO section to the second.
  MaintContext* c = Open("S/elso X $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(c->Fields.size(), 1u);
  EXPECT_EQ(c->Fields[0].Name, "ELSO2");
  // MASIK has no entry and is found by reading on from the top.
  c = Open("S/MASIK X $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(c->Fields[0].Name, "M");
  // No such section, no such file, an empty open string: failure, no box.
  Open("S/HARMADIK X $NEMNYIT$", &ok);
  EXPECT_FALSE(ok);
  Open("NINCS/ELSO X $NEMNYIT$", &ok);
  EXPECT_FALSE(ok);
  Open("", &ok);
  EXPECT_FALSE(ok);
  // None of the three failures showed a message.
  EXPECT_TRUE(Shown.empty());
}

TEST_F(MaintTest, WithoutASectionTheFileIsReadFromItsFirstLine) {
  WriteParam("N.tr4", {" C 2 Y1 *ELSO", "*MASODIK", " C 2 Y1 *MASIK"});
  bool ok = false;
  // An empty section after "/" and no "/" at all both read from the first line, and reading stops
  // at the next header.
  MaintContext* c = Open("N/ X $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(c->Fields.size(), 1u);
  EXPECT_EQ(c->Fields[0].Name, "ELSO");
  c = Open("N X $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(c->Fields[0].Name, "ELSO");
}

TEST_F(MaintTest, ADirectoryEntryPointingBackDoesNotGoRound) {
  // "*BB 1" leads to the line at byte 0 ("*A"), which is not the section;
  // the search must go on after the entry and find "*B" further down.
  WriteParam("D.tr4", {"*A", " C 2 Y1 *X", "*BB 1", " C 2 Y1 *Y", "*B", " C 2 Y1 *Z"});
  bool ok = false;
  MaintContext* c = Open("D/B X $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  // Z is the field after the real "*B" header, not Y after the entry.
  EXPECT_EQ(c->Fields[0].Name, "Z");
}

TEST_F(MaintTest, SectionsThatMakeNoContext) {
  WriteParam("E.tr4", {"*URES", "# csak megjegyzés", "*KULCS", " C 2 Y1 *A", "L 1 1 9 9 F 1(1)"});
  // ok starts true so that a failing Open has to clear it.
  bool ok = true;
  // A section holding only a comment yields no fields and no context.
  Open("E/URES X $NEMNYIT$", &ok);
  EXPECT_FALSE(ok);
  // Keys without a record length.
  Open("E/KULCS X $NEMNYIT$", &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(Shown.empty());
}

// --- Field look-ups ------------------------------------------------------------------------

TEST_F(SampleTest, FieldNamesAreFoldedForFieldByName) {
  MaintContext* c = Open("sample/VEVO VEVO $NEMNYIT$");
  // FieldByName and the one-argument FieldByNumber work on CurrentContext.
  CurrentContext = c;
  const std::pair<const char*, int> cases[] = {
      {"KOD", 1}, {"kód", 1}, {"Név", 2}, {"VÁROS", 3}, {"felvétel", 4},
      {"Engedmény", 7}, {"aktív", 8}, {"mell0201", 23},
  };
  // Case and accents fold, so "kód" and "KOD" both give field 1.
  for (const auto& [name, number] : cases) {
    EXPECT_EQ(FieldByName(platform::Utf8ToCp852(name)), number) << name;
  }
  EXPECT_TRUE(Shown.empty());
  // An unknown name gives 0 and a message naming it.
  EXPECT_EQ(FieldByName("SEHOL"), 0);
  EXPECT_TRUE(Told("SEHOL mezőnév nincs!"));
  // Numbers reach the labels too: 35 is the last entry, a label, while 36 and 0 give null.
  EXPECT_EQ(FieldByNumber(35)->LabelText.substr(0, 7), "Telefon");
  EXPECT_EQ(FieldByNumber(36), nullptr);
  EXPECT_EQ(FieldByNumber(0), nullptr);

  Shown.clear();
  // FieldByExactName compares the name as written: "NEV" finds field 2 silently, "nev" gives null
  // and a message.
  EXPECT_EQ(FieldNumber(*c, FieldByExactName(*c, "NEV")), 2);
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(FieldByExactName(*c, "nev"), nullptr);
  EXPECT_TRUE(Told("Mezőnév nincs"));
}

TEST_F(MaintTest, CurrentContextStaysAsItWas) {
  WriteParam("C.tr4", {"F1 4 20 0", " C 4 P1 Y1 *A", "L 1 1 9 9 F 1(1)"});
  MaintContext outer;
  // CurrentContext points at an unrelated context, so the checks show Open leaves it as it was on
  // success and on failure.
  CurrentContext = &outer;
  bool ok = false;
  Open("C X $NEMNYIT$", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(CurrentContext, &outer);
  // A failure: the data file's name is missing.
  Open("C", &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(Told("Filenév hiányzik!"));
  EXPECT_EQ(CurrentContext, &outer);
}

}  // namespace
}  // namespace maint::testing

namespace maint::testing {
namespace {

TEST_F(MaintTest, AReadRefusedByAnotherStationsLockIsTriedAgain) {
  WriteParam("W.tr4", {"*S", " C 4 P1 X1 Y10 *EGY", " C 6 P5 X2 Y10 *KETTO"});
  engine::testing::Channel ch;
  // The station runs in a child process and locks byte 5 of the file, telling the parent 'l' on
  // success and 'x' if it could not open or lock.
  const pid_t station = engine::testing::Station([&] {
    platform::DosFile f;
    if (platform::OpenFile("W.tr4", platform::Access::ReadWrite, platform::Share::DenyNone,
                           platform::Disposition::OpenExisting, f) != 0 ||
        f.LockByte(5) != 0) {
      ch.TellParent('x');
      return 1;
    }
    ch.TellParent('l');
    // It keeps the lock until the parent has probed, then 300 ms more, so Open starts while the
    // byte is still locked.
    ch.FromParent();
    usleep(300 * 1000);
    f.UnlockByte(5);
    return 0;
  });
  // Waits until the child has locked or given up.
  const char started = ch.FromChild();
  {
    platform::DosFile probe;
    char b[8];
    EXPECT_EQ(platform::OpenFile("W.tr4", platform::Access::Read, platform::Share::DenyNone,
                                 platform::Disposition::OpenExisting, probe),
              0);
    EXPECT_NE(probe.Read(b, 8), 0);  // the lock refuses the read for now
  }
  // The child is released before started is checked, so a failed assertion never leaves it
  // waiting.
  ch.TellChild('g');
  ASSERT_EQ(started, 'l');
  bool ok = false;
  // Open meets the locked byte and must try again until the child unlocks it.
  MaintContext* c = Open("W/S X $NEMNYIT$", &ok);
  // WaitStation returns the child's exit code, 0 only after it has unlocked.
  EXPECT_EQ(engine::testing::WaitStation(station), 0);
  ASSERT_TRUE(ok);
  ASSERT_EQ(c->Fields.size(), 2u);
  EXPECT_EQ(c->Fields[1].Name, "KETTO");
}

}  // namespace
}  // namespace maint::testing
