// The station's side of the change journal (journal.h): its slot, the
// blocks it writes before its changes, and the guard that makes an index
// change of several pages whole.
#include "engine/journal.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/data_file.h"
#include "engine/errors.h"
#include "engine/index_page.h"
#include "engine/journal_internal.h"
#include "engine/locking.h"
#include "engine/open_files.h"
#include "engine/status.h"
#include "platform/dos_path.h"
#include "platform/process.h"
#include "settings/registry_settings.h"

namespace engine {

using namespace journal;
namespace io = platform::io;

bool JournalDurable = false;
void (*IndexWriteHook)(int32_t slot, bool blockWritten) = nullptr;
void (*RecoveryStepHook)() = nullptr;

namespace journal {
int64_t RecoveredCount = 0;
}

namespace {

bool journalOn = true;
// Set while this program recovers stopped stations' changes: the lock
// waits inside do not start another recovery.
bool recovering = false;
std::vector<std::unique_ptr<FolderJournal>> attached;
FolderJournal* lastRecordJournal = nullptr;
JournalFigures figures;

// The index change under way (one at a time: the engine is single-threaded
// and index changes never nest).
struct IndexGuard {
  IndexFile* Index = nullptr;
  FolderJournal* Journal = nullptr;
  bool Active = false;   // a block may be needed
  bool Written = false;  // the block and the header's mark are out
  uint32_t Sequence = 0;
  PageUndo Undo;
};
IndexGuard guard;

// Marks of indexes that cannot be repaired (their block is gone or
// damaged): reported once, then left as they are.
std::vector<std::pair<std::string, uint32_t>> givenUp;

std::string ParentOf(const std::string& hostPath) {
  const size_t cut = hostPath.find_last_of('/');
  return cut == std::string::npos ? std::string() : hostPath.substr(0, cut + 1);
}

uint32_t FreshSequence() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return static_cast<uint32_t>(now) ^ (static_cast<uint32_t>(platform::ProcessId()) << 16);
}

bool WriteBlock(FolderJournal& j, int64_t offset, uint32_t magic, uint32_t sequence,
                std::span<const uint8_t> body) {
  const std::vector<uint8_t> block = EncodeBlock(magic, sequence, kStatePending, body);
  if (!WriteJournal(j.File, offset, block.data(), block.size())) return false;
  if (JournalDurable) j.File.Flush();
  return true;
}

void MarkDone(FolderJournal& j, int64_t blockOffset) {
  const uint8_t done = kStateDone;
  WriteJournal(j.File, blockOffset + 12, &done, 1);
}

// The before-image of a page as the disk holds it now (nothing of the
// change under way has reached it yet): the kept copy when the index keeps
// the page, else read from the disk.
bool ReadPageImage(IndexFile& ix, int32_t pg, std::vector<uint8_t>& bytes) {
  if (KeptPageImage(ix, pg, bytes)) return true;
  bytes.assign(static_cast<size_t>(ix.RecLen), 0);
  return ix.Handle.Seek(int64_t{pg} * ix.RecLen) == io::kOk &&
         ix.Handle.ReadLockedRange(bytes.data(), bytes.size()) == io::kOk;
}

bool Logged(int32_t pg) {
  return std::any_of(guard.Undo.Pages.begin(), guard.Undo.Pages.end(),
                     [&](const PageUndo::Page& p) { return p.Number == pg; });
}

void LogPage(IndexFile& ix, int32_t pg) {
  if (pg < 1 || pg >= guard.Undo.SlotCount || Logged(pg)) return;
  PageUndo::Page page;
  page.Number = pg;
  if (!ReadPageImage(ix, pg, page.Bytes)) return;
  guard.Undo.Pages.push_back(std::move(page));
}

bool WriteUndo() {
  return WriteBlock(*guard.Journal, PageBlockOffset(guard.Journal->Slot), kPageMagic,
                    guard.Sequence, EncodePageUndo(guard.Undo));
}

// The first write of a change of several slots: the page block with the
// pages the change holds (and `slot`), then the mark in the header.
void OpenBlock(IndexFile& ix, int32_t slot) {
  guard.Undo.Station = StationName();
  guard.Undo.IndexName = NameForJournal(ix.Name, ix.Handle, guard.Journal->HostFolder);
  for (int32_t pg : PagesHeldBy(ix)) LogPage(ix, pg);
  if (slot > 0) LogPage(ix, slot);
  guard.Sequence = ++guard.Journal->Sequence;
  if (!WriteUndo()) {
    guard.Active = false;  // the journal cannot be written: unjournaled, as before
    return;
  }
  ++figures.PageBlocks;
  guard.Written = true;
  ix.TornSlot = guard.Journal->Slot + 1;
  ix.TornSequence = guard.Sequence;
  // A header write of the caller carries the mark; before a page it is
  // written on its own.
  if (slot != 0) StoreHeaderKeepLock(ix);
}

}  // namespace

