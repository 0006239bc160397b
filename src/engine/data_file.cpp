#include "engine/data_file.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "engine/errors.h"
#include "engine/host.h"
#include "engine/le32.h"
#include "engine/lock_sharing.h"
#include "engine/locking.h"
#include "engine/open_files.h"
#include "engine/status.h"
#include "platform/dos_dir.h"
#include "platform/lifecycle.h"
#include "platform/process.h"
#include "settings/registry_settings.h"
#include "settings/settings_files.h"
#include "text/literal.h"
#include "text/picture.h"

namespace engine {

using namespace text::literals;
namespace io = platform::io;

namespace data_detail {

// The access and sharing of the engine's most recent open or make, which
// FlushFile reopens with.
platform::Access lastAccess = platform::Access::ReadWrite;
platform::Share lastShare = platform::Share::DenyNone;

// Counts read from a damaged header may sit at the ends of the range: the
// arithmetic on them saturates instead of overflowing.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
int32_t Step(int32_t v, int d) { return Clamp32(int64_t{v} + d); }

int64_t SlotOffset(const DataFile& f, int32_t record) { return int64_t{record} * f.RecLen; }
int64_t LockOffset(const DataFile& f, int32_t record) {
  return (int64_t{record} + 1) * f.RecLen - 1;
}

uint8_t* Scratch() {
  if (ScratchBuffer.size() < static_cast<size_t>(kScratchSize)) {
    ScratchBuffer.assign(kScratchSize, 0);
  }
  return ScratchBuffer.data();
}

bool ValidRecLen(int32_t recLen) { return recLen >= kMinRecLen && recLen <= kMaxRecLen; }

// A record length the engine cannot handle: the open or make is refused.
bool RefuseRecLen(std::string_view name, int32_t recLen) {
  if (ValidRecLen(recLen)) return false;
  OpOk = false;
  IoStatus = io::kInvalidAccessMode;
  CurrentHost().Notice("Hibás rekordhossz a(z) "_cp + std::string(name) + " állománynál!"_cp +
                       '\0' + "Rekordméret: "_cp + std::to_string(recLen) + " (19..10000)");
  return true;
}

// Whether other open files may change the file and hold locks in it: not
// while this one's share mode keeps every other writer out (the exclusive
// and deny-write modes). Then no slot can be held by another station, and
// no transfer needs to ask about other files' locks.
bool OthersMayWrite(const DataFile& f) {
  return f.Handle.share() == platform::Share::DenyNone;
}

// Whether another station holds the slot's lock: the one question a
// transfer of a slot asks before it meets that lock. Not asked where no
// other station can hold it.
bool HeldByOther(const DataFile& f, int32_t record) {
  return OthersMayWrite(f) && !HoldsLock(f, record) &&
         f.Handle.ByteLockedByOther(LockOffset(f, record));
}

// Whether a write of the slot can meet no other station's lock: this
// program holds the slot's lock, or no other station may write the file, or
// the slot lies beyond the header's slot count while this program holds
// the header lock (slots are only counted in under the header lock, so no
// other station can reach such a slot).
bool WriteMeetsNoLock(const DataFile& f, int32_t record) {
  return !OthersMayWrite(f) || HoldsLock(f, record) ||
         (record >= f.SlotCount && HoldsLock(f, 0));
}

// Reads n bytes of the slot with one positioned read, asking nothing about
// locks: the callers have settled that first. The code of the read.
platform::IoCode ReadSlot(DataFile& f, int32_t record, uint8_t* buf, size_t n, size_t* done) {
  if (platform::IoCode rc = f.Handle.Seek(SlotOffset(f, record))) return rc;
  return f.Handle.ReadLockedRange(buf, n, done);
}

// Writes the slot with one positioned write; with testLocks the write first
// asks whether another station holds a lock in the slot and then fails
// with 5 (the write of a record another station holds for update). A write
// that fails while extending the file (disk full) leaves part of a slot at
// the end: that part is cut off again, so that the file keeps whole slots
// and stays readable.
platform::IoCode WriteSlot(DataFile& f, int32_t record, const uint8_t* buf, bool testLocks) {
  const int64_t at = SlotOffset(f, record);
  platform::IoCode rc = f.Handle.Seek(at);
  if (rc != io::kOk) return rc;
  const size_t n = static_cast<size_t>(f.RecLen);
  size_t done = 0;
  rc = testLocks ? f.Handle.Write(buf, n, &done) : f.Handle.WriteLockedRange(buf, n, &done);
  if (rc != io::kOk && done > 0) {
    int64_t size = 0;
    if (f.Handle.Size(size) == io::kOk && size > at && size < at + f.RecLen) {
      f.Handle.SetSize(at);
    }
  }
  return rc;
}

platform::IoCode WriteSlot(DataFile& f, int32_t record, const uint8_t* buf) {
  return WriteSlot(f, record, buf, !WriteMeetsNoLock(f, record));
}

// The change count of a header that has room for it goes up by one
// (wrapping): the mark of a change that other stations must see.
void RaiseChangeCount(DataFile& f) {
  if (f.RecLen >= kChangeCountEnd) ++f.ChangeCount;
}

// Where new write stamps come from: a random start drawn once per process
// (again in a child after a fork, at its first open), stepped by an odd
// constant and mixed by a bijection (the finaliser of splitmix64), so that
// one process never gives the same value twice, two processes collide only
// by a chance of about 2^-64 a pair, and a value read torn from two writes
// comes out as neither an older one.
struct StampSource {
  uint64_t State = 0;
  int Process = 0;  // the process that drew State; 0: not drawn
};
StampSource stampSource;

// Opens of this process so far (DataFile::OpenSerial). Never reset: an
// open's number must not come back.
uint64_t openSerials = 0;

void SeedWriteStamps() {
  const int process = platform::ProcessId();
  if (stampSource.Process == process) return;
  std::random_device random;
  stampSource.State = (static_cast<uint64_t>(random()) << 32) ^ random();
  stampSource.Process = process;
}

uint64_t FreshWriteStamp() {
  if (stampSource.Process == 0) SeedWriteStamps();
  for (;;) {
    uint64_t z = (stampSource.State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    if (z != 0) return z;  // 0: the stamp of a header no stamp was ever written to
  }
}

void StampRecordWrite(DataFile& f) {
  if (!CarriesWriteStamp(f)) return;
  f.WriteStamp = FreshWriteStamp();
  // A station copy is this program's alone: nobody else reads its stamp.
  if (f.Mode == ModeStationCopy) return;
  uint8_t stamp[8];
  Put64(stamp, f.WriteStamp);
  // The stamp goes to its place without a lock and without moving the
  // file's position (ReadNextRecord goes on from there).
  int64_t position = 0;
  f.Handle.Position(position);
  IoStatus = f.Handle.Seek(kWriteStampAt);
  if (IoStatus == io::kOk) IoStatus = f.Handle.WriteLockedRange(stamp, sizeof stamp);
  f.Handle.Seek(position);
  CheckIoStatus(f, 0);
}

[[noreturn]] void Damaged(const DataFile& f, int32_t record, uint16_t code) {
  IoStatus = code;
  CheckIoStatus(f, record);
  StopEngineProgram(code);  // not reached
}

// The disk header just read into buf becomes the descriptor's, checked for
// damage first: a header that points outside the file ends in the fatal
// report (code 100) rather than in writes at absurd places.
void AdoptHeader(DataFile& f, const uint8_t* buf) {
  DataFile disk;
  disk.RecLen = f.RecLen;
  disk.IndexPages = f.IndexPages;
  DecodeHeader(buf, disk);
  f.TransactionFlag = disk.TransactionFlag;
  f.TornSlot = disk.TornSlot;
  f.TornSequence = disk.TornSequence;
  f.WriteStamp = disk.WriteStamp;
  f.SharedUsers = disk.SharedUsers;
  if (f.RecLen >= kChangeCountEnd) f.ChangeCount = static_cast<uint32_t>(Get32(buf + kChangeCountAt));
  if (disk.FirstFree == f.FirstFree && disk.FreeCount == f.FreeCount &&
      disk.RootPage == f.RootPage && disk.SlotCount == f.SlotCount) {
    return;
  }
  int64_t size = 0;
  f.Handle.Size(size);
  const bool sane = disk.SlotCount >= 1 && int64_t{disk.SlotCount} * f.RecLen <= size &&
                    (disk.FirstFree == -1 ||
                     (disk.FirstFree >= 1 && disk.FirstFree < disk.SlotCount)) &&
                    disk.FreeCount >= 0;
  if (!sane) Damaged(f, 0, io::kShortRead);
  f.FirstFree = disk.FirstFree;
  f.FreeCount = disk.FreeCount;
  f.RootPage = disk.RootPage;
  f.SlotCount = disk.SlotCount;
  f.LiveSlots = disk.SlotCount;
}

void IllegalOperation(const DataFile& f) {
  CurrentHost().Notice("Illegális file müvelet!"_cp + '\0' + NameWithoutFolder(f.Name));
}

void AccessOfMode(int32_t mode, platform::Access& access, platform::Share& share) {
  switch (mode) {
    case ModeReadOnly: access = platform::Access::Read; share = platform::Share::DenyNone; break;
    case ModeExclusive:
    case ModeDenyWrite:
      access = platform::Access::ReadWrite;
      share = platform::Share::DenyWrite;
      break;
    default: access = platform::Access::ReadWrite; share = platform::Share::DenyNone; break;
  }
}

// folder + the first 6 characters of the base name + StationId + extension.
std::string StationCopyName(std::string_view name) {
  const size_t cut = name.find_last_of("\\/:");
  const size_t baseStart = cut == std::string_view::npos ? 0 : cut + 1;
  const std::string_view folder = name.substr(0, baseStart);
  const std::string_view file = name.substr(baseStart);
  const size_t dot = file.rfind('.');
  const std::string_view base = file.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : file.substr(dot);
  return std::string(folder) + std::string(base.substr(0, 6)) + settings::StationId() +
         std::string(ext);
}

// A new, empty file's header written as slot 0 of an open handle.
void WriteNewHeader(DataFile& f) {
  f.FirstFree = -1;
  f.FreeCount = 0;
  f.RootPage = 0;
  f.SlotCount = 1;
  f.LiveSlots = 1;
  f.TransactionFlag = false;
  f.SharedUsers = 0;
  uint8_t* s = Scratch();
  std::memset(s, 0, static_cast<size_t>(f.RecLen));
  EncodeHeader(f, s);
  const int64_t lockAt = LockOffset(f, 0);
  const bool locked = f.Handle.LockByte(lockAt) == io::kOk;
  IoStatus = WriteSlot(f, 0, s, !locked);
  f.Handle.UnlockByte(lockAt);
  CheckIoStatus(f, 0);
}

void ResetDescriptor(DataFile& f, int32_t mode) {
  f.Mode = mode;
  f.TransactionDepth = 0;
  f.SharedDepth = 0;
  f.HeldLocks.clear();
}

// Steps shared by both opens once the OS file is open: the header, the live
// slot count, the table entry.
void FinishOpen(DataFile& f, int32_t mode, int32_t membership) {
  ResetDescriptor(f, mode);
  f.OpenSerial = ++openSerials;
  if (CarriesWriteStamp(f)) SeedWriteStamps();
  f.FirstFree = -1;
  f.FreeCount = 0;
  f.RootPage = 0;
  f.SlotCount = 0;
  uint8_t* s = Scratch();
  ReadRecordForUpdate(f, 0, s);
  DecodeHeader(s, f);
  UnlockRecord(f, 0);
  int64_t size = 0;
  IoStatus = f.Handle.Size(size);
  CheckIoStatus(f, 0);
  f.LiveSlots = static_cast<int32_t>(std::min<int64_t>(size / f.RecLen, INT32_MAX));
  OpOk = true;
  f.TableSlot = static_cast<int16_t>(TakeTableEntry());
  RegisterFile(f.TableSlot, &f, KindData);
  TableEntry(f.TableSlot).Member = membership;
  f.TransactionFlag = false;
}

}  // namespace data_detail

using namespace data_detail;

void EncodeHeader(const DataFile& f, uint8_t* out) {
  Put32(out + 0, f.FirstFree);
  Put32(out + 4, f.FreeCount);
  Put32(out + 8, f.RootPage);
  Put32(out + 12, f.SlotCount);
  out[16] = f.TransactionFlag ? 1 : 0;
  const auto su = static_cast<uint16_t>(f.SharedUsers);
  out[17] = static_cast<uint8_t>(su);
  out[18] = static_cast<uint8_t>(su >> 8);
  if (f.RecLen >= kChangeCountEnd) Put32(out + kChangeCountAt, static_cast<int32_t>(f.ChangeCount));
  if (CarriesWriteStamp(f)) {
    // Never the stamp as read: a header written from an older read would
    // bring back a stamp that a reader may have kept.
    Put64(out + kWriteStampAt, FreshWriteStamp());
  } else if (f.RecLen >= kTornMarkEnd) {
    Put32(out + kTornMarkAt, f.TornSlot);
    Put32(out + kTornMarkAt + 4, static_cast<int32_t>(f.TornSequence));
  }
}

void DecodeHeader(const uint8_t* in, DataFile& f) {
  f.FirstFree = Get32(in + 0);
  f.FreeCount = Get32(in + 4);
  f.RootPage = Get32(in + 8);
  f.SlotCount = Get32(in + 12);
  f.TransactionFlag = in[16] != 0;
  f.SharedUsers = static_cast<int16_t>(in[17] | in[18] << 8);
  if (f.RecLen >= kChangeCountEnd) f.ChangeCount = static_cast<uint32_t>(Get32(in + kChangeCountAt));
  if (CarriesWriteStamp(f)) {
    f.WriteStamp = Get64(in + kWriteStampAt);
  } else if (f.RecLen >= kTornMarkEnd) {
    f.TornSlot = Get32(in + kTornMarkAt);
    f.TornSequence = static_cast<uint32_t>(Get32(in + kTornMarkAt + 4));
  }
}

bool CarriesWriteStamp(const DataFile& f) {
  return !f.IndexPages && f.RecLen > kWriteStampEnd;
}

bool ReadRecordsState(DataFile& f, RecordsState& state) {
  if (SharedHeader(f) && !ReadHeaderWords(f)) {
    FileLength(f);
    return false;
  }
  if (!CarriesWriteStamp(f)) return false;
  state.Changes = f.ChangeCount;
  state.Stamp = f.WriteStamp;
  state.Slots = f.LiveSlots;
  return true;
}

bool ReadChangeCount(DataFile& f, uint32_t& count) {
  if (f.RecLen < kChangeCountEnd) return false;
  uint8_t* s = Scratch();
  // The whole slot, so that the read also meets another station's lock of
  // its last byte; the lock is tested before the bytes are read.
  size_t got = 0;
  const platform::IoCode rc = f.Handle.ReadAt(0, s, static_cast<size_t>(f.RecLen), &got);
  if (rc != io::kOk || got != static_cast<size_t>(f.RecLen)) return false;
  count = static_cast<uint32_t>(Get32(s + kChangeCountAt));
  return true;
}

bool ReadHeaderWords(DataFile& f) {
  if (f.RecLen <= kChangeCountEnd) return false;
  uint8_t* s = Scratch();
  const size_t words = f.RecLen >= kTornMarkEnd ? kTornMarkEnd : kChangeCountEnd;
  if (f.Handle.Seek(0) != io::kOk || f.Handle.ReadLockedRange(s, words) != io::kOk) {
    return false;
  }
  AdoptHeader(f, s);
  return true;
}

bool SharedHeader(const DataFile& f) {
  return f.Mode == ModeShared || f.Mode == ModeReadOnly || f.Mode == ModeDenyWrite;
}

std::string NameWithoutFolder(std::string_view name) {
  const size_t cut = name.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

std::string RecordLengthMessage(std::string_view name, int64_t size, int32_t recLen) {
  return "Hibás rekordhossz a(z) "_cp + std::string(name) + " állománynál!"_cp + '\0' +
         "Fileméret  : "_cp + text::FormatNumber("###.###.###.", static_cast<long double>(size)) +
         '\0' + "Rekordméret: "_cp + text::FormatNumber("####", recLen) + "  Nem osztható!"_cp;
}

// --- Opening and closing ------------------------------------------------------------

void OpenDataFile(DataFile& f, std::string_view name, int32_t recLen) {
  if (CurrentOpenMode == ModeExclusive) {
    OpenDataFileExclusive(f, name, recLen);
    return;
  }
  if (RefuseRecLen(name, recLen)) return;
  const int32_t mode = CurrentOpenMode;
  f.Name = settings::LocateDataFile(name).substr(0, 255);
  f.RecLen = recLen;
  f.TableSlot = 0;
  platform::Access access;
  platform::Share share;
  AccessOfMode(mode, access, share);
  lastAccess = access;
  lastShare = share;

  std::string sizeName(name);
  if (mode == ModeStationCopy) {
    f.Name = StationCopyName(name).substr(0, 255);
    sizeName = f.Name;
    if (platform::CreateFile(f.Name, f.Handle) == io::kOk) {
      OpOk = true;
      WriteNewHeader(f);
      f.Handle.Close();
    }
  }

  IoStatus = platform::OpenFile(f.Name, access, share, platform::Disposition::OpenExisting,
                                f.Handle);
  OpOk = IoStatus == io::kOk;
  if (!OpOk) return;
  if (!LockSharingAccepted(f)) {
    f.Handle.Close();
    IoStatus = io::kAccessDenied;
    OpOk = false;
    return;
  }

  // The record length must divide the size of the file under the caller's
  // name (a file found only through the locator is not checked).
  platform::DirEntry entry;
  const uint64_t size = platform::GetFileInfo(sizeName, entry) == io::kOk ? entry.Size : 0;
  if (size % static_cast<uint64_t>(recLen) != 0) {
    StopAfterNotice(RecordLengthMessage(name, static_cast<int64_t>(size), recLen));
  }
  FinishOpen(f, mode, CurrentMembership);
}

void OpenDataFileExclusive(DataFile& f, std::string_view name, int32_t recLen) {
  if (RefuseRecLen(name, recLen)) return;
  f.Name = settings::LocateDataFile(name).substr(0, 255);
  f.RecLen = recLen;
  f.TableSlot = 0;
  lastAccess = platform::Access::ReadWrite;
  lastShare = platform::Share::DenyWrite;
  IoStatus = platform::OpenFile(f.Name, lastAccess, lastShare,
                                platform::Disposition::OpenExisting, f.Handle);
  OpOk = IoStatus == io::kOk;
  if (!OpOk) return;
  if (!LockSharingAccepted(f)) {
    f.Handle.Close();
    IoStatus = io::kAccessDenied;
    OpOk = false;
    return;
  }
  FinishOpen(f, ModeExclusive, 0);
}

void MakeDataFile(DataFile& f, std::string_view name, int32_t recLen) {
  if (CurrentOpenMode == ModeStationCopy) {
    OpenDataFile(f, name, recLen);
    return;
  }
  if (RefuseRecLen(name, recLen)) return;
  f.Name = std::string(name).substr(0, 255);
  f.RecLen = recLen;
  f.TableSlot = 0;
  lastAccess = platform::Access::ReadWrite;
  lastShare = platform::Share::DenyNone;
  IoStatus = platform::CreateFile(f.Name, f.Handle);
  if (IoStatus != io::kOk) {
    OpOk = false;
    return;
  }
  OpOk = true;
  WriteNewHeader(f);
  IoStatus = f.Handle.Close();
  CheckIoStatus(f, 0);
  OpenDataFile(f, name, recLen);
}

void OpenOrMakeDataFile(DataFile& f, std::string_view name, int32_t recLen) {
  OpenDataFile(f, name, recLen);
  if (!OpOk) MakeDataFile(f, name, recLen);
}

void CloseDataFile(DataFile& f) {
  const int32_t mode = f.Mode;
  const bool savedLocking = LockingEnabled;
  LockingEnabled = true;
  if (f.Handle.IsOpen()) {
    uint8_t* s = Scratch();
    bool write = true;
    if (SharedHeader(f)) {
      ReadRecord(f, 0, s);
      DataFile disk;
      DecodeHeader(s, disk);
      if (!disk.TransactionFlag && f.TransactionDepth <= 0 && f.SharedDepth <= 0) {
        write = false;
      } else {
        RefreshHeaderLocked(f);
      }
    }
    if (write) {
      f.SlotCount = f.LiveSlots;
      if (f.TransactionDepth > 0) {
        f.TransactionFlag = false;
        f.TransactionDepth = 0;
      }
      if (f.SharedDepth > 0 && f.SharedUsers > 0) --f.SharedUsers;
      std::memset(s, 0, static_cast<size_t>(f.RecLen));
      EncodeHeader(f, s);
      if (mode != ModeReadOnly && (mode == ModeExclusive || SharedHeader(f))) {
        WriteRecord(f, 0, s);
      }
    }
    IoStatus = f.Handle.Close();
    if (mode == ModeStationCopy) platform::DeleteFile(f.Name);
    CheckIoStatus(f, 0);
  }
  FreeTableEntry(f.TableSlot);
  f.TableSlot = 0;
  f.TransactionDepth = 0;
  f.SharedDepth = 0;
  f.HeldLocks.clear();
  LockingEnabled = savedLocking;
}

void RecreateDataFile(DataFile& f) {
  const std::string name = settings::LocateDataFile(f.Name);
  const int32_t recLen = f.RecLen;
  SetOpenMode(f.Mode, TableEntry(f.TableSlot).Member);
  CloseDataFile(f);
  MakeDataFile(f, name, recLen);
  RestoreOpenMode();
}

void FlushFile(DataFile& f) {
  f.Handle.Close();
  f.HeldLocks.clear();
  IoStatus = platform::OpenFile(f.Name, lastAccess, lastShare,
                                platform::Disposition::OpenExisting, f.Handle);
  CheckIoStatus(f, 0);
}

void ResetLastOpenAccess() {
  lastAccess = platform::Access::ReadWrite;
  lastShare = platform::Share::DenyNone;
  stampSource = StampSource();
}

// --- Header transfer --------------------------------------------------------------

void RefreshHeaderLocked(DataFile& f) {
  if (!SharedHeader(f)) return;
  uint8_t* s = Scratch();
  ReadRecordForUpdate(f, 0, s);
  AdoptHeader(f, s);
}

void RefreshHeader(DataFile& f) {
  if (!SharedHeader(f)) return;
  uint8_t* s = Scratch();
  ReadRecord(f, 0, s);
  AdoptHeader(f, s);
}

namespace {

// The descriptor's header as a whole slot 0 in the scratch buffer.
uint8_t* HeaderImage(const DataFile& f) {
  uint8_t* s = Scratch();
  std::memset(s, 0, static_cast<size_t>(f.RecLen));
  EncodeHeader(f, s);
  return s;
}

}  // namespace

void StoreHeader(DataFile& f) {
  if (SharedHeader(f)) WriteRecord(f, 0, HeaderImage(f));
}

void StoreHeaderKeepLock(DataFile& f) {
  if (SharedHeader(f)) WriteRecordKeepLock(f, 0, HeaderImage(f));
}

}  // namespace engine
