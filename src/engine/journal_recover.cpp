// Applying what a stopped station left in its journal slot (journal.h):
// its index change of several pages is undone, its record change rolled
// forward or back so that the data file, every index and the search file
// agree with the data record as it stands.
#include <algorithm>
#include <memory>

#include "engine/data_file.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/journal.h"
#include "engine/journal_internal.h"
#include "engine/locking.h"
#include "engine/open_files.h"
#include "engine/status.h"
#include "platform/dos_dir.h"
#include "platform/dos_path.h"

namespace engine {

using namespace journal;
namespace io = platform::io;

namespace {

// The files a block names: a descriptor this program has open already
// (its locks are this program's), or one opened for the recovery alone.
class RecoveryFiles {
 public:
  RecoveryFiles() = default;
  RecoveryFiles(const RecoveryFiles&) = delete;
  RecoveryFiles& operator=(const RecoveryFiles&) = delete;
  ~RecoveryFiles() {
    for (auto& ix : ownIndexes_) CloseIndex(*ix);
    for (auto& f : ownData_) CloseDataFile(*f);
  }

  DataFile* Data(const std::string& dosName, int32_t recLen, std::string& problem) {
    std::string host;
    if (!Usable(dosName, recLen, host, problem)) return nullptr;
    if (DataFile* f = FindOpen(host, KindData)) return f;
    auto own = std::make_unique<DataFile>();
    SetOpenMode(ModeShared, 0);
    OpenDataFile(*own, dosName, recLen);
    RestoreOpenMode();
    if (!OpOk) {
      problem = NameWithoutFolder(dosName) + " does not open";
      return nullptr;
    }
    ownData_.push_back(std::move(own));
    return ownData_.back().get();
  }

  IndexFile* Index(const std::string& dosName, int keyLength, bool duplicates,
                   std::string& problem) {
    std::string host;
    if (!Usable(dosName, IndexRecLen(keyLength), host, problem)) return nullptr;
    if (DataFile* f = FindOpen(host, KindIndex)) return static_cast<IndexFile*>(f);
    auto own = std::make_unique<IndexFile>();
    SetOpenMode(ModeShared, 0);
    OpenIndex(*own, dosName, keyLength, duplicates);
    RestoreOpenMode();
    if (!OpOk) {
      problem = NameWithoutFolder(dosName) + " does not open";
      return nullptr;
    }
    ownIndexes_.push_back(std::move(own));
    return ownIndexes_.back().get();
  }

 private:
  // The file exists, is a file, and the record length divides it (an open
  // that finds otherwise would stop the program).
  static bool Usable(const std::string& dosName, int32_t recLen, std::string& host,
                     std::string& problem) {
    platform::HostPath p;
    if (platform::ResolvePath(dosName, p) != io::kOk || !p.Exists) {
      problem = NameWithoutFolder(dosName) + " is not there";
      return false;
    }
    host = p.Path;
    platform::DosFile probe;
    int64_t size = -1;
    if (platform::OpenFile(dosName, platform::Access::Read, platform::Share::DenyNone,
                           platform::Disposition::OpenExisting, probe) != io::kOk ||
        probe.Size(size) != io::kOk || size < recLen || size % recLen != 0) {
      problem = NameWithoutFolder(dosName) + " is not a file of " + std::to_string(recLen) +
                "-byte slots";
      return false;
    }
    return true;
  }

  // This program's descriptor of the host file, of the kind asked for, in
  // a mode that lets it change the file.
  static DataFile* FindOpen(const std::string& host, FileKind kind) {
    for (int n = 1; n <= TableHighWater(); ++n) {
      OpenFileEntry& e = TableEntry(n);
      if (!e.File || e.Kind != kind || e.File->Handle.hostPath() != host) continue;
      if (e.File->Mode == ModeReadOnly) continue;
      if (kind == KindIndex) return static_cast<IndexFile*>(e.Owner);
      return e.File;
    }
    return nullptr;
  }