// --- Slots ----------------------------------------------------------------------------

bool AttachJournal(const DataFile& dataFile) {
  if (!journalOn || !dataFile.Handle.IsOpen()) return false;
  std::string dos, host;
  if (!FoldersOf(dataFile.Handle, dos, host)) return false;
  return AttachJournalIn(dos, host);
}

namespace journal {

bool AttachJournalIn(const std::string& dos, const std::string& host) {
  if (!journalOn) return false;
  if (AttachedJournalFor(host)) return true;
  auto j = std::make_unique<FolderJournal>();
  j->Folder = dos;
  j->HostFolder = host;
  if (!OpenJournalFile(dos, true, j->File)) return false;
  uint8_t table[kTableBytes] = {};
  ReadJournal(j->File, 0, table, sizeof table);
  const uint8_t claimed = kClaimed;
  const uint8_t none = 0;
  // A free slot first, so that the recovery below is journaled itself.
  for (int s = 0; s < kJournalSlots && j->Slot < 0; ++s) {
    if (table[s] == kClaimed || j->File.LockByte(s) != io::kOk) continue;
    j->Slot = s;
    WriteJournal(j->File, s, &claimed, 1);
  }
  if (j->Slot >= 0) {
    j->Sequence = FreshSequence();
    attached.push_back(std::move(j));
  }
  // A program that ends without stopping the engine lets its slots go too.
  static const bool detachAtExit = (std::atexit([] { DetachJournals(); }), true);
  (void)detachAtExit;
  FolderJournal& mine = j ? *j : *attached.back();
  const bool wasRecovering = recovering;
  recovering = true;
  // What stations that stopped left is finished or undone; with every slot
  // taken, the first one recovered becomes this station's.
  for (int s = 0; s < kJournalSlots; ++s) {
    if (table[s] != kClaimed || s == mine.Slot) continue;
    if (mine.File.LockByte(s) != io::kOk) continue;  // a station that runs
    if (!RecoverSlot(mine.File, dos, s, nullptr)) {
      mine.File.UnlockByte(s);
      continue;
    }
    if (mine.Slot < 0) {
      mine.Slot = s;
      continue;
    }
    WriteJournal(mine.File, s, &none, 1);
    mine.File.UnlockByte(s);
  }
  recovering = wasRecovering;
  if (j) {
    if (j->Slot < 0) return false;
    j->Sequence = FreshSequence();
    attached.push_back(std::move(j));
  }
  return true;
}

}  // namespace journal

void DetachJournals() {
  for (auto& j : attached) {
    if (j->Slot < 0) continue;
    if (j->RecordPending) MarkDone(*j, RecordBlockOffset(j->Slot));
    const uint8_t none = 0;
    WriteJournal(j->File, j->Slot, &none, 1);
    j->File.UnlockByte(j->Slot);
    j->File.Close();
  }
  attached.clear();
  lastRecordJournal = nullptr;
  guard = IndexGuard{};
}

void SetJournal(bool on) { journalOn = on; }
bool JournalOn() { return journalOn; }

namespace {

// Whether this program holds the header lock of any open file.
bool HoldsAnyHeaderLock() {
  for (int n = 1; n <= TableHighWater(); ++n) {
    const OpenFileEntry& e = TableEntry(n);
    if (e.File && HoldsLock(*e.File, 0)) return true;
  }
  return false;
}

}  // namespace

bool StoppedStationsBeside(const DataFile& file) {
  if (!journalOn || recovering || !file.Handle.IsOpen()) return false;
  FolderJournal* j = AttachedJournalFor(ParentOf(file.Handle.hostPath()));
  if (!j) return false;
  uint8_t table[kTableBytes] = {};
  if (!ReadJournal(j->File, 0, table, sizeof table)) return false;
  for (int s = 0; s < kJournalSlots; ++s) {
    if (s != j->Slot && table[s] == kClaimed && !j->File.ByteLockedByOther(s)) return true;
  }
  return false;
}

