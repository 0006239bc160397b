// Index files: the bytes of pages on disk, reopening, closing and the
// refusals.
#include "index_test_util.h"
#include "text/literal.h"

namespace engine::testing {
namespace {

using namespace text::literals;

// --- Byte layout ---------------------------------------------------------------

TEST_F(IndexFileTest, PageFormsMoveItemsBetweenStrides) {
  // Key lengths 1 and 10 are short ones; 245 and 246 sit at the top. At 246 the 32 items still
  // just fit the page buffer.
  for (int keyLength : {1, 10, 245, 246}) {
    SCOPED_TRACE(keyLength);
    std::vector<uint8_t> mem(kPageBytes, 0xEE);
    page::SetCount(mem.data(), 32);
    page::SetLeftChild(mem.data(), 0x01020304);
    for (int i = 1; i <= 32; ++i) {
      uint8_t* item = page::Item(mem.data(), i);
      page::SetReference(item, 100 + i);
      page::SetRightChild(item, 200 + i);
      page::SetKey(item, std::string(static_cast<size_t>(keyLength), static_cast<char>('A' + i)));
    }
    std::vector<uint8_t> disk = mem;
    // The disk form packs each item at a stride of key length + 9: a 4-byte reference, a 4-byte
    // right child, a length byte and then the key. These items come after a count byte and a
    // 4-byte left child.
    PageToDiskForm(disk.data(), keyLength);
    const size_t stride = static_cast<size_t>(keyLength) + 9;
    EXPECT_EQ(disk[0], 32);
    // The left child is stored low byte first: 0x04 goes in byte 1 and 0x01 in byte 4.
    EXPECT_EQ(disk[1], 4);
    EXPECT_EQ(disk[4], 1);
    for (int i = 1; i <= 32; ++i) {
      const size_t at = 5 + (i - 1) * stride;
      Bytes d(disk.begin(), disk.end());
      ASSERT_EQ(Get32(d, at), 100 + i);
      ASSERT_EQ(Get32(d, at + 4), 200 + i);
      ASSERT_EQ(d[at + 8], keyLength);
      // These are the first and the last byte of the key, so the key fills its whole length in the
      // item.
      ASSERT_EQ(d[at + 9], 'A' + i);
      ASSERT_EQ(d[at + 8 + keyLength], 'A' + i);
    }
    // A page record is therefore 5 + 32 × (key length + 9) bytes, for example 421 for key length
    // 4.
    EXPECT_EQ(5 + 32 * stride, static_cast<size_t>(IndexRecLen(keyLength)));
    // Converting back in place restores every reference and key of the memory form.
    PageFromDiskForm(disk.data(), keyLength);
    for (int i = 1; i <= 32; ++i) {
      ASSERT_EQ(page::Reference(page::Item(disk.data(), i)), 100 + i);
      ASSERT_EQ(page::Key(page::Item(disk.data(), i)),
                page::Key(page::Item(mem.data(), i)));
    }
  }
  // Key length 246 gives 5 + 32 × 255 = 8165, the size of the page buffer.
  // RefusalsLeaveTheFileAlone shows that 247 is refused.
  EXPECT_EQ(IndexRecLen(246), 8165);
  EXPECT_EQ(kPageBytes, 8165);
}

TEST_F(IndexFileTest, NewIndexAndFirstKeyOnDisk) {
  IndexFile ix;
  MakeIndex(ix, "UJ.IDX", 4, false);
  ASSERT_TRUE(OpOk);
  // A new index is only its header slot: no free chain (-1), no free pages, no root and one slot.
  EXPECT_EQ(ReadHost("UJ.IDX"), HeaderSlot(IndexRecLen(4), -1, 0, 0, 1));
  EXPECT_EQ(TableEntry(ix.TableSlot).Kind, KindIndex);
  std::string k = "ab";
  AddKey(ix, 77, k);
  ASSERT_TRUE(OpOk);
  // AddKey turns the key to capitals in the caller's own string.
  EXPECT_EQ(k, "AB");
  // The first key makes page 1 the root, makes the file two slots long and sets the change count
  // to 1.
  EXPECT_EQ(Slot("UJ.IDX", IndexRecLen(4), 0), IndexHeaderSlot(IndexRecLen(4), -1, 0, 1, 2, 1));
  Bytes want(static_cast<size_t>(IndexRecLen(4)), 0);
  // The expected page has count 1, left child 0 in bytes 1..4, reference 77 in 5..8, right child 0
  // in 9..12, key length 2 in byte 13 and the key from byte 14 on.
  want[0] = 1;
  Put32(want, 5, 77);
  want[13] = 2;
  want[14] = 'A';
  want[15] = 'B';
  Bytes got = Slot("UJ.IDX", IndexRecLen(4), 1);
  // Bytes of unused items and of the key's tail are not significant.
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 16), Bytes(want.begin(), want.begin() + 16));
  CloseIndex(ix);
}

// --- Files ------------------------------------------------------------------------

