// Changes of an index: the shapes that splits, borrows and merges leave.
#include "index_test_util.h"
#include "text/literal.h"

namespace engine::testing {
namespace {

using namespace text::literals;

// --- Splits ----------------------------------------------------------------------

TEST_F(IndexFileTest, ThirtyThirdKeySplitsTheFullRoot) {
  IndexFile ix;
  MakeIndex(ix, "VAGAS.IDX", 4, false);
  // Thirty-two keys fill the root page exactly (count 32), and the root stays page 1.
  AddRange(ix, 1, 32);
  EXPECT_EQ(ReadPage("VAGAS.IDX", 4, 1).Count, 32);
  EXPECT_EQ(ix.RootPage, 1);
  // The 33rd key splits it: keys 1..16 stay on page 1, 18..33 go to the new page 2, and 17 rises
  // alone into a new root on page 3.
  AddRange(ix, 33, 33);
  EXPECT_EQ(ix.RootPage, 3);
  const DiskPage root = ReadPage("VAGAS.IDX", 4, 3);
  ASSERT_EQ(root.Count, 1);
  EXPECT_EQ(root.Items[0].Key, NumKey(17, 3));
  EXPECT_EQ(root.Left, 1);
  EXPECT_EQ(root.Items[0].Right, 2);
  EXPECT_EQ(Keys(ReadPage("VAGAS.IDX", 4, 1)), Range(1, 16));
  EXPECT_EQ(Keys(ReadPage("VAGAS.IDX", 4, 2)), Range(18, 33));
  EXPECT_TRUE(TreeSound(ix));
  CloseIndex(ix);
}

// Where the 33rd item lands decides the middle: a table of the insert
// positions around 16 and 17.
TEST_F(IndexFileTest, SplitMiddleByInsertPosition) {
  struct Case {
    int Inserted;  // between the keys 10, 20, ..., 320
    int Middle;
  };
  // The middle is the 17th of the 33 sorted keys, which leaves 16 on each side. Inserting 5 or 155
  // makes 160 the 17th key, 165 is itself the 17th, and inserting 175 or 325 makes 170 the 17th.
  for (const Case c : {Case{5, 160}, Case{155, 160}, Case{165, 165}, Case{175, 170},
                       Case{325, 170}}) {
    SCOPED_TRACE(c.Inserted);
    IndexFile ix;
    MakeIndex(ix, "KOZEP.IDX", 4, false);
    // Thirty-two keys fill the root, so the inserted number is the 33rd and forces the split.
    AddRange(ix, 10, 320, 10);
    AddNumbers(ix, {c.Inserted});
    const DiskPage root = ReadPage("KOZEP.IDX", 4, ix.RootPage);
    ASSERT_EQ(root.Count, 1);
    EXPECT_EQ(root.Items[0].Key, NumKey(c.Middle, 3));
    EXPECT_EQ(ReadPage("KOZEP.IDX", 4, 1).Count, 16);
    EXPECT_EQ(ReadPage("KOZEP.IDX", 4, 2).Count, 16);
    EXPECT_TRUE(TreeSound(ix));
    CloseIndex(ix);
  }
}

// --- Borrowing and merging -------------------------------------------------------------

struct ShapeCase {
  const char* Name;
  std::vector<int> Added;    // after 10, 20, ..., 330 (root 170; 10..160 | 180..330)
  int Deleted;
  std::vector<int> PageCounts;  // pages 1, 2 (0: freed)
  int RootKey;                  // the root's only key, 0 when the root went
  int FreePages;
};

TEST_F(IndexFileTest, BorrowAndMergeCounts) {
  // Each case starts from two leaves of 16 keys and deletes from one of them so that it falls to
  // 15. A neighbour of 16 merges: the 15 keys, the root key and the neighbour's 16 make 32 on page
  // 1. A neighbour of 17 gives one item: deleting 10 sends 170 down and lifts 180, leaving 16 and
  // 16. A neighbour of 20 gives two: with 11..14 added, deleting 330 moves 170 and 160 across and
  // lifts 150, leaving 18 and 17.
  const ShapeCase cases[] = {
      {"right neighbour of 16: merge, root freed", {}, 10, {32, 0}, 0, 2},
      {"right neighbour of 20: two items move", {181, 182, 183, 184}, 10, {17, 18}, 181, 0},
      {"right neighbour of 17: one item moves", {181}, 10, {16, 16}, 180, 0},
      {"left neighbour of 16: merge", {}, 330, {32, 0}, 0, 2},
      {"left neighbour of 20: two items move", {11, 12, 13, 14}, 330, {18, 17}, 150, 0},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    IndexFile ix;
    MakeIndex(ix, "ALAK.IDX", 4, false);
    AddRange(ix, 10, 330, 10);
    for (int n : c.Added) AddNumbers(ix, {n});
    Delete(ix, c.Deleted);
    ASSERT_TRUE(TreeSound(ix));
    const DiskPage p1 = ReadPage("ALAK.IDX", 4, 1);
    const DiskPage p2 = ReadPage("ALAK.IDX", 4, 2);
    // A merge leaves page 1 as the whole tree, so only its count is checked.
    if (c.RootKey == 0) {
      EXPECT_EQ(ix.RootPage, 1);
      EXPECT_EQ(p1.Count, 32);
    } else {
      EXPECT_EQ(ix.RootPage, 3);
      const DiskPage root = ReadPage("ALAK.IDX", 4, 3);
      ASSERT_EQ(root.Count, 1);
      EXPECT_EQ(root.Items[0].Key, NumKey(c.RootKey, 3));
      EXPECT_EQ(p1.Count, c.PageCounts[0]);
      EXPECT_EQ(p2.Count, c.PageCounts[1]);
    }
    // After a merge, page 2 and the old root page 3 both go on the free chain, so 2 are free. A
    // borrow frees nothing.
    EXPECT_EQ(CheckIndex(ix).FreePages, c.FreePages);
    CloseIndex(ix);
  }
}

TEST_F(IndexFileTest, DeletingTheOnlyKeyFreesTheRoot) {
  IndexFile ix;
  MakeIndex(ix, "EGY.IDX", 4, false);
  AddNumbers(ix, {5});
  Delete(ix, 5);
  EXPECT_EQ(ix.RootPage, 0);
  // After one add and one delete, the header shows page 1 heading the free chain, one free page,
  // no root, two slots in the file and two changes.
  EXPECT_EQ(Slot("EGY.IDX", IndexRecLen(4), 0), IndexHeaderSlot(IndexRecLen(4), 1, 1, 0, 2, 2));
  int32_t ref = 0;
  std::string k;
  // With no root, a walk finds no key.
  NextKey(ix, ref, k);
  EXPECT_FALSE(OpOk);
  // The freed page is the next one used.
  AddNumbers(ix, {6});
  EXPECT_EQ(ix.RootPage, 1);
  EXPECT_TRUE(TreeSound(ix));
  CloseIndex(ix);
}

TEST_F(IndexFileTest, DeletingFromAnInnerPageTakesThePredecessor) {
  IndexFile ix;
  MakeIndex(ix, "BELSO.IDX", 4, false);
  AddRange(ix, 10, 340, 10);  // root 170; left 10..160; right 180..340 (17)
  Delete(ix, 170);
  const DiskPage root = ReadPage("BELSO.IDX", 4, ix.RootPage);
  // 160 went up; the left page fell to 15 and borrowed one from the right.
  ASSERT_EQ(root.Count, 1);
  EXPECT_EQ(root.Items[0].Key, NumKey(180, 3));
  EXPECT_TRUE(TreeSound(ix));
  std::string k = NumKey(170, 3);
  int32_t ref = 0;
  // 170 is gone from the tree, so a second delete of it fails.
  DeleteKey(ix, ref, k);
  EXPECT_FALSE(OpOk);
  CloseIndex(ix);
}

}  // namespace
}  // namespace engine::testing
