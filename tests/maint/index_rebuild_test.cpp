// Indexes rebuilt from the keys of a parameter section.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/external_sort.h"
#include "engine/index_file.h"
#include "engine/rebuild.h"
#include "maint/index_rebuild.h"
#include "maint/maint_fixture.h"

namespace maint::testing {
namespace {

using engine::testing::Bytes;

// The fixture writes parameter section *T and a one-byte P.pr4. The file's presence is what
// matters, since without it RebuildIndexes returns NoPr4.
class IndexRebuildTest : public MaintTest {
 protected:
  void SetUp() override {
    MaintTest::SetUp();
    engine::SetRebuildRefreshEvery(1000);
    // The sort's default reservation is slow under the sanitizers.
    engine::SetSortBudget(int64_t{16} << 20);
    // Key 1: KOD; key 2 (line F3): VAROS + NEV with duplicates; key 3 has
    // no part field at all.
    WriteParam("P.tr4", {"*T", "F1 4 30 0", "F3 18 0 1", "F2 5 0 1", " C 4 P1 X1 Y10 *KOD",
                         " C 10 P5 X2 Y10 *NEV", " C 8 P15 X3 Y10 *VAROS",
                         "L 1 1 40 10 F 1(1) F 3(3,2) F 2"});
    // The content of P.pr4 is irrelevant.
    WriteHost("P.pr4", Bytes{'x'});
  }
  // Fill adds three 30-byte records out of key order. Their references follow the order of adding
  // (K003 is 1, K001 is 2, K002 is 3), so the rebuilt index order can be checked against them.
  void Fill() {
    bool ok = false;
    MaintContext* c = Open("P/T ADAT VAROSOK HARMAS", &ok);
    ASSERT_TRUE(ok);
    const char* rows[] = {"K003Cili      Vác     ", "K001Anna      Pécs    ",
                          "K002Béla      Pécs    "};
    for (const char* r : rows) {
      // The record is space-filled to its full length first, because each row's text is shorter
      // than 30 bytes.
      Bytes rec(30, ' ');
      const std::string cp = platform::Utf8ToCp852(r);
      std::memcpy(rec.data(), cp.data(), cp.size());
      int32_t n = 0;
      engine::AddRecord(c->Data, n, rec.data());
    }
    // Everything is closed, so the tests delete and rebuild indexes of files no context holds.
    CloseAll();
  }
  // The keys of an index in order, each with its reference.
  std::vector<std::string> Keys(const std::string& name, int length, bool dup) {
    // Keys walks the index from the start with ClearKey and NextKey until OpOk turns false. Each
    // key is joined to its reference, as in "K001@2".
    engine::IndexFile ix;
    engine::OpenIndex(ix, name, length, dup);
    EXPECT_TRUE(engine::OpOk) << name;
    std::vector<std::string> out;
    engine::ClearKey(ix);
    while (true) {
      int32_t ref = 0;
      std::string key;
      engine::NextKey(ix, ref, key);
      if (!engine::OpOk) break;
      out.push_back(key + "@" + std::to_string(ref));
    }
    engine::CloseIndex(ix);
    return out;
  }
};

TEST_F(IndexRebuildTest, DescriptionLinesOfTheKeys) {
  bool ok = false;
  MaintContext* c = Open("P/T ADAT $NEMNYIT$", &ok);
  ASSERT_TRUE(ok);
  CurrentContext = c;
  // Each line gives the index name, the file, record length 30 and the duplicates flag, then a
  // position and length per part. For key 1, KOD at P1 with length 4 gives "1 4". Key 2 gives
  // VAROS "15 8" then NEV "5 10".
  EXPECT_EQ(IndexDescriptionLine("ADAT", "ADAT", 1), "ADAT ADAT 30 0 1 4 ");
  EXPECT_EQ(IndexDescriptionLine("ADAT", "V", 2), "ADAT V 30 1 15 8 5 10 ");
  // A key without part fields: the line ends after the duplicates flag.
  EXPECT_EQ(IndexDescriptionLine("ADAT", "X", 3), "ADAT X 30 1 ");
}

TEST_F(IndexRebuildTest, EveryNamedIndexIsRebuiltFromTheRecords) {
  Fill();
  std::filesystem::remove(Host("ADAT.IDX"));
  std::filesystem::remove(Host("VAROSOK.idx"));
  MaintContext outer;
  CurrentContext = &outer;
  // The name list picks which indexes to rebuild. The caller's context must be current again
  // afterwards, with its files marked open.
  EXPECT_EQ(RebuildIndexes(false, "P/T", "ADAT", "ADAT VAROSOK"), IndexRebuildResult::Done);
  EXPECT_EQ(CurrentContext, &outer);
  EXPECT_TRUE(OpenContextFiles);
  EXPECT_EQ(Keys("ADAT.IDX", 4, false),
            (std::vector<std::string>{"K001@2", "K002@3", "K003@1"}));
  // Key 2 joins VAROS (8) and NEV (10) into 18 bytes in upper case and allows duplicates, so both
  // Pécs rows sort by name.
  EXPECT_EQ(Keys("VAROSOK.idx", 18, true),
            (std::vector<std::string>{platform::Utf8ToCp852("PÉCS    ANNA      @2"),
                                      platform::Utf8ToCp852("PÉCS    BÉLA      @3"),
                                      platform::Utf8ToCp852("VÁC     CILI      @1")}));
}

TEST_F(IndexRebuildTest, AShorterNameListRebuildsOnlyTheNamedIndexes) {
  Fill();
  std::filesystem::remove(Host("ADAT.IDX"));
  std::filesystem::remove(Host("VAROSOK.idx"));
  EXPECT_EQ(RebuildIndexes(false, "P/T", "ADAT", "ADAT"), IndexRebuildResult::Done);
  EXPECT_TRUE(std::filesystem::exists(Host("ADAT.idx")));
  EXPECT_FALSE(std::filesystem::exists(Host("VAROSOK.idx")));
}

TEST_F(IndexRebuildTest, WithoutThePr4NothingIsRebuilt) {
  Fill();
  std::filesystem::remove(Host("P.pr4"));
  std::filesystem::remove(Host("ADAT.IDX"));
  // Without P.pr4 the rebuild stops with a message on screen, and the deleted index stays missing.
  EXPECT_EQ(RebuildIndexes(false, "P/T", "ADAT", "ADAT"), IndexRebuildResult::NoPr4);
  EXPECT_TRUE(ScreenHolds("P.pr4 nincs"));
  EXPECT_FALSE(std::filesystem::exists(Host("ADAT.IDX")));
  EXPECT_TRUE(OpenContextFiles);
}

TEST_F(IndexRebuildTest, AnUnreadableSectionIsTold) {
  // A section that cannot be read is reported with its name, and no data file is created.
  EXPECT_EQ(RebuildIndexes(false, "P/NINCS", "ADAT", "ADAT"), IndexRebuildResult::BadSection);
  EXPECT_TRUE(Told("Hiba a paraméter beolvasásban!"));
  EXPECT_TRUE(Told("P/NINCS"));
  EXPECT_TRUE(OpenContextFiles);
  EXPECT_FALSE(std::filesystem::exists(Host("ADAT.DAT")));
}

}  // namespace
}  // namespace maint::testing
