// Pages an index keeps between operations: another station's changes of
// every kind reach the keeping station's next search and walk, the store
// stays within its bound, the bytes of an index depend only on what was done
// to it (not on what was kept or when it was written), and the setting
// switches the keeping off.
#include <functional>
#include <set>
#include <utility>

#include "index_test_util.h"
#include "platform/registry.h"
#include "platform/syscall_count.h"
#include "support/syscall_counts.h"

namespace engine::testing {
namespace {

constexpr int kKeyLen = 6;
constexpr const char* kFile = "KOZOS.IDX";

using Model = std::set<std::pair<std::string, int32_t>>;

std::vector<IndexEntry> Entries(const Model& m) {
  std::vector<IndexEntry> out;
  for (const auto& [k, r] : m) out.push_back({k, r});
  return out;
}

int32_t RefOf(int n) { return n + 1; }

// One step of a change: a key added (+) or deleted (-) by number.
struct Step {
  char Op;
  int N;
};

std::vector<Step> Range(char op, int from, int to, int stride) {
  std::vector<Step> out;
  for (int n = from; n <= to; n += stride) out.push_back({op, n});
  return out;
}

void Apply(const std::vector<Step>& steps, Model& m) {
  for (const Step& s : steps) {
    const auto entry = std::make_pair(NumKey(s.N), RefOf(s.N));
    if (s.Op == '+') {
      m.insert(entry);
    } else {
      m.erase(entry);
    }
  }
}

// The steps on an index; the number of steps that failed.
int Apply(const std::vector<Step>& steps, IndexFile& ix) {
  int failures = 0;
  for (const Step& s : steps) {
    std::string k = NumKey(s.N);
    int32_t ref = RefOf(s.N);
    if (s.Op == '+') {
      AddKey(ix, ref, k);
    } else {
      DeleteKey(ix, ref, k);
    }
    failures += !OpOk;
  }
  return failures;
}

// Another station (a process with its own open file) doing the steps.
int OtherStation(const std::vector<Step>& steps) {
  const pid_t pid = Station([&steps] {
    testHost->OnStop = [](int code) { _exit(100 + code % 100); };
    IndexFile theirs;
    OpenIndex(theirs, kFile, kKeyLen, false);
    if (!OpOk) return 99;
    const int failures = Apply(steps, theirs);
    CloseIndex(theirs);
    return std::min(failures, 98);
  });
  return WaitStation(pid);
}

class IndexCacheTest : public EngineTest {
 protected:
  // The index with the even numbers 0..798, this station's descriptor open
  // on it.
  void MakeStart(IndexFile& ix, Model& model) {
    MakeIndex(ix, kFile, kKeyLen, false);
    ASSERT_TRUE(OpOk);
    const auto start = Range('+', 0, 798, 2);
    ASSERT_EQ(Apply(start, ix), 0);
    Apply(start, model);
  }

