// The rebuild's index against the index that plain AddKey calls give for the
// same entries in the rebuild's order (key ascending as the records hold it,
// equal keys highest record first), compared byte for byte.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/external_sort.h"
#include "engine/index_file.h"
#include "engine/rebuild.h"

namespace engine::testing {
namespace {

constexpr int kRh = 120;
constexpr int kRecords = 3000;
constexpr int kKeyLength = 26;  // parts 5 20 and 30 6

using Entry = std::pair<std::string, int32_t>;  // key as the record holds it, record

// The bytes of an index file that carry meaning: the header's 23 bytes, and
// of every page its count, left child and items 1..count. The unused bytes
// after a page's last item are left out.
Bytes MeaningfulBytes(const Bytes& file, int keyLength) {
  const size_t recLen = 32 * static_cast<size_t>(keyLength) + 293;
  const size_t item = static_cast<size_t>(keyLength) + 9;
  Bytes out;
  if (file.size() < recLen) return file;
  out.insert(out.end(), file.begin(), file.begin() + kChangeCountEnd);
  for (size_t at = recLen; at + recLen <= file.size(); at += recLen) {
    const size_t used = 5 + std::min<size_t>(file[at], 32) * item;
    out.insert(out.end(), file.begin() + static_cast<long>(at),
               file.begin() + static_cast<long>(at + used));
  }
  return out;
}

// FNV-1a, 64 bits.
uint64_t Digest(const Bytes& b) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t c : b) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The test's host, noting whether the sort had its work file while the
// rebuild showed its counts (the output reads the sorted runs from there).
class WorkFileWatchingHost : public TestHost {
 public:
  bool SawWorkFile = false;
  void ShowCount(std::string_view text, bool send) override {
    SawWorkFile = SawWorkFile || !SortWorkFileName().empty();
    TestHost::ShowCount(text, send);
  }
};

class RebuildSameIndexTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SetRebuildRefreshEvery(1000);
    SetSortBudget(int64_t{16} << 20);
  }

  // kRecords records whose name (bytes 5..24) and city (30..35) come from
  // `names` and `cities` values; a quarter of the names are lower case, so
  // that the order of the raw keys differs from the order of the stored
  // (upper-case) keys and keys that differ in case only are equal. Every
  // seventh slot is deleted again.
  std::vector<Entry> MakeData(int names, int cities, uint32_t seed) {
    std::mt19937 rng(seed);
    DataFile f;
    MakeDataFile(f, "VEVO.dat", kRh);
    EXPECT_TRUE(OpOk);
    std::vector<Entry> live;
    for (int i = 1; i <= kRecords; ++i) {
      Bytes r(kRh, '-');
      r[4] = 1;
      const uint32_t n = rng() % static_cast<uint32_t>(names);
      char name[21];
      std::snprintf(name, sizeof name, "%s%-16u", rng() % 4 == 0 ? "nev " : "NEV ", n);
      std::copy(name, name + 20, r.begin() + 4);
      const uint32_t c = rng() % static_cast<uint32_t>(cities);
      char city[12];
      std::snprintf(city, sizeof city, "C%05u", c);
      std::copy(city, city + 6, r.begin() + 29);
      int32_t rec = 0;
      AddRecord(f, rec, r.data());
      EXPECT_EQ(rec, i);
      live.emplace_back(std::string(name, 20) + std::string(city, 6), rec);
    }
    for (int n = 7; n <= kRecords; n += 7) DeleteRecord(f, n);
    CloseDataFile(f);
    live.erase(std::remove_if(live.begin(), live.end(),
                              [](const Entry& e) { return e.second % 7 == 0; }),
               live.end());
    return live;
  }

  // PLAIN.idx: the entries added one by one in the rebuild's order to an
  // index made in the shared mode. The records that it refuses, in order.
  std::vector<int32_t> BuildPlain(std::vector<Entry> entries, bool dups) {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    SetOpenMode(ModeShared, 0);
    IndexFile ix;
    MakeIndex(ix, "PLAIN.idx", kKeyLength, dups);
    EXPECT_TRUE(OpOk);
    std::vector<int32_t> refused;
    for (Entry& e : entries) {
      AddKey(ix, e.second, e.first);
      if (!OpOk) refused.push_back(e.second);
    }
    CloseIndex(ix);
    RestoreOpenMode();
    return refused;
  }

  // The records listed in the rebuild's error file, in order.
  std::vector<int32_t> ErrorFileRecords() {
    std::vector<int32_t> out;
    if (!std::filesystem::exists(Host("VEVO1_hiba.txt"))) return out;
    const Bytes b = ReadHost("VEVO1_hiba.txt");
    const std::string all(b.begin(), b.end());
    size_t at = all.find('\n');
    while (at != std::string::npos && at + 1 < all.size()) {
      out.push_back(std::stoi(all.substr(at + 1, 10)));
      at = all.find('\n', at + 1);
    }
    return out;
  }
};

