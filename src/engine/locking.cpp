/*
 * Takes and lets go of record locks, each held on one byte of the data file, and waits out other
 * stations with a growing pause and the host's wait box. Every lock this program holds is listed
 * in the descriptor's HeldLocks, so locking a held record again adds nothing and a single unlock
 * lets it go. Transactions and shared use keep each other out through the header, which is reread
 * and stored on each change, and they nest through per-descriptor depths. Switches turn locking
 * off and on, and ResetStuckHeaders clears those header words once no other station holds the
 * files.
 */
#include "engine/locking.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/alone.h"
#include "engine/data_file.h"
#include "engine/errors.h"
#include "engine/host.h"
#include "engine/journal.h"
#include "engine/open_files.h"
#include "engine/status.h"
#include "platform/dos_dir.h"
#include "platform/dos_file.h"
#include "text/literal.h"
#include "text/picture.h"
#include "text/strings.h"

namespace engine {

using namespace text::literals;
namespace io = platform::io;

namespace {

// The last byte of a record's slot carries its lock, with record 0 being the header: with RecLen
// 100, record 0 locks byte 99 and record 3 locks byte 399.
int64_t LockOffset(const DataFile& f, int32_t record) {
  return (int64_t{record} + 1) * f.RecLen - 1;
}

// Lets a lock of this program go and takes it off the descriptor's list.
void DropLock(DataFile& f, int32_t record) {
  f.Handle.UnlockByte(LockOffset(f, record));
  f.HeldLocks.erase(std::remove(f.HeldLocks.begin(), f.HeldLocks.end(), record),
                    f.HeldLocks.end());
}

// Shown when an end of a transaction or of shared use finds neither of them begun.
void ProgrammerError() {
  CurrentHost().Notice("A programozó elrontotta"_cp + '\0' + "a tranzakció kezelést"_cp + '\0' +
                       "Értesítse (kíméletesen)!"_cp);
}

// The host's box of one wait: shown at the first poll that finds the other
// station in the way, taken away when the wait ends (also when it ends by a
// stop that a test survives).
class WaitBox {
 public:
  WaitBox() = default;
  WaitBox(const WaitBox&) = delete;
  WaitBox& operator=(const WaitBox&) = delete;
  ~WaitBox() { Remove(false); }

  void ShowRecordBusy(std::string_view fileName, int32_t record) {
    // Only the first busy poll of a wait shows a box; later polls leave it as it is.
    if (shown_) return;
    shown_ = true;
    CurrentHost().ShowRecordBusy(fileName, record);
  }
  void ShowFileBusy(std::string_view firstLine, std::string_view name) {
    if (shown_) return;
    shown_ = true;
    CurrentHost().ShowFileBusy(firstLine, name);
  }
  // flushKeys: drop the keys typed meanwhile.
  void Remove(bool flushKeys) {
    if (!shown_) return;
    shown_ = false;
    CurrentHost().RemoveWaitBox(flushKeys);
  }