  // What this station's searches see now, against the model.
  void ExpectTree(IndexFile& ix, const Model& model, const std::vector<Step>& probes) {
    for (const Step& s : probes) {
      std::string k = NumKey(s.N);
      int32_t ref = 0;
      FindKey(ix, ref, k);
      const bool there = model.count({NumKey(s.N), RefOf(s.N)}) > 0;
      EXPECT_EQ(OpOk, there) << NumKey(s.N);
      if (there) {
        EXPECT_EQ(ref, RefOf(s.N)) << NumKey(s.N);
      }
    }
    EXPECT_EQ(WalkForward(ix), Entries(model));
    EXPECT_EQ(WalkBackward(ix), Entries(model));
  }
};

TEST_F(IndexCacheTest, AnotherStationsChangesReachTheKeptPages) {
  IndexFile ix;
  Model model;
  ASSERT_NO_FATAL_FAILURE(MakeStart(ix, model));
  // Each round's steps, made from the keys the index holds before it.
  auto all = [](const Model& m) {
    std::vector<Step> out;
    for (const auto& [k, r] : m) out.push_back({'-', r - 1});
    return out;
  };
  auto some = [all](const Model& m, int upTo) {
    std::vector<Step> out;
    for (const Step& s : all(m)) {
      if (s.N <= upTo) out.push_back(s);
    }
    return out;
  };
  struct Round {
    const char* Name;
    std::function<std::vector<Step>(const Model&)> Steps;
  };
  const std::vector<Round> rounds = {
      {"leaves split", [](const Model&) { return Range('+', 1, 199, 2); }},
      {"the root splits: a new level", [](const Model&) { return Range('+', 201, 799, 2); }},
      {"pages merge and go on the free chain", [some](const Model& m) { return some(m, 699); }},
      {"freed pages are taken again", [](const Model&) { return Range('+', 1000, 1400, 1); }},
      {"everything goes: the root is freed", all},
      {"a new first page", [](const Model&) { return Range('+', 5, 40, 5); }},
  };
  bool rootChanged = false;
  bool freed = false;
  bool reused = false;
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.Name);
    // This station reads the whole tree, so that it keeps its pages.
    EXPECT_EQ(WalkForward(ix), Entries(model));
    if (!model.empty()) {
      ASSERT_GT(KeptPageCount(ix), 0u);
    }
    const int32_t rootBefore = ix.Root;
    const int32_t freeBefore = ix.FreeCount;
    const std::vector<Step> steps = round.Steps(model);
    ASSERT_EQ(OtherStation(steps), 0);
    Apply(steps, model);
    std::vector<Step> probes = steps;
    probes.push_back({'?', 3});
    probes.push_back({'?', 798});
    ExpectTree(ix, model, probes);
    EXPECT_TRUE(TreeSound(ix));
    rootChanged = rootChanged || ix.Root != rootBefore;
    freed = freed || ix.FreeCount > freeBefore;
    reused = reused || ix.FreeCount < freeBefore;
  }
  // The rounds changed the tree in each of these ways.
  EXPECT_TRUE(rootChanged);
  EXPECT_TRUE(freed);
  EXPECT_TRUE(reused);
  // This station's own changes keep its pages and are seen at once.
  const auto mine = Range('+', 2000, 2100, 1);
  ASSERT_EQ(Apply(mine, ix), 0);
  Apply(mine, model);
  EXPECT_GT(KeptPageCount(ix), 0u);
  const int64_t reads = PagesReadFromDisk;
  ExpectTree(ix, model, mine);
  EXPECT_EQ(PagesReadFromDisk, reads);
  CloseIndex(ix);
}

TEST_F(IndexCacheTest, WithoutTheCountCheckTheOldTreeIsSeen) {
  // The check is what keeps a station from its stale pages: switched off,
  // the station goes on seeing the tree as it was when it read it.
  IndexFile ix;
  Model model;
  ASSERT_NO_FATAL_FAILURE(MakeStart(ix, model));
  CheckChangeCount = false;
  const Model before = model;
  EXPECT_EQ(WalkForward(ix), Entries(model));
  const auto steps = Range('+', 1, 199, 2);
  ASSERT_EQ(OtherStation(steps), 0);
  Apply(steps, model);
  EXPECT_EQ(WalkForward(ix), Entries(before));
  std::string k = NumKey(1);
  int32_t ref = 0;
  FindKey(ix, ref, k);
  EXPECT_FALSE(OpOk);
  // The pages it trusted are only let go with the file; with the check on,
  // the new tree is seen.
  CloseIndex(ix);
  CheckChangeCount = true;
  OpenIndex(ix, kFile, kKeyLen, false);
  ASSERT_TRUE(OpOk);
  ExpectTree(ix, model, steps);
  CloseIndex(ix);
}

// Adds and deletes enough keys for splits, merges, a level up and down and
// reuse of freed pages.
std::vector<Step> BusyWork() {
  std::vector<Step> steps;
  std::set<int> in;
  for (int n = 0; n < 3000; ++n) steps.push_back({'+', (n * 7919) % 3000});
  for (int n = 0; n < 3000; n += 3) steps.push_back({'-', (n * 104729) % 3000});
  for (const Step& s : steps) {
    if (s.Op == '+') in.insert(s.N);
    else in.erase(s.N);
  }
  for (int n = 3000; n < 3600; ++n) steps.push_back({'+', n});
  for (int n : in) {
    if (n % 2 == 0) steps.push_back({'-', n});
  }
  return steps;
}

