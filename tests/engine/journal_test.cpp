// The change journal of the engine: an index change of several pages that a
// station stops in the middle is put back whole by whoever meets the index
// next (a search, a change, a station that opens the folder), and journals
// that are damaged are reported and never change a file.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "engine/index_check.h"
#include "engine/index_file.h"
#include "engine/journal.h"
#include "engine_fixture.h"
#include "platform/syscall_count.h"

namespace engine::testing {
namespace {

constexpr int kRecLen = 40;
constexpr int kKeyLen = 8;

std::string KeyOf(int id) {
  char b[16];
  std::snprintf(b, sizeof b, "K%07d", id);
  return b;
}

int pageWrites = 0;
// Stops the station inside the first split of a leaf that is the root:
// the new root's placeholder and the split page are on the disk (the page
// holding half its items), the new page and the root not; the header still
// names the old page as the root.
void StopInsideTheChange(int32_t slot, bool blockWritten) {
  if (!blockWritten || slot == 0) return;
  if (++pageWrites == 3) _exit(0);
}

class JournalTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AnswerBoxes();
    DataFile d;
    IndexFile ix;
    MakeDataFile(d, "TORN.dat", kRecLen);
    MakeIndex(ix, "TORN.idx", kKeyLen, false);
    ASSERT_TRUE(OpOk);
    CloseIndex(ix);
    CloseDataFile(d);
  }

  // A station in a child process that adds keys 1, 2, ... and is stopped
  // inside the first change of several pages (a split). Returns how many
  // keys it had added before that change.
  int StopInsideASplit() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      DataFile d;
      IndexFile ix;
      OpenDataFile(d, "TORN.dat", kRecLen);
      OpenIndex(ix, "TORN.idx", kKeyLen, false);
      if (!AttachJournal(d)) _exit(3);
      pageWrites = 0;
      IndexWriteHook = StopInsideTheChange;
      for (int id = 1; id < 1000; ++id) {
        std::string k = KeyOf(id);
        AddKey(ix, id, k);
        const char c = 'k';
        if (write(fds[1], &c, 1) != 1) _exit(4);
      }
      _exit(5);
    }
    close(fds[1]);
    int added = 0;
    char c;
    while (read(fds[0], &c, 1) == 1) ++added;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return added;
  }

  // The keys the index holds, in order, read by the full check.
  std::vector<std::string> Keys(IndexFile& ix, std::vector<std::string>* faults = nullptr) {
    const IndexCheckResult r = CheckIndex(ix, nullptr);
    if (faults) *faults = r.Faults;
    std::vector<std::string> keys;
    for (const IndexEntry& e : r.Entries) keys.push_back(e.Key);
    return keys;
  }
  static std::vector<std::string> FirstKeys(int n) {
    std::vector<std::string> keys;
    for (int id = 1; id <= n; ++id) keys.push_back(KeyOf(id));
    return keys;
  }
  // The mark in the index header: the slot + 1 of the station under way.
  int32_t HeaderMark() { return Get32(ReadHost("TORN.idx"), 23); }
};

// Each way of meeting the torn index puts it back before using it.
enum class Meet { Search, Change, Attach };
struct MeetCase {
  const char* Name;
  Meet How;
};
class TornIndexTest : public JournalTest, public ::testing::WithParamInterface<MeetCase> {};

