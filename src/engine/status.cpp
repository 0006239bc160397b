/*
 * Holds the engine's program-wide status and settings as plain globals, plus the open-mode pair
 * and its single save slot. StartEngine allocates the scratch buffer and calls the index layer's
 * start hook. It then clears the open-file table and sets journaling from the settings. StopEngine
 * detaches the journals before calling the stop hook and freeing the buffer. ResetEngine puts back
 * the status, the modes, the settings and the sub-modules' state, then calls StartEngine, so a
 * reset engine is also a started one.
 */
#include "engine/status.h"

#include "engine/data_file.h"
#include "engine/external_sort.h"
#include "engine/journal.h"
#include "engine/lock_sharing.h"
#include "engine/locking.h"
#include "engine/open_files.h"
#include "engine/rebuild.h"
#include "settings/registry_settings.h"

namespace engine {

uint16_t IoStatus = 0;
bool OpOk = false;
bool RecordLive = false;
int32_t CurrentOpenMode = ModeShared;
int32_t CurrentMembership = 0;
std::vector<uint8_t> ScratchBuffer;
bool LockingEnabled = true;
int16_t LockSuspendDepth = 0;
bool PausedLocking = true;

int SearchRetries = kDefaultSearchRetries;
int64_t PageCacheLimit = kDefaultPageCacheLimit;
bool CheckChangeCount = true;

void (*IndexStartHook)() = nullptr;
void (*IndexStopHook)() = nullptr;

namespace {
int32_t savedMode = ModeShared;
int32_t savedMembership = 0;
}  // namespace

// There is only one save slot: a second call before RestoreOpenMode overwrites it, so the restore
// returns only to the pair in place before the last call.
void SetOpenMode(int32_t mode, int32_t membership) {
  savedMode = CurrentOpenMode;
  savedMembership = CurrentMembership;
  CurrentOpenMode = mode;
  CurrentMembership = membership;
}

void RestoreOpenMode() {
  CurrentOpenMode = savedMode;
  CurrentMembership = savedMembership;
}

void ResetOpenMode() {
  CurrentOpenMode = ModeShared;
  CurrentMembership = 0;
}

void StartEngine() {
  ScratchBuffer.assign(kScratchSize, 0);
  if (IndexStartHook) IndexStartHook();
  LockingEnabled = true;
  LockSuspendDepth = 0;
  ClearOpenFileTable();
  // Durability is on only when the setting is exactly 1, whereas the journal is on for any
  // non-zero setting.
  JournalDurable = settings::ReadEngineDurable() == 1;
  SetJournal(settings::ReadEngineJournal() != 0);
}

void StopEngine() {
  DetachJournals();
  if (IndexStopHook) IndexStopHook();
  ScratchBuffer.clear();
  // shrink_to_fit releases the capacity that clear alone would keep; StartEngine's assign
  // allocates it again.
  ScratchBuffer.shrink_to_fit();
}

void ResetEngine() {
  IoStatus = 0;
  OpOk = false;
  RecordLive = false;
  CurrentOpenMode = ModeShared;
  CurrentMembership = 0;
  // The save slot is reset too, so a RestoreOpenMode right after a reset gives (ModeShared, 0).
  savedMode = ModeShared;
  savedMembership = 0;
  PausedLocking = true;
  SearchRetries = kDefaultSearchRetries;
  SetSortBudget(kDefaultSortBudget);
  SetRebuildRefreshEvery(kDefaultRebuildRefreshEvery);
  ResetLastOpenAccess();
  ResetJournal();
  ResetLockSharingCheck();
  LockWaitHook = nullptr;
  StartEngine();
}

}  // namespace engine
