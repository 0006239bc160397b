// What the record operations of a data file cost in system calls, by class:
// one positioned transfer per slot, the lock test only where another
// station's lock can stand in the way, locks only around the header change
// and the record update, and a size query only where the header moved.
#include <functional>

#include "engine_fixture.h"
#include "platform/syscall_count.h"
#include "support/syscall_counts.h"

namespace engine::testing {
namespace {

constexpr int kLen = 32;

class SystemCallsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeDataFile(f_, "HIVAS.DAT", kLen);
    ASSERT_TRUE(OpOk);
    OpenDataFile(other_, "HIVAS.DAT", kLen);  // a second station
    ASSERT_TRUE(OpOk);
    for (int i = 1; i <= 4; ++i) Add(f_, static_cast<uint8_t>(i));
  }
  void TearDown() override {
    if (other_.Handle.IsOpen()) CloseDataFile(other_);
    if (f_.Handle.IsOpen()) CloseDataFile(f_);
    EngineTest::TearDown();
  }
  static int32_t Add(DataFile& f, uint8_t tag) {
    int32_t r = 0;
    AddRecord(f, r, Record(kLen, tag).data());
    return r;
  }
  DataFile f_, other_;
  Bytes buf_ = Bytes(kLen);
};

struct CallCase {
  const char* Name;
  std::function<void(DataFile& f, DataFile& other, Bytes& buf)> Prepare;  // not counted
  std::function<void(DataFile& f, Bytes& buf)> Op;
  platform::SyscallCounts Want;  // reads, writes, lock tests, locks, sizes, others
};

TEST_F(SystemCallsTest, EachOperationMakesOnlyTheCallsItNeeds) {
  const auto none = [](DataFile&, DataFile&, Bytes&) {};
  const CallCase cases[] = {
      // Header lock, header read, the record into its new slot, header
      // write, header release.
      {"add into a new slot", none, [](DataFile& f, Bytes&) { Add(f, 9); }, {1, 2, 0, 2, 0, 0}},
      // The same, the free slot's link read first and the record written
      // after the header, then a new write stamp (the header's count went
      // up before the record came).
      {"add into a freed slot", [](DataFile& f, DataFile&, Bytes&) { DeleteRecord(f, 2); },
       [](DataFile& f, Bytes&) { Add(f, 9); }, {2, 3, 0, 2, 0, 0}},
      // Another station's change moved the header: its size is checked.
      {"add after another station's add",
       [](DataFile&, DataFile& other, Bytes&) { Add(other, 7); },
       [](DataFile& f, Bytes&) { Add(f, 9); }, {1, 2, 0, 2, 1, 0}},
      // Only the slot's link and mark are written, after the question
      // whether another station holds the record.
      {"delete", none, [](DataFile& f, Bytes&) { DeleteRecord(f, 3); }, {1, 2, 1, 2, 0, 0}},
      {"delete as", none, [](DataFile& f, Bytes& b) { DeleteRecordAs(f, 5, b.data()); },
       {1, 2, 1, 2, 0, 0}},
      {"read", none, [](DataFile& f, Bytes& b) { ReadRecord(f, 2, b.data()); }, {1, 0, 1, 0, 0, 0}},
      {"read of a record another station holds",
       [](DataFile&, DataFile& other, Bytes& b) { ReadRecordForUpdate(other, 2, b.data()); },
       [](DataFile& f, Bytes& b) { ReadRecord(f, 2, b.data()); }, {1, 0, 1, 0, 0, 0}},
      {"read of a record this station holds",
       [](DataFile& f, DataFile&, Bytes& b) { ReadRecordForUpdate(f, 2, b.data()); },
       [](DataFile& f, Bytes& b) { ReadRecord(f, 2, b.data()); }, {1, 0, 0, 0, 0, 0}},
      // A rewrite in place writes a new write stamp after the record.
      {"read for update and write",
       none,
       [](DataFile& f, Bytes& b) {
         ReadRecordForUpdate(f, 2, b.data());
         WriteRecord(f, 2, b.data());
       },
       {1, 2, 0, 2, 0, 0}},
      // A free slot is let go at once.
      {"read of a free slot for update", [](DataFile& f, DataFile&, Bytes&) { DeleteRecord(f, 4); },
       [](DataFile& f, Bytes& b) { ReadRecordForUpdate(f, 4, b.data()); }, {1, 0, 0, 2, 0, 0}},
      // Without locking the read still waits for another station's lock.
      {"read for update with locking off", [](DataFile&, DataFile&, Bytes&) { SetLocking(false); },
       [](DataFile& f, Bytes& b) { ReadRecordForUpdate(f, 2, b.data()); }, {1, 0, 1, 0, 0, 0}},
      {"write of a record not held", none,
       [](DataFile& f, Bytes&) { WriteRecord(f, 2, Record(kLen, 5).data()); }, {0, 2, 1, 0, 0, 0}},
      {"header refresh", none, [](DataFile& f, Bytes&) { UsedRecords(f); }, {1, 0, 1, 0, 0, 0}},
      // Several records: one lock test for the span of their slots.
      {"read of three records", none,
       [](DataFile& f, Bytes&) {
         Bytes three(3 * kLen);
         ReadRecords(f, {4, 1, 3}, three.data());
       },
       {3, 0, 1, 0, 0, 0}},
      // Another station holds one of them: each record is asked about.
      {"read of three records, one held by another station",
       [](DataFile&, DataFile& other, Bytes& b) { ReadRecordForUpdate(other, 1, b.data()); },
       [](DataFile& f, Bytes&) {
         Bytes three(3 * kLen);
         ReadRecords(f, {4, 1, 3}, three.data());
       },
       {3, 0, 4, 0, 0, 0}},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetLocking(true);
    c.Prepare(f_, other_, buf_);
    const platform::SyscallCounts before = platform::CurrentSyscallCounts();
    c.Op(f_, buf_);
    const platform::SyscallCounts d = platform::CurrentSyscallCounts() - before;
    EXPECT_EQ(d, c.Want);
    // Whatever the operation, nothing stays locked but a record read for
    // update.
    for (int32_t held : f_.HeldLocks) EXPECT_NE(held, 0);
    for (int32_t r : std::vector<int32_t>(f_.HeldLocks)) UnlockRecord(f_, r);
    for (int32_t r : std::vector<int32_t>(other_.HeldLocks)) UnlockRecord(other_, r);
  }
  SetLocking(true);
}