TEST_F(IndexFileTest, ReopenedIndexKeepsItsTree) {
  IndexFile ix;
  MakeIndex(ix, "MARAD.IDX", 4, false);
  AddRange(ix, 1, 100);
  const int32_t root = ix.RootPage;
  CloseIndex(ix);
  IndexFile again;
  OpenIndex(again, "MARAD.IDX", 4, false);
  ASSERT_TRUE(OpOk);
  EXPECT_EQ(again.Root, root);
  // All 100 keys come back after the reopen, so the tree was on disk when the file was closed.
  EXPECT_EQ(WalkForward(again).size(), 100u);
  // Exclusive use keeps the header in memory and writes it at close.
  CloseIndex(again);
  SetOpenMode(ModeExclusive, 0);
  OpenIndex(again, "MARAD.IDX", 4, false);
  RestoreOpenMode();
  AddRange(again, 101, 140);
  Delete(again, 1);
  CloseIndex(again);
  OpenIndex(again, "MARAD.IDX", 4, false);
  // 40 keys were added and 1 deleted, leaving 139. The header written at close points at this
  // tree.
  EXPECT_EQ(WalkForward(again).size(), 139u);
  EXPECT_TRUE(TreeSound(again));
  // 100 + 40 keys added and one deleted; emptying the index is one change
  // more, so that a walk of another station notices it.
  RecreateIndex(again);
  ASSERT_TRUE(OpOk);
  EXPECT_EQ(ReadHost("MARAD.IDX"), IndexHeaderSlot(IndexRecLen(4), -1, 0, 0, 1, 142));
  EXPECT_EQ(TableEntry(again.TableSlot).Kind, KindIndex);
  CloseIndex(again);
  // Recreating and closing leave no entry open in the file table.
  EXPECT_EQ(OpenFileCount(), 0);
}

TEST_F(IndexFileTest, CloseAllFilesClosesIndexesAsIndexes) {
  IndexFile ix;
  OpenOrMakeIndex(ix, "MIND.IDX", 4, false);
  ASSERT_TRUE(OpOk);
  AddRange(ix, 1, 3);
  // Closing every file also closes the index handle and empties the table.
  CloseAllFiles();
  EXPECT_FALSE(ix.Handle.IsOpen());
  EXPECT_EQ(OpenFileCount(), 0);
}

TEST_F(IndexFileTest, OpenOrMakePairMakesBothOnlyWithoutTheDataFile) {
  DataFile d;
  IndexFile ix;
  OpenOrMakePair("PAR", d, ix, 30, 8, true);
  ASSERT_TRUE(OpOk);
  EXPECT_TRUE(d.Handle.IsOpen());
  EXPECT_TRUE(ix.Handle.IsOpen());
  EXPECT_TRUE(ix.AllowDuplicates);
  CloseIndex(ix);
  CloseDataFile(d);
  // Only the index file is removed; the data file stays.
  std::filesystem::remove(Host("PAR.idx"));
  // With the data file present, the pair is only opened. The missing index is then neither opened
  // nor made, and the call fails.
  OpenOrMakePair("PAR", d, ix, 30, 8, true);
  EXPECT_FALSE(OpOk);
  EXPECT_TRUE(d.Handle.IsOpen());
  EXPECT_FALSE(ix.Handle.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(Host("PAR.idx")));
  CloseDataFile(d);
}

TEST_F(IndexFileTest, RefusalsLeaveTheFileAlone) {
  IndexFile ix;
  // Key lengths 247 and 0 are refused before any file is made, so the accepted range is 1..246.
  MakeIndex(ix, "HOSSZ.IDX", 247, false);
  EXPECT_FALSE(OpOk);
  MakeIndex(ix, "HOSSZ.IDX", 0, false);
  EXPECT_FALSE(OpOk);
  EXPECT_FALSE(std::filesystem::exists(Host("HOSSZ.IDX")));

  MakeIndex(ix, "OLVAS.IDX", 4, false);
  AddRange(ix, 1, 3);
  CloseIndex(ix);
  const Bytes before = ReadHost("OLVAS.IDX");
  // Opened read-only, the index still answers searches but refuses changes.
  SetOpenMode(ModeReadOnly, 0);
  OpenIndex(ix, "OLVAS.IDX", 4, false);
  RestoreOpenMode();
  ASSERT_TRUE(OpOk);
  AnswerBoxes();
  std::string k = "X";
  AddKey(ix, 9, k);
  EXPECT_FALSE(OpOk);
  k = NumKey(1, 3);
  int32_t ref = 0;
  DeleteKey(ix, ref, k);
  EXPECT_FALSE(OpOk);
  // Each refused change shows one screen, and each names the file.
  ASSERT_EQ(Shown.size(), 2u);
  for (const std::string& screen : Shown) {
    EXPECT_NE(screen.find("Illegális file müvelet!"_cp), std::string::npos);
    EXPECT_NE(screen.find("OLVAS.IDX"), std::string::npos);
  }
  // k still holds key 1, which is in the index, so the search succeeds.
  FindKey(ix, ref, k);
  EXPECT_TRUE(OpOk);
  CloseIndex(ix);
  // Neither refusal changed any byte of the file.
  EXPECT_EQ(ReadHost("OLVAS.IDX"), before);
}

}  // namespace
}  // namespace engine::testing
