// The records of a data file: adding (a slot off the free chain or a new one
// at the end, or exactly a given slot), deleting, reading and writing them,
// and the counts; the header transfer and the opening live in data_file.cpp.
#include <algorithm>
#include <cstring>

#include "engine/data_file.h"
#include "engine/data_file_internal.h"
#include "engine/errors.h"
#include "engine/host.h"
#include "engine/le32.h"
#include "engine/locking.h"
#include "engine/status.h"

namespace engine {

namespace io = platform::io;
using namespace data_detail;

// --- Records -----------------------------------------------------------------------

namespace {

// Reads the whole slot with its liveness; the caller has settled that no
// other station's lock stands in the way.
void ReadWholeSlot(DataFile& f, int32_t record, uint8_t* buf) {
  IoStatus = ReadSlot(f, record, buf, static_cast<size_t>(f.RecLen), nullptr);
  CheckIoStatus(f, record);
  RecordLive = record == 0 || buf[4] != 0;
}

}  // namespace

int32_t AllocateSlot(DataFile& f, const void* contents,
                     const std::function<void(int32_t)>& chosen, bool keepHeaderLock) {
  RefreshHeaderLocked(f);
  const auto* rec = static_cast<const uint8_t*>(contents);
  uint8_t* s = Scratch();
  int32_t record;
  bool reused = false;
  if (f.FirstFree == -1) {
    record = f.LiveSlots;
    if (record < 1) Damaged(f, record, io::kShortRead);
    if (record == kMaxSlots) {
      // Every record number is taken: the add is refused before anything
      // is written.
      UnlockRecord(f, 0);
      OpOk = false;
      CurrentHost().Notice(std::string(kFileFullMessage) + '\0' + NameWithoutFolder(f.Name));
      return 0;
    }
    if (chosen) chosen(record);
    ++f.LiveSlots;
    if (rec) {
      // The record itself goes into the new slot before the header counts
      // the slot in: until then no other station can reach it, so it needs
      // no lock, and a program stopped in between leaves only an uncounted
      // slot at the end of the file.
      IoStatus = WriteSlot(f, record, rec);
      CheckIoStatus(f, record);
    } else {
      std::memset(s, 0, static_cast<size_t>(f.RecLen));  // a placeholder
      IoStatus = WriteSlot(f, record, s);
      CheckIoStatus(f, record);
      LockRecord(f, record);
    }
  } else {
    record = f.FirstFree;
    reused = true;
    // The chain must point at a slot of the file, and that slot must be
    // free: a live one means the chain is damaged (a loop comes back to a
    // slot that was taken).
    if (record < 1 || record >= f.LiveSlots) Damaged(f, record, io::kShortRead);
    if (chosen) chosen(record);
    if (HoldsLock(f, 0)) {
      // The free chain only changes under the header lock, which this
      // program holds: the free slot is read as it stands.
      ReadWholeSlot(f, record, s);
    } else {
      ReadRecordForUpdate(f, record, s);
    }
    if (RecordLive) Damaged(f, record, io::kShortRead);
    f.FirstFree = Get32(s);
    f.FreeCount = Step(f.FreeCount, -1);
  }
  f.SlotCount = f.LiveSlots;
  RaiseChangeCount(f);
  if (!rec || !reused) {
    if (keepHeaderLock) {
      StoreHeaderKeepLock(f);
    } else {
      StoreHeader(f);
    }
    return record;
  }
  // A reused slot takes the record once the header has taken the slot off
  // the free chain (a program stopped in between leaves a slot that is
  // neither free nor live, never a live slot on the chain), and before the
  // header lock goes, which keeps other stations' allocations away from it.
  StoreHeaderKeepLock(f);
  IoStatus = WriteSlot(f, record, rec, !HoldsLock(f, 0) && !WriteMeetsNoLock(f, record));
  CheckIoStatus(f, record);
  // The header's count went up before the record came: a reader may have
  // read the slot still free after it read the new count.
  StampRecordWrite(f);
  if (!keepHeaderLock) UnlockRecord(f, 0);
  return record;
}

void AddRecord(DataFile& f, int32_t& record, const void* buf) {
  if (f.Mode == ModeReadOnly) {
    IllegalOperation(f);
    return;
  }
  const int32_t taken = AllocateSlot(f, buf);
  if (taken > 0) record = taken;
}

bool TakeSlot(DataFile& f, int32_t record, const void* buf) {
  if (f.Mode == ModeReadOnly || record < 1 || record >= kMaxSlots) return false;
  RefreshHeaderLocked(f);
  const auto* rec = static_cast<const uint8_t*>(buf);
  uint8_t* s = Scratch();
  bool taken = false;
  if (record == f.LiveSlots) {
    // The next new slot: written before the header counts it.
    ++f.LiveSlots;
    IoStatus = WriteSlot(f, record, rec, false);
    CheckIoStatus(f, record);
    taken = true;
  } else if (record < f.LiveSlots) {
    // A free slot: unlinked from wherever it stands in the chain. The
    // chain only changes under the header lock, which this program holds.
    int32_t previous = -1;
    int32_t at = f.FirstFree;
    for (int32_t n = 0; at != -1 && n <= f.FreeCount && !taken; ++n) {
      if (at < 1 || at >= f.LiveSlots) Damaged(f, at, io::kShortRead);
      ReadWholeSlot(f, at, s);
      if (RecordLive) Damaged(f, at, io::kShortRead);
      const int32_t next = Get32(s);
      if (at == record) {
        if (previous == -1) {
          f.FirstFree = next;
        } else {
          uint8_t link[4];
          Put32(link, next);
          IoStatus = f.Handle.Seek(SlotOffset(f, previous));
          if (IoStatus == io::kOk) IoStatus = f.Handle.WriteLockedRange(link, sizeof link);
          CheckIoStatus(f, previous);
        }
        f.FreeCount = Step(f.FreeCount, -1);
        taken = true;
      }
      previous = at;
      at = next;
    }
    if (taken) {
      IoStatus = WriteSlot(f, record, rec, false);
      CheckIoStatus(f, record);
    }
  }
  if (!taken) {
    UnlockRecord(f, 0);
    return false;
  }
  f.SlotCount = f.LiveSlots;
  RaiseChangeCount(f);
  StoreHeader(f);
  return true;
}

void AddRecordNoting(DataFile& f, int32_t& record, const void* buf,
                     const std::function<void(int32_t)>& chosen, bool keepHeaderLock) {
  if (f.Mode == ModeReadOnly) {
    IllegalOperation(f);
    return;
  }
  const int32_t taken = AllocateSlot(f, buf, chosen, keepHeaderLock);
  if (taken > 0) record = taken;
}

namespace {

// The slot just written as free goes on top of the free chain, and the
// header is stored.
void PushFreeSlot(DataFile& f, int32_t record) {
  f.FirstFree = record;
  f.FreeCount = Step(f.FreeCount, 1);
  f.SlotCount = f.LiveSlots;
  RaiseChangeCount(f);
  StoreHeader(f);
}

void CheckDeletable(DataFile& f, int32_t record) {
  // Slot 0 is the header: deleting it would destroy the file.
  if (record < 1) Damaged(f, record, 201);
}

}  // namespace

void DeleteRecord(DataFile& f, int32_t record) {
  if (f.Mode == ModeReadOnly) {
    IllegalOperation(f);
    return;
  }
  CheckDeletable(f, record);
  RefreshHeaderLocked(f);
  // The slot must lie in the file, as a read of it would find.
  if (record >= f.LiveSlots) {
    int64_t size = 0;
    f.Handle.Size(size);
    if (SlotOffset(f, record) + f.RecLen > size) Damaged(f, record, io::kShortRead);
  }
  // Only the link and the mark change: the slot keeps the record's other
  // bytes where they lie. The write meets another station's lock of the
  // record (a record held for update is not deleted under its holder).
  uint8_t mark[5];
  Put32(mark, f.FirstFree);
  mark[4] = 0;
  if (!WriteMeetsNoLock(f, record) && HeldByOther(f, record)) {
    IoStatus = io::kAccessDenied;
  } else {
    IoStatus = f.Handle.Seek(SlotOffset(f, record));
    if (IoStatus == io::kOk) IoStatus = f.Handle.WriteLockedRange(mark, sizeof mark);
  }
  CheckIoStatus(f, record);
  UnlockRecord(f, record);
  PushFreeSlot(f, record);
}

void DeleteRecordAs(DataFile& f, int32_t record, const void* buf) {
  if (f.Mode == ModeReadOnly) {
    IllegalOperation(f);
    return;
  }
  CheckDeletable(f, record);
  RefreshHeaderLocked(f);
  uint8_t* s = Scratch();
  std::memcpy(s, buf, static_cast<size_t>(f.RecLen));
  Put32(s, f.FirstFree);
  s[4] = 0;
  // No write stamp: the header's count goes up after the slot is written.
  IoStatus = WriteSlot(f, record, s);
  CheckIoStatus(f, record);
  UnlockRecord(f, record);
  PushFreeSlot(f, record);
}

void ReadRecord(DataFile& f, int32_t record, void* out) {
  auto* buf = static_cast<uint8_t*>(out);
  const size_t n = static_cast<size_t>(f.RecLen);
  if (record >= 0 && HeldByOther(f, record)) {
    // Everything but the locked last byte, which keeps its old value.
    size_t got = 0;
    const platform::IoCode rc = ReadSlot(f, record, buf, n - 1, &got);
    IoStatus = rc != io::kOk ? rc : got < n - 1 ? io::kShortRead : io::kOk;
  } else {
    IoStatus = ReadSlot(f, record, buf, n, nullptr);
  }
  CheckIoStatus(f, record);
  RecordLive = record == 0 || buf[4] != 0;
}

void ReadRecords(DataFile& f, const std::vector<int32_t>& records, uint8_t* out) {
  if (records.empty()) return;
  const auto [low, high] = std::minmax_element(records.begin(), records.end());
  // The lock bytes of the slots lie between the first slot's and the last
  // slot's: one test covers them all. A lock of this program's own is no
  // lock of another station's, and the test does not see it.
  const int64_t from = LockOffset(f, *low);
  const bool someHeld = *low >= 1 && OthersMayWrite(f) &&
                        f.Handle.RangeLockedByOther(from, LockOffset(f, *high) - from + 1);
  const size_t n = static_cast<size_t>(f.RecLen);
  for (size_t i = 0; i < records.size(); ++i) {
    uint8_t* buf = out + i * n;
    if (someHeld || records[i] < 1) {
      ReadRecord(f, records[i], buf);
      continue;
    }
    IoStatus = ReadSlot(f, records[i], buf, n, nullptr);
    CheckIoStatus(f, records[i]);
    RecordLive = buf[4] != 0;
  }
}

void ReadRecordForUpdate(DataFile& f, int32_t record, void* out) {
  auto* buf = static_cast<uint8_t*>(out);
  LockRecord(f, record);
  // Where this program's lock does not guard the slot, the read waits while
  // another station holds the record (until that station writes it).
  if (!LockApplies(f, record)) {
    LockWaitTimer timer;
    for (int poll = 0; HeldByOther(f, record); ++poll) {
      timer.Paused();
      PausePoll(poll);
    }
  }
  ReadWholeSlot(f, record, buf);
  if (!RecordLive) UnlockRecord(f, record);
}

void WriteRecord(DataFile& f, int32_t record, const void* buf) {
  WriteRecordKeepLock(f, record, buf);
  UnlockRecord(f, record);
}

void WriteRecordKeepLock(DataFile& f, int32_t record, const void* buf) {
  IoStatus = WriteSlot(f, record, static_cast<const uint8_t*>(buf));
  CheckIoStatus(f, record);
  // After the record, never before: a reader reads the stamp before the
  // records, so a record it read as it was is followed by a stamp it has
  // not seen.
  if (record >= 1) StampRecordWrite(f);
}

void ReadNextRecord(DataFile& f, void* out) {
  auto* buf = static_cast<uint8_t*>(out);
  const size_t n = static_cast<size_t>(f.RecLen);
  int64_t position = 0;
  f.Handle.Position(position);
  const int32_t p = Clamp32(position / f.RecLen);
  IoStatus = HeldByOther(f, p) ? io::kShortRead : ReadSlot(f, p, buf, n, nullptr);
  if (IoStatus != io::kOk) {
    std::memset(buf, 0, n);
    size_t got = 0;
    const platform::IoCode rc = ReadSlot(f, p, buf, n - 1, &got);
    IoStatus = rc == io::kOk && got == n - 1 ? io::kOk : io::kShortRead;
    CheckIoStatusWaitKey(f, p);
  }
  f.Handle.Seek((position / f.RecLen + 1) * f.RecLen);
}

int32_t FileLength(DataFile& f) {
  RefreshHeader(f);
  return f.LiveSlots;
}

int32_t UsedRecords(DataFile& f) {
  RefreshHeader(f);
  return Clamp32(int64_t{f.LiveSlots} - f.FreeCount - 1);
}

bool RecordLockedByOther(DataFile& f, int32_t record) {
  if (record < 0) return false;
  uint8_t b = 0;
  return f.Handle.ReadAt(LockOffset(f, record), &b, 1) != io::kOk;
}

}  // namespace engine
