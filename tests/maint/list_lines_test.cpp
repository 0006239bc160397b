// What the record list shows and lets through: the filter's rules, the key
// range, the list lines with their columns and shift, the status line on the
// list's frame and the mark of the current row.
#include <gtest/gtest.h>

#include "console/screen.h"
#include "maint/screen_fixture.h"
#include "platform/screen.h"

namespace maint::testing {
namespace {

struct FilterCase {
  const char* Field;
  const char* Filter;  // UTF-8
  const char* Value;
  bool Passes;
};

TEST_F(ScreenTest, FilterValuesMatchByTheirRules) {
  const FilterCase cases[] = {
      // "?" stands for any one character; the rest of the text is not compared.
      {"NEV", "K?V", "Kovács Anna", true},
      {"NEV", "k?v", "KAVICS", true},
      {"NEV", "K?V", "Koal", false},
      {"NEV", "K?V", "XKOV", false},
      {"NEV", "K?V", "Ko", false},
      // Without "?" the filter text may stand anywhere, case ignored.
      {"NEV", "ovácS", "Kovács Anna", true},
      {"NEV", "ovács", "Szabó Béla", false},
      // Zeros in a date filter ask for an empty date.
      {"FELVETEL", "00000000", "", true},
      {"FELVETEL", "00000000", "20240101", false},
      {"FELVETEL", "2024", "20240101", true},
      {"AKTIV", "I", "I", true},
      {"AKTIV", "I", "N", false},
  };
  for (const FilterCase& t : cases) {
    c->FilterActive = 1;
    c->FilterRecord = Empty();
    for (FieldDef& f : c->Fields) f.FilterOn = 0;
    F(t.Field).FilterOn = 1;
    Set(c->FilterRecord, t.Field, t.Filter);
    Work w = Customer("A1", "x");
    Set(w, t.Field, t.Value);
    EXPECT_EQ(RecordPasses(w, 5), t.Passes) << t.Field << " " << t.Filter << " / " << t.Value;
    EXPECT_FALSE(RecordPasses(w, 0));
  }
}

TEST_F(ScreenTest, WithoutAFilterTheKeyRangeDecides) {
  c->RangeFrom = "b";
  c->RangeTo = "C";
  const std::pair<const char*, bool> cases[] = {
      {"A1", false}, {"B", true}, {"B2", true}, {"C9", true}, {"D1", false}};
  for (const auto& [code, passes] : cases) {
    EXPECT_EQ(RecordPasses(Customer(code, "x"), 3), passes) << code;
  }
  c->RangeFrom.clear();
  c->RangeTo.clear();
  EXPECT_TRUE(RecordPasses(Customer("ZZ", "x"), 3));
}

TEST_F(ScreenTest, OnlyAFilledFilterOnAnUnstoredFieldNeedsTheConverter) {
  c->FilterRecord = Empty();
  F("MEGJ").FilterOn = 1;
  Set(c->FilterRecord, "MEGJ", "x");
  EXPECT_FALSE(FilterUsesUnstoredField());  // no filter in force
  c->FilterActive = 1;
  EXPECT_TRUE(FilterUsesUnstoredField());
  Set(c->FilterRecord, "MEGJ", "");
  EXPECT_FALSE(FilterUsesUnstoredField());
  F("NEV").FilterOn = 1;  // a stored field never needs it
  Set(c->FilterRecord, "NEV", "Anna");
  EXPECT_FALSE(FilterUsesUnstoredField());
}

TEST_F(ScreenTest, ListLinesHeadersColumnsAndShift) {
  std::string line;
  int first = 1;
  Work w = Customer("A1", "Kovács Anna", "Pécs");
  Set(w, "EGYENLEG", "012345+");
  FormatListLine(line, 1, first, w.data(), 0);
  EXPECT_EQ(line, platform::Utf8ToCp852("Kód   Név                  Város      Egyenleg"));
  FormatListLine(line, 2, first, w.data(), 7);
  EXPECT_EQ(line, platform::Utf8ToCp852("A1     Kovács Anna          Pécs        123,45 "));
  first = 8;
  FormatListLine(line, 2, first, w.data(), 7);
  EXPECT_EQ(line.substr(0, 11), platform::Utf8ToCp852("Kovács Anna"));
  first = 500;  // beyond the line: lowered to its length
  FormatListLine(line, 2, first, w.data(), 7);
  EXPECT_EQ(first, 47);
  FormatListLine(line, 2, first, w.data(), -1);
  EXPECT_EQ(line, std::string(255, ' '));
}

TEST_F(ScreenTest, AStripFormsFirstLabelShowsWhereTheLineLeavesRoom) {
  c->FormWindow[1] = 0;
  std::string line;
  int first = 1;
  Work w = Customer("A1", "Kovács Anna");
  FormatListLine(line, 2, first, w.data(), 7);
  EXPECT_EQ(line.substr(0, 7), platform::Utf8ToCp852("A1d ..."));
}

TEST_F(ScreenTest, StatusFileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"T:\\DATA\\VEVO.DAT", "T:\\DATA\\VEVO"},
      {"vevo.dat", "VEVO.DAT"},
      {"C:\\KONYVELES\\ADATOK\\2026\\VEVOK.DAT", "<<OK\\2026\\VEVOK"},
      {"C:\\KONYVELES\\ADATOK\\2026\\VEVOK.XYZ", "<<026\\VEVOK.XYZ"},
      {"C:\\PROG\\JOG.DAT", ""},
      {"c:\\prog\\jel1.dat", ""},
      {"T:\\JEL.DAT", ""},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(StatusFileName(name), shown) << name;
}

TEST_F(ScreenTest, TheStatusLineStandsOnTheListFrame) {
  Add("A1", "Anna");
  Add("B2", "Béla");
  SelectContext(*c);  // list window 1 3 60 18: frame row 3
  const std::string saved = c->Data.Name;
  c->Data.Name = "C:\\KONYVELES\\ADATOK\\2026\\VEVOK.DAT";
  ShowStatusLine();
  c->Data.Name = saved;
  std::string row = ScreenRow(3);
  EXPECT_EQ(row.substr(4, 7), "    2  ");
  EXPECT_EQ(row.substr(57 - 15, 15), "<<OK\\2026\\VEVOK");
  c->FilterActive = 1;
  ShowStatusLine();
  EXPECT_EQ(ScreenRow(3).substr(4, 7), "    2! ");
  StatusShown = 0;
  c->FilterActive = 0;
  ShowStatusLine();
  EXPECT_EQ(ScreenRow(3).substr(4, 7), "    2! ");
}

TEST_F(ScreenTest, TheCurrentRowIsMarkedInSwappedColours) {
  SelectContext(*c);
  const uint8_t attr = platform::GetTextAttr();
  console::FillRect(1, 1, 80, 25, ' ', attr);
  c->ListRow = 2;  // one header line: screen row 3 + 1 + 1 + 2
  MarkListRow();
  EXPECT_EQ(platform::CellAttr(platform::CellAt(6, 2)), console::SwapColours(attr));
  EXPECT_EQ(platform::CellAttr(platform::CellAt(6, 59)), console::SwapColours(attr));
  EXPECT_EQ(platform::CellAttr(platform::CellAt(6, 60)), attr);
  EXPECT_EQ(platform::CellAttr(platform::CellAt(5, 2)), attr);
}

}  // namespace
}  // namespace maint::testing