TEST_F(IndexCacheTest, KeptPagesStayWithinTheBound) {
  struct Case {
    const char* Name;
    int32_t Mode;
  };
  for (const Case& c : {Case{"shared", ModeShared}, Case{"exclusive", ModeExclusive}}) {
    SCOPED_TRACE(c.Name);
    PageCacheLimit = 6000;  // a few pages of key length 6 (485 bytes each)
    SetOpenMode(c.Mode, 0);
    IndexFile ix;
    MakeIndex(ix, kFile, kKeyLen, false);
    ASSERT_TRUE(OpOk);
    Model model;
    int64_t most = 0;
    for (const Step& s : BusyWork()) {
      ASSERT_EQ(Apply({s}, ix), 0);
      most = std::max(most, KeptPageBytes(ix));
    }
    Apply(BusyWork(), model);
    EXPECT_GT(most, 0);
    EXPECT_LE(most, PageCacheLimit);
    EXPECT_EQ(WalkForward(ix), Entries(model));
    EXPECT_LE(KeptPageBytes(ix), PageCacheLimit);
    CloseIndex(ix);
    RestoreOpenMode();
    // What was written (in ModeExclusive: as pages left the store and at
    // the close) is the whole tree.
    OpenIndex(ix, kFile, kKeyLen, false);
    ASSERT_TRUE(OpOk);
    EXPECT_EQ(WalkForward(ix), Entries(model));
    EXPECT_TRUE(TreeSound(ix));
    CloseIndex(ix);
  }
}

TEST_F(IndexCacheTest, AnIndexsBytesDependOnlyOnWhatWasDone) {
  // The same work without kept pages, with them, and in ModeExclusive with
  // a small store (pages written late and in another order) gives the same
  // file, byte for byte: new pages start empty and freed pages hold only
  // their link.
  struct Case {
    const char* Name;
    int64_t Limit;
    int32_t Mode;
  };
  const std::vector<Case> cases = {{"nothing kept", 0, ModeShared},
                                   {"pages kept", kDefaultPageCacheLimit, ModeShared},
                                   {"exclusive, small store", 6000, ModeExclusive},
                                   {"exclusive, nothing kept", 0, ModeExclusive}};
  std::vector<Bytes> files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PageCacheLimit = c.Limit;
    SetOpenMode(c.Mode, 0);
    IndexFile ix;
    MakeIndex(ix, kFile, kKeyLen, false);
    ASSERT_TRUE(OpOk);
    ASSERT_EQ(Apply(BusyWork(), ix), 0);
    CloseIndex(ix);
    RestoreOpenMode();
    files.push_back(ReadHost(kFile));
  }
  ASSERT_GT(files[0].size(), 10u * static_cast<size_t>(IndexRecLen(kKeyLen)));
  for (size_t i = 1; i < files.size(); ++i) {
    EXPECT_TRUE(files[i] == files[0]) << cases[i].Name << " differs from " << cases[0].Name;
  }
}

TEST_F(IndexCacheTest, TheSettingSwitchesTheKeepingOff) {
  drive_.SetEnv("XDG_CONFIG_HOME", root_ + "/DATA/user");
  drive_.SetEnv("VANTOR_MACHINE_DIR", root_ + "/DATA/machine");
  auto put = [](platform::RegistryRoot root, uint32_t kib) {
    platform::RegistryKey key;
    ASSERT_EQ(key.Open(root, "Software\\Vantor\\Engine", true), platform::RegistryResult::Ok);
    ASSERT_EQ(key.WriteNumber("PageCache", kib), platform::RegistryResult::Ok);
  };
  ResetEngine();
  EXPECT_EQ(PageCacheLimit, kDefaultPageCacheLimit);
  put(platform::RegistryRoot::LocalMachine, 64);
  ResetEngine();
  EXPECT_EQ(PageCacheLimit, 64 * 1024);
  // The user's own value comes first.
  put(platform::RegistryRoot::CurrentUser, 0);
  ResetEngine();
  EXPECT_EQ(PageCacheLimit, 0);

  // Switched off, an index keeps nothing and sees every change at once.
  IndexFile ix;
  Model model;
  ASSERT_NO_FATAL_FAILURE(MakeStart(ix, model));
  EXPECT_FALSE(KeepsPages(ix));
  EXPECT_EQ(WalkForward(ix), Entries(model));
  EXPECT_EQ(KeptPageCount(ix), 0u);
  const auto steps = Range('-', 0, 400, 2);
  ASSERT_EQ(OtherStation(steps), 0);
  Apply(steps, model);
  ExpectTree(ix, model, steps);
  EXPECT_EQ(KeptPageCount(ix), 0u);
  CloseIndex(ix);
}