void RecoverStoppedStations(const DataFile& dataFile) {
  if (!journalOn || recovering || !dataFile.Handle.IsOpen()) return;
  FolderJournal* j = AttachedJournalFor(ParentOf(dataFile.Handle.hostPath()));
  if (!j || HoldsAnyHeaderLock()) return;
  uint8_t table[kTableBytes] = {};
  if (!ReadJournal(j->File, 0, table, sizeof table)) return;
  recovering = true;
  for (int s = 0; s < kJournalSlots; ++s) {
    if (s == j->Slot || table[s] != kClaimed) continue;
    if (j->File.LockByte(s) != io::kOk) continue;  // its station runs
    if (RecoverSlot(j->File, j->Folder, s, nullptr)) {
      const uint8_t none = 0;
      WriteJournal(j->File, s, &none, 1);
    }
    j->File.UnlockByte(s);
  }
  recovering = false;
}

int OtherStationsAttached(const DataFile& dataFile) {
  if (!dataFile.Handle.IsOpen()) return 0;
  FolderJournal* j = AttachedJournalFor(ParentOf(dataFile.Handle.hostPath()));
  if (!j) return 0;
  uint8_t table[kTableBytes] = {};
  if (!ReadJournal(j->File, 0, table, sizeof table)) return 0;
  int others = 0;
  for (int s = 0; s < kJournalSlots; ++s) {
    if (s != j->Slot && table[s] == kClaimed && j->File.ByteLockedByOther(s)) ++others;
  }
  return others;
}

std::string StationName() {
  // The host's name is asked once per process (every change writes it).
  static const std::string host = platform::HostName();
  std::string name = host + " pid " + std::to_string(platform::ProcessId());
  if (!settings::StationId().empty()) name += " station " + settings::StationId();
  return name;
}

std::string JournalNameOf(const DataFile& file, const DataFile& dataFile) {
  return NameForJournal(file.Name, file.Handle, ParentOf(dataFile.Handle.hostPath()));
}

// --- Record changes ------------------------------------------------------------------------

bool BeginRecordChange(const DataFile& dataFile, const ChangeEntry& entry) {
  if (!journalOn || !dataFile.Handle.IsOpen()) return false;
  FolderJournal* j = AttachedJournalFor(ParentOf(dataFile.Handle.hostPath()));
  if (!j || j->Slot < 0) return false;
  if (!WriteBlock(*j, RecordBlockOffset(j->Slot), kRecordMagic, ++j->Sequence,
                  EncodeChangeEntry(entry))) {
    return false;
  }
  j->RecordPending = true;
  lastRecordJournal = j;
  ++figures.RecordBlocks;
  return true;
}

void EndRecordChange(std::span<DataFile* const> files) {
  FolderJournal* j = lastRecordJournal;
  lastRecordJournal = nullptr;
  if (!j || !JournalDurable) return;
  for (DataFile* f : files) {
    if (f && f->Handle.IsOpen()) f->Handle.Flush();
  }
  MarkDone(*j, RecordBlockOffset(j->Slot));
  j->RecordPending = false;
}

// --- Index changes --------------------------------------------------------------------------

void BeginIndexGuard(IndexFile& ix) {
  guard = IndexGuard{};
  if (!journalOn || attached.empty() || !SharedHeader(ix) || ix.Mode == ModeReadOnly) return;
  FolderJournal* j = AttachedJournalFor(ParentOf(ix.Handle.hostPath()));
  if (!j || j->Slot < 0) return;
  guard.Index = &ix;
  guard.Journal = j;
  guard.Active = true;
  // The block's names are only written by a change of several pages
  // (OpenBlock); the header as it stands before the change is taken now.
  guard.Undo.RecLen = ix.RecLen;
  guard.Undo.SlotCount = ix.LiveSlots;
  uint8_t head[kMarkEnd] = {};
  EncodeHeader(ix, head);
  guard.Undo.HeaderWords.assign(head, head + kChangeCountEnd);
}

