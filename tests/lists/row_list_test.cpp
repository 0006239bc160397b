/*
 * Checks the fixed-size row store: how rows and their int32 tags are prepared, put, inserted,
 * deleted, read, grown and released. Each test builds a RowList through the fixture, acts on it,
 * and then reads the rows back with GetRow or looks at the raw Rows and Tags arrays. Success or
 * failure of each operation is read from the shared flag engine::OpOk, which the next call
 * overwrites, so every check of it comes right after the call it is about.
 */
#include "lists/row_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/status.h"

namespace lists {
namespace {

// Rows of 4 bytes: "r" + a two-digit number + the tag letter, so that a moved
// row and a lost row are both visible.
std::string RowText(int i) {
  // Only the two digits change, so i must stay below 100: RowText(7) gives "r07x" and RowText(12)
  // gives "r12x".
  std::string s = "r00x";
  s[1] = static_cast<char>('0' + i / 10);
  s[2] = static_cast<char>('0' + i % 10);
  return s;
}

class RowListTest : public ::testing::Test {
 protected:
  // The row-list code keeps shared state such as RowGrowStep, which GrowRowsBy changes, so it is
  // reset before every test and no test depends on the order in which tests run.
  void SetUp() override { ResetRowLists(); }
  void TearDown() override { ReleaseRows(list); }

  // Prepares capacity places of 4 bytes and puts rows 1..count.
  void Fill(int capacity, int count) {
    PrepareRows(list, capacity, 4);
    for (int i = 1; i <= count; ++i) {
      PutRow(list, i, RowText(i).data());
      // The assert stops Fill at the first failed put, so a later mismatch cannot come from a
      // short fill.
      ASSERT_TRUE(engine::OpOk) << i;
    }
  }
  // The rows 1..Count as read back with GetRow.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int i = 1; i <= list.Count; ++i) {
      std::string r(4, '?');
      GetRow(list, i, r.data());
      // "fail" marks a row that GetRow refused, so that a compared vector shows where a read
      // failed.
      out.push_back(engine::OpOk ? r : "fail");
    }
    return out;
  }

  RowList list;
};

TEST_F(RowListTest, PrepareSetsTheCountsAndZeroesTheArrays) {
  PrepareRows(list, 7, 12);
  EXPECT_TRUE(engine::OpOk);
  EXPECT_EQ(list.Capacity, 7);
  EXPECT_EQ(list.Count, 0);
  EXPECT_EQ(list.RowSize, 12);
  // There is one int32 tag for each place and one row of RowSize bytes for each place: 7 * 4 = 28
  // and 7 * 12 = 84.
  EXPECT_EQ(list.TagBytes, 28);
  EXPECT_EQ(list.RowBytes, 84);
  EXPECT_EQ(list.Rows, std::vector<uint8_t>(84, 0));
  EXPECT_EQ(list.Tags, std::vector<int32_t>(7, 0));
}

