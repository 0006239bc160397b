// The backup of a context's files while another station changes them: a
// child process changes records through its own descriptors, and every copy
// taken meanwhile holds files that agree with each other (every index the
// keys of the copy's live records, the search file their search records),
// with each change of the other station whole or absent.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "engine/journal.h"
#include "engine/locking.h"
#include "maint/backup.h"
#include "maint/two_stations_fixture.h"
#include "text/strings.h"

namespace maint::testing {
namespace {

using Op = SampleOp;

// What the test and the changing station share.
struct Shared {
  std::atomic<int> Stop{0};
  std::atomic<int> Changes{0};
};

class BackupTest : public TwoStationTest {
 protected:
  // A backup into T:\<folder> (made here).
  BackupResult BackUp(const std::string& folder) {
    std::filesystem::create_directories(root_ + "/" + folder);
    return BackupContext(*c, "T:\\" + folder);
  }

  // The copy in T:\<folder> agrees with itself; its live codes in record
  // order.
  std::vector<std::string> ExpectSoundCopy(const std::string& folder) {
    const std::string at = "T:\\" + folder + "\\";
    auto data = std::make_unique<engine::DataFile>();
    auto search = std::make_unique<engine::DataFile>();
    std::vector<std::unique_ptr<engine::IndexFile>> own;
    std::vector<engine::IndexFile*> indexes;
    engine::OpenDataFile(*data, at + "VEVO.DAT", c->RecLen);
    EXPECT_TRUE(engine::OpOk);
    if (!engine::OpOk) return {};
    for (int k = 1; k <= c->KeyCount; ++k) {
      const engine::IndexFile& ix = c->Indexes[static_cast<size_t>(k - 1)];
      own.push_back(std::make_unique<engine::IndexFile>());
      engine::OpenIndex(*own.back(), at + engine::NameWithoutFolder(ix.Name), ix.KeyLength,
                        ix.AllowDuplicates);
      EXPECT_TRUE(engine::OpOk) << ix.Name;
      indexes.push_back(own.back().get());
    }
    engine::OpenDataFile(*search, at + "VEVO.LDX", c->Search.RecLen);
    EXPECT_TRUE(engine::OpOk);
    ExpectAgree(*data, indexes, search.get());
    std::vector<std::string> codes = Codes(data.get());
    for (auto& ix : own) engine::CloseIndex(*ix);
    engine::CloseDataFile(*search);
    engine::CloseDataFile(*data);
    return codes;
  }

  // The other station: adds, corrections (of the code and the name, or of
  // the name alone) and removals of records K100.. at random until it is
  // told to stop, pausing inside each change as a slow station would.
  // Returns its failures.
  int ChangeInALoop(Shared& shared) {
    ChangeStepHook = [](ChangeStep, int) { usleep(300); };
    std::mt19937 random(11);
    for (auto& [n, w] : LiveRecords()) codes_[Get(w, "KOD")] = n;
    int failures = 0;
    const pid_t parent = getppid();
    // A test that ended without telling it stops it too.
    while (!shared.Stop.load() && getppid() == parent) {
      const unsigned r = static_cast<unsigned>(random() % 10);
      if (codes_.size() < 20 || r < 4) {
        failures += !AddOne(random);
      } else if (r < 8) {
        failures += !CorrectOne(random, r < 6);
      } else {
        failures += !RemoveOne(random);
      }
      shared.Changes.fetch_add(1);
    }
    return failures;
  }

 private:
  std::string FreeCode(std::mt19937& random) {
    for (;;) {
      const std::string code = "K" + std::to_string(100 + random() % 300);
      if (!codes_.count(code)) return code;
    }
  }
  std::string AnyCode(std::mt19937& random) {
    auto it = codes_.begin();
    std::advance(it, static_cast<long>(random() % codes_.size()));
    return it->first;
  }
  // The record of the code in the work record (read for update when asked).
  Work Load(const std::string& code, bool forUpdate) {
    const int32_t ref = codes_.at(code);
    if (forUpdate) {
      engine::ReadRecordForUpdate(c->Data, ref, c->Record.data());
    } else {
      engine::ReadRecord(c->Data, ref, c->Record.data());
    }
    Work w = Empty();
    LoadFromFileRecord(c->Fields, c->Record, w);
    c->RecordNo = ref;
    return w;
  }
  bool AddOne(std::mt19937& random) {
    const std::string code = FreeCode(random);
    Work w = Customer(code, "Név " + std::to_string(random() % 1000), "Szeged");
    const int32_t n = StoreNewRecordQuiet(w, false);
    if (n > 0) codes_[code] = n;
    return n > 0;
  }
  bool CorrectOne(std::mt19937& random, bool newCode) {
    const std::string code = AnyCode(random);
    Work w = Load(code, true);
    const Work old = w;
    const std::string to = newCode ? FreeCode(random) : code;
    Set(w, "KOD", to);
    Set(w, "NEV", "Javított " + std::to_string(random() % 1000));
    if (!UpdateRecordQuiet(old, w, false)) return false;
    const int32_t n = codes_.at(code);
    codes_.erase(code);
    codes_[to] = n;
    return true;
  }
  bool RemoveOne(std::mt19937& random) {
    const std::string code = AnyCode(random);
    Work w = Load(code, false);
    if (!RemoveRecordQuiet(w, false)) return false;
    codes_.erase(code);
    return true;
  }