  std::vector<std::unique_ptr<DataFile>> ownData_;
  std::vector<std::unique_ptr<IndexFile>> ownIndexes_;
};

void Stepped() {
  if (RecoveryStepHook) RecoveryStepHook();
}

bool HasEntry(IndexFile& ix, int32_t ref, const std::string& key) {
  int32_t r = ref;
  std::string k = key;
  FindKeyForRecord(ix, r, k);
  return OpOk;
}

void RemoveEntry(IndexFile& ix, int32_t ref, const std::string& key) {
  if (!HasEntry(ix, ref, key)) return;
  int32_t r = ref;
  std::string k = key;
  DeleteKey(ix, r, k);
  Stepped();
}

// False when the key belongs to another record (a unique key taken).
bool EnsureEntry(IndexFile& ix, int32_t ref, const std::string& key) {
  if (HasEntry(ix, ref, key)) return true;
  std::string k = key;
  AddKey(ix, ref, k);
  const bool added = OpOk;
  Stepped();
  return added;
}

enum class Side { Forward, Back, Leave };

// The keys each index must hold for the record on the chosen side.
bool ApplyKeys(const ChangeEntry& e, std::span<IndexFile* const> indexes, bool after) {
  bool whole = true;
  for (size_t i = 0; i < e.Keys.size(); ++i) {
    const JournalKey& k = e.Keys[i];
    IndexFile& ix = *indexes[i];
    const bool want = after ? k.HasAfter : k.HasBefore;
    const std::string& wanted = after ? k.After : k.Before;
    const bool other = after ? k.HasBefore : k.HasAfter;
    const std::string& unwanted = after ? k.Before : k.After;
    if (other && (!want || NormaliseKey(unwanted) != NormaliseKey(wanted))) {
      RemoveEntry(ix, e.Record, unwanted);
    }
    if (want && !EnsureEntry(ix, e.Record, wanted)) whole = false;
  }
  return whole;
}

// The record's slot is neither live nor on the free chain (a stop between
// the header's write and the slot's): it goes back on the chain.
void FreeSlotIfLost(DataFile& data, int32_t record) {
  RefreshHeaderLocked(data);
  bool lost = record < data.SlotCount;
  int32_t at = data.FirstFree;
  for (int32_t n = 0; lost && at != -1 && n <= data.FreeCount; ++n) {
    if (at == record) lost = false;
    if (at < 1 || at >= data.SlotCount) break;
    uint8_t link[4] = {};
    if (data.Handle.Seek(int64_t{at} * data.RecLen) != io::kOk ||
        data.Handle.ReadLockedRange(link, sizeof link) != io::kOk) {
      break;
    }
    at = static_cast<int32_t>(uint32_t{link[0]} | uint32_t{link[1]} << 8 |
                              uint32_t{link[2]} << 16 | uint32_t{link[3]} << 24);
  }
  if (lost) {
    DeleteRecord(data, record);  // stores the header, which lets its lock go
  } else {
    UnlockRecord(data, 0);
  }
}

// Reads slot `record` of f into buf: false when the file has no such slot.
bool ReadSlotIfAny(DataFile& f, int32_t record, std::vector<uint8_t>& buf) {
  buf.assign(static_cast<size_t>(f.RecLen), 0);
  if (record >= FileLength(f)) return false;
  ReadRecord(f, record, buf.data());
  return true;
}

void PutSearchRecord(DataFile& search, int32_t record, const std::vector<uint8_t>& image) {
  std::vector<uint8_t> now;
  if (ReadSlotIfAny(search, record, now) && now[4] != 0) {
    if (now == image) return;
    LockRecord(search, record);
    WriteRecord(search, record, image.data());
    return;
  }
  // As an add stores it: at this number, off the free chain.
  if (TakeSlot(search, record, image.data())) return;
  int32_t got = 0;
  AddRecord(search, got, image.data());
  if (got != record && record < FileLength(search)) {
    LockRecord(search, record);
    WriteRecord(search, record, image.data());
  }
}

void DropSearchRecord(DataFile& search, int32_t record, const std::vector<uint8_t>* only) {
  std::vector<uint8_t> now;
  if (!ReadSlotIfAny(search, record, now) || now[4] == 0) return;
  if (only && now != *only) return;
  LockRecord(search, record);
  DeleteRecordAs(search, record, now.data());
  UnlockRecord(search, record);
}

// The data file's header lock, held while the search file's and the data
// file's free chains change together (as the maintenance layer does), so
// that they stay in step. A data file change that stores its header lets
// it go itself.
class HeaderHold {
 public:
  explicit HeaderHold(DataFile& data) : data_(data) { LockRecord(data_, 0); }
  HeaderHold(const HeaderHold&) = delete;
  HeaderHold& operator=(const HeaderHold&) = delete;
  ~HeaderHold() {
    if (HoldsLock(data_, 0)) UnlockRecord(data_, 0);
  }

