// The write stamp of a data file's header (bytes 23..30): every write that
// the change count does not tell (a rewrite in place, a record into a
// reused slot) and every header write leaves a value there that no earlier
// write left, so that a reader that finds the state it kept knows that no
// record changed; reads change nothing. A slot 0 without room for it, and
// an index, never carry it.
#include <functional>
#include <set>

#include "engine/index_file.h"
#include "engine/locking.h"
#include "engine_fixture.h"

namespace engine::testing {
namespace {

constexpr int kLen = 40;

class WriteStampTest : public EngineTest {};

TEST_F(WriteStampTest, EveryWriteLeavesAStateNoEarlierWriteLeft) {
  DataFile f, other;  // this station and a second one
  MakeDataFile(f, "BELYEG.DAT", kLen);
  OpenDataFile(other, "BELYEG.DAT", kLen);
  ASSERT_TRUE(OpOk);
  ASSERT_TRUE(CarriesWriteStamp(f));
  Bytes buf(kLen);
  int32_t r1 = 0, r2 = 0, r3 = 0;
  auto rewrite = [&](DataFile& d, int32_t n, uint8_t tag) {
    ReadRecordForUpdate(d, n, buf.data());
    WriteRecord(d, n, Record(kLen, tag).data());
  };
  struct Step {
    const char* Name;
    std::function<void()> Do;
    bool Writes;  // false: the state stays as it was
  };
  const Step steps[] = {
      {"add into a new slot", [&] { AddRecord(f, r1, Record(kLen, 1).data()); }, true},
      {"second add", [&] { AddRecord(f, r2, Record(kLen, 2).data()); }, true},
      {"rewrite in place", [&] { rewrite(f, r1, 3); }, true},
      {"the same rewrite again", [&] { rewrite(f, r1, 3); }, true},
      {"the other station's rewrite", [&] { rewrite(other, r2, 4); }, true},
      {"rewrite keeping the lock",
       [&] {
         ReadRecordForUpdate(f, r2, buf.data());
         WriteRecordKeepLock(f, r2, Record(kLen, 5).data());
         UnlockRecord(f, r2);
       },
       true},
      {"delete", [&] { DeleteRecord(f, r1); }, true},
      {"add into the freed slot", [&] { AddRecord(other, r3, Record(kLen, 6).data()); }, true},
      {"delete as", [&] { DeleteRecordAs(f, r2, Record(kLen, 7).data()); }, true},
      // Header writes that leave the change count alone.
      {"shared use begins", [&] { ASSERT_TRUE(BeginSharedUse(other)); }, true},
      {"shared use ends", [&] { EndSharedUse(other); }, true},
      {"transaction begins", [&] { ASSERT_TRUE(BeginTransaction(f)); }, true},
      {"transaction ends", [&] { EndTransaction(f); }, true},
      {"reads", [&] {
         ReadRecord(f, r3, buf.data());
         UsedRecords(other);
         ReadRecordForUpdate(f, r3, buf.data());
         UnlockRecord(f, r3);
       },
       false},
  };
  RecordsState seen;
  ASSERT_TRUE(ReadRecordsState(other, seen));
  std::set<uint64_t> stamps = {seen.Stamp};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Name);
    s.Do();
    RecordsState now;
    ASSERT_TRUE(ReadRecordsState(other, now));
    if (s.Writes) {
      EXPECT_TRUE(stamps.insert(now.Stamp).second) << "a stamp written before came back";
      EXPECT_NE(now.Stamp, 0u);
    } else {
      EXPECT_EQ(now, seen);
    }
    seen = now;
    // The stamp lies in bytes 23..30, as the header read found it.
    EXPECT_EQ(Get64(Slot("BELYEG.DAT", kLen, 0).data() + kWriteStampAt), now.Stamp);
  }
  EXPECT_EQ(r3, r1);
  CloseDataFile(other);
  CloseDataFile(f);
}

// A slot 0 of 31 bytes keeps bytes 23..30 as they were through a rewrite
// and answers no state; an index keeps its bytes 23..30 for the mark of a
// change of several pages, 0 between changes.
TEST_F(WriteStampTest, ShortSlotsAndIndexesCarryNoStamp) {
  constexpr int kShort = 31;
  DataFile f;
  MakeDataFile(f, "ROVID.DAT", kShort);
  ASSERT_TRUE(OpOk);
  EXPECT_FALSE(CarriesWriteStamp(f));
  int32_t r = 0;
  AddRecord(f, r, Record(kShort, 1).data());
  const Bytes before = Slot("ROVID.DAT", kShort, 0);
  WriteRecord(f, r, Record(kShort, 2).data());
  EXPECT_EQ(Slot("ROVID.DAT", kShort, 0), before);
  RecordsState state;
  EXPECT_FALSE(ReadRecordsState(f, state));
  EXPECT_EQ(f.LiveSlots, 2);
  CloseDataFile(f);

  IndexFile ix;
  MakeIndex(ix, "KULCS.IDX", 8, false);
  ASSERT_TRUE(OpOk);
  EXPECT_FALSE(CarriesWriteStamp(ix));
  for (int i = 0; i < 40; ++i) {
    std::string key = "K" + std::to_string(1000 + i);
    AddKey(ix, i + 1, key);
  }
  const Bytes head = Slot("KULCS.IDX", ix.RecLen, 0);
  EXPECT_EQ(Get64(head.data() + kTornMarkAt), 0u);
  CloseIndex(ix);
}

}  // namespace
}  // namespace engine::testing