void BeforeIndexWrite(IndexFile& ix, int32_t slot) {
  if (!guard.Active || guard.Index != &ix) return;
  if (IndexWriteHook) IndexWriteHook(slot, guard.Written);
  if (!guard.Written) {
    OpenBlock(ix, slot);
    return;
  }
  if (slot < 1 || slot >= guard.Undo.SlotCount || Logged(slot)) return;
  LogPage(ix, slot);
  WriteUndo();
}

void IndexGuardPlanned(IndexFile& ix, int dirtyPages) {
  if (!guard.Active || guard.Index != &ix || guard.Written) return;
  if (dirtyPages <= 1) {
    // One page and the header: a stop between the two leaves a sound tree.
    guard.Active = false;
    return;
  }
  OpenBlock(ix, -1);
}

void EndIndexGuard(IndexFile& ix) {
  if (guard.Index != &ix) return;
  if (guard.Written && JournalDurable) ix.Handle.Flush();
  ix.TornSlot = 0;
  ix.TornSequence = 0;
  guard = IndexGuard{};
}

bool RepairTornIndex(IndexFile& ix) {
  // A mark outside 1..64 (bytes another program left there) names no slot.
  const int slot = ix.TornSlot >= 1 && ix.TornSlot <= kJournalSlots ? ix.TornSlot - 1 : -1;
  const uint32_t sequence = ix.TornSequence;
  const std::string host = ix.Handle.hostPath();
  const auto key = std::make_pair(host, sequence);
  if (std::find(givenUp.begin(), givenUp.end(), key) != givenUp.end()) return false;
  auto giveUp = [&](const std::string& why) {
    givenUp.push_back(key);
    LogJournalEvent("Index change of a stopped station cannot be undone: " + why, ix.Name, 0);
    return false;
  };
  if (slot < 0 || slot >= kJournalSlots) return giveUp("its mark names no slot");
  std::string dos, hostFolder;
  if (!FoldersOf(ix.Handle, dos, hostFolder)) return giveUp("no folder");
  platform::DosFile own;
  platform::DosFile* file = nullptr;
  if (FolderJournal* j = AttachedJournalFor(hostFolder)) {
    file = &j->File;
  } else if (OpenJournalFile(dos, false, own)) {
    file = &own;
  } else {
    return giveUp("the journal is missing");
  }
  std::vector<uint8_t> bytes;
  BlockHead head;
  std::span<const uint8_t> body;
  std::string why;
  PageUndo undo;
  if (!ReadBlockAt(*file, PageBlockOffset(slot), bytes) ||
      !DecodeBlock(bytes, kPageMagic, head, body, why) || !DecodePageUndo(body, undo, why)) {
    return giveUp("its page block " + (why.empty() ? std::string("cannot be read") : why));
  }
  if (head.Sequence != sequence || head.State != kStatePending || undo.RecLen != ix.RecLen) {
    return giveUp("its page block belongs to another change");
  }
  platform::HostPath named;
  if (platform::ResolvePath(ResolveJournalName(undo.IndexName, dos), named) != io::kOk ||
      named.Path != host) {
    return giveUp("its page block names another file");
  }
  for (const PageUndo::Page& p : undo.Pages) {
    ix.Handle.Seek(int64_t{p.Number} * ix.RecLen);
    IoStatus = ix.Handle.WriteLockedRange(p.Bytes.data(), p.Bytes.size());
    CheckIoStatus(ix, p.Number);
  }
  int64_t size = 0;
  if (ix.Handle.Size(size) == io::kOk && size > int64_t{undo.SlotCount} * ix.RecLen) {
    ix.Handle.SetSize(int64_t{undo.SlotCount} * ix.RecLen);
  }
  DataFile before;
  before.RecLen = kChangeCountEnd;
  DecodeHeader(undo.HeaderWords.data(), before);
  ix.FirstFree = before.FirstFree;
  ix.FreeCount = before.FreeCount;
  ix.RootPage = before.RootPage;
  ix.Root = before.RootPage;
  ix.SlotCount = undo.SlotCount;
  ix.LiveSlots = undo.SlotCount;
  ix.ChangeCount = std::max(ix.ChangeCount, before.ChangeCount) + 1;
  ix.TornSlot = 0;
  ix.TornSequence = 0;
  ForgetBuffersOf(ix);
  DropKeptPages(ix);
  StoreHeaderKeepLock(ix);
  const uint8_t done = kStateDone;
  WriteJournal(*file, PageBlockOffset(slot) + 12, &done, 1);
  ++RecoveredCount;
  LogJournalEvent("Index change of stopped station " + undo.Station + " undone", ix.Name, 0);
  return true;
}

