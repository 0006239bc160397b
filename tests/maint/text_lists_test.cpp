// Hungarian order, text lists with name=value entries, the numeric helpers,
// the search list, and the pick lists over record and text lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "maint/helpers.h"
#include "maint/pick_lists.h"
#include "maint/text_lists.h"
#include "platform/cp852.h"
#include "settings/settings_files.h"
#include "ui/dialog.h"
#include "support/ui_fixture.h"

namespace maint {
namespace {

// Converts a UTF-8 literal to CP852, the byte encoding that HungarianCompare, the text lists and
// the screen rows all work on.
std::string Cp(const std::string& utf8) { return platform::Utf8ToCp852(utf8); }

// --- Hungarian order ------------------------------------------------------------------

TEST(HungarianCompareTest, Table) {
  // Each case's sign must flip when A and B swap. For example, CZ < CS because CS is one letter
  // ranked after C, even though Z is a larger byte than S.
  struct Case {
    const char* A;
    const char* B;
    int Expected;
  } cases[] = {
      {"CZ", "CS", -1},          {"CUKOR", "CSAK", -1},   {"CSAK", "DARU", -1},
      {"SUGÁR", "SZAB", -1},     {"SZ", "TA", -1},        {"ZUHANY", "ZSÁK", -1},
      {"GUBA", "GYÓGY", -1},     {"LUK", "LYUK", -1},     {"NZ", "NY", -1},
      {"TZ", "TY", -1},          {"AZ", "ÁRVA", -1},      {"ÁRVA", "BAB", -1},
      {"EZ", "ÉG", -1},          {"IZ", "ÍR", -1},        {"OZ", "ÓRA", -1},
      {"ÓZ", "ÖT", -1},          {"ÖZ", "ŐR", -1},        {"UZ", "ÚT", -1},
      {"ÚZ", "ÜT", -1},          {"ÜZ", "ŰR", -1},        {"ŰZ", "VAR", -1},
      {"cs", "CZ", 1},           {"cS", "Cs", 0},         {"alma", "ALMA", 0},
      {"á", "B", 1},  // a small accented letter is not upper-cased: its byte decides
      {"AB", "ABC", -1},         {"ABC", "AB", 1},        {"", "", 0},
      {"", "A", -1},             {"1", "A", -1},          {"A-B", "A B", 1},
      {"C", "CS", -1},           {"KASZA", "KASA", 1},    {"MAGYAR", "MAGAS", 1},
  };
  // Every case is checked in both orders, so the comparison has to be antisymmetric, not just
  // right for one order.
  for (const Case& c : cases) {
    EXPECT_EQ(HungarianCompare(Cp(c.A), Cp(c.B)), c.Expected) << c.A << " " << c.B;
    EXPECT_EQ(HungarianCompare(Cp(c.B), Cp(c.A)), -c.Expected) << c.B << " " << c.A;
  }
}

// An ordering written from the alphabet itself: each word becomes the list
// of its letters' ranks (a two-letter letter one rank), compared as lists.
std::vector<int> Ranks(const std::string& cp852) {
  // The index in this vector is the rank: A 0, Á 1, B 2, C 3, CS 4 and so on up to Z 40 and ZS 41.
  // The two-letter letters therefore sit between their neighbours.
  static const std::vector<std::string> kAlphabet = {
      "A", "Á", "B", "C", "CS", "D", "E", "É", "F", "G",  "GY", "H", "I", "Í", "J",
      "K", "L", "LY", "M", "N", "NY", "O", "Ó", "Ö", "Ő", "P",  "Q", "R", "S", "SZ",
      "T", "TY", "U", "Ú", "Ü", "Ű", "V", "W", "X", "Y", "Z",  "ZS"};
  // Maps each letter's CP852 form to its rank. It is built once, on the first call.
  static const std::map<std::string, int> kRank = [] {
    std::map<std::string, int> m;
    for (size_t i = 0; i < kAlphabet.size(); ++i) m[Cp(kAlphabet[i])] = static_cast<int>(i);
    return m;
  }();
  // Only ASCII a..z are raised, by subtracting 32, so accented letters must already be capitals.
  // The word generator below keeps them so.
  std::string up = cp852;
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  std::vector<int> out;
  for (size_t i = 0; i < up.size();) {
    // Reads greedily from the left, so a two-letter letter wins whenever it is possible. "CZ"
    // gives {3,40} and "CS" gives {4}, so CZ sorts first, as the table says. The syllables C and
    // SZ written together also read as CS then Z.
    if (i + 1 < up.size() && kRank.count(up.substr(i, 2))) {
      out.push_back(kRank.at(up.substr(i, 2)));
      i += 2;
    } else {
      // at() throws for a byte outside the alphabet. Only words built from the syllables below can
      // be ranked.
      out.push_back(kRank.at(up.substr(i, 1)));
      i += 1;
    }
  }
  // Vectors compare lexicographically, and a prefix is smaller. This matches AB < ABC in the
  // table.
  return out;
}

TEST(HungarianCompareTest, AThousandWordsSortAsTheAlphabetSays) {
  // Words of syllables with the two-letter letters and accented capitals,
  // some of their ASCII letters in lower case.
  const std::vector<std::string> syllables = {
      "CS", "C", "CZ", "SZ", "S", "ZS", "Z", "GY", "G", "LY", "L", "NY", "N", "TY", "T",
      "A",  "Á", "E",  "É",  "I", "Í",  "O", "Ó",  "Ö", "Ő",  "U", "Ú",  "Ü", "Ű",  "KA",
      "RE", "MI", "BO", "DU", "HA", "VE", "PÁ", "FŐ", "JÓ", "ÖR", "ÜL", "ÍV"};
  // A fixed seed makes the thousand words and the 2000 pairs the same on every run.
  std::mt19937 rng(852);
  std::vector<std::string> words;
  for (int i = 0; i < 1000; ++i) {
    std::string w;
    const int n = 1 + static_cast<int>(rng() % 4);
    for (int j = 0; j < n; ++j) w += Cp(syllables[rng() % syllables.size()]);
    // About one ASCII capital in three is lowered. Accented capitals are never touched, so Ranks
    // can still read every byte.
    for (char& c : w)
      if (c >= 'A' && c <= 'Z' && rng() % 3 == 0) c = static_cast<char>(c + 32);
    words.push_back(w);
  }
  // Words equal up to case compare as 0, so neighbours are only required to be non-decreasing
  // (ASSERT_LE).
  std::sort(words.begin(), words.end(),
            [](const std::string& a, const std::string& b) { return HungarianCompare(a, b) < 0; });
  for (size_t i = 1; i < words.size(); ++i) {
    ASSERT_LE(Ranks(words[i - 1]), Ranks(words[i])) << i;
  }
  // Pairs far apart agree as well, in both directions.
  for (int k = 0; k < 2000; ++k) {
    const std::string& a = words[rng() % words.size()];
    const std::string& b = words[rng() % words.size()];
    const auto ra = Ranks(a), rb = Ranks(b);
    const int expected = ra < rb ? -1 : (rb < ra ? 1 : 0);
    ASSERT_EQ(HungarianCompare(a, b), expected);
  }
}

// --- Text lists -------------------------------------------------------------------------

TEST(TextListTest, ASortedListKeepsHungarianOrderAndEachTextOnce) {
  auto list = NewTextList();
  // "Csiga" is given twice and is kept once. "Cukor" and "cukor" are both kept, with the capital
  // first, as the expected list shows.
  for (const char* t : {"Zsák", "cukor", "Csiga", "Alma", "Cukor", "Álom", "Csiga"}) list->Add(Cp(t));
  std::vector<std::string> got;
  for (int i = 0; i < list->Count(); ++i) got.push_back(platform::Cp852ToUtf8((*list)[i]));
  EXPECT_EQ(got, (std::vector<std::string>{"Alma", "Álom", "Cukor", "cukor", "Csiga", "Zsák"}));
  int index = -1;
  EXPECT_TRUE(list->Find(Cp("Csiga"), index));
  EXPECT_EQ(index, 4);
  // A failed Find still sets index, to where the text would go. "Bab" would go at 2, between Álom
  // and Cukor.
  EXPECT_FALSE(list->Find("Bab", index));
  EXPECT_EQ(index, 2);
}

TEST(TextListTest, NameValueEntries) {
  auto list = NewTextList();
  // Entries are stored as name=value. The expected results show that "font!x" and "fontsize" never
  // answer for "font".
  AddPair(*list, "fontsize", "16");
  AddPair(*list, "font", "Consolas");
  AddPair(*list, "font!x", "1");
  AddPair(*list, "cmdwindow", "");
  EXPECT_EQ(ValuePart((*list)[IndexOfName("font", *list)]), "Consolas");
  EXPECT_EQ(ValuePart((*list)[IndexOfName("fontsize", *list)]), "16");
  EXPECT_EQ(NamePart((*list)[IndexOfName("cmdwindow", *list)]), "cmdwindow");
  EXPECT_EQ(IndexOfName("fon", *list), -1);
  EXPECT_EQ(IndexOfName("FONT", *list), -1);  // names match exactly
  // An empty sorted list finds nothing.
  EXPECT_EQ(IndexOfName("x", TextList(true)), -1);

  // A plain list keeps entries in the order they were added. "b=2" stays first, and "a" is found
  // at 1.
  TextList plain;
  plain.Add("b=2");
  plain.Add("a=1");
  EXPECT_EQ(IndexOfName("a", plain), 1);
  EXPECT_EQ(plain[0], "b=2");

  // The split is at the first '='. A text without one is all name with an empty value.
  struct Case {
    const char* Text;
    const char* Name;
    const char* Value;
  } cases[] = {{"a=b", "a", "b"}, {"a=b=c", "a", "b=c"}, {"=x", "", "x"}, {"nincs", "nincs", ""},
               {"", "", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(NamePart(c.Text), c.Name) << c.Text;
    EXPECT_EQ(ValuePart(c.Text), c.Value) << c.Text;
  }
}

// --- Numbers and the search list ---------------------------------------------------------

TEST(HelpersTest, RoundToTensAndTheLargerAndSmaller) {
  // N is the power of ten to round to. For example, 1234.5 with N=2 gives 1200, and 0.125 with
  // N=-2 gives 0.13. Halves go away from zero: 1250 gives 1300 and -4.5 gives -5.
  struct Case {
    long double X;
    int N;
    long double Expected;
  } cases[] = {{1234.5L, 2, 1200}, {1250, 2, 1300}, {-25, 1, -30}, {0.125L, -2, 0.13L},
               {7, 0, 7},           {4.5L, 0, 5},    {-4.5L, 0, -5}};
  for (const Case& c : cases) {
    // Compared with EXPECT_NEAR because long double results such as 0.13 are not exact.
    EXPECT_NEAR(static_cast<double>(RoundToTens(c.X, c.N)), static_cast<double>(c.Expected), 1e-9)
        << static_cast<double>(c.X) << " " << c.N;
  }
  EXPECT_EQ(MaxReal(1.5L, -2), 1.5L);
  EXPECT_EQ(MinReal(1.5L, -2), -2);
  EXPECT_EQ(MaxInt(-3, 2), 2);
  EXPECT_EQ(MinInt(-3, 2), -3);
}

TEST(HelpersTest, AddSearchFolderExtendsTheProgramSearchList) {
  // Reset before and after, so the program folder set here does not reach other tests.
  settings::ResetSettingsFiles();
  settings::SetProgramFolder("C:\\PRG");
  AddSearchFolder("D:\\KOZOS");
  AddSearchFolder("E:\\X");
  // Each folder is appended after a ';' in call order.
  EXPECT_EQ(settings::ProgramFolder(), "C:\\PRG;D:\\KOZOS;E:\\X");
  settings::ResetSettingsFiles();
}

// --- Pick lists ---------------------------------------------------------------------------

using ui::testing::Char;
using ui::testing::Key;
namespace keys = console::keys;

class PickTest : public ui::testing::UiTest {
 protected:
  void Input(const std::vector<platform::InputEvent>& events) {
    // All events are queued at time 10 on the fixture's time source and are consumed by the pick's
    // wait loop.
    for (const auto& e : events) time->At(10, e);
  }
  static inline std::vector<std::string> seenRows;
  // Runs before each wait and keeps only the latest 25 rows. seenRows[r-1] is screen row r.
  static void NoteScreen() {
    seenRows.clear();
    for (int r = 1; r <= 25; ++r) seenRows.push_back(Row(r));
  }
  static std::string Row(int r) { return testing_support::ScreenRow(r); }
  void TearDown() override {
    ui::BeforeWaitHook = nullptr;
    UiTest::TearDown();
  }
};

// Shows an item's first four bytes as text and byte 4 as a decimal number, with " Ft" after it.
std::string Customer(const uint8_t* item) {
  return std::string(reinterpret_cast<const char*>(item), 4) + " " +
         std::to_string(item[4]) + " Ft";
}

TEST_F(PickTest, PickRecordGivesTheChosenIndex) {
  RecordList list(5);
  for (uint8_t i = 0; i < 30; ++i) {
    // Record i is V, its two digits, x and 100+i. So item 29 carries 129 in byte 4.
    uint8_t rec[5] = {'V', static_cast<uint8_t>('0' + i / 10), static_cast<uint8_t>('0' + i % 10), 'x', static_cast<uint8_t>(100 + i)};
    list.Add(rec);
  }
  uint8_t buf[5] = {};
  EXPECT_TRUE(list.Get(29, buf));
  EXPECT_EQ(buf[4], 129);
  EXPECT_FALSE(list.Get(30, buf));
  EXPECT_FALSE(list.Put(-1, buf));
  buf[3] = 'y';
  EXPECT_TRUE(list.Put(2, buf));
  EXPECT_EQ(list.Item(2)[3], 'y');

  ui::BeforeWaitHook = NoteScreen;
  // The start entry is 3, so two Downs and Enter pick 5.
  Input({Key(platform::scan::kDown), Key(platform::scan::kDown), Char(keys::kEnter)});
  EXPECT_EQ(PickRecord("Vevők", 10, 5, 0, list, Customer, 3), 5);
  // 30 entries from row 5 are cut at row 24; the list shows the lines.
  ASSERT_FALSE(seenRows.empty());
  // Screen row 6 holds entry 0 and row 23 holds entry 17. Row 25 shows no entry.
  EXPECT_NE(seenRows[5].find("V00x 100 Ft"), std::string::npos);
  EXPECT_NE(seenRows[22].find("V17x 117 Ft"), std::string::npos);
  EXPECT_EQ(seenRows[24].find("Ft"), std::string::npos);
  Input({Key(platform::scan::kEnd), Char(keys::kEnter)});
  // End jumps to the last entry, 29.
  EXPECT_EQ(PickRecord("", 10, 5, 0, list, Customer, 0), 29);
  Input({Char(keys::kEsc)});
  EXPECT_EQ(PickRecord("", 10, 5, 0, list, Customer, 0), -1);
  // An empty list gives -1 with nothing queued.
  EXPECT_EQ(PickRecord("", 10, 5, 0, RecordList(5), Customer, 0), -1);
}

// The start entry is kept within the list: past its end is the last entry,
// below its start the first.
TEST_F(PickTest, StartEntryIsKeptWithinTheList) {
  RecordList list(5);
  for (uint8_t i = 0; i < 4; ++i) {
    uint8_t rec[5] = {'V', '0', static_cast<uint8_t>('0' + i), 'x', i};
    list.Add(rec);
  }
  const struct {
    int Start;
    int Want;
  } cases[] = {{4, 3}, {40, 3}, {-1, 0}, {2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Start);
    // One Enter per case picks the start entry as it stands.
    Input({Char(keys::kEnter)});
    EXPECT_EQ(PickRecord("", 10, 5, 0, list, Customer, c.Start), c.Want);
  }
}

// A list that would pass the right edge moves left just far enough for its
// frame to end on column 80.
TEST_F(PickTest, ListAtTheRightEdgeEndsOnTheLastColumn) {
  TextList list;
  for (const char* t : {"AAAAAAAA", "BBBBBBBB"}) list.Add(t);
  const struct {
    int Column;
    int Width;
    size_t WantLeft;  // 1-based column of the frame's left edge
  } cases[] = {{75, 0, 71}, {71, 0, 71}, {70, 0, 70}, {75, 78, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Column);
    ui::BeforeWaitHook = NoteScreen;
    Input({Char(keys::kEnter)});
    EXPECT_EQ(PickText("", c.Column, 5, c.Width, list, 0), 0);
    ASSERT_GE(seenRows.size(), 6u);
    EXPECT_EQ(seenRows[5].find("AAAAAAAA"), c.WantLeft);  // inside: one column right of the frame
  }
}

TEST_F(PickTest, PickTextOverTextsAndOverNone) {
  TextList list;
  for (const char* t : {"egy", "kettő", "három"}) list.Add(Cp(t));
  // Starting on "három", Up then Enter gives 1.
  Input({Key(platform::scan::kUp), Char(keys::kEnter)});
  EXPECT_EQ(PickText("Szám", 10, 5, 20, list, 2), 1);
  Input({Char(keys::kEnter)});
  EXPECT_EQ(PickText("Szám", 10, 5, 20, list, 0), 0);

  ui::BeforeWaitHook = NoteScreen;
  Input({Char(keys::kEnter)});
  // An empty list gives -1 and shows "Nincs választék!", which is found in the last screen noted.
  EXPECT_EQ(PickText("Szám", 10, 5, 20, TextList(), 0), -1);
  bool told = false;
  for (const std::string& r : seenRows) told = told || r.find(Cp("Nincs választék!")) != std::string::npos;
  EXPECT_TRUE(told);
}

}  // namespace
}  // namespace maint