TEST_P(TornIndexTest, AStopInsideASplitIsUndoneBeforeTheTreeIsUsed) {
  const int added = StopInsideASplit();
  ASSERT_GT(added, 0) << "the station did not stop inside a split";
  ASSERT_EQ(HeaderMark(), 1) << "the index carries no mark of the change under way";
  {
    // Without the journal's repair (a copy without the mark) the tree has
    // lost keys or fails the full check: the stop left a torn index.
    Bytes copy = ReadHost("TORN.idx");
    Put32(copy, 23, 0);
    WriteHost("COPY.idx", copy);
    IndexFile raw;
    OpenIndex(raw, "COPY.idx", kKeyLen, false);
    std::vector<std::string> faults;
    const std::vector<std::string> keys = Keys(raw, &faults);
    EXPECT_TRUE(!faults.empty() || keys != FirstKeys(added)) << "the tree was not torn";
    CloseIndex(raw);
  }
  DataFile d;
  IndexFile ix;
  OpenDataFile(d, "TORN.dat", kRecLen);
  OpenIndex(ix, "TORN.idx", kKeyLen, false);
  switch (GetParam().How) {
    case Meet::Search: {
      int32_t ref = 0;
      std::string k = KeyOf(added);
      FindKey(ix, ref, k);
      EXPECT_TRUE(OpOk);
      EXPECT_EQ(ref, added);
      break;
    }
    case Meet::Change: {
      std::string k = KeyOf(5000);
      AddKey(ix, 5000, k);
      EXPECT_TRUE(OpOk);
      break;
    }
    case Meet::Attach:
      EXPECT_TRUE(AttachJournal(d));
      break;
  }
  EXPECT_EQ(HeaderMark(), 0);
  std::vector<std::string> faults;
  std::vector<std::string> want = FirstKeys(added);
  if (GetParam().How == Meet::Change) want.push_back(KeyOf(5000));
  EXPECT_EQ(Keys(ix, &faults), want);
  EXPECT_TRUE(faults.empty()) << faults.front();
  // The change that was stopped can be made again.
  std::string k = KeyOf(added + 1);
  AddKey(ix, added + 1, k);
  EXPECT_TRUE(OpOk);
  EXPECT_TRUE(CheckIndex(ix, nullptr).Faults.empty());
  CloseIndex(ix);
  CloseDataFile(d);
}

