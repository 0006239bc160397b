// Work that needs the files alone: it refuses, before touching anything,
// while other stations have them open, says how many, and keeps other
// stations out while it runs.
#include "engine/alone.h"

#include "engine/engine_fixture.h"
#include "engine/external_sort.h"
#include "engine/index_file.h"
#include "engine/rebuild.h"
#include "text/literal.h"

namespace engine::testing {
namespace {

using namespace text::literals;

constexpr int kRh = 40;

class AloneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SetSortBudget(int64_t{4} << 20);
    DataFile f;
    MakeDataFile(f, "VEVO.dat", kRh);
    ASSERT_TRUE(OpOk);
    for (int i = 0; i < 20; ++i) {
      Bytes r(kRh, ' ');
      r[4] = static_cast<uint8_t>('A' + i);
      int32_t n = 0;
      AddRecord(f, n, r.data());
    }
    CloseDataFile(f);
    RebuildIndex(false, "VEVO VEVO 40 0 5 4");
    ASSERT_TRUE(LastRebuild().Built);
  }
};

// A station holding the data file, the index or both: the rebuild refuses,
// counts the stations, and both files keep every byte.
TEST_F(AloneTest, RebuildRefusesWhileOtherStationsHaveTheFilesOpen) {
  struct Case {
    int DataOpens;
    int IndexOpens;
    int Expected;
  };
  for (const Case& c : {Case{1, 0, 1}, Case{0, 1, 1}, Case{2, 1, 2}, Case{3, 3, 3}}) {
    SCOPED_TRACE(::testing::Message() << c.DataOpens << " data, " << c.IndexOpens << " index");
    Channel ch;
    const pid_t pid = Station([&] {
      std::vector<DataFile> data(static_cast<size_t>(c.DataOpens));
      std::vector<IndexFile> index(static_cast<size_t>(c.IndexOpens));
      for (DataFile& d : data) {
        OpenDataFile(d, "VEVO.dat", kRh);
        if (!OpOk) return 1;
      }
      for (IndexFile& x : index) {
        OpenIndex(x, "VEVO.idx", 4, false);
        if (!OpOk) return 1;
      }
      ch.TellParent('o');
      ch.FromParent();
      return 0;
    });
    ASSERT_EQ(ch.FromChild(), 'o');
    const Bytes data = ReadHost("VEVO.dat");
    const Bytes index = ReadHost("VEVO.idx");
    RebuildIndex(false, "VEVO VEVO 40 0 5 4");
    EXPECT_FALSE(LastRebuild().Built);
    EXPECT_EQ(LastRebuild().OtherStations, c.Expected);
    EXPECT_EQ(ReadHost("VEVO.dat"), data);
    EXPECT_EQ(ReadHost("VEVO.idx"), index);
    ch.TellChild('x');
    EXPECT_EQ(WaitStation(pid), 0);
  }
  // Once they left, the rebuild runs.
  RebuildIndex(false, "VEVO VEVO 40 0 5 4");
  EXPECT_TRUE(LastRebuild().Built);
  EXPECT_EQ(LastRebuild().OtherStations, 0);
  EXPECT_EQ(LastRebuild().Added, 20);
}

// While the files are held alone, another station cannot open them (in any
// mode); this program's own opens go through; after the release they open.
TEST_F(AloneTest, HeldFilesKeepOtherStationsOut) {
  auto otherOpens = [] {
    const pid_t pid = Station([] {
      DataFile d;
      OpenDataFile(d, "VEVO.dat", kRh);
      return OpOk ? 0 : IoStatus;
    });
    return WaitStation(pid);
  };
  {
    FilesAlone alone;
    ASSERT_TRUE(alone.Claim({"VEVO.dat", "VEVO.idx", "NINCS.dat"}));
    EXPECT_EQ(otherOpens(), 5);
    DataFile own;
    OpenDataFile(own, "VEVO.dat", kRh);
    EXPECT_TRUE(OpOk);
    CloseDataFile(own);
    // A nested claim of the same program holds too.
    FilesAlone inner;
    EXPECT_TRUE(inner.Claim({"VEVO.dat"}));
    inner.Release();
    EXPECT_EQ(otherOpens(), 5);
  }
  EXPECT_EQ(otherOpens(), 0);
}

// Header words are reset only with the files alone: with a station on one
// of them, nothing is cleared and the answer counts the station.
TEST_F(AloneTest, ResetStuckRefusesWhileAStationHasAFileOpen) {
  Bytes header = ReadHost("VEVO.dat");
  header[16] = 1;
  WriteHost("VEVO.dat", header);
  Channel ch;
  const pid_t pid = Station([&] {
    DataFile d;
    OpenDataFile(d, "VEVO.dat", kRh);
    if (!OpOk) return 1;
    ch.TellParent('o');
    ch.FromParent();
    return 0;
  });
  ASSERT_EQ(ch.FromChild(), 'o');
  std::string listing;
  auto collect = [&](std::string_view s, bool end) {
    listing += s;
    if (end) listing += '\n';
  };
  EXPECT_EQ(ResetStuckHeaders("T:\\DATA\\*.*", "", "", collect), -1);
  EXPECT_EQ(listing, "A file-okat még 1 munkaállomás használja!\n"_cp);
  EXPECT_EQ(ReadHost("VEVO.dat")[16], 1);
  ch.TellChild('x');
  ASSERT_EQ(WaitStation(pid), 0);
  EXPECT_EQ(ResetStuckHeaders("T:\\DATA\\VEVO.dat", "", "", collect), 1);
  EXPECT_EQ(ReadHost("VEVO.dat")[16], 0);
}

}  // namespace
}  // namespace engine::testing
