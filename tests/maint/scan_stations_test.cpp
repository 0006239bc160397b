// FirstMatch and NextMatch keep the records they read for the next call
// while the file's header words say that no record changed. Here a second
// station, a process of its own with its own open and real locks, changes
// the file between two calls, each time inside the records the walking
// station holds: a rewrite to a hit, a rewrite away from one, a deletion,
// a deletion whose slot an add takes again, and an add at the end. Each
// change is seen by the next call. A call that finds its hit in the
// records held reads the header words and nothing else.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "maint/maint_fixture.h"
#include "maint/record_scan.h"
#include "platform/syscall_count.h"
#include "support/syscall_counts.h"

namespace maint::testing {
namespace {

using engine::testing::Channel;
using engine::testing::Station;
using engine::testing::WaitStation;

constexpr int kRecLen = 40;  // room for the write stamp
constexpr int kRecords = 200;
constexpr int kTownAt = 11;  // 1-based, 20 bytes
constexpr int kTownLen = 20;

// Record n: its number in bytes 0..3, the live mark, the town; every
// tenth record's town is a hit of "kec".
std::vector<uint8_t> Customer(int32_t n, const std::string& town) {
  std::vector<uint8_t> r(kRecLen, ' ');
  engine::Put32(r.data(), n);
  r[4] = 'L';
  std::string t = town;
  t.resize(kTownLen, ' ');
  std::memcpy(r.data() + kTownAt - 1, t.data(), kTownLen);
  return r;
}

class ScanStationsTest : public MaintTest {
 protected:
  void SetUp() override {
    MaintTest::SetUp();
    ResetRecordScan();
    engine::MakeDataFile(file_, "PARTNER.DAT", kRecLen);
    ASSERT_TRUE(engine::OpOk);
    for (int32_t n = 1; n <= kRecords; ++n) {
      int32_t r = 0;
      engine::AddRecord(file_, r, Customer(n, n % 10 == 0 ? "KECEL" : "PECS").data());
      ASSERT_EQ(r, n);
    }
  }
  void TearDown() override {
    ResetRecordScan();
    if (file_.Handle.IsOpen()) engine::CloseDataFile(file_);
    MaintTest::TearDown();
  }
  engine::DataFile file_;
};

// The second station's changes, one per message from the walking station.
struct Change {
  const char* What;
  void (*Make)(engine::DataFile& other);
  int32_t After;  // the walk goes on after this record
  int32_t Hit;    // the hit the next call must give
};

void Rewrite(engine::DataFile& f, int32_t n, const char* town) {
  std::vector<uint8_t> r(kRecLen);
  engine::ReadRecordForUpdate(f, n, r.data());
  engine::WriteRecord(f, n, Customer(n, town).data());
}

// The walk reads 16 records at its start and twice as many at each further
// read; each change lies among the records the walking station holds after
// the call before it (a cache kept blindly gives the hit in brackets).
const Change kChanges[] = {
    // Held: 1..16.
    {"a record rewritten to a hit", [](engine::DataFile& f) { Rewrite(f, 13, "KECSKEMET"); }, 10,
     13},  // [20]
    // Held: 11..26.
    {"a hit rewritten away", [](engine::DataFile& f) { Rewrite(f, 20, "PECS"); }, 13, 30},  // [20]
    // Held: 30..61.
    {"a hit removed", [](engine::DataFile& f) { engine::DeleteRecord(f, 40); }, 30, 50},  // [40]
    // Held: 47..78.
    {"a record removed and its slot taken by an add",
     [](engine::DataFile& f) {
       engine::DeleteRecord(f, 55);
       int32_t r = 0;
       engine::AddRecord(f, r, Customer(55, "KECSKEMET").data());
       if (r != 55) _exit(3);
     },
     50, 55},  // [60]
    {"a record added at the end",
     [](engine::DataFile& f) {
       int32_t r = 0;
       engine::AddRecord(f, r, Customer(40, "PECS").data());  // the slot freed above
       engine::AddRecord(f, r, Customer(kRecords + 1, "KECEL").data());
       if (r != kRecords + 1) _exit(4);
     },
     kRecords, kRecords + 1},
};

TEST_F(ScanStationsTest, NextMatchSeesEveryChangeOfAnotherStationBetweenCalls) {
  Channel channel;
  const pid_t other = Station([&] {
    engine::DataFile f;
    engine::OpenDataFile(f, "PARTNER.DAT", kRecLen);
    if (!engine::OpOk) return 2;
    for (char step; (step = channel.FromParent()) >= '0' &&
                    step < static_cast<char>('0' + std::size(kChanges));) {
      kChanges[step - '0'].Make(f);
      channel.TellParent('d');
    }
    engine::CloseDataFile(f);
    return 0;
  });
  ASSERT_GT(other, 0);
  // The ends that only the other station uses: a station that ended is then
  // seen as the end of its pipe, never waited for.
  for (int* end : {&channel.ToParent[1], &channel.ToChild[0]}) {
    close(*end);
    *end = -1;
  }

  std::vector<uint8_t> record;
  int32_t n = 0;
  ASSERT_TRUE(FirstMatch(file_, "kec", kTownAt, kTownLen, record, n));
  ASSERT_EQ(n, 10);
  for (size_t i = 0; i < std::size(kChanges); ++i) {
    const Change& c = kChanges[i];
    SCOPED_TRACE(c.What);
    channel.TellChild(static_cast<char>('0' + i));
    ASSERT_EQ(channel.FromChild(), 'd') << "the other station ended with " << WaitStation(other);
    n = c.After;
    ASSERT_TRUE(NextMatch(file_, "kec", kTownAt, kTownLen, record, n));
    EXPECT_EQ(n, c.Hit);
    EXPECT_EQ(engine::Get32(record.data()), c.Hit);
    EXPECT_EQ(std::string(record.begin() + kTownAt - 1, record.begin() + kTownAt + 2), "KEC");
  }
  channel.TellChild('q');
  EXPECT_EQ(WaitStation(other), 0);

  // Nothing changed: the hit after 55 (60) lies among the records held
  // after the call that found 55, and the call reads only the header words.
  n = 50;
  ASSERT_TRUE(NextMatch(file_, "kec", kTownAt, kTownLen, record, n));
  ASSERT_EQ(n, 55);
  const platform::SyscallCounts before = platform::CurrentSyscallCounts();
  ASSERT_TRUE(NextMatch(file_, "kec", kTownAt, kTownLen, record, n));
  EXPECT_EQ(n, 60);
  EXPECT_EQ(platform::CurrentSyscallCounts() - before, (platform::SyscallCounts{1, 0, 0, 0, 0, 0}));
}

// A file whose slot 0 has no room for the stamp keeps nothing between
// calls: a call reads its records again.
TEST_F(ScanStationsTest, AFileWithoutTheStampIsReadAgainAtEachCall) {
  constexpr int kShort = 31;
  engine::DataFile f;
  engine::MakeDataFile(f, "ROVID.DAT", kShort);
  ASSERT_TRUE(engine::OpOk);
  ASSERT_FALSE(engine::CarriesWriteStamp(f));
  std::vector<uint8_t> r(kShort, ' ');
  r[4] = 'L';
  for (int i = 0; i < 8; ++i) {
    int32_t added = 0;
    std::memcpy(r.data() + 10, i % 2 == 0 ? "KECEL" : "PECS ", 5);
    engine::AddRecord(f, added, r.data());
  }
  std::vector<uint8_t> record;
  int32_t n = 0;
  ASSERT_TRUE(FirstMatch(f, "kec", kTownAt, 5, record, n));
  ASSERT_EQ(n, 1);
  const platform::SyscallCounts before = platform::CurrentSyscallCounts();
  ASSERT_TRUE(NextMatch(f, "kec", kTownAt, 5, record, n));
  EXPECT_EQ(n, 3);
  const platform::SyscallCounts d = platform::CurrentSyscallCounts() - before;
  EXPECT_EQ(d.Reads, 2u) << "the header words and the records again";
  engine::CloseDataFile(f);
}

}  // namespace
}  // namespace maint::testing