// Records read together come out as each read alone gives it, also the one
// another station holds (all but its locked last byte) and a free slot.
TEST_F(SystemCallsTest, RecordsReadTogetherAreReadAsEachAlone) {
  DeleteRecord(f_, 2);
  Bytes held = Record(kLen, 9);
  ReadRecordForUpdate(other_, 3, buf_.data());
  WriteRecordKeepLock(other_, 3, held.data());  // still held by the other station
  const std::vector<int32_t> numbers = {3, 1, 2, 4, 3};
  for (const bool someHeld : {true, false}) {
    SCOPED_TRACE(someHeld ? "one held" : "none held");
    if (!someHeld) UnlockRecord(other_, 3);
    Bytes together(numbers.size() * kLen, 0xAA);
    ReadRecords(f_, numbers, together.data());
    for (size_t i = 0; i < numbers.size(); ++i) {
      Bytes alone(kLen, 0xAA);
      ReadRecord(f_, numbers[i], alone.data());
      EXPECT_EQ(Bytes(together.begin() + static_cast<long>(i * kLen),
                      together.begin() + static_cast<long>((i + 1) * kLen)),
                alone)
          << "record " << numbers[i];
    }
    // The held record's last byte is the buffer's, the rest the record.
    EXPECT_EQ(together[kLen - 1], someHeld ? 0xAA : held[kLen - 1]);
    EXPECT_EQ(together[4], held[4]);
  }
}

// A file that no other station may write (the exclusive and deny-write
// modes) is read and written without any lock test; the exclusive mode
// keeps its header in memory and takes no lock at all.
TEST_F(SystemCallsTest, NoLockTestWhereNoOtherStationMayWrite) {
  CloseDataFile(other_);
  CloseDataFile(f_);
  for (int32_t mode : {ModeExclusive, ModeDenyWrite}) {
    SCOPED_TRACE(mode);
    SetOpenMode(mode, 0);
    DataFile x;
    OpenDataFile(x, "HIVAS.DAT", kLen);
    RestoreOpenMode();
    ASSERT_TRUE(OpOk);
    platform::SyscallCounts before = platform::CurrentSyscallCounts();
    ReadRecord(x, 2, buf_.data());
    ReadRecordForUpdate(x, 3, buf_.data());
    WriteRecord(x, 3, buf_.data());
    const int32_t r = Add(x, 8);
    DeleteRecord(x, r);
    const platform::SyscallCounts d = platform::CurrentSyscallCounts() - before;
    EXPECT_EQ(d.LockTests, 0u);
    EXPECT_EQ(d.Sizes, 0u);
    if (mode == ModeExclusive) {
      EXPECT_EQ(d.Locks, 0u);
      // One transfer per slot: two reads, a write and its write stamp
      // (other stations may read the file), the add's write, the
      // deletion's write.
      EXPECT_EQ(d.Total(), 6u);
    }
    CloseDataFile(x);
    // The records are where they belong.
    EXPECT_EQ(Slot("HIVAS.DAT", kLen, 2), Record(kLen, 2));
    EXPECT_EQ(Slot("HIVAS.DAT", kLen, r)[4], 0);
  }
}

}  // namespace
}  // namespace engine::testing