// Each operation at its bounds on a list of capacity 5 holding 3 rows (or
// full, or with row size 0): whether it is done and the rows afterwards.
TEST_F(RowListTest, OperationsAtTheirBounds) {
  enum Op { kPut, kInsert, kDelete, kGet };
  struct Case {
    const char* Name;
    int Capacity, Count, RowSize;
    Op Operation;
    int N;
    bool Done;
    std::vector<std::string> Rows;
  };
  const std::string x = "new!";
  const std::vector<Case> cases = {
      {"put 0", 5, 3, 4, kPut, 0, false, {"r01x", "r02x", "r03x"}},
      {"put over", 5, 3, 4, kPut, 2, true, {"r01x", "new!", "r03x"}},
      {"put Count+1", 5, 3, 4, kPut, 4, true, {"r01x", "r02x", "r03x", "new!"}},
      {"put Count+2", 5, 3, 4, kPut, 5, false, {"r01x", "r02x", "r03x"}},
      {"put Capacity", 5, 4, 4, kPut, 5, true, {"r01x", "r02x", "r03x", "r04x", "new!"}},
      {"put Capacity+1", 5, 5, 4, kPut, 6, false, {"r01x", "r02x", "r03x", "r04x", "r05x"}},
      {"insert 0", 5, 3, 4, kInsert, 0, false, {"r01x", "r02x", "r03x"}},
      {"insert 1", 5, 3, 4, kInsert, 1, true, {"new!", "r01x", "r02x", "r03x"}},
      {"insert middle", 5, 3, 4, kInsert, 2, true, {"r01x", "new!", "r02x", "r03x"}},
      {"insert Count+1", 5, 3, 4, kInsert, 4, true, {"r01x", "r02x", "r03x", "new!"}},
      // Beyond Count + 1 the row would land past the rows in use, unseen.
      {"insert Count+2", 5, 3, 4, kInsert, 5, false, {"r01x", "r02x", "r03x"}},
      {"insert into full", 5, 5, 4, kInsert, 1, false, {"r01x", "r02x", "r03x", "r04x", "r05x"}},
      {"insert Capacity", 5, 4, 4, kInsert, 5, true, {"r01x", "r02x", "r03x", "r04x", "new!"}},
      {"delete 0", 5, 3, 4, kDelete, 0, false, {"r01x", "r02x", "r03x"}},
      {"delete 1", 5, 3, 4, kDelete, 1, true, {"r02x", "r03x"}},
      {"delete Count", 5, 3, 4, kDelete, 3, true, {"r01x", "r02x"}},
      // A place beyond Count holds no row: nothing is removed.
      {"delete Count+1", 5, 3, 4, kDelete, 4, false, {"r01x", "r02x", "r03x"}},
      {"delete from empty", 5, 0, 4, kDelete, 1, false, {}},
      {"delete Capacity of full", 5, 5, 4, kDelete, 5, true, {"r01x", "r02x", "r03x", "r04x"}},
      {"get 0", 5, 3, 4, kGet, 0, false, {"r01x", "r02x", "r03x"}},
      {"get Count", 5, 3, 4, kGet, 3, true, {"r01x", "r02x", "r03x"}},
      {"get Count+1", 5, 3, 4, kGet, 4, false, {"r01x", "r02x", "r03x"}},
      {"put row size 0", 5, 0, 0, kPut, 1, false, {}},
      {"insert row size 0", 5, 0, 0, kInsert, 1, false, {}},
      {"delete row size 0", 5, 0, 0, kDelete, 1, false, {}},
      {"get row size 0", 5, 0, 0, kGet, 1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ReleaseRows(list);
    PrepareRows(list, c.Capacity, c.RowSize);
    // A row size of 0 makes PrepareRows report failure, and every later operation on that list
    // fails too.
    EXPECT_EQ(engine::OpOk, c.RowSize > 0);
    for (int i = 1; i <= c.Count; ++i) PutRow(list, i, RowText(i).data());
    std::string out(4, '-');
    // RecordLive is set to the opposite of the expected result, so a get only passes if GetRow
    // itself sets the flag, both when it succeeds and when it fails.
    engine::RecordLive = !c.Done;
    switch (c.Operation) {
      case kPut: PutRow(list, c.N, x.data()); break;
      case kInsert: InsertRow(list, c.N, x.data()); break;
      case kDelete: DeleteRow(list, c.N); break;
      case kGet: GetRow(list, c.N, out.data()); break;
    }
    EXPECT_EQ(engine::OpOk, c.Done);
    if (c.Operation == kGet) {
      EXPECT_EQ(engine::RecordLive, c.Done);
      EXPECT_EQ(out, c.Done ? RowText(c.N) : "----");
    }
    EXPECT_EQ(Rows(), c.Rows);
    EXPECT_EQ(list.Count, static_cast<int>(c.Rows.size()));
  }
}

TEST_F(RowListTest, DeleteClearsTheFreedPlaceSoThatAPutAfterItStartsClean) {
  Fill(4, 4);
  DeleteRow(list, 2);
  ASSERT_TRUE(engine::OpOk);
  // The fourth place no longer holds a copy of row 4.
  EXPECT_EQ(std::vector<uint8_t>(list.Rows.begin() + 12, list.Rows.end()),
            std::vector<uint8_t>(4, 0));
}

TEST_F(RowListTest, TagsTravelWithTheirRows) {
  Fill(6, 4);
  SetRowTag(list, 2, 22);
  SetRowTag(list, 4, 44);
  InsertRow(list, 1, "new!");
  // The insert at 1 moves every row and its tag down one place: tag 22 goes to place 3, tag 44 to
  // place 5, and the new row 1 gets tag 0.
  EXPECT_EQ((std::vector<int32_t>{RowTag(list, 1), RowTag(list, 3), RowTag(list, 5)}),
            (std::vector<int32_t>{0, 22, 44}));
  DeleteRow(list, 2);  // row r01x
  EXPECT_EQ(Rows(), (std::vector<std::string>{"new!", "r02x", "r03x", "r04x"}));
  // Deleting place 2 moves rows 3 and 4 up one place, so tags 22 and 44 move back to places 2 and
  // 4, and the freed sixth place has tag 0.
  EXPECT_EQ(list.Tags, (std::vector<int32_t>{0, 22, 0, 44, 0, 0}));
}

TEST_F(RowListTest, TagsOutsideThePlacesAreIgnoredAndReadAsZero) {
  Fill(3, 1);
  // Place 0, a negative place and place 4 (one past a capacity of 3) are all outside the list:
  // setting their tag does nothing and reading it gives 0.
  for (int n : {0, -1, 4}) {
    SetRowTag(list, n, 9);
    EXPECT_EQ(RowTag(list, n), 0) << n;
  }
  EXPECT_EQ(list.Tags, std::vector<int32_t>(3, 0));
  SetRowTag(list, 3, 9);  // a place beyond Count still has its tag
  EXPECT_EQ(RowTag(list, 3), 9);
}

TEST_F(RowListTest, ClearTagZeroesOnlyTheGivenValue) {
  Fill(4, 4);
  SetRowTag(list, 1, 5);
  SetRowTag(list, 2, 7);
  SetRowTag(list, 4, 5);
  ClearTag(list, 5);
  EXPECT_EQ(list.Tags, (std::vector<int32_t>{0, 7, 0, 0}));
}

TEST_F(RowListTest, GrowKeepsRowsAndTagsAndZeroesTheNewPlaces) {
  Fill(3, 3);
  SetRowTag(list, 3, 33);
  GrowRows(list);
  EXPECT_TRUE(engine::OpOk);
  // The capacity grows by 10 places, from 3 to 13. The tag array then has 13 * 4 = 52 bytes, and
  // the row array, at 4 bytes a row, also has 52 bytes.
  EXPECT_EQ(list.Capacity, 13);
  EXPECT_EQ(list.TagBytes, 52);
  EXPECT_EQ(list.RowBytes, 52);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"r01x", "r02x", "r03x"}));
  EXPECT_EQ(RowTag(list, 3), 33);
  // The 10 new places of 4 bytes each start after the 3 rows already in use, that is, at byte 12.
  EXPECT_EQ(std::vector<uint8_t>(list.Rows.begin() + 12, list.Rows.end()),
            std::vector<uint8_t>(40, 0));
  // A list that was full takes new rows after growing.
  PutRow(list, 4, "more");
  EXPECT_TRUE(engine::OpOk);
}

