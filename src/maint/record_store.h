// Storing, correcting and removing the records of CurrentContext: the data
// file, the index of every key and the search file changed together, under
// the record lock protocol of the engine (locking.h).
//
// Every change first writes its block to the station's change journal
// (engine/journal.h) and first recovers what stations that stopped left
// there; a program stopped between two steps leaves a change that the next
// station finishes or undoes. Order of the steps (the data file is the
// record of truth; indexes and the search file are made from it):
//   add      the record is added (and locked), then its search record (the
//            data file's header lock held across both, so that the search
//            file's free chain follows the data file's), then its key in
//            each index; the lock is released last
//   correct  each changed key is replaced in its index (engine::ReplaceKey:
//            one change of the index, refused whole when the new key is
//            taken, and then the keys replaced before it go back), then
//            the record is written at its number (which releases the lock
//            taken when it was read for update), then its search record
//   remove   the record is locked and read again, each of its keys is taken
//            out, then its search record and the record are freed (under
//            the data file's header lock, as for an add)
//
// The "current index" is the index of the current search order when that
// order is a key of the context and its index is open (otherwise there is
// none, and nothing is positioned).
#pragma once

#include <cstdint>
#include <span>

#include "engine/index_page.h"
#include "maint/fields.h"

namespace maint {

// The data file's record buffer is zero-filled before a new record is put
// together in it (on at start-up).
extern bool ClearBeforeAdd;

// The steps of a change, as ChangeStepHook hears them after each one
// (tests stop a station there; null at start-up). key: the key's number
// for KeyWritten.
enum class ChangeStep {
  Journaled,      // the journal's block is written; no file touched yet
  DataWritten,    // the data record is added, written or freed
  KeyWritten,     // one key's index is changed
  SearchWritten,  // the search record is written or freed
  Written,        // every file is written; the block is not yet marked done
};
extern void (*ChangeStepHook)(ChangeStep step, int key);

// The index of the context's current search order (see above), or null.
engine::IndexFile* CurrentIndex(MaintContext& context);

// Calls the context's EventHook with event 100 (a record was added,
// corrected or deleted): mode, and key "A", "M" or "D". Nothing without a
// hook.
void TellRecordEvent(uint8_t mode, uint8_t key, std::span<const uint8_t> before,
                     std::span<uint8_t> work);

// Adds the work record as a new record of CurrentContext: data file, every
// key's index (LastKey := its key in the current order), search file; then
// the current index is positioned on it and the host hears event 100 ("A",
// mode 1). flush writes each file out after its change. Returns the new
// record's number (RecordNo), or 0 when the data file is not open, and 0
// (OpOk false) when another station took one of its unique keys since the
// form checked it: nothing of the add stays then, and "Ismétlödö kulcs!" is
// shown (nothing in the quiet form). A data file that takes no more records
// (engine::kMaxSlots) gives 0 too, after the engine's notice; nothing is
// written then. An index too full for the key gives 0 after the engine's
// notice ("Az index megtelt"), with nothing of the add left and no second
// message.
int32_t StoreNewRecord(std::span<uint8_t> work, bool flush);
// The same without positioning and without the event.
int32_t StoreNewRecordQuiet(std::span<uint8_t> work, bool flush);

// Stores the correction of record RecordNo, which the caller holds locked
// (read for update) and whose image before the correction is old: every key
// whose text changed is taken out of its index and put in again with the
// new text, the record is written (its lock released) and its search record
// rewritten. Then LastKey is set from the current order, the current index
// positioned on the record and the host hears event 100 ("M", mode 0).
//
// A key refused by its index (another station added the same unique key
// since the form checked it) is not stored at all: the indexes get the old
// keys back, the record on disk stays as it was (its lock is released) and
// "Ismétlödö kulcs!" is shown (nothing in the quiet form). An index too
// full for the new key refuses it the same way, after the engine's notice
// and without "Ismétlödö kulcs!". Returns whether the correction was stored.
bool UpdateRecord(std::span<const uint8_t> old, std::span<uint8_t> work, bool flush);
bool UpdateRecordQuiet(std::span<const uint8_t> old, std::span<uint8_t> work, bool flush);

// Removes record RecordNo, whose image the work record holds: the current
// index is positioned on it (LastKey from the work record; when its entry is
// not there "A törlés nem sikerült!" is shown and nothing is removed), the
// record is read for update (its lock waited for) and, when it is live, the
// current index is stepped to the record that will be current next (the
// following one, or, past the end of the file or of the key range of a
// list window, the one before). The keys taken out are those of the record
// as it is on disk under the lock (it may have been corrected by another
// station since the work record was read); the work record receives that
// image. Each key leaves its index, the record is freed with the work
// record's file image, and its search record is freed at the same number,
// so that the search file stays in step with the data file. A record found
// deleted already is only released. Then the host hears event 100 ("D",
// mode 0) and, when a search order is current and records remain, the next
// current record is read (ReadCurrent) and the index positioned on it.
// Returns whether a record was removed.
bool RemoveRecord(std::span<uint8_t> work, bool flush);
// The same without message, event, positioning or reading: a key that is
// not found, or a record that is not live, simply ends it.
bool RemoveRecordQuiet(std::span<uint8_t> work, bool flush);

// Reads record recordNo of CurrentContext into its record buffer with
// locking switched off for the read; when it is live, loads it into the
// work record (LoadFromFileRecord) and calls the context's RecordHook with
// it. Returns whether it is live.
bool ReadCurrent(int32_t& recordNo, std::span<uint8_t> work);

// The module's switches back to their start-up values (tests).
void ResetRecordStore();

}  // namespace maint
