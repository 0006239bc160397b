// Adding, correcting and removing records: data file, indexes and search
// file changed in the order record_store.h gives.
#include "maint/record_store.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/journal.h"
#include "engine/locking.h"
#include "engine/status.h"
#include "maint/field_input.h"
#include "maint/param_file.h"
#include "maint/search_file.h"
#include "text/literal.h"
#include "ui/dialog.h"

namespace maint {

using namespace text::literals;

bool ClearBeforeAdd = true;
void (*ChangeStepHook)(ChangeStep step, int key) = nullptr;

namespace {
// Set by the last add when a file refused it and said so itself (the data
// file or an index is full): the add's screen form then adds no message of
// its own.
bool refusalTold = false;
}  // namespace

void ResetRecordStore() {
  ClearBeforeAdd = true;
  ChangeStepHook = nullptr;
  refusalTold = false;
}

namespace {

bool KeyUsable(const MaintContext& c, int k) {
  return k >= 1 && k <= c.KeyCount && c.Keys[static_cast<size_t>(k - 1)].Length > 0 &&
         c.IndexOpen[static_cast<size_t>(k - 1)];
}

engine::IndexFile& IndexOf(MaintContext& c, int k) { return c.Indexes[static_cast<size_t>(k - 1)]; }

// Byte 4 of a file record marks it live. A section whose fields leave that
// byte to no field would otherwise store records the data file takes for
// free slots: such a record gets a blank there.
void MarkLive(const MaintContext& c, std::vector<uint8_t>& record) {
  if (record.size() < 5 || record[4] != 0) return;
  for (const FieldDef& f : c.Fields) {
    if (!f.IsLabel() && f.FilePos >= 1 && f.FilePos <= 5 && f.FilePos + f.StoreLen > 5) return;
  }
  record[4] = ' ';
}

// The search record of the context's record buffer.
std::vector<uint8_t> SearchImage(MaintContext& c) {
  std::vector<uint8_t> s(static_cast<size_t>(SearchFileRecLen(c)), 0);
  BuildSearchRecord(c, c.Record, s, c.RecLen);
  return s;
}

void Step(ChangeStep step, int key = 0) {
  if (ChangeStepHook) ChangeStepHook(step, key);
}

// The key texts of a work record, one per key of the context (empty for a
// key that is not in use): worked out once per change for the journal's
// block and the index changes.
using KeyTexts = std::vector<std::string>;
KeyTexts KeysOf(MaintContext& c, std::span<const uint8_t> work) {
  KeyTexts keys(static_cast<size_t>(std::max<int>(c.KeyCount, 0)));
  for (int k = 1; k <= c.KeyCount; ++k) {
    if (KeyUsable(c, k)) keys[static_cast<size_t>(k - 1)] = KeyValue(c, k, work);
  }
  return keys;
}

// The journal's block of a change of record `number` (journal.h): its file
// images and search records before and after, and every key's text before
// and after (null for no record).
engine::ChangeEntry EntryFor(MaintContext& c, char kind, int32_t number,
                             std::vector<uint8_t> before, std::vector<uint8_t> after,
                             const KeyTexts* beforeKeys, const KeyTexts* afterKeys,
                             std::vector<uint8_t> searchBefore,
                             std::vector<uint8_t> searchAfter) {
  engine::ChangeEntry e;
  e.Kind = kind;
  e.Station = engine::StationName();
  e.DataName = engine::JournalNameOf(c.Data, c.Data);
  e.RecLen = c.RecLen;
  e.Record = number;
  e.Before = std::move(before);
  e.After = std::move(after);
  for (int k = 1; k <= c.KeyCount; ++k) {
    if (!KeyUsable(c, k)) continue;
    engine::IndexFile& ix = IndexOf(c, k);
    engine::JournalKey key;
    key.IndexName = engine::JournalNameOf(ix, c.Data);
    key.KeyLength = ix.KeyLength;
    key.Duplicates = ix.AllowDuplicates;
    key.HasBefore = beforeKeys != nullptr;
    key.HasAfter = afterKeys != nullptr;
    if (key.HasBefore) key.Before = (*beforeKeys)[static_cast<size_t>(k - 1)];
    if (key.HasAfter) key.After = (*afterKeys)[static_cast<size_t>(k - 1)];
    e.Keys.push_back(std::move(key));
  }
  if (c.SearchOpen) {
    e.SearchName = engine::JournalNameOf(c.Search, c.Data);
    e.SearchRecLen = c.Search.RecLen;
    e.SearchBefore = std::move(searchBefore);
    e.SearchAfter = std::move(searchAfter);
  }
  return e;
}

// The files of the context a change may have written (for a durable end).
void EndChange(MaintContext& c) {
  std::vector<engine::DataFile*> files{&c.Data};
  for (int k = 1; k <= c.KeyCount; ++k) {
    if (KeyUsable(c, k)) files.push_back(&IndexOf(c, k));
  }
  if (c.SearchOpen) files.push_back(&c.Search);
  Step(ChangeStep::Written);
  engine::EndRecordChange(files);
}

// Positions the current index on LastKey and the current record.
void PositionCurrent(MaintContext& c) {
  engine::IndexFile* index = CurrentIndex(c);
  if (!index || c.RecordNo <= 0) return;
  int32_t ref = c.RecordNo;
  std::string key = c.LastKey;
  engine::FindKeyForRecord(*index, ref, key);
}

// Undoes an add whose key `refused` another station holds already: the keys
// before it leave their indexes, the search record and the record are freed
// (under the data file's header lock, as a removal frees them).
void TakeBackAdd(MaintContext& c, int32_t number, int refused, std::span<const uint8_t> work,
                 const std::vector<uint8_t>& search) {
  for (int k = 1; k < refused; ++k) {
    if (!KeyUsable(c, k)) continue;
    std::string key = KeyValue(c, k, work);
    int32_t ref = number;
    engine::FindKeyForRecord(IndexOf(c, k), ref, key);
    if (!engine::OpOk) continue;
    ref = number;
    key = KeyValue(c, k, work);
    engine::DeleteKey(IndexOf(c, k), ref, key);
  }
  const bool searchInStep = c.SearchOpen && number < engine::FileLength(c.Search);
  if (searchInStep) engine::LockRecord(c.Data, 0);
  if (searchInStep) {
    std::vector<uint8_t> now(search.size(), 0);
    engine::ReadRecordForUpdate(c.Search, number, now.data());
    if (engine::RecordLive && now == search) {
      engine::DeleteRecordAs(c.Search, number, now.data());
    } else {
      engine::UnlockRecord(c.Search, number);
    }
  }
  engine::DeleteRecordAs(c.Data, number, c.Record.data());
  EndChange(c);
  engine::UnlockRecord(c.Data, number);
  engine::OpOk = false;
}

int32_t StoreNew(std::span<uint8_t> work, bool flush) {
  refusalTold = false;
  if (!CurrentContext || !CurrentContext->DataOpen) return 0;
  MaintContext& c = *CurrentContext;
  engine::RecoverStoppedStations(c.Data);
  if (ClearBeforeAdd) std::fill(c.Record.begin(), c.Record.end(), 0);
  StoreToFileRecord(c.Fields, work, c.Record);
  MarkLive(c, c.Record);
  const std::vector<uint8_t> s = c.SearchOpen ? SearchImage(c) : std::vector<uint8_t>{};
  const KeyTexts keys = KeysOf(c, work);
  engine::ChangeEntry entry = EntryFor(c, 'A', 0, {}, c.Record, nullptr, &keys, {}, s);
  int32_t number = 0;
  // The block goes out once the slot is chosen, before the record is
  // written. The data file's header lock stays until the search file has
  // taken its slot too: the two free chains stay in step only when no other
  // station takes a slot of either in between.
  engine::AddRecordNoting(
      c.Data, number, c.Record.data(),
      [&](int32_t chosen) {
        entry.Record = chosen;
        engine::BeginRecordChange(c.Data, entry);
        Step(ChangeStep::Journaled);
      },
      c.SearchOpen);
  if (number <= 0) {
    // The data file is full (it said so): nothing was written anywhere.
    refusalTold = true;
    return 0;
  }
  c.RecordNo = number;
  engine::LockRecord(c.Data, number);
  Step(ChangeStep::DataWritten);
  if (c.SearchOpen) {
    // The search record goes to the data record's number, taken off the
    // search file's free chain wherever it stands there. Only a search file
    // out of step (made anew at the next open when its counts differ) gets
    // it as an add, and also at the number, where a search looks for it.
    if (!engine::TakeSlot(c.Search, number, s.data())) {
      int32_t searchNo = 0;
      engine::AddRecord(c.Search, searchNo, s.data());
      if (searchNo != number && number < engine::FileLength(c.Search)) {
        engine::LockRecord(c.Search, number);
        engine::WriteRecord(c.Search, number, s.data());
      }
    }
    engine::UnlockRecord(c.Data, 0);
    if (flush) engine::FlushFile(c.Search);
    Step(ChangeStep::SearchWritten);
  }
  for (int k = 1; k <= c.KeyCount; ++k) {
    if (!KeyUsable(c, k)) continue;
    std::string key = keys[static_cast<size_t>(k - 1)];
    engine::AddKey(IndexOf(c, k), number, key);
    if (!engine::OpOk) {
      // Another station took this unique key since the form checked it, or
      // the index is full (it said so): nothing of the add stays.
      refusalTold = engine::KeyRefusedAsFull;
      TakeBackAdd(c, number, k, work, s);
      return 0;
    }
    if (flush) engine::FlushFile(IndexOf(c, k));
    if (k == c.SearchOrder) c.LastKey = keys[static_cast<size_t>(k - 1)];
    Step(ChangeStep::KeyWritten, k);
  }
  if (flush) engine::FlushFile(c.Data);
  EndChange(c);
  engine::UnlockRecord(c.Data, number);
  return number;
}

// Puts key texts back after a refused correction: the keys before the
// refused one (which left its index as it was) get their old texts again.
void UndoKeys(MaintContext& c, int refused, const KeyTexts& oldKeys, const KeyTexts& newKeys) {
  for (int k = 1; k < refused; ++k) {
    if (!KeyUsable(c, k)) continue;
    std::string oldKey = oldKeys[static_cast<size_t>(k - 1)];
    std::string newKey = newKeys[static_cast<size_t>(k - 1)];
    if (oldKey == newKey) continue;
    engine::ReplaceKey(IndexOf(c, k), c.RecordNo, newKey, oldKey);
  }
}

// Whether the search file has a slot of this number. Slots are never taken
// away from a file that others may have open, so a count read before
// answers yes without asking the header again.
bool SearchSlotExists(MaintContext& c, int32_t number) {
  return c.SearchOpen && (number < c.Search.LiveSlots || number < engine::FileLength(c.Search));
}

bool Update(std::span<const uint8_t> old, std::span<uint8_t> work, bool flush, bool quiet) {
  if (!CurrentContext || !CurrentContext->DataOpen) return false;
  MaintContext& c = *CurrentContext;
  const int32_t number = c.RecordNo;
  engine::RecoverStoppedStations(c.Data);
  // The record as it stands (this program holds its lock): the correction
  // goes over it, so bytes no field covers keep their values, and the
  // journal's block has its exact image before and after.
  std::vector<uint8_t> before(c.Record.size(), 0);
  engine::ReadRecord(c.Data, number, before.data());
  std::copy(before.begin(), before.end(), c.Record.begin());
  StoreToFileRecord(c.Fields, work, c.Record);
  MarkLive(c, c.Record);
  const bool searchInStep = SearchSlotExists(c, number);
  const std::vector<uint8_t> s = searchInStep ? SearchImage(c) : std::vector<uint8_t>{};
  const KeyTexts oldKeys = KeysOf(c, old), newKeys = KeysOf(c, work);
  engine::BeginRecordChange(c.Data,
                            EntryFor(c, 'M', number, before, c.Record, &oldKeys, &newKeys, {}, s));
  Step(ChangeStep::Journaled);
  for (int k = 1; k <= c.KeyCount; ++k) {
    if (!KeyUsable(c, k)) continue;
    std::string oldKey = oldKeys[static_cast<size_t>(k - 1)];
    std::string newKey = newKeys[static_cast<size_t>(k - 1)];
    if (oldKey == newKey) continue;
    engine::ReplaceKey(IndexOf(c, k), number, oldKey, newKey);
    if (!engine::OpOk) {
      // A full index has said so itself; otherwise the key is taken.
      const bool told = engine::KeyRefusedAsFull;
      UndoKeys(c, k, oldKeys, newKeys);
      EndChange(c);
      engine::UnlockRecord(c.Data, number);
      if (!quiet && !told) ui::Prompt(newKey.substr(0, 70) + '\0' + "Ismétlödö kulcs!"_cp, "");
      engine::OpOk = false;
      return false;
    }
    if (flush) engine::FlushFile(IndexOf(c, k));
    Step(ChangeStep::KeyWritten, k);
  }
  engine::WriteRecord(c.Data, number, c.Record.data());
  Step(ChangeStep::DataWritten);
  if (searchInStep) {
    engine::LockRecord(c.Search, number);
    engine::WriteRecord(c.Search, number, s.data());
    if (flush) engine::FlushFile(c.Search);
    Step(ChangeStep::SearchWritten);
  }
  if (flush) engine::FlushFile(c.Data);
  EndChange(c);
  if (quiet) return true;
  c.LastKey = KeyValue(c, c.SearchOrder, work);
  PositionCurrent(c);
  TellRecordEvent(0, 'M', old, work);
  return true;
}

int ComparePrefix(const std::string& key, const std::string& bound) {
  return std::string_view(key).substr(0, bound.size()).compare(bound);
}

// Whether an entry's key lies in the context's key range.
bool InRange(const MaintContext& c, const std::string& key) {
  const std::string from = engine::NormaliseKey(c.RangeFrom);
  const std::string to = engine::NormaliseKey(c.RangeTo);
  if (!from.empty() && ComparePrefix(key, from) < 0) return false;
  if (!to.empty() && ComparePrefix(key, to) > 0) return false;
  return true;
}

bool Remove(std::span<uint8_t> work, bool flush, bool quiet) {
  if (!CurrentContext || !CurrentContext->DataOpen) return false;
  MaintContext& c = *CurrentContext;
  const int32_t number = c.RecordNo;
  if (number <= 0) return false;
  engine::RecoverStoppedStations(c.Data);
  engine::IndexFile* index = CurrentIndex(c);
  if (index) {
    c.LastKey = KeyValue(c, c.SearchOrder, work);
    int32_t ref = number;
    std::string key = c.LastKey;
    engine::FindKeyForRecord(*index, ref, key);
    if (!engine::OpOk) {
      if (!quiet) ui::Prompt("A törlés nem sikerült!"_cp, "");
      return false;
    }
  }
  engine::ReadRecordForUpdate(c.Data, number, c.Record.data());
  if (!engine::RecordLive) {
    engine::UnlockRecord(c.Data, number);
    return false;
  }
  // The keys to take out are those of the record as it is now.
  LoadFromFileRecord(c.Fields, c.Record, work);
  // The record that becomes current afterwards: the next one, or, past the
  // end (of the list's key range), the one before (from the first entry the
  // step wraps to the last).
  int32_t nextRef = 0;
  std::string nextKey;
  if (index && !quiet) {
    c.LastKey = KeyValue(c, c.SearchOrder, work);
    auto onRecord = [&] {
      int32_t ref = number;
      std::string key = c.LastKey;
      engine::FindKeyForRecord(*index, ref, key);
    };
    onRecord();
    engine::NextKey(*index, nextRef, nextKey);
    if (!engine::OpOk || (c.ListWindow[0] != 0 && !InRange(c, nextKey))) {
      onRecord();
      engine::PrevKey(*index, nextRef, nextKey);
      if (!engine::OpOk) engine::PrevKey(*index, nextRef, nextKey);
    }
    if (!engine::OpOk || nextRef == number) nextRef = 0;
  }
  const bool searchInStep = SearchSlotExists(c, number);
  const KeyTexts keys = KeysOf(c, work);
  engine::BeginRecordChange(
      c.Data, EntryFor(c, 'D', number, c.Record, {}, &keys, nullptr,
                       searchInStep ? SearchImage(c) : std::vector<uint8_t>{}, {}));
  Step(ChangeStep::Journaled);
  for (int k = 1; k <= c.KeyCount; ++k) {
    if (!KeyUsable(c, k)) continue;
    std::string key = keys[static_cast<size_t>(k - 1)];
    int32_t ref = number;
    engine::DeleteKey(IndexOf(c, k), ref, key);
    if (flush) engine::FlushFile(IndexOf(c, k));
    Step(ChangeStep::KeyWritten, k);
  }
  // The search record and the data record leave under the data file's
  // header lock (kept from here until the data file's header is stored), so
  // that both free chains take the slot in the same order.
  if (searchInStep) engine::LockRecord(c.Data, 0);
  if (searchInStep) {
    std::vector<uint8_t> s(static_cast<size_t>(SearchFileRecLen(c)), 0);
    engine::ReadRecordForUpdate(c.Search, number, s.data());
    if (engine::RecordLive) {
      engine::DeleteRecordAs(c.Search, number, s.data());
    } else {
      engine::UnlockRecord(c.Search, number);
    }
    if (flush) engine::FlushFile(c.Search);
    Step(ChangeStep::SearchWritten);
  }
  engine::DeleteRecordAs(c.Data, number, c.Record.data());
  Step(ChangeStep::DataWritten);
  EndChange(c);
  engine::UnlockRecord(c.Data, number);
  if (flush) engine::FlushFile(c.Data);
  if (quiet) return true;
  TellRecordEvent(0, 'D', work, work);
  if (index && engine::UsedRecords(c.Data) != 0 && nextRef > 0) {
    c.RecordNo = nextRef;
    c.LastKey = nextKey;
    if (ReadCurrent(c.RecordNo, work)) {
      c.LastKey = KeyValue(c, c.SearchOrder, work);
      // A screen without a list shows the new current record in its form.
      if (c.ListWindow[0] == 0 && c.FormState && c.FormState->Open) {
        DrawPageFields(c.Fields, 1, work);
      }
    }
    PositionCurrent(c);
  }
  return true;
}

}  // namespace

engine::IndexFile* CurrentIndex(MaintContext& context) {
  return KeyUsable(context, context.SearchOrder) ? &IndexOf(context, context.SearchOrder) : nullptr;
}

void TellRecordEvent(uint8_t mode, uint8_t key, std::span<const uint8_t> before,
                     std::span<uint8_t> work) {
  if (!CurrentContext || !CurrentContext->Event) return;
  FieldDef* current = nullptr;
  const ui::KeySet keys;
  bool redraw = false;
  CurrentContext->Event(mode, 100, current, keys, key, redraw, before, work);
}

int32_t StoreNewRecord(std::span<uint8_t> work, bool flush) {
  const int32_t number = StoreNew(work, flush);
  if (number <= 0) {
    if (CurrentContext && CurrentContext->DataOpen && !refusalTold) {
      ui::Prompt("Ismétlödö kulcs!"_cp, "");
    }
    return 0;
  }
  PositionCurrent(*CurrentContext);
  TellRecordEvent(1, 'A', work, work);
  return number;
}

int32_t StoreNewRecordQuiet(std::span<uint8_t> work, bool flush) { return StoreNew(work, flush); }

bool UpdateRecord(std::span<const uint8_t> old, std::span<uint8_t> work, bool flush) {
  return Update(old, work, flush, false);
}

bool UpdateRecordQuiet(std::span<const uint8_t> old, std::span<uint8_t> work, bool flush) {
  return Update(old, work, flush, true);
}

bool RemoveRecord(std::span<uint8_t> work, bool flush) { return Remove(work, flush, false); }

bool RemoveRecordQuiet(std::span<uint8_t> work, bool flush) { return Remove(work, flush, true); }

bool ReadCurrent(int32_t& recordNo, std::span<uint8_t> work) {
  if (!CurrentContext || !CurrentContext->DataOpen || recordNo <= 0) return false;
  MaintContext& c = *CurrentContext;
  if (recordNo >= engine::FileLength(c.Data)) return false;
  const bool locking = engine::LockingEnabled;
  engine::LockingEnabled = false;
  engine::ReadRecord(c.Data, recordNo, c.Record.data());
  engine::LockingEnabled = locking;
  if (!engine::RecordLive) return false;
  LoadFromFileRecord(c.Fields, c.Record, work);
  if (c.OnRecord) c.OnRecord(work);
  return true;
}

}  // namespace maint