 private:
  bool shown_ = false;
};

// Whether the user gave up a wait with Esc.
bool EscPressed() { return CurrentHost().EscPressed(); }

}  // namespace

// No pause (a yield) for polls 0 to 2, then 100 µs doubling each poll up to a cap of 2000: poll 3
// waits 100, poll 7 waits 1600, and poll 8 and later wait 2000 (100<<5 is 3200, which is capped).
int PollPauseMicros(int poll) {
  if (poll < 3) return 0;
  const int shift = std::min(poll - 3, 5);
  return std::min(100 << shift, 2000);
}

void (*LockWaitHook)(double seconds) = nullptr;

namespace {
int64_t SteadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// The clock starts at the first pause only, so a lock taken at once reports nothing; without a
// hook it never starts.
void LockWaitTimer::Paused() {
  if (startNanos_ < 0 && LockWaitHook) startNanos_ = SteadyNanos();
}

LockWaitTimer::~LockWaitTimer() {
  if (startNanos_ >= 0 && LockWaitHook) LockWaitHook((SteadyNanos() - startNanos_) * 1e-9);
}

void PausePoll(int poll) {
  CurrentHost().WaitPolled();
  const int us = PollPauseMicros(poll);
  if (us == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::microseconds(us));
  }
}

// A lock is skipped while locking is off or files open deny-write. Any record other than the
// header is locked only in a shared-mode file outside a transaction, while the header lock applies
// in every mode.
bool LockApplies(const DataFile& f, int32_t record) {
  if (!LockingEnabled || CurrentOpenMode == ModeDenyWrite) return false;
  if (record != 0 && (f.Mode != ModeShared || f.TransactionDepth > 0)) return false;
  return true;
}

bool HoldsLock(const DataFile& f, int32_t record) {
  return std::find(f.HeldLocks.begin(), f.HeldLocks.end(), record) != f.HeldLocks.end();
}

namespace {

// The wait of LockRecord. With escapable the header's wait shows the file's
// box too, and Esc leaves the wait: false, nothing taken.
bool WaitAndLock(DataFile& f, int32_t record, bool escapable) {
  // A lock that does not apply, or one already held, counts as taken and adds nothing to
  // HeldLocks.
  if (!LockApplies(f, record) || HoldsLock(f, record)) return true;
  WaitBox box;
  LockWaitTimer timer;
  bool recovered = false;
  for (int poll = 0;; ++poll) {
    const platform::IoCode rc = f.Handle.LockByte(LockOffset(f, record));
    if (rc == io::kOk) {
      // A wait that ends may have ended because its station stopped in the
      // middle of a change: what it left is put right (once, without this
      // lock) before the lock is used.
      if (poll > 0 && !recovered && StoppedStationsBeside(f)) {
        // The byte is let go and the loop polls again, so the lock is taken only after the
        // recovery has run; the recovery runs at most once per wait.
        recovered = true;
        f.Handle.UnlockByte(LockOffset(f, record));
        RecoverStoppedStations(f);
        continue;
      }
      break;
    }
    if (rc != io::kAccessDenied) {
      // Not another station's lock (a closed file, a negative number...).
      IoStatus = rc;
      CheckIoStatus(f, record);
      return false;
    }
    // A record wait always shows the record box. A header wait shows the file box only when Esc
    // may end it; otherwise it shows none.
    if (record != 0) {
      box.ShowRecordBusy(f.Name, record);
    } else if (escapable) {
      box.ShowFileBusy(FileTakenLine(), NameWithoutFolder(f.Name));
    }
    if (escapable && EscPressed()) {
      box.Remove(true);
      return false;
    }
    timer.Paused();
    PausePoll(poll);
  }
  // Listed only once the byte is held; keys typed during the wait are dropped along with the box.
  f.HeldLocks.push_back(record);
  box.Remove(true);
  return true;
}

}  // namespace

// The result is dropped: the only failure here has already gone through CheckIoStatus.
void LockRecord(DataFile& f, int32_t record) { WaitAndLock(f, record, false); }

bool LockRecordUnlessEsc(DataFile& f, int32_t record) { return WaitAndLock(f, record, true); }

// Waits until no other station holds the header, then lets it go again, so nothing stays held; Esc
// gives false.
bool WaitForHeaderUnlessEsc(DataFile& f) {
  if (HoldsLock(f, 0) || !LockApplies(f, 0)) return true;
  if (!LockRecordUnlessEsc(f, 0)) return false;
  UnlockRecord(f, 0);
  return true;
}

// One attempt with no box and no pause. Any failure of the lock, not only another station's lock,
// gives false and leaves IoStatus untouched.
bool TryLockRecord(DataFile& f, int32_t record) {
  if (!LockApplies(f, record) || HoldsLock(f, record)) return true;
  if (f.Handle.LockByte(LockOffset(f, record)) != io::kOk) return false;
  f.HeldLocks.push_back(record);
  return true;
}

void UnlockRecord(DataFile& f, int32_t record) {
  if (LockApplies(f, record) && HoldsLock(f, record)) DropLock(f, record);
}

// Waits even while locking is switched off or the file is not shared, with no box and no Esc.
// Gives false when the header is already held, when the file is open deny-write, or when the lock
// fails for another reason.
bool HoldHeaderForSearch(DataFile& f) {
  if (HoldsLock(f, 0) || CurrentOpenMode == ModeDenyWrite) return false;
  LockWaitTimer timer;
  for (int poll = 0;; ++poll) {
    const platform::IoCode rc = f.Handle.LockByte(LockOffset(f, 0));
    if (rc == io::kOk) break;
    if (rc != io::kAccessDenied) return false;
    timer.Paused();
    PausePoll(poll);
  }
  f.HeldLocks.push_back(0);
  return true;
}

// Lets go without the LockApplies test, matching the wider take of HoldHeaderForSearch.
void ReleaseHeaderHold(DataFile& f) { DropLock(f, 0); }

// --- Transactions and shared use ---------------------------------------------------

bool BeginTransaction(DataFile& f) {
  // Inside shared use a transaction is a no-op, and EndTransaction also skips it while SharedDepth
  // is positive.
  if (f.SharedDepth > 0) return true;
  if (f.TransactionDepth > 0) {
    ++f.TransactionDepth;
    return true;
  }
  WaitBox box;
  for (int poll = 0;; ++poll) {
    RefreshHeaderLocked(f);
    const bool busy = f.TransactionFlag;
    const bool shared = f.SharedUsers > 0;
    if (!busy && !shared) {
      f.TransactionFlag = true;
      StoreHeader(f);
      break;
    }
    // The header lock left by the reread is let go while waiting, so other stations can clear
    // their words.
    UnlockRecord(f, 0);
    box.ShowFileBusy(busy ? TransactionRunningLine() : FileTakenLine(), f.Name);
    if (EscPressed()) {
      box.Remove(false);
      return false;
    }
    PausePoll(poll);
  }
  box.Remove(false);
  ++f.TransactionDepth;
  return true;
}

void EndTransaction(DataFile& f) {
  // With both depths at 0 the notice is shown, TransactionDepth drops to -1 without a store, and
  // the clamp below puts it back to 0.
  if (f.TransactionDepth <= 0 && f.SharedDepth <= 0) ProgrammerError();
  if (f.SharedDepth <= 0) {
    --f.TransactionDepth;
    if (f.TransactionDepth == 0) {
      RefreshHeaderLocked(f);
      f.TransactionFlag = false;
      StoreHeader(f);
    }
  }
  if (f.TransactionDepth < 0) f.TransactionDepth = 0;
  if (f.SharedDepth < 0) f.SharedDepth = 0;
}

bool BeginSharedUse(DataFile& f) {
  if (f.TransactionDepth > 0) return true;
  if (f.SharedDepth > 0) {
    ++f.SharedDepth;
    return true;
  }
  WaitBox box;
  for (int poll = 0;; ++poll) {
    RefreshHeaderLocked(f);
    if (!f.TransactionFlag) {
      // The count lives in the header, so it counts users across stations; a transaction waits
      // until it falls to 0.
      ++f.SharedUsers;
      StoreHeader(f);
      break;
    }
    UnlockRecord(f, 0);
    box.ShowFileBusy(TransactionRunningLine(), NameWithoutFolder(f.Name));
    if (EscPressed()) {
      box.Remove(false);
      return false;
    }
    PausePoll(poll);
  }
  box.Remove(false);
  ++f.SharedDepth;
  return true;
}

void EndSharedUse(DataFile& f) {
  if (f.TransactionDepth <= 0 && f.SharedDepth <= 0) ProgrammerError();
  if (f.TransactionDepth <= 0) {
    --f.SharedDepth;
    if (f.SharedDepth == 0) {
      RefreshHeaderLocked(f);
      // Never taken below 0, so a count already cleared by ResetStuckHeaders stays at 0.
      if (f.SharedUsers > 0) --f.SharedUsers;
      StoreHeader(f);
    }
  }
  if (f.TransactionDepth < 0) f.TransactionDepth = 0;
  if (f.SharedDepth < 0) f.SharedDepth = 0;
}

namespace {

bool IsMember(const OpenFileEntry& e) {
  return e.File != nullptr && e.Member == 1 && (e.Kind == KindData || e.Kind == KindIndex);
}

}  // namespace

bool BeginMemberTransactions() {
  const int mark = TableHighWater();
  for (int i = 1; i <= mark; ++i) {
    if (!IsMember(TableEntry(i))) continue;
    // After an Esc, the transactions already begun on earlier members are ended before the result
    // is false.
    if (!BeginTransaction(*TableEntry(i).File)) {
      for (int j = 1; j < i; ++j) {
        if (IsMember(TableEntry(j))) EndTransaction(*TableEntry(j).File);
      }
      return false;
    }
  }
  return true;
}

void EndMemberTransactions() {
  const int mark = TableHighWater();
  for (int i = 1; i <= mark; ++i) {
    if (IsMember(TableEntry(i))) EndTransaction(*TableEntry(i).File);
  }
}

void SetMembership(DataFile& f, int32_t flag) {
  // A descriptor with no table slot (below 1) has no membership to set.
  if (f.TableSlot >= 1) TableEntry(f.TableSlot).Member = flag;
}

void ClearMemberships() {
  const int mark = TableHighWater();
  for (int i = 1; i <= mark; ++i) TableEntry(i).Member = 0;
}

// --- Switches ---------------------------------------------------------------------------

void SetLocking(bool on) {
  LockingEnabled = on;
  // Turning locking off sets the depth to 1, so a single ResumeLocking turns it back on.
  LockSuspendDepth = on ? 0 : 1;
}

void SuspendLocking() {
  // Suspends nest: each needs its own ResumeLocking, and extra resumes clamp the depth at 0.
  ++LockSuspendDepth;
  LockingEnabled = false;
}

void ResumeLocking() {
  --LockSuspendDepth;
  if (LockSuspendDepth <= 0) {
    LockSuspendDepth = 0;
    LockingEnabled = true;
  } else {
    LockingEnabled = false;
  }
}

void PauseLocking() {
  // Saves only the latest state: a second pause before RestoreLocking saves false.
  PausedLocking = LockingEnabled;
  LockingEnabled = false;
}

void RestoreLocking() { LockingEnabled = PausedLocking; }

// --- Stuck header words ------------------------------------------------------------

int ResetStuckHeaders(std::string_view mask, std::string_view excludedPart,
                      std::string_view excludedNames, const LineWriter& out) {
  auto write = [&](std::string_view s, bool endLine) {
    if (out) {
      out(s, endLine);
    } else {
      CurrentHost().Write(s, endLine);
    }
  };
  const std::string part = text::UpperOem(excludedPart);
  const std::string names = text::UpperOem(excludedNames);
  // The folder part of the mask, up to its last separator, is put in front of each name found.
  const size_t cut = mask.find_last_of("\\/:");
  const std::string folder(cut == std::string_view::npos ? "" : mask.substr(0, cut + 1));

  // The matching files first: they are held alone before any is touched.
  std::vector<std::string> files;
  platform::DirSearch search;
  platform::DirEntry entry;
  for (platform::IoCode rc = platform::FindFirst(mask, platform::attr::kAny, search, entry);
       rc == io::kOk; rc = platform::FindNext(search, entry)) {
    // Folders and labels hold no header.
    if (entry.Attributes & (platform::attr::kDirectory | platform::attr::kVolumeLabel)) continue;
    const std::string upper = text::UpperOem(entry.Name);
    // A name is left out when it occurs anywhere in the excluded names, or when the excluded part
    // occurs in it; both are compared upper-cased.
    if (names.find(upper) != std::string::npos) continue;
    if (!part.empty() && upper.find(part) != std::string::npos) continue;
    files.push_back(entry.Name);
  }
  platform::FindClose(search);

  std::vector<std::string> paths;
  for (const std::string& name : files) paths.push_back(folder + name);
  FilesAlone alone;
  // When any file is held by another station, nothing is touched and the result is minus the count
  // of those stations.
  if (!alone.Claim(paths)) {
    write(NotAloneMessage(alone.OtherStations()), true);
    return -alone.OtherStations();
  }
  int count = 0;
  for (const std::string& name : files) {
    ++count;
    write(text::FormatNumber("#####", count) + ". " + name, false);

    platform::DosFile file;
    if (platform::OpenFile(folder + name, platform::Access::ReadWrite,
                           platform::Share::DenyNone, platform::Disposition::OpenExisting,
                           file) == io::kOk) {
      uint8_t header[kHeaderSize];
      if (file.ReadAt(0, header, sizeof header) == io::kOk) {
        // Byte 16 holds the transaction flag and bytes 17 and 18 the users; the header is written
        // back only when one of them is set.
        const bool transaction = header[16] != 0;
        const bool users = header[17] != 0 || header[18] != 0;
        if (transaction) write(" Tranzakció!"_cpv, false);
        if (users) write(" Lock!", false);
        if (transaction || users) {
          header[16] = header[17] = header[18] = 0;
          file.WriteAt(0, header, sizeof header);
        }
      }
      file.Close();
    }
    write("", true);
  }
  // Every listed file is counted, including those that did not open or read.
  return count;
}

}  // namespace engine
