// Opening a context over real files: missing files made by the checked
// opens, the search file rebuilt when it is out of step, names checked; and
// the context's files made empty.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/open_files.h"
#include "maint/maint_fixture.h"
#include "maint/search_file.h"

namespace maint::testing {
namespace {

using engine::testing::Bytes;
using engine::testing::Get32;

// Record of 30 bytes: KOD 1..4, NEV 5..14, VAROS 15..22; the search record
// is KOD and VAROS (12 bytes), its file slots 19 bytes.
class SearchFileTest : public MaintTest {
 protected:
  void SetUp() override {
    MaintTest::SetUp();
    WriteParam("P.tr4", {"*T", "F1 4 30 0", " C 4 P1 X1 Y10 L *KOD", " C 10 P5 X2 Y10 *NEV",
                         " C 8 P15 X3 Y10 L *VAROS", "L 1 1 40 10 F 1(1)", "*KET",
                         "F1 4 30 0", "F3 10 0 1", " C 4 P1 X1 Y10 *KOD",
                         " C 10 P5 X2 Y10 *NEV", "L 1 1 40 10 F 1(1) F 3(2)"});
  }
  MaintContext* OpenT() {
    bool ok = false;
    MaintContext* c = Open("P/T ADAT", &ok);
    EXPECT_TRUE(ok);
    return c;
  }
  static Bytes RecordOf(const std::string& kod, const std::string& nev, const std::string& varos) {
    Bytes r(30, ' ');
    std::memcpy(r.data(), kod.data(), 4);
    std::memcpy(r.data() + 4, nev.data(), std::min<size_t>(nev.size(), 10));
    std::memcpy(r.data() + 14, varos.data(), std::min<size_t>(varos.size(), 8));
    return r;
  }
  // Three records, the second deleted again.
  void Fill(MaintContext& c) {
    const Bytes recs[] = {RecordOf("K001", "Anna", "Pécs"), RecordOf("K002", "Béla", "Eger"),
                          RecordOf("K003", "Cili", "Vác")};
    for (const Bytes& r : recs) {
      int32_t n = 0;
      engine::AddRecord(c.Data, n, r.data());
    }
    engine::DeleteRecord(c.Data, 2);
  }
  static Bytes Expected(const Bytes& data) {
    Bytes s(19, 0);
    std::memcpy(s.data(), data.data(), 4);
    std::memcpy(s.data() + 4, data.data() + 14, 8);
    if (data[4] == 0) std::memcpy(s.data(), data.data(), 5);
    return s;
  }
};

TEST_F(SearchFileTest, MissingFilesAreMadeEmpty) {
  MaintContext* c = OpenT();
  EXPECT_TRUE(c->DataOpen);
  EXPECT_TRUE(c->IndexOpen[0]);
  EXPECT_TRUE(c->SearchOpen);
  EXPECT_EQ(c->SearchOrder, 1);
  EXPECT_EQ(ReadHost("ADAT.DAT").size(), 30u);
  EXPECT_EQ(ReadHost("ADAT.LDX").size(), 19u);
  EXPECT_FALSE(ReadHost("ADAT.IDX").empty());
}

TEST_F(SearchFileTest, AMissingSearchFileIsRebuiltWithFreeRecordsInPlace) {
  Fill(*OpenT());
  CloseAll();
  std::filesystem::remove(Host("ADAT.LDX"));

  MaintContext* c = OpenT();
  ASSERT_EQ(ReadHost("ADAT.LDX").size(), 4u * 19);
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(Slot("ADAT.LDX", 19, n), Expected(Slot("ADAT.DAT", 30, n))) << n;
  }
  EXPECT_EQ(Slot("ADAT.LDX", 19, 2)[4], 0);  // the free record stays free
  const Bytes header = Slot("ADAT.LDX", 19, 0);
  EXPECT_EQ(Get32(header, 0), 2);   // FirstFree
  EXPECT_EQ(Get32(header, 4), 1);   // FreeCount
  EXPECT_EQ(Get32(header, 12), 4);  // SlotCount
  EXPECT_EQ(engine::FileLength(c->Search), 4);
  EXPECT_EQ(engine::UsedRecords(c->Search), engine::UsedRecords(c->Data));
}

// Another station that has the data file open without a journal of its own
// (a tool, a program with the journal off) may be changing it: counts that
// differ are then left alone, and the search file is made anew only once
// the files are this station's alone.
TEST_F(SearchFileTest, AShortSearchFileWaitsForTheFilesAlone) {
  Fill(*OpenT());
  CloseAll();
  std::filesystem::resize_file(Host("ADAT.LDX"), 2 * 19);
  engine::testing::Channel ch;
  const pid_t pid = engine::testing::Station([&] {
    engine::DataFile d;
    engine::OpenDataFile(d, "ADAT.DAT", 30);
    if (!engine::OpOk) return 1;
    ch.TellParent('o');
    ch.FromParent();
    return 0;
  });
  ASSERT_EQ(ch.FromChild(), 'o');
  OpenT();
  CloseAll();
  EXPECT_EQ(ReadHost("ADAT.LDX").size(), 2u * 19);
  ch.TellChild('x');
  ASSERT_EQ(engine::testing::WaitStation(pid), 0);
  OpenT();
  CloseAll();
  EXPECT_EQ(ReadHost("ADAT.LDX").size(), 4u * 19);
}

TEST_F(SearchFileTest, AShortSearchFileIsRebuiltAndOneInStepIsKept) {
  Fill(*OpenT());
  CloseAll();
  std::filesystem::resize_file(Host("ADAT.LDX"), 2 * 19);
  OpenT();
  CloseAll();
  ASSERT_EQ(ReadHost("ADAT.LDX").size(), 4u * 19);
  EXPECT_EQ(Slot("ADAT.LDX", 19, 3), Expected(Slot("ADAT.DAT", 30, 3)));

  // In step: the search file is not touched.
  Bytes all = ReadHost("ADAT.LDX");
  all[19 * 3] = 'Z';
  WriteHost("ADAT.LDX", all);
  OpenT();
  CloseAll();
  EXPECT_EQ(ReadHost("ADAT.LDX")[19 * 3], 'Z');
}

TEST_F(SearchFileTest, TheRebuildLeavesTheScreenAsItWas) {
  Fill(*OpenT());
  CloseAll();
  std::filesystem::remove(Host("ADAT.LDX"));
  console::PutText("sor huszonnegy", 24, 1, 0x1E);
  OpenT();
  EXPECT_EQ(ScreenRow(24).substr(0, 14), "sor huszonnegy");
  EXPECT_EQ(platform::CellAttr(platform::CellAt(24, 1)), 0x1E);
}

TEST_F(SearchFileTest, EveryFileNeedsItsName) {
  bool ok = true;
  Open("P/T", &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(Told("Filenév hiányzik!"));
  EXPECT_FALSE(std::filesystem::exists(Host(".DAT")));

  // The second key's index is named by word 3.
  Shown.clear();
  Open("P/KET ADAT", &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(Told("Filenév hiányzik!"));
  MaintContext* c = Open("P/KET ADAT NEVEK", &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(c->IndexOpen[1]);
  EXPECT_EQ(c->Indexes[1].KeyLength, 10);
  EXPECT_TRUE(c->Indexes[1].AllowDuplicates);
  EXPECT_TRUE(std::filesystem::exists(Host("NEVEK.idx")));
  EXPECT_FALSE(c->SearchOpen);  // no field is marked for the search file
}

TEST_F(SearchFileTest, AContextOpenedAgainClosesItsFilesFirst) {
  MaintContext* c = OpenT();
  const int files = engine::OpenFileCount();
  EXPECT_EQ(files, 3);
  ASSERT_TRUE(OpenMaintContext(*c, "P/T ADAT", nullptr, nullptr));
  EXPECT_EQ(engine::OpenFileCount(), files);
  ASSERT_TRUE(OpenMaintContext(*c, "P/KET ADAT NEVEK", nullptr, nullptr));
  EXPECT_EQ(engine::OpenFileCount(), 3);  // data file and two indexes, no search file
  EXPECT_FALSE(c->SearchOpen);
}

TEST_F(SearchFileTest, OpeningFilesCanBeSwitchedOff) {
  OpenContextFiles = false;
  bool ok = false;
  MaintContext* c = Open("P/T ADAT", &ok);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(c->DataOpen);
  EXPECT_FALSE(std::filesystem::exists(Host("ADAT.DAT")));
}

TEST_F(SearchFileTest, EmptyFilesLeavesTheDataFileItsIndexesAndSearchFileEmpty) {
  MaintContext* c = OpenT();
  Fill(*c);
  std::string key = "K001";
  engine::AddKey(c->Indexes[0], 1, key);
  EmptyFiles(*c);
  EXPECT_EQ(engine::FileLength(c->Data), 1);
  EXPECT_EQ(engine::FileLength(c->Search), 1);
  int32_t ref = 0;
  key = "K001";
  engine::FindKey(c->Indexes[0], ref, key);
  EXPECT_FALSE(engine::OpOk);
  CloseAll();
  EXPECT_EQ(ReadHost("ADAT.DAT").size(), 30u);
  EXPECT_EQ(ReadHost("ADAT.LDX").size(), 19u);
}

TEST_F(SearchFileTest, ASearchRecordOfALiveAndOfAFreeRecord) {
  MaintContext* c = OpenT();
  Bytes live = RecordOf("K009", "Dóra", "Szeged");
  Bytes search(19, 0xEE);
  BuildSearchRecord(*c, live, search, 30);
  EXPECT_EQ(std::string(search.begin(), search.begin() + 12), "K009Szeged  ");
  EXPECT_EQ(search[12], 0xEE);  // beyond the search record: left alone
  Bytes freed = live;
  freed[0] = 7;
  freed[1] = freed[2] = freed[3] = 0;
  freed[4] = 0;
  BuildSearchRecord(*c, freed, search, 30);
  EXPECT_EQ(Bytes(search.begin(), search.begin() + 5), Bytes(freed.begin(), freed.begin() + 5));
  EXPECT_EQ(std::string(search.begin() + 5, search.begin() + 12), "zeged  ");
  // A file record shorter than the fields: the missing bytes are zeros.
  BuildSearchRecord(*c, live, search, 16);
  EXPECT_EQ(std::string(search.begin() + 4, search.begin() + 6), "Sz");
  EXPECT_EQ(search[6], 0);
}

}  // namespace
}  // namespace maint::testing
