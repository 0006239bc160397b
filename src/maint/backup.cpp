// The backup of a context's files at one moment (backup.h).
#include "maint/backup.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/data_file.h"
#include "engine/index_check.h"
#include "engine/index_file.h"
#include "engine/journal.h"
#include "engine/locking.h"
#include "engine/status.h"
#include "platform/dos_file.h"
#include "platform/io_codes.h"
#include "text/strings.h"

namespace maint {

void (*BackupCopyHook)(std::string_view name) = nullptr;

void ResetBackup() { BackupCopyHook = nullptr; }

namespace {

namespace io = platform::io;

// How often the copy is taken before the answer is kBusy, and the pause
// before a new try grows by this much each time.
constexpr int kCopyTries = 10;
constexpr auto kTryPause = std::chrono::milliseconds(10);

// The context's files in the order a change takes their header locks.
std::vector<engine::DataFile*> FilesInLockOrder(MaintContext& c) {
  std::vector<engine::DataFile*> files{&c.Data};
  for (int k = 1; k <= c.KeyCount; ++k) {
    if (c.IndexOpen[static_cast<size_t>(k - 1)]) files.push_back(&c.Indexes[static_cast<size_t>(k - 1)]);
  }
  if (c.SearchOpen) files.push_back(&c.Search);
  return files;
}

std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
  return path + std::string(name);
}

// The header locks of the files, held while the object lives.
class HeaderLocks {
 public:
  explicit HeaderLocks(const std::vector<engine::DataFile*>& files) {
    for (engine::DataFile* f : files) {
      if (engine::HoldsLock(*f, 0)) continue;
      engine::LockRecord(*f, 0);
      taken_.push_back(f);
    }
  }
  HeaderLocks(const HeaderLocks&) = delete;
  HeaderLocks& operator=(const HeaderLocks&) = delete;
  ~HeaderLocks() {
    for (auto it = taken_.rbegin(); it != taken_.rend(); ++it) engine::UnlockRecord(**it, 0);
  }

 private:
  std::vector<engine::DataFile*> taken_;
};

// Copies the whole file through its own open file (which holds its header
// lock; other stations' record locks are read over: a record another
// station writes meanwhile is put right from the journal afterwards).
// False with the failing file's name.
bool CopyOut(engine::DataFile& f, const std::string& target, std::string& failed) {
  platform::DosFile out;
  if (platform::CreateFile(target, out) != io::kOk) {
    failed = target;
    return false;
  }
  int64_t size = 0;
  if (f.Handle.Size(size) != io::kOk) {
    failed = f.Name;
    return false;
  }
  std::vector<uint8_t> block(65536);
  for (int64_t at = 0; at < size;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(size - at, int64_t(block.size())));
    size_t got = 0;
    if (f.Handle.Seek(at) != io::kOk || f.Handle.ReadLockedRange(block.data(), want, &got) != io::kOk ||
        got != want) {
      failed = f.Name;
      return false;
    }
    if (out.Write(block.data(), got) != io::kOk) {
      failed = target;
      return false;
    }
    at += static_cast<int64_t>(got);
  }
  if (out.Close() != io::kOk) {
    failed = target;
    return false;
  }
  return true;
}

bool SameName(std::string_view a, std::string_view b) {
  return text::UpperOem(engine::NameWithoutFolder(a)) == text::UpperOem(engine::NameWithoutFolder(b));
}

enum class Try { kTaken, kAgain, kFailed };