  std::map<std::string, int32_t> codes_;
};

// --- A station stopped inside its change ----------------------------------------------

struct MidChangeCase {
  const char* Name;
  Op Operation;
  ChangeStep Step;
  int Key;            // for KeyWritten: the key after which the station stands
  bool HoldsHeader;   // the station holds the data file's header lock there
  bool Whole;         // the copy shows the change (otherwise not at all)
};

ChangeStep standAt;
int standKey = 0;
bool standHoldsHeader = false;
int toParent = -1, fromParent = -1;

// The child's hook: at the step it tells the parent and waits for it; a
// station that holds a header lock there goes on by itself after a while
// (the backup waits for that lock).
void StandHere(ChangeStep step, int key) {
  if (step != standAt || (step == ChangeStep::KeyWritten && key != standKey)) return;
  const char s = 's';
  if (write(toParent, &s, 1) != 1) _exit(4);
  pollfd p{fromParent, POLLIN, 0};
  if (standHoldsHeader) {
    poll(&p, 1, 300);
    return;
  }
  char go;
  if (read(fromParent, &go, 1) != 1) _exit(5);
}

class MidChangeTest : public BackupTest, public ::testing::WithParamInterface<MidChangeCase> {};

TEST_P(MidChangeTest, TheCopyHoldsTheOtherStationsChangeWholeOrNotAtAll) {
  const MidChangeCase& t = GetParam();
  Prepare();
  int up[2], down[2];
  ASSERT_EQ(pipe(up), 0);
  ASSERT_EQ(pipe(down), 0);
  standAt = t.Step;
  standKey = t.Key;
  standHoldsHeader = t.HoldsHeader;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    toParent = up[1];
    fromParent = down[0];
    ChangeSample(t.Operation, StandHere);
    _exit(0);
  }
  char got = 0;
  ASSERT_EQ(read(up[0], &got, 1), 1);
  Reopen();
  const BackupResult r = BackUp("MENT");
  ASSERT_EQ(write(down[1], "g", 1), 1);
  EXPECT_EQ(engine::testing::WaitStation(child), 0);
  for (int fd : {up[0], up[1], down[0], down[1]}) close(fd);
  EXPECT_EQ(r.Outcome, BackupOutcome::kDone) << (r.Faults.empty() ? r.File : r.Faults.front());
  EXPECT_EQ(r.Files, 4);  // data file, two indexes, search file
  EXPECT_EQ(ExpectSoundCopy("MENT"), CodesAfter(t.Operation, t.Whole));
  // The station's own change went on to its end in the files themselves.
  ExpectConsistent();
  EXPECT_EQ(Codes(), CodesAfter(t.Operation, true));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MidChangeTest,
    ::testing::Values(
        MidChangeCase{"AddHoldingTheHeader", Op::Add, ChangeStep::DataWritten, 0, true, true},
        MidChangeCase{"AddBeforeItsKeys", Op::Add, ChangeStep::SearchWritten, 0, false, true},
        MidChangeCase{"AddBetweenTwoKeys", Op::Add, ChangeStep::KeyWritten, 1, false, true},
        MidChangeCase{"CorrectBeforeAnyKey", Op::Correct, ChangeStep::Journaled, 0, false, false},
        MidChangeCase{"CorrectBetweenTwoKeys", Op::Correct, ChangeStep::KeyWritten, 1, false, false},
        MidChangeCase{"CorrectBeforeTheDataWrite", Op::Correct, ChangeStep::KeyWritten, 2, false, false},
        MidChangeCase{"CorrectBeforeTheSearchRecord", Op::Correct, ChangeStep::DataWritten, 0, false, true},
        MidChangeCase{"CorrectWritten", Op::Correct, ChangeStep::Written, 0, false, true},
        MidChangeCase{"RemoveBetweenTwoKeys", Op::Remove, ChangeStep::KeyWritten, 1, false, false},
        MidChangeCase{"RemoveHoldingTheHeader", Op::Remove, ChangeStep::SearchWritten, 0, true, true},
        MidChangeCase{"RemoveWritten", Op::Remove, ChangeStep::Written, 0, false, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- A correction written while the files are read -------------------------------------

// The other station's correction has its keys in and writes its data record
// and search record (under the records' own locks, which the backup does not
// wait for) between the copies of two files: right before the copy of the
// file named.
class WrittenDuringTheCopyTest : public BackupTest,
                                 public ::testing::WithParamInterface<const char*> {
 protected:
  void TearDown() override {
    ResetBackup();
    BackupTest::TearDown();
  }
};

int up[2] = {-1, -1}, down[2] = {-1, -1};
const char* goBefore = "";

void CorrectionSteps(ChangeStep step, int key) {
  if (step == ChangeStep::KeyWritten && key == 2) {
    // Keys in: the parent takes its header locks, then lets this go on.
    if (write(up[1], "s", 1) != 1) _exit(4);
    char go;
    if (read(down[0], &go, 1) != 1) _exit(5);
  } else if (step == ChangeStep::Written) {
    if (write(up[1], "w", 1) != 1) _exit(6);
  }
}

void GoOnBeforeFile(std::string_view name) {
  if (text::UpperOem(name) != goBefore) return;
  char got = 0;
  if (write(down[1], "g", 1) != 1 || read(up[0], &got, 1) != 1 || got != 'w') {
    ADD_FAILURE() << "the station did not finish its correction";
  }
}

TEST_P(WrittenDuringTheCopyTest, TheCopyHoldsTheCorrectionWholeOrNotAtAll) {
  Prepare();
  ASSERT_EQ(pipe(up), 0);
  ASSERT_EQ(pipe(down), 0);
  goBefore = GetParam();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Reopen();
    ChangeStepHook = CorrectionSteps;
    c->RecordNo = n2_;
    engine::ReadRecordForUpdate(c->Data, n2_, c->Record.data());
    Work old = Customer("B2", "Béla", "Eger");
    Work w = Customer("B7", "Bálint", "Eger");
    _exit(UpdateRecordQuiet(old, w, false) ? 0 : 1);
  }
  char got = 0;
  ASSERT_EQ(read(up[0], &got, 1), 1);
  Reopen();
  BackupCopyHook = GoOnBeforeFile;
  const BackupResult r = BackUp("MENT");
  EXPECT_EQ(engine::testing::WaitStation(child), 0);
  for (int* p : {up, down}) {
    close(p[0]);
    close(p[1]);
  }
  EXPECT_EQ(r.Outcome, BackupOutcome::kDone) << (r.Faults.empty() ? r.File : r.Faults.front());
  const std::vector<std::string> codes = ExpectSoundCopy("MENT");
  EXPECT_TRUE(codes == (std::vector<std::string>{"A1", "B2"}) ||
              codes == (std::vector<std::string>{"A1", "B7"}))
      << ::testing::PrintToString(codes);
}

INSTANTIATE_TEST_SUITE_P(BeforeTheCopyOf, WrittenDuringTheCopyTest,
                         ::testing::Values("VEVO.DAT", "VEVO.IDX", "VEVONEV.IDX", "VEVO.LDX"),
                         [](const auto& info) {
                           std::string name = info.param;
                           name.erase(name.find('.'), 1);
                           return name;
                         });

// --- A station that keeps changing records ---------------------------------------------

TEST_F(BackupTest, TenBackupsWhileAnotherStationChangesRecordsAllPassTheCheck) {
  Prepare(30);
  void* m = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(m, MAP_FAILED);
  Shared* shared = new (m) Shared;
  const pid_t other = engine::testing::Station([this, shared] {
    Reopen();
    return ChangeInALoop(*shared);
  });
  Reopen();
  for (int i = 1; i <= 10 && !HasFatalFailure(); ++i) {
    // Some changes between two backups.
    const int changes = shared->Changes.load();
    for (int wait = 0; wait < 2000 && shared->Changes.load() < changes + 5; ++wait) usleep(1000);
    const std::string folder = "MENT" + std::to_string(i);
    const BackupResult r = BackUp(folder);
    EXPECT_EQ(r.Outcome, BackupOutcome::kDone)
        << "backup " << i << ": " << (r.Faults.empty() ? r.File : r.Faults.front());
    SCOPED_TRACE("backup " + std::to_string(i));
    const std::vector<std::string> codes = ExpectSoundCopy(folder);
    EXPECT_GE(codes.size(), 2u);
  }
  shared->Stop = 1;
  EXPECT_EQ(engine::testing::WaitStation(other), 0);
  EXPECT_GT(shared->Changes.load(), 50) << "the other station hardly worked";
  ExpectConsistent();
  munmap(m, sizeof(Shared));
}

}  // namespace
}  // namespace maint::testing