TEST_F(RowListTest, GrowRowsBySetsTheStepOnlyForAPositiveCount) {
  Fill(2, 0);
  GrowRowsBy(list, 5);
  EXPECT_EQ(list.Capacity, 7);
  EXPECT_EQ(RowGrowStep, 5);
  // A zero or negative count still grows the list by the step set earlier (5), and it leaves
  // RowGrowStep unchanged.
  GrowRowsBy(list, 0);
  EXPECT_EQ(list.Capacity, 12);
  GrowRowsBy(list, -3);
  EXPECT_EQ(list.Capacity, 17);
  EXPECT_EQ(RowGrowStep, 5);
}

// The capacity is a 16-bit count: growing stops at its largest value instead
// of wrapping round to a negative capacity.
TEST_F(RowListTest, GrowStopsAtTheLargestCapacity) {
  PrepareRows(list, kMaxRowCapacity - 4, 1);
  GrowRows(list);
  EXPECT_TRUE(engine::OpOk);
  EXPECT_EQ(list.Capacity, kMaxRowCapacity);
  // With a row size of 1, the row array holds exactly one byte for each place.
  EXPECT_EQ(list.Rows.size(), static_cast<size_t>(kMaxRowCapacity));
  GrowRows(list);
  // At the largest capacity, growing again fails and the capacity does not change.
  EXPECT_FALSE(engine::OpOk);
  EXPECT_EQ(list.Capacity, kMaxRowCapacity);
}

TEST_F(RowListTest, ReleaseZeroesTheWholeRecord) {
  Fill(4, 2);
  ReleaseRows(list);
  EXPECT_EQ(list.Capacity, 0);
  EXPECT_EQ(list.Count, 0);
  EXPECT_EQ(list.RowSize, 0);
  EXPECT_EQ(list.TagBytes, 0);
  EXPECT_EQ(list.RowBytes, 0);
  EXPECT_TRUE(list.Rows.empty());
  EXPECT_TRUE(list.Tags.empty());
  PutRow(list, 1, "r01x");
  // A released list has no places left, so a put on it fails.
  EXPECT_FALSE(engine::OpOk);
}

TEST_F(RowListTest, ANegativeCapacityGivesAnEmptyList) {
  PrepareRows(list, -5, 4);
  // A negative capacity is clamped to 0, which leaves a list with no places, so the put below
  // fails.
  EXPECT_EQ(list.Capacity, 0);
  PutRow(list, 1, "r01x");
  EXPECT_FALSE(engine::OpOk);
}

}  // namespace
}  // namespace lists