// One try: the files copied under their header locks between two views of
// the journal; changes receives the changes of the data file to make whole.
Try CopyOnce(MaintContext& c, std::string_view folder, BackupResult& result,
             std::vector<engine::ChangeEntry>& changes) {
  const std::vector<engine::DataFile*> files = FilesInLockOrder(c);
  std::vector<engine::SlotView> before, after;
  bool journaled = false;
  {
    HeaderLocks locks(files);
    journaled = engine::ViewJournalSlots(c.Data, before);
    // The search file is read first. With every header lock held, the only
    // writes that go on are corrections' (under their records' locks), each
    // writing its data record before its search record: a copy of the
    // search file that holds a correction's search record then comes with
    // a data file that holds its data record, and the correction is rolled
    // forward below. (The other way round, a rollback would have to put
    // back a search record the block does not keep.)
    std::vector<engine::DataFile*> copyOrder(files);
    if (c.SearchOpen) std::rotate(copyOrder.begin(), copyOrder.end() - 1, copyOrder.end());
    for (engine::DataFile* f : copyOrder) {
      if (BackupCopyHook) BackupCopyHook(engine::NameWithoutFolder(f->Name));
      if (!CopyOut(*f, InFolder(folder, engine::NameWithoutFolder(f->Name)), result.File)) {
        return Try::kFailed;
      }
    }
    if (journaled) journaled = engine::ViewJournalSlots(c.Data, after);
  }
  result.Files = static_cast<int>(files.size());
  changes.clear();
  if (!journaled) return Try::kTaken;
  for (size_t s = 0; s < before.size(); ++s) {
    std::vector<const engine::ChangeEntry*> slotChanges;
    if (!engine::ChangesBetween(before[s], after[s], slotChanges)) return Try::kAgain;
    for (const engine::ChangeEntry* e : slotChanges) {
      if (SameName(e->DataName, c.Data.Name)) changes.push_back(*e);
    }
  }
  return Try::kTaken;
}

// The engine's check of the copies of the indexes against the copy of the
// data file.
std::vector<std::string> CheckCopies(MaintContext& c, std::string_view folder) {
  auto data = std::make_unique<engine::DataFile>();
  std::vector<std::unique_ptr<engine::IndexFile>> indexes;
  std::vector<engine::IndexFile*> checked;
  std::vector<std::string> faults;
  engine::SetOpenMode(engine::ModeShared, 0);
  engine::OpenDataFile(*data, InFolder(folder, engine::NameWithoutFolder(c.Data.Name)), c.RecLen);
  const bool dataOpen = engine::OpOk;
  for (int k = 1; dataOpen && k <= c.KeyCount; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    if (!c.IndexOpen[i]) continue;
    const engine::IndexFile& own = c.Indexes[i];
    indexes.push_back(std::make_unique<engine::IndexFile>());
    engine::OpenIndex(*indexes.back(), InFolder(folder, engine::NameWithoutFolder(own.Name)),
                      own.KeyLength, own.AllowDuplicates);
    checked.push_back(engine::OpOk ? indexes.back().get() : nullptr);
    if (!engine::OpOk) indexes.pop_back();
  }
  engine::RestoreOpenMode();
  if (!dataOpen) return {"the copy of " + engine::NameWithoutFolder(c.Data.Name) + " does not open"};
  faults = engine::CheckIndexesOf(*data, checked);
  for (auto& ix : indexes) engine::CloseIndex(*ix);
  engine::CloseDataFile(*data);
  return faults;
}

}  // namespace

BackupResult BackupContext(MaintContext& c, std::string_view folder) {
  BackupResult result;
  if (!c.DataOpen) {
    result.Outcome = BackupOutcome::kFailed;
    return result;
  }
  // What stopped stations left is put right first, as before a change.
  engine::RecoverStoppedStations(c.Data);
  std::vector<engine::ChangeEntry> changes;
  Try t = Try::kAgain;
  for (int n = 1; n <= kCopyTries && t == Try::kAgain; ++n) {
    if (n > 1) std::this_thread::sleep_for(kTryPause * n);
    t = CopyOnce(c, folder, result, changes);
  }
  if (t == Try::kFailed) {
    result.Outcome = BackupOutcome::kFailed;
    return result;
  }
  if (t == Try::kAgain) {
    result.Outcome = BackupOutcome::kBusy;
    return result;
  }
  for (const engine::ChangeEntry& e : changes) {
    std::string problem;
    if (!engine::ApplyChangeToCopies(e, folder, problem)) {
      result.Outcome = BackupOutcome::kFailed;
      result.File = engine::NameWithoutFolder(c.Data.Name);
      result.Faults = {problem};
      return result;
    }
  }
  result.Faults = CheckCopies(c, folder);
  if (!result.Faults.empty()) result.Outcome = BackupOutcome::kCheckFailed;
  return result;
}

}  // namespace maint