JournalFigures JournalCounts() {
  JournalFigures f = figures;
  f.Recovered = RecoveredCount;
  return f;
}

void ResetJournal() {
  DetachJournals();
  journalOn = true;
  JournalDurable = false;
  IndexWriteHook = nullptr;
  RecoveryStepHook = nullptr;
  givenUp.clear();
  figures = JournalFigures{};
  RecoveredCount = 0;
}

// --- Shared with the recovery --------------------------------------------------------------

namespace journal {

bool FoldersOf(const platform::DosFile& file, std::string& dosFolder, std::string& hostFolder) {
  hostFolder = ParentOf(file.hostPath());
  if (hostFolder.empty()) return false;
  std::string host = hostFolder;
  if (host.size() > 1) host.pop_back();
  if (!platform::DosPathOfHost(host, dosFolder)) return false;
  if (dosFolder.empty() || dosFolder.back() != '\\') dosFolder += '\\';
  return true;
}

FolderJournal* AttachedJournalFor(std::string_view hostFolder) {
  for (auto& j : attached) {
    if (j->HostFolder == hostFolder) return j.get();
  }
  return nullptr;
}

bool OpenJournalFile(std::string_view dosFolder, bool create, platform::DosFile& file) {
  const std::string name = std::string(dosFolder) + kJournalFileName;
  return platform::OpenFile(name, platform::Access::ReadWrite, platform::Share::DenyNone,
                            create ? platform::Disposition::OpenAlways
                                   : platform::Disposition::OpenExisting,
                            file) == io::kOk;
}

bool ReadJournal(platform::DosFile& file, int64_t offset, void* buf, size_t len, size_t* got) {
  std::memset(buf, 0, len);
  size_t done = 0;
  const bool ok = file.Seek(offset) == io::kOk && file.ReadLockedRange(buf, len, &done) == io::kOk;
  if (got) *got = ok ? done : 0;
  return ok;
}

bool WriteJournal(platform::DosFile& file, int64_t offset, const void* buf, size_t len) {
  return file.Seek(offset) == io::kOk && file.WriteLockedRange(buf, len) == io::kOk;
}

bool ReadBlockAt(platform::DosFile& file, int64_t offset, std::vector<uint8_t>& bytes) {
  bytes.assign(static_cast<size_t>(kBlockHeadSize), 0);
  size_t got = 0;
  if (!ReadJournal(file, offset, bytes.data(), bytes.size(), &got)) return false;
  // A file that ends inside the head: an empty region reads as zeros, a
  // head cut short stays short (the reader says so).
  if (got < bytes.size()) {
    const bool empty = std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
    if (!empty) bytes.resize(got);
    return true;
  }
  const uint32_t length = uint32_t{bytes[16]} | uint32_t{bytes[17]} << 8 |
                          uint32_t{bytes[18]} << 16 | uint32_t{bytes[19]} << 24;
  // A region holds at most its block: a longer length is garbage.
  if (length > kRegionBytes - kPageBlockAt - kBlockHeadSize) return true;
  bytes.resize(static_cast<size_t>(kBlockHeadSize) + length);
  if (!ReadJournal(file, offset + kBlockHeadSize, bytes.data() + kBlockHeadSize, length, &got)) {
    return false;
  }
  bytes.resize(static_cast<size_t>(kBlockHeadSize) + got);
  return true;
}

std::string NameForJournal(std::string_view fileName, const platform::DosFile& handle,
                           std::string_view hostFolder) {
  if (ParentOf(handle.hostPath()) == hostFolder) return NameWithoutFolder(fileName);
  std::string dos;
  if (platform::DosPathOfHost(handle.hostPath(), dos)) return dos;
  return std::string(fileName);
}

std::string ResolveJournalName(std::string_view name, std::string_view dosFolder) {
  if (name.find_first_of("\\:") != std::string_view::npos) return std::string(name);
  return std::string(dosFolder) + std::string(name);
}

}  // namespace journal

}  // namespace engine
