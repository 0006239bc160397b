// Record and header locks, transactions and shared use of whole files, the
// locking switches, and the repair of header words left by stopped stations.
//
// The lock of slot R is an exclusive one-byte lock of the slot's last byte,
// (R + 1) x RecLen - 1, owned by the open file (platform/byte_lock.h).
// Slot 0's lock is the header lock. Locks apply while LockingEnabled is on
// and CurrentOpenMode is not ModeDenyWrite; slot 0 in every mode, record
// slots only in ModeShared files outside a transaction of this program.
//
// Waiting. A station waits for another by polling: at once a few times, then
// with sleeps that grow from 0.1 ms to 2 ms, so that a wait costs little CPU
// and still ends within a few milliseconds of the other station's release.
// The waits for a record, a transaction or shared use show the host's box
// (engine/host.h); a transaction or shared-use wait ends when the user
// presses Esc, and so does a record or header wait that a screen starts
// before a change (LockRecordUnlessEsc, WaitForHeaderUnlessEsc). The waits
// inside a change (the header of an add, an index page) go on to the end:
// leaving them would leave the change half made.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace engine {

struct DataFile;

// Whether slot record's lock is taken and released at all (see above).
bool LockApplies(const DataFile& f, int32_t record);
// Whether this program holds slot record's lock through f.
bool HoldsLock(const DataFile& f, int32_t record);

void LockRecord(DataFile& f, int32_t record);
// LockRecord whose wait the user can leave with Esc: the record's wait shows
// the record's box, the header's (0) the file's box ("A file-t foglalják!",
// "Várjon,vagy Esc-el vissza"). False when left with Esc (nothing taken) or
// when the lock cannot be had for another reason (IoStatus says which).
bool LockRecordUnlessEsc(DataFile& f, int32_t record);
// Waits, as LockRecordUnlessEsc, until no other station holds the header,
// and lets it go again: a change that starts next takes it at once in the
// usual case. True at once when this program holds it or locks do not
// apply; false when the user left the wait with Esc.
bool WaitForHeaderUnlessEsc(DataFile& f);
// LockRecord without the wait: false when another station holds the lock.
// True also where locks do not apply (nothing is taken then) and when this
// program holds it already.
bool TryLockRecord(DataFile& f, int32_t record);
// Lets the lock go where locks apply and this program holds it (releasing
// a lock it does not hold costs no system call).
void UnlockRecord(DataFile& f, int32_t record);

// The header lock held for a search, which runs with locking suspended:
// taken (waiting) when other stations' changes keep the search from reading
// one state of an index. False when this program holds it already, when it
// cannot be had at all, or while CurrentOpenMode forbids every lock; the
// search then goes on without it.
bool HoldHeaderForSearch(DataFile& f);
void ReleaseHeaderHold(DataFile& f);

// Exclusive use of one file among the stations: false when the user gave up
// waiting with Esc. Nested calls count.
bool BeginTransaction(DataFile& f);
void EndTransaction(DataFile& f);
// BeginTransaction on every member file of the open-file table; on Esc those
// already entered are left again and the answer is false.
bool BeginMemberTransactions();
void EndMemberTransactions();
// Shared use: keeps other stations out of transactions on the file.
bool BeginSharedUse(DataFile& f);
void EndSharedUse(DataFile& f);

void SetMembership(DataFile& f, int32_t flag);
void ClearMemberships();

void SetLocking(bool on);
void SuspendLocking();
void ResumeLocking();
void PauseLocking();
void RestoreLocking();

// Clears TransactionFlag and SharedUsers in every file matching the mask
// whose name is not in excludedNames and does not hold excludedPart, one
// line per file: "    1. NAME" followed by " Tranzakció!" and/or " Lock!".
// The lines go through out (nothing: the host's Write). Returns the number of files listed.
// The files are held alone while they are changed (engine/alone.h): when
// another station has one of them open, nothing is changed, the one line
// NotAloneMessage(N) is written and the answer is -N.
using LineWriter = std::function<void(std::string_view text, bool endLine)>;
int ResetStuckHeaders(std::string_view mask, std::string_view excludedPart,
                      std::string_view excludedNames, const LineWriter& out = nullptr);

// The pause of the n-th poll of a wait, in microseconds (0 for the first few).
int PollPauseMicros(int poll);
// Waits that pause (tells the host's WaitPolled first).
void PausePoll(int poll);

// Told the length of every wait for a record or header lock that another
// station held (seconds, from the first pause of the wait to its end, taken
// or left with Esc): the record and header waits above and a search's wait
// for an index header. Null at start-up (ResetEngine puts it back); a
// measurement of several stations installs it.
extern void (*LockWaitHook)(double seconds);

// Times one wait for LockWaitHook: Paused() before each pause of the wait;
// the wait's length is told when the timer goes out of scope, if it paused.
class LockWaitTimer {
 public:
  LockWaitTimer() = default;
  LockWaitTimer(const LockWaitTimer&) = delete;
  LockWaitTimer& operator=(const LockWaitTimer&) = delete;
  ~LockWaitTimer();
  void Paused();

 private:
  int64_t startNanos_ = -1;  // steady clock at the first pause; -1 before it
};

}  // namespace engine
