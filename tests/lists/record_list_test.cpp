#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/status.h"
#include "lists/record_fixture.h"

namespace lists {
namespace {

using namespace testing;

int filterMode = 0;  // 0 every record, 2 only even numbers
int filterCalls = 0;
std::string busySeen;  // the indicator cell after each read that passed

bool Filter(void* item, int32_t) {
  ++filterCalls;
  busySeen += static_cast<char>(platform::CellChar(platform::CellAt(kWinBottom + 1, 25)));
  return filterMode != 2 || NumberOf(item) % 2 == 0;
}

class ListRecordsTest : public RecordListTest {
 protected:
  void SetUp() override {
    RecordListTest::SetUp();
    filterMode = 0;
    filterCalls = 0;
    busySeen.clear();
  }
  // Records K0001..K<count>, numbered 1..count.
  void MakeRecords(int count) {
    MakeFiles();
    for (int i = 1; i <= count; ++i) ASSERT_EQ(Add(NumberKey(i)), i);
  }
};

const ui::KeySet kEnterEsc = Keys({kEnter, kEsc});

// (range, filter, start item, keys) -> (shown records, HighRow, CurrentItem,
// LastKey) over 30 records K0001..K0030 and a list of 10 rows.
TEST_F(ListRecordsTest, KeysRangesAndFilters) {
  MakeRecords(30);
  struct Case {
    const char* Name;
    std::string From, To;
    int Filter;
    int32_t StartItem;
    std::string StartKey;
    int16_t StartRow;
    std::vector<uint8_t> Keys;
    std::vector<int> Shown;
    int16_t High;
    int32_t Current;
    uint8_t Last;
  };
  const std::vector<Case> cases = {
      {"Home", "", "", 0, 0, "", 1, {kEsc}, Numbers(1, 10), 1, 1, kEsc},
      {"End", "", "", 0, 0, "", 1, {kEnd, kEsc}, Numbers(21, 30), 10, 30, kEsc},
      {"End then Home", "", "", 0, 0, "", 1, {kEnd, kHome, kEsc}, Numbers(1, 10), 1, 1, kEsc},
      {"PgUp at the start", "", "", 0, 0, "", 1, {kPgUp, kEsc}, Numbers(1, 10), 1, 1, kEsc},
      {"PgDn twice", "", "", 0, 0, "", 1, {kPgDn, kPgDn, kEsc}, Numbers(21, 30), 1, 21, kEsc},
      {"PgDn at the end", "", "", 0, 30, "K0030", 10, {kPgDn, kEsc}, Numbers(21, 30), 10, 30, kEsc},
      {"Up on row 1 at the top", "", "", 0, 1, "K0001", 1, {kUp, kEsc}, Numbers(1, 10), 1, 1, kEsc},
      {"Up on row 1", "", "", 0, 12, "K0012", 1, {kUp, kEsc}, Numbers(11, 20), 1, 11, kEsc},
      {"Down on the last row", "", "", 0, 10, "K0010", 10, {kDown, kEsc}, Numbers(2, 11), 10, 11,
       kEsc},
      {"Down on the last row at the end", "", "", 0, 30, "K0030", 10, {kDown, kEsc},
       Numbers(21, 30), 10, 30, kEsc},
      {"row 26 and three before", "", "", 0, 4, "K0004", 26, {kEsc}, Numbers(1, 10), 4, 4, kEsc},
      {"PgUp with three before", "", "", 0, 4, "K0004", 1, {kPgUp, kEsc}, Numbers(1, 10), 10, 10,
       kEsc},
      {"a key that is not the item's", "", "", 0, 7, "K0008", 3, {kEsc}, Numbers(1, 10), 1, 1, kEsc},
      {"range, Home", "K001", "K002", 0, 0, "", 1, {kEsc}, Numbers(10, 19), 1, 10, kEsc},
      {"range, End", "K001", "K002", 0, 0, "", 1, {kEnd, kEsc}, Numbers(20, 29), 10, 29, kEsc},
      {"range, PgDn at its end", "K001", "K002", 0, 29, "K0029", 10, {kPgDn, kEsc},
       Numbers(20, 29), 10, 29, kEsc},
      {"range, Down at its end", "K001", "K002", 0, 29, "K0029", 10, {kDown, kEsc},
       Numbers(20, 29), 10, 29, kEsc},
      {"range, PgUp at its start", "K001", "K002", 0, 10, "K0010", 1, {kPgUp, kEsc},
       Numbers(10, 19), 1, 10, kEsc},
      {"range, Up at its start", "K001", "K002", 0, 10, "K0010", 1, {kUp, kEsc}, Numbers(10, 19), 1,
       10, kEsc},
      {"range, item outside it", "K001", "K002", 0, 5, "K0005", 3, {kEsc}, Numbers(10, 19), 1, 10,
       kEsc},
      {"range in small letters", "k001", "k001", 0, 0, "", 1, {kEnd, kEsc}, Numbers(10, 19), 10,
       19, kEsc},
      {"only a lower bound, End", "K002", "", 0, 0, "", 1, {kEnd, kEsc}, Numbers(21, 30), 10, 30,
       kEsc},
      {"only an upper bound, End", "", "K000", 0, 0, "", 1, {kEnd, kEsc}, Numbers(1, 9), 9, 9,
       kEsc},
      {"a range that holds nothing", "K9", "", 0, 0, "", 1, {kEsc}, {}, 0, 0, kNoKey},
      {"every second hidden", "", "", 2, 0, "", 1, {kDown, kEsc}, Numbers(2, 20, 2), 2, 4, kEsc},
      {"every second hidden, End", "", "", 2, 0, "", 1, {kEnd, kEsc}, Numbers(12, 30, 2), 10, 30,
       kEsc},
      {"every second hidden, in a range", "K001", "K001", 2, 0, "", 1, {kPgDn, kEsc},
       Numbers(10, 18, 2), 1, 10, kEsc},
      {"every second hidden, PgUp to the top", "", "", 2, 12, "K0012", 1, {kPgUp, kEsc},
       Numbers(2, 20, 2), 10, 20, kEsc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    from = c.From;
    to = c.To;
    filterMode = c.Filter;
    currentItem = c.StartItem;
    currentKey = c.StartKey;
    highRow = c.StartRow;
    console::PendingKeyText.clear();
    for (uint8_t k : c.Keys) Type({k});
    Run(kEnterEsc, true, Filter);
    EXPECT_EQ(ShownNumbers(), c.Shown);
    EXPECT_EQ(highRow, c.High);
    EXPECT_EQ(currentItem, c.Current);
    EXPECT_EQ(lastKey, c.Last);
    if (c.Current != 0) {
      EXPECT_EQ(currentKey, NumberKey(c.Current));
      EXPECT_EQ(NumberOf(record.data()), c.Current);  // the buffer holds the item
      EXPECT_EQ(HighlightedRows(), std::vector<int>{c.High});
    }
  }
}

// The range compares prefixes of the keys.
TEST_F(ListRecordsTest, ARangeTakesTheKeysThatBeginWithinIt) {
  MakeFiles();
  for (const char* k : {"AA1", "AB1", "AC9", "AD1"}) Add(k);
  from = "AB";
  to = "AC";
  Type({kEsc});
  Run(kEnterEsc);
  EXPECT_EQ(Line(1), "0002 AB1");
  EXPECT_EQ(Line(2), "0003 AC9");
  EXPECT_EQ(Line(3), "");
  Type({kEnd, kUp, kEsc});
  Run(kEnterEsc);
  EXPECT_EQ(currentKey, "AB1");
  EXPECT_EQ(Line(3), "");
}

TEST_F(ListRecordsTest, AnEmptyFileEndsAtOnce) {
  MakeFiles();
  Type({kEsc});
  currentItem = 3;
  highRow = 2;
  firstColumn = 4;
  Run(kEnterEsc, true, nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(lastKey, kNoKey);
  EXPECT_EQ(highRow, 0);
  EXPECT_EQ(currentItem, 0);
  EXPECT_EQ(firstColumn, 1);
  EXPECT_EQ(Line(1), "Head 1");
  EXPECT_EQ(Line(2), "");
}

// Without an index the records come in the order of their numbers, and the
// deleted slots between them are skipped.
TEST_F(ListRecordsTest, WithoutAnIndexDeletedSlotsAreSkipped) {
  MakeRecords(16);
  for (int n : {1, 3, 5, 6, 16}) engine::DeleteRecord(data, n);
  struct Case {
    int32_t StartItem;
    int16_t StartRow;
    std::vector<uint8_t> Keys;
    std::vector<int> Shown;
    int16_t High;
    int32_t Current;
  };
  const std::vector<Case> cases = {
      {0, 1, {kEsc}, {2, 4, 7, 8, 9, 10, 11, 12, 13, 14}, 1, 2},
      {0, 1, {kEnd, kEsc}, {4, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 10, 15},
      {0, 1, {kPgDn, kEsc}, {15}, 1, 15},
      {5, 3, {kEsc}, {2, 4, 7, 8, 9, 10, 11, 12, 13, 14}, 1, 2},  // a deleted current item
      {9, 3, {kUp, kUp, kUp, kEsc}, {4, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 1, 4},
  };
  for (const Case& c : cases) {
    currentItem = c.StartItem;
    highRow = c.StartRow;
    console::PendingKeyText.clear();
    for (uint8_t k : c.Keys) Type({k});
    Run(kEnterEsc, false);
    EXPECT_EQ(ShownNumbers(), c.Shown) << c.StartItem;
    EXPECT_EQ(highRow, c.High) << c.StartItem;
    EXPECT_EQ(currentItem, c.Current) << c.StartItem;
  }
}

// Without an index the last slot of the file is a record like the others:
// reached by End, by paging and by stepping down, and listed when the file
// fits one page.
TEST_F(ListRecordsTest, WithoutAnIndexTheLastRecordIsListed) {
  struct Case {
    int Records;
    std::vector<uint8_t> Keys;
    std::vector<int> Shown;
    int32_t Current;
  };
  const std::vector<Case> cases = {
      {12, {kEnd, kEsc}, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12},
      {12, {kPgDn, kEsc}, {11, 12}, 11},
      {12, {kPgDn, kDown, kEsc}, {11, 12}, 12},
      {4, {kEsc}, {1, 2, 3, 4}, 1},
      {1, {kEnd, kEsc}, {1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Records);
    if (index.TableSlot != 0) engine::CloseIndex(index);
    if (data.TableSlot != 0) engine::CloseDataFile(data);
    MakeRecords(c.Records);
    currentItem = 0;
    highRow = 1;
    console::PendingKeyText.clear();
    for (uint8_t k : c.Keys) Type({k});
    Run(kEnterEsc, false);
    EXPECT_EQ(ShownNumbers(), c.Shown);
    EXPECT_EQ(currentItem, c.Current);
  }
}

TEST_F(ListRecordsTest, EndKeyTwoAnswersEveryMoveToAnotherRecord) {
  MakeRecords(12);
  const ui::KeySet keys = Keys({kEsc, 2});
  std::vector<int32_t> visited;
  for (int i = 0; i < 11; ++i) {
    Type({kDown});
    Run(keys);
    ASSERT_EQ(lastKey, 2);
    visited.push_back(currentItem);
    console::PendingKeyText.clear();
  }
  EXPECT_EQ(visited, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // Down on the last record moves nothing: the next key is read.
  Type({kDown, kEsc});
  Run(keys);
  EXPECT_EQ(lastKey, kEsc);
  EXPECT_EQ(currentItem, 12);
}

// Every third read moves the indicator on, from "/" to "=" at the first;
// the frame's character is back at the end.
TEST_F(ListRecordsTest, TheBusyIndicatorTurnsWhileRecordsAreRead) {
  MakeRecords(12);
  const uint8_t frameChar = platform::CellChar(platform::CellAt(kWinBottom + 1, 25));
  Type({kEsc});
  Run(kEnterEsc, true, Filter);
  // Home reads 10 records; the ending reads the highlighted one again.
  EXPECT_EQ(busySeen, "===\\\\\\|||/");
  EXPECT_EQ(platform::CellChar(platform::CellAt(kWinBottom + 1, 25)), frameChar);
  // A blank frame set shows nothing.
  busySeen.clear();
  frame = ui::FrameSetOf(ui::kBlankFrame);
  Type({kEsc});
  Run(kEnterEsc, true, Filter);
  EXPECT_EQ(busySeen, std::string(10, static_cast<char>(frameChar)));
}

TEST_F(ListRecordsTest, LockingIsOffDuringTheRunAndBackAfter) {
  MakeRecords(3);
  static bool seen;
  seen = true;
  engine::LockingEnabled = true;
  Type({kEsc});
  Run(kEnterEsc, true, [](void*, int32_t) {
    seen = seen && !engine::LockingEnabled;
    return true;
  });
  EXPECT_TRUE(seen);
  EXPECT_TRUE(engine::LockingEnabled);
}

// With a converter the filter sees the stored form and the converter runs
// for the shown records only, unless the filter needs the converted form.
namespace conversion {
int converted = 0;
std::string filterSaw;
void Convert(void* file, void* item) {
  ++converted;
  std::memcpy(item, file, kRecLen);
  std::memcpy(static_cast<char*>(item) + 5, "CONV", 4);
}
bool SeeFilter(void* item, int32_t) {
  filterSaw += KeyOf(item).substr(0, 4) + " ";
  return true;
}
bool Unstored() { return true; }
bool Stored() { return false; }
}  // namespace conversion

TEST_F(ListRecordsTest, TheConverterRunsForShownRecordsOrBeforeTheFilter) {
  using namespace conversion;
  MakeRecords(3);
  struct Case {
    lists::FilterQuery Query;
    std::string FilterSaw;
    int Converted;
  };
  const std::vector<Case> cases = {
      {Stored, "K000 K000 K000 ", 3 + 1},  // three rows, and the ending
      {Unstored, "CONV CONV CONV ", 3 + 1},
      {nullptr, "K000 K000 K000 ", 3 + 1},
  };
  for (const Case& c : cases) {
    converted = 0;
    filterSaw.clear();
    currentItem = 0;
    Type({kEsc});
    Run(kEnterEsc, true, SeeFilter, Convert, c.Query);
    EXPECT_EQ(filterSaw, c.FilterSaw);
    EXPECT_EQ(converted, c.Converted);
    EXPECT_EQ(Line(1), "0001 CONV1");
    EXPECT_EQ(KeyOf(record.data()), "CONV1");
  }
}

// A record deleted by someone else since the rows were read is not shown
// again when the rows are formatted anew.
TEST_F(ListRecordsTest, AShiftRereadsTheRowsAndDropsDeletedRecords) {
  MakeRecords(14);
  static RecordListTest* self;
  static int right;
  self = this;
  right = 0;
  // The formatter of the second drawing finds record 3 gone: it is deleted
  // while the first drawing formats row 10.
  Type({kRight, kEsc});
  record.assign(kRecLen, 0);
  ListRecords(data, &index, "", "", 0, firstColumn, highRow, currentItem, currentKey,
              record.data(), "", kEnterEsc, lastKey, frame, nullptr,
              [](std::string& line, int lineNo, int16_t& fc, void* item, int32_t n) {
                if (n == 10 && right++ == 0) self->Remove(3, NumberKey(3));
                FormatRecord(line, lineNo, fc, item, n);
              },
              nullptr, nullptr);
  EXPECT_EQ(firstColumn, 2);
  EXPECT_EQ(ShownNumbers(), (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11}));
}


// Records with equal keys stand in the order of their numbers; the list
// finds the one it was on among them.
TEST_F(ListRecordsTest, EqualKeysAreTellApartByTheirRecordNumbers) {
  engine::MakeDataFile(data, "LISTA.DAT", kRecLen);
  engine::MakeIndex(index, "LISTA.IDX", kKeyLength, true);
  for (int i = 1; i <= 24; ++i) Add(i <= 4 ? "A" : i <= 20 ? "SAME" : "Z");
  struct Case {
    int32_t StartItem;
    int16_t StartRow;
    std::vector<uint8_t> Keys;
    std::vector<int> Shown;
    int16_t High;
    int32_t Current;
  };
  const std::vector<Case> cases = {
      {13, 5, {kEsc}, Numbers(9, 18), 5, 13},
      {13, 5, {kUp, kUp, kUp, kUp, kUp, kEsc}, Numbers(8, 17), 1, 8},
      {13, 5, {kPgDn, kDown, kEsc}, Numbers(19, 24), 2, 20},
      {20, 10, {kDown, kEsc}, Numbers(12, 21), 10, 21},
  };
  for (const Case& c : cases) {
    currentItem = c.StartItem;
    currentKey = "same";  // the index's form is found whatever the case
    highRow = c.StartRow;
    console::PendingKeyText.clear();
    for (uint8_t k : c.Keys) Type({k});
    Run(kEnterEsc);
    EXPECT_EQ(ShownNumbers(), c.Shown) << c.StartItem;
    EXPECT_EQ(highRow, c.High) << c.StartItem;
    EXPECT_EQ(currentItem, c.Current) << c.StartItem;
  }
}

// An entry of a damaged index that names a record past the end of the data
// file is passed over; the list neither stops nor shows it.
TEST_F(ListRecordsTest, AnEntryPastTheEndOfTheFileIsPassedOver) {
  MakeRecords(6);
  std::string k = "K00035";
  engine::AddKey(index, 999, k);
  Type({kEnd, kHome, kEsc});
  Run(kEnterEsc);
  EXPECT_EQ(ShownNumbers(), Numbers(1, 6));
  EXPECT_EQ(lastKey, kEsc);
}

}  // namespace
}  // namespace lists