// What index operations cost in system calls, by class (reads, writes, lock
// tests, locks, sizes, others): with every page kept a search reads the
// header words and nothing else, and a change reads and writes the header
// under its lock and writes the one page it changed.
TEST_F(IndexCacheTest, KeptPagesSpareTheSystemCalls) {
  IndexFile ix;
  Model model;
  ASSERT_NO_FATAL_FAILURE(MakeStart(ix, model));
  IndexFile other;  // another station: its own open file
  OpenIndex(other, kFile, kKeyLen, false);
  ASSERT_TRUE(OpOk);
  struct CallCase {
    const char* Name;
    std::function<void()> Prepare;  // not counted
    std::function<void()> Op;
    platform::SyscallCounts Want;
  };
  auto find = [&ix](int n) {
    std::string k = NumKey(n);
    int32_t ref = 0;
    FindKey(ix, ref, k);
  };
  auto add = [](IndexFile& f, int n) {
    std::string k = NumKey(n);
    AddKey(f, RefOf(n), k);
  };
  auto warm = [&] { WalkForward(ix); };
  auto replace = [&ix](int from, int to) {
    std::string was = NumKey(from), now = NumKey(to);
    ReplaceKey(ix, RefOf(from), was, now);
  };
  const CallCase cases[] = {
      {"search", warm, [&] { find(102); }, {1, 0, 0, 0, 0, 0}},
      {"walk step", [&] { find(102); },
       [&] {
         int32_t ref = 0;
         std::string k;
         NextKey(ix, ref, k);
       },
       {1, 0, 0, 0, 0, 0}},
      // Header lock, header read, the leaf written, the header written and
      // let go.
      {"add into a leaf with room", warm, [&] { add(ix, 1); }, {1, 2, 0, 2, 0, 0}},
      {"delete from a leaf with room", warm,
       [&] {
         std::string k = NumKey(1);
         int32_t ref = RefOf(1);
         DeleteKey(ix, ref, k);
       },
       {1, 2, 0, 2, 0, 0}},
      // The other station's change drops the kept pages: the root and the
      // leaf are read again, and the search asks at its end whether the tree
      // stayed as it was (a lock test and a read of the count).
      {"search after another station's change", [&] { warm(), add(other, 3); },
       [&] { find(102); }, {4, 0, 1, 0, 0, 0}},
      {"add after another station's change", [&] { warm(), add(other, 5); },
       [&] { add(ix, 7); }, {3, 2, 0, 2, 0, 0}},
      // A key that changes is one change: one hold of the header lock, the
      // leaf (or the two leaves, the old key's first) and the header written.
      {"replace within a leaf", warm, [&] { replace(2, 9); }, {1, 2, 0, 2, 0, 0}},
      {"replace across two leaves", warm, [&] { replace(4, 701); }, {1, 3, 0, 2, 0, 0}},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Prepare();
    const platform::SyscallCounts before = platform::CurrentSyscallCounts();
    c.Op();
    EXPECT_TRUE(OpOk);
    EXPECT_EQ(platform::CurrentSyscallCounts() - before, c.Want);
  }
  CloseIndex(other);
  CloseIndex(ix);
}

}  // namespace
}  // namespace engine::testing