TEST_F(RebuildSameIndexTest, RebuildGivesTheIndexOfPlainAddsInItsOrder) {
  struct Case {
    const char* What;
    bool Dups;
    int Names, Cities;
    uint32_t Seed;
    // The meaningful bytes' digest of the index this fixed input gives, so
    // that a change of tree shape shows even when both paths change alike.
    uint64_t Digest;
    // The sort's budget: 16 MB holds every sort record; 64 KB holds about
    // 1,400 of the 2,572 and sends the runs through the work file.
    int64_t Budget;
  } cases[] = {
      {"duplicates, about 20 records a key", true, 60, 2, 5, 0x8d0a51e64bf24c43ull,
       int64_t{16} << 20},
      {"unique key, some equal keys refused", false, 20000, 2, 9, 0xc656d59800508b6dull,
       int64_t{16} << 20},
      {"duplicates, sorted in runs through the work file", true, 60, 2, 5,
       0x8d0a51e64bf24c43ull, kClassicSortBudget},
      {"unique key, sorted in runs through the work file", false, 20000, 2, 9,
       0xc656d59800508b6dull, kClassicSortBudget},
  };
  WorkFileWatchingHost host;
  SetHost(&host);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    SetSortBudget(c.Budget);
    host.SawWorkFile = false;
    const std::vector<Entry> live = MakeData(c.Names, c.Cities, c.Seed);
    const std::vector<int32_t> refused = BuildPlain(live, c.Dups);
    EXPECT_EQ(refused.empty(), c.Dups) << refused.size() << " of " << live.size() << " refused";

    Shown.clear();
    answering = term_;
    ui::BeforeWaitHook = [] { answering->ScriptBytes("N"); };
    RebuildIndex(false, std::string("VEVO VEVO1 120 ") + (c.Dups ? "1" : "0") + " 5 20 30 6");
    ui::BeforeWaitHook = nullptr;
    ASSERT_TRUE(LastRebuild().Built);
    EXPECT_EQ(host.SawWorkFile, c.Budget == kClassicSortBudget);
    EXPECT_EQ(LastRebuild().Added, static_cast<int32_t>(live.size() - refused.size()));
    EXPECT_EQ(ErrorFileRecords(), refused);

    const Bytes rebuilt = ReadHost("VEVO1.idx");
    const Bytes plain = ReadHost("PLAIN.idx");
    ASSERT_EQ(rebuilt.size(), plain.size());
    EXPECT_TRUE(rebuilt == plain) << "the files differ";
    const Bytes meaningful = MeaningfulBytes(plain, kKeyLength);
    EXPECT_TRUE(MeaningfulBytes(rebuilt, kKeyLength) == meaningful);
    Bytes shape = meaningful;  // the change count left out
    std::fill(shape.begin() + kChangeCountAt, shape.begin() + kChangeCountEnd, 0);
    EXPECT_EQ(Digest(shape), c.Digest) << std::hex << Digest(shape);
  }
  SetHost(testHost);
}

}  // namespace
}  // namespace engine::testing