INSTANTIATE_TEST_SUITE_P(Ways, TornIndexTest,
                         ::testing::Values(MeetCase{"Search", Meet::Search},
                                           MeetCase{"Change", Meet::Change},
                                           MeetCase{"Attach", Meet::Attach}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A key replaced in one change whose insertion splits a full leaf: the
// station is stopped inside it, after the page block and the first page
// writes. Whoever meets the index next puts back the tree of before the
// replacement, the old key in it and the new one not (the removal's page
// was still unwritten when the block was made, so its image is the old one).
TEST_F(JournalTest, AStopInsideAReplacementPutsTheWholeChangeBack) {
  // Keys 0..49: the root holds 17, the left leaf 0..16 (17 items), the
  // right leaf 18..49 (32 items, full).
  std::vector<int> ids;
  for (int id = 1; id <= 49; ++id) ids.push_back(id);
  ids.push_back(0);
  const pid_t pid = fork();
  if (pid == 0) {
    DataFile d;
    IndexFile ix;
    OpenDataFile(d, "TORN.dat", kRecLen);
    OpenIndex(ix, "TORN.idx", kKeyLen, false);
    if (!AttachJournal(d)) _exit(3);
    for (int id : ids) {
      std::string k = KeyOf(id);
      AddKey(ix, id, k);
      if (!OpOk) _exit(4);
    }
    pageWrites = 0;
    IndexWriteHook = StopInsideTheChange;
    std::string was = KeyOf(5), now = KeyOf(50);
    ReplaceKey(ix, 5, was, now);
    _exit(5);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the station did not stop inside the replacement";
  ASSERT_EQ(HeaderMark(), 1);
  DataFile d;
  IndexFile ix;
  OpenDataFile(d, "TORN.dat", kRecLen);
  OpenIndex(ix, "TORN.idx", kKeyLen, false);
  int32_t ref = 0;
  std::string k = KeyOf(5);
  FindKey(ix, ref, k);
  EXPECT_TRUE(OpOk);
  EXPECT_EQ(ref, 5);
  EXPECT_EQ(HeaderMark(), 0);
  std::vector<std::string> faults;
  std::vector<std::string> want = FirstKeys(49);
  want.insert(want.begin(), KeyOf(0));
  EXPECT_EQ(Keys(ix, &faults), want);
  EXPECT_TRUE(faults.empty()) << faults.front();
  // Made again, the replacement goes through.
  std::string was = KeyOf(5), now = KeyOf(50);
  ReplaceKey(ix, 5, was, now);
  EXPECT_TRUE(OpOk);
  want.erase(want.begin() + 5);
  want.push_back(KeyOf(50));
  EXPECT_EQ(Keys(ix, &faults), want);
  EXPECT_TRUE(faults.empty()) << faults.front();
  CloseIndex(ix);
  CloseDataFile(d);
}

// The before-images of a guarded change come from the pages the index
// keeps: a split of a kept leaf reads the header and nothing else, and a
// stop inside it is still put back (the images are the disk's bytes).
TEST_F(JournalTest, APageBlockTakesItsImagesFromTheKeptPages) {
  struct ImageCase {
    const char* Name;
    int64_t Limit;  // PageCacheLimit
    uint64_t Reads;  // of the split: the header; without kept pages the leaf and its image
  };
  for (const ImageCase c : {ImageCase{"pages kept", kDefaultPageCacheLimit, 1},
                            ImageCase{"no pages kept", 0, 3}}) {
    SCOPED_TRACE(c.Name);
    PageCacheLimit = c.Limit;
    DataFile d;
    IndexFile ix;
    MakeDataFile(d, "KEPT.dat", kRecLen);
    MakeIndex(ix, "KEPT.idx", kKeyLen, false);
    ASSERT_TRUE(AttachJournal(d));
    for (int id = 1; id <= 32; ++id) {
      std::string k = KeyOf(id);
      AddKey(ix, id, k);
    }
    std::string k = KeyOf(1);
    int32_t ref = 0;
    FindKey(ix, ref, k);
    const JournalFigures blocks = JournalCounts();
    const platform::SyscallCounts before = platform::CurrentSyscallCounts();
    k = KeyOf(33);
    AddKey(ix, 33, k);  // the full root leaf splits
    const platform::SyscallCounts calls = platform::CurrentSyscallCounts() - before;
    EXPECT_TRUE(OpOk);
    EXPECT_EQ(JournalCounts().PageBlocks, blocks.PageBlocks + 1);
    EXPECT_EQ(calls.Reads, c.Reads);
    EXPECT_TRUE(CheckIndex(ix, nullptr).Faults.empty());
    CloseIndex(ix);
    CloseDataFile(d);
    DetachJournals();
  }
}

// Journals that cannot be trusted: each is reported, and no data or index
// file changes.
struct DamageCase {
  const char* Name;
  std::function<void(Bytes&)> Damage;
  const char* Says;
};
class DamagedJournalTest : public JournalTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedJournalTest, IsReportedAndChangesNoFile) {
  // A real pending block: a station stopped after the data write of an add.
  {
    DataFile d;
    IndexFile ix;
    OpenDataFile(d, "TORN.dat", kRecLen);
    OpenIndex(ix, "TORN.idx", kKeyLen, false);
    ASSERT_TRUE(AttachJournal(d));
    Bytes rec(kRecLen, 'x');
    ChangeEntry e;
    e.Kind = 'A';
    e.Station = "test";
    e.DataName = "TORN.dat";
    e.RecLen = kRecLen;
    int32_t n = 0;
    AddRecordNoting(d, n, rec.data(), [&](int32_t chosen) {
      e.Record = chosen;
      e.After = rec;
      JournalKey k;
      k.IndexName = "TORN.idx";
      k.KeyLength = kKeyLen;
      k.HasAfter = true;
      k.After = "XXXX";
      e.Keys.push_back(k);
      ASSERT_TRUE(BeginRecordChange(d, e));
    });
    CloseIndex(ix);
    CloseDataFile(d);
    // Stopped: the slot stays claimed, the block pending.
    Bytes j = ReadHost("JOURNAL.JNL");
    ClearOpenFileTable();
    ResetJournal();
    j.resize(std::max<size_t>(j.size(), 1));
    WriteHost("JOURNAL.JNL", j);
  }
  Bytes journal = ReadHost("JOURNAL.JNL");
  journal[0] = 'J';  // slot 0 claimed by the stopped station
  GetParam().Damage(journal);
  WriteHost("JOURNAL.JNL", journal);
  const Bytes data = ReadHost("TORN.dat");
  const Bytes index = ReadHost("TORN.idx");
  std::vector<PendingBlock> pending;
  std::string why;
  ASSERT_TRUE(FindPendingBlocks("T:\\DATA", pending, why));
  ASSERT_FALSE(pending.empty());
  bool said = false;
  for (const PendingBlock& p : pending) said = said || p.Problem.find(GetParam().Says) != std::string::npos;
  EXPECT_TRUE(said) << pending.front().Problem;
  std::vector<std::string> problems;
  EXPECT_EQ(RecoverFolder("T:\\DATA", &problems), 0);
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(ReadHost("TORN.dat"), data);
  EXPECT_EQ(ReadHost("TORN.idx"), index);
}

void At(Bytes& b, size_t at, uint8_t v) {
  if (b.size() <= at) b.resize(at + 1, 0);
  b[at] = v;
}
constexpr size_t kBlock = 65536;  // slot 0's record block

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedJournalTest,
    ::testing::Values(
        DamageCase{"CutShort", [](Bytes& b) { b.resize(kBlock + 40); }, "cut short"},
        DamageCase{"Garbage",
                   [](Bytes& b) {
                     for (size_t i = kBlock; i < kBlock + 64 && i < b.size(); ++i) b[i] = 0x5A;
                   },
                   "not a journal block"},
        DamageCase{"NewerVersion", [](Bytes& b) { At(b, kBlock + 4, 9); }, "newer version"},
        DamageCase{"ChecksumFails", [](Bytes& b) { At(b, kBlock + 40, b[kBlock + 40] ^ 0xFF); },
                   "checksum"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(JournalTest, ABlockNamingAMissingFileChangesNothing) {
  DataFile d;
  OpenDataFile(d, "TORN.dat", kRecLen);
  ASSERT_TRUE(AttachJournal(d));
  ChangeEntry e;
  e.Kind = 'A';
  e.Station = "test";
  e.DataName = "GONE.dat";
  e.RecLen = kRecLen;
  e.Record = 1;
  e.After = Bytes(kRecLen, 'x');
  ASSERT_TRUE(BeginRecordChange(d, e));
  CloseDataFile(d);
  ClearOpenFileTable();
  Bytes journal = ReadHost("JOURNAL.JNL");
  ResetJournal();
  journal[0] = 'J';
  WriteHost("JOURNAL.JNL", journal);
  const Bytes data = ReadHost("TORN.dat");
  std::vector<std::string> problems;
  EXPECT_EQ(RecoverFolder("T:\\DATA", &problems), 0);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("GONE.dat is not there"), std::string::npos) << problems[0];
  EXPECT_EQ(ReadHost("TORN.dat"), data);
  EXPECT_FALSE(std::filesystem::exists(Host("GONE.dat")));
}

// The block bodies read back exactly, and every cut of one is refused.
TEST(JournalFormatTest, BodiesReadBackAndCutsAreRefused) {
  ChangeEntry e;
  e.Kind = 'M';
  e.Station = "pc1 pid 7";
  e.DataName = "VEVO.DAT";
  e.RecLen = 20;
  e.Record = 17;
  e.Before = Bytes(20, 1);
  e.After = Bytes(20, 2);
  e.Keys.push_back({"VEVO.IDX", 6, false, true, true, "A1", "B2"});
  e.Keys.push_back({"VEVONEV.idx", 20, true, true, false, "ANNA", ""});
  e.SearchName = "VEVO.LDX";
  e.SearchRecLen = 30;
  e.SearchAfter = Bytes(30, 3);
  const Bytes body = EncodeChangeEntry(e);
  ChangeEntry back;
  std::string why;
  ASSERT_TRUE(DecodeChangeEntry(body, back, why)) << why;
  EXPECT_EQ(EncodeChangeEntry(back), body);
  for (size_t cut = 0; cut < body.size(); ++cut) {
    EXPECT_FALSE(DecodeChangeEntry(std::span(body).first(cut), back, why)) << cut;
  }
  PageUndo u;
  u.Station = "pc1";
  u.IndexName = "VEVO.IDX";
  u.RecLen = 485;
  u.SlotCount = 9;
  u.HeaderWords = Bytes(23, 4);
  u.Pages.push_back({3, Bytes(485, 5)});
  const Bytes pages = EncodePageUndo(u);
  PageUndo uback;
  ASSERT_TRUE(DecodePageUndo(pages, uback, why)) << why;
  EXPECT_EQ(EncodePageUndo(uback), pages);
  for (size_t cut = 0; cut < pages.size(); cut += 7) {
    EXPECT_FALSE(DecodePageUndo(std::span(pages).first(cut), uback, why)) << cut;
  }
}

}  // namespace
}  // namespace engine::testing