 private:
  DataFile& data_;
};

enum class Outcome { Done, Busy, Problem };

// logged: the recovery of the files themselves (counted and written to the
// error log); a copy's is neither.
Outcome ApplyRecordEntry(const ChangeEntry& e, std::string_view dosFolder, std::string& problem,
                         bool logged = true) {
  RecoveryFiles files;
  DataFile* data = files.Data(ResolveJournalName(e.DataName, dosFolder), e.RecLen, problem);
  if (!data) return Outcome::Problem;
  std::vector<IndexFile*> indexes;
  for (const JournalKey& k : e.Keys) {
    IndexFile* ix =
        files.Index(ResolveJournalName(k.IndexName, dosFolder), k.KeyLength, k.Duplicates, problem);
    if (!ix) return Outcome::Problem;
    indexes.push_back(ix);
  }
  DataFile* search = nullptr;
  if (!e.SearchName.empty()) {
    search = files.Data(ResolveJournalName(e.SearchName, dosFolder), e.SearchRecLen, problem);
    if (!search) return Outcome::Problem;
  }
  // The record's lock, without waiting: a station that holds it runs, and
  // recovers this block itself before it changes the record.
  const bool held = HoldsLock(*data, e.Record);
  if (!TryLockRecord(*data, e.Record)) return Outcome::Busy;
  std::vector<uint8_t> now;
  const bool exists = ReadSlotIfAny(*data, e.Record, now);
  const bool live = exists && now[4] != 0;
  Side side = Side::Leave;
  switch (e.Kind) {
    case 'A':
      side = live ? (now == e.After ? Side::Forward : Side::Leave) : Side::Back;
      break;
    case 'M':
      side = live && now == e.After ? Side::Forward
             : live && now == e.Before ? Side::Back
                                       : Side::Leave;
      break;
    case 'D':
      side = !live ? Side::Forward : now == e.Before ? Side::Back : Side::Leave;
      break;
  }
  const char* done = "left alone (the record changed since)";
  if (side == Side::Forward) {
    // The keys of the state the change reached (none after a removal).
    const bool whole = ApplyKeys(e, indexes, true);
    if (!whole && e.Kind == 'A') {
      // Another station took a unique key of the new record meanwhile:
      // the add is undone as a whole.
      ApplyKeys(e, indexes, false);
      HeaderHold hold(*data);
      if (search) DropSearchRecord(*search, e.Record, &e.SearchAfter);
      DeleteRecordAs(*data, e.Record, now.data());
      done = "undone (a key of it was taken meanwhile)";
    } else {
      HeaderHold hold(*data);
      if (search && e.Kind == 'D') DropSearchRecord(*search, e.Record, nullptr);
      if (search && e.Kind != 'D' && !e.SearchAfter.empty()) {
        PutSearchRecord(*search, e.Record, e.SearchAfter);
      }
      if (e.Kind == 'D' && exists) FreeSlotIfLost(*data, e.Record);
      done = "finished";
    }
  } else if (side == Side::Back) {
    ApplyKeys(e, indexes, false);
    HeaderHold hold(*data);
    if (e.Kind == 'A') {
      if (search) DropSearchRecord(*search, e.Record, &e.SearchAfter);
      if (exists) FreeSlotIfLost(*data, e.Record);
    }
    // A removal frees the search record before the data record.
    if (e.Kind == 'D' && search && !e.SearchBefore.empty()) {
      PutSearchRecord(*search, e.Record, e.SearchBefore);
    }
    done = "undone";
  }
  if (!held) UnlockRecord(*data, e.Record);
  if (!logged) return Outcome::Done;
  ++RecoveredCount;
  const char* kind = e.Kind == 'A' ? "add" : e.Kind == 'M' ? "correction" : "removal";
  LogJournalEvent(std::string("Journal: ") + kind + " of stopped station " + e.Station + " " +
                      done,
                  data->Name, e.Record);
  return Outcome::Done;
}

// decodeDone: the change of a block marked done is decoded too.
bool ReadRecordBlock(platform::DosFile& file, int slot, BlockHead& head, ChangeEntry& entry,
                     std::string& why, bool decodeDone = false) {
  std::vector<uint8_t> bytes;
  std::span<const uint8_t> body;
  if (!ReadBlockAt(file, RecordBlockOffset(slot), bytes)) {
    why = "cannot be read";
    return false;
  }
  if (!DecodeBlock(bytes, kRecordMagic, head, body, why)) return false;
  if (head.State != kStatePending && !(decodeDone && head.State == kStateDone)) return true;
  return DecodeChangeEntry(body, entry, why);
}

bool ReadPageBlock(platform::DosFile& file, int slot, BlockHead& head, PageUndo& undo,
                   std::string& why) {
  std::vector<uint8_t> bytes;
  std::span<const uint8_t> body;
  if (!ReadBlockAt(file, PageBlockOffset(slot), bytes)) {
    why = "cannot be read";
    return false;
  }
  if (!DecodeBlock(bytes, kPageMagic, head, body, why)) return false;
  if (head.State != kStatePending) return true;
  return DecodePageUndo(body, undo, why);
}

// Whether the index named by a page block still carries the block's mark in
// its header (otherwise the change it guarded was finished).
bool IndexCarriesMark(const std::string& dosName, int slot, uint32_t sequence) {
  platform::DosFile f;
  if (platform::OpenFile(dosName, platform::Access::Read, platform::Share::DenyNone,
                         platform::Disposition::OpenExisting, f) != io::kOk) {
    return false;
  }
  uint8_t head[kTornMarkEnd] = {};
  size_t got = 0;
  const bool read = f.Seek(0) == io::kOk &&
                    f.ReadLockedRange(head, sizeof head, &got) == io::kOk && got == sizeof head;
  f.Close();
  auto get32 = [&](int at) {
    return uint32_t{head[at]} | uint32_t{head[at + 1]} << 8 | uint32_t{head[at + 2]} << 16 |
           uint32_t{head[at + 3]} << 24;
  };
  return read && get32(kTornMarkAt) == static_cast<uint32_t>(slot + 1) &&
         get32(kTornMarkAt + 4) == sequence;
}

void Note(std::vector<std::string>* problems, int slot, const std::string& what) {
  if (problems) problems->push_back("slot " + std::to_string(slot) + ": " + what);
}

}  // namespace

namespace journal {

bool RecoverSlot(platform::DosFile& file, std::string_view dosFolder, int slot,
                 std::vector<std::string>* problems) {
  bool clear = true;
  BlockHead head;
  std::string why;
  // An index the station left in the middle of a change of several pages
  // is put back before any of its keys is looked at.
  PageUndo undo;
  if (!ReadPageBlock(file, slot, head, undo, why)) {
    Note(problems, slot, "page block " + why);
    clear = false;
  } else if (head.State == kStatePending) {
    RecoveryFiles files;
    std::string problem;
    const int keyLength = (undo.RecLen - 293) / 32;
    IndexFile* ix = (undo.RecLen - 293) % 32 == 0 && keyLength >= 1
                        ? files.Index(ResolveJournalName(undo.IndexName, dosFolder), keyLength,
                                      false, problem)
                        : nullptr;
    if (!ix) {
      Note(problems, slot, "page block: " + (problem.empty() ? "impossible index" : problem));
      clear = false;
    } else {
      LockRecord(*ix, 0);
      RefreshHeaderLocked(*ix);
      if (ix->TornSlot == slot + 1 && ix->TornSequence == head.Sequence) RepairTornIndex(*ix);
      UnlockRecord(*ix, 0);
      const uint8_t done = kStateDone;
      WriteJournal(file, PageBlockOffset(slot) + 12, &done, 1);
    }
  }
  ChangeEntry entry;
  if (!ReadRecordBlock(file, slot, head, entry, why)) {
    Note(problems, slot, "record block " + why);
    return false;
  }
  if (head.State != kStatePending) return clear;
  std::string problem;
  switch (ApplyRecordEntry(entry, dosFolder, problem)) {
    case Outcome::Done: {
      const uint8_t done = kStateDone;
      WriteJournal(file, RecordBlockOffset(slot) + 12, &done, 1);
      return clear;
    }
    case Outcome::Busy:
      return false;
    case Outcome::Problem:
      Note(problems, slot, "record block: " + problem);
      return false;
  }
  return false;
}

}  // namespace journal

// --- Copies ------------------------------------------------------------------------------

bool ViewJournalSlots(const DataFile& dataFile, std::vector<SlotView>& out) {
  out.assign(kJournalSlots, SlotView{});
  if (!JournalOn() || !dataFile.Handle.IsOpen()) return false;
  std::string dos, host;
  if (!FoldersOf(dataFile.Handle, dos, host)) return false;
  FolderJournal* j = AttachedJournalFor(host);
  if (!j) return false;
  uint8_t table[kTableBytes] = {};
  if (!ReadJournal(j->File, 0, table, sizeof table)) return false;
  for (int s = 0; s < kJournalSlots; ++s) {
    // Every slot but this program's own: a station may claim a free one
    // while the copy is made.
    if (s == j->Slot) continue;
    SlotView& v = out[static_cast<size_t>(s)];
    v.Claimed = table[s] == kClaimed;
    std::vector<uint8_t> bytes;
    BlockHead head;
    std::span<const uint8_t> body;
    std::string why;
    if (!ReadBlockAt(j->File, PageBlockOffset(s), bytes) ||
        !DecodeBlock(bytes, kPageMagic, head, body, why)) {
      v.Readable = false;
      continue;
    }
    v.PageSequence = head.State == kStateEmpty ? 0 : head.Sequence;
    if (!ReadRecordBlock(j->File, s, head, v.Change, why, true)) {
      v.Readable = false;
      continue;
    }
    v.RecordSequence = head.State == kStateEmpty ? 0 : head.Sequence;
    v.HasChange = head.State == kStatePending || head.State == kStateDone;
  }
  return true;
}

bool ChangesBetween(const SlotView& before, const SlotView& after,
                    std::vector<const ChangeEntry*>& changes) {
  if (!before.Readable || !after.Readable) return false;
  if (after.RecordSequence == before.RecordSequence) {
    if (before.HasChange) changes.push_back(&before.Change);
    return true;
  }
  // One record block written meanwhile, and no other block: its sequence
  // follows the later of the two the first view saw (a station raises one
  // sequence for both kinds; a station that took the slot meanwhile starts
  // from a sequence of its own, and the copy is taken again).
  uint32_t last = before.RecordSequence;
  if (before.PageSequence != 0 &&
      (last == 0 || static_cast<int32_t>(before.PageSequence - last) > 0)) {
    last = before.PageSequence;
  }
  if (!after.HasChange || after.PageSequence != before.PageSequence ||
      after.RecordSequence != last + 1) {
    return false;
  }
  if (before.HasChange) changes.push_back(&before.Change);
  changes.push_back(&after.Change);
  return true;
}

bool ApplyChangeToCopies(const ChangeEntry& change, std::string_view copyFolder,
                         std::string& problem) {
  std::vector<std::string_view> names{change.DataName, change.SearchName};
  for (const JournalKey& k : change.Keys) names.push_back(k.IndexName);
  for (std::string_view name : names) {
    if (name.find_first_of("\\:") != std::string_view::npos) {
      problem = std::string(name) + " lies outside the folder of the copies' files";
      return false;
    }
  }
  std::string folder(copyFolder);
  if (!folder.empty() && folder.back() != '\\' && folder.back() != ':') folder += '\\';
  switch (ApplyRecordEntry(change, folder, problem, false)) {
    case Outcome::Done: return true;
    case Outcome::Busy: problem = NameWithoutFolder(change.DataName) + " is held"; return false;
    case Outcome::Problem: return false;
  }
  return false;
}

bool FindPendingBlocks(std::string_view folder, std::vector<PendingBlock>& out, std::string& why) {
  out.clear();
  std::string dos(folder);
  if (!dos.empty() && dos.back() != '\\' && dos.back() != ':') dos += '\\';
  if (!platform::FileExists(dos + kJournalFileName)) return true;
  platform::DosFile file;
  if (!OpenJournalFile(dos, false, file)) {
    why = "the journal " + dos + kJournalFileName + " cannot be opened";
    return false;
  }
  uint8_t table[kTableBytes] = {};
  if (!ReadJournal(file, 0, table, sizeof table)) {
    why = "the journal " + dos + kJournalFileName + " cannot be read";
    return false;
  }
  for (int s = 0; s < kJournalSlots; ++s) {
    if (table[s] != kClaimed || file.ByteLockedByOther(s)) continue;
    BlockHead head;
    std::string problem;
    PageUndo undo;
    PendingBlock p;
    p.Slot = s;
    if (!ReadPageBlock(file, s, head, undo, problem)) {
      p.Kind = 'P';
      p.Problem = "its page block " + problem;
      out.push_back(p);
    } else if (head.State == kStatePending &&
               IndexCarriesMark(ResolveJournalName(undo.IndexName, dos), s, head.Sequence)) {
      p.Kind = 'P';
      p.Station = undo.Station;
      p.FileName = ResolveJournalName(undo.IndexName, dos);
      out.push_back(p);
    }
    ChangeEntry entry;
    PendingBlock r;
    r.Slot = s;
    if (!ReadRecordBlock(file, s, head, entry, problem)) {
      r.Kind = 'R';
      r.Problem = "its record block " + problem;
      out.push_back(r);
    } else if (head.State == kStatePending) {
      r.Kind = entry.Kind;
      r.Station = entry.Station;
      r.FileName = ResolveJournalName(entry.DataName, dos);
      r.Record = entry.Record;
      out.push_back(r);
    }
  }
  file.Close();
  return true;
}

int RecoverFolder(std::string_view folder, std::vector<std::string>* problems) {
  std::string dos(folder);
  if (!dos.empty() && dos.back() != '\\' && dos.back() != ':') dos += '\\';
  if (!platform::FileExists(dos + kJournalFileName)) return 0;
  platform::DosFile file;
  if (!OpenJournalFile(dos, false, file)) {
    if (problems) problems->push_back("the journal cannot be opened");
    return 0;
  }
  const int64_t before = RecoveredCount;
  // This program takes a slot of its own first (which recovers what it
  // can), so that the recovery's own changes are journaled: a recovery that
  // is stopped is recovered by the next one.
  platform::HostPath host;
  bool attachedHere = false;
  if (platform::ResolvePath(dos, host) == io::kOk && !host.Path.empty()) {
    std::string hostFolder = host.Path;
    if (hostFolder.back() != '/') hostFolder += '/';
    attachedHere = !AttachedJournalFor(hostFolder) && AttachJournalIn(dos, hostFolder);
  }
  uint8_t table[kTableBytes] = {};
  ReadJournal(file, 0, table, sizeof table);
  for (int s = 0; s < kJournalSlots; ++s) {
    if (table[s] != kClaimed) continue;
    if (file.LockByte(s) != io::kOk) continue;  // its station runs
    if (RecoverSlot(file, dos, s, problems)) {
      const uint8_t none = 0;
      WriteJournal(file, s, &none, 1);
    }
    file.UnlockByte(s);
  }
  file.Close();
  if (attachedHere) DetachJournals();
  return static_cast<int>(RecoveredCount - before);
}

}  // namespace engine
