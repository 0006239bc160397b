// What the two sources of the data files share (data_file.cpp: header,
// opening and closing; data_records.cpp: the records): the slot transfers,
// the checks of other stations' locks, the saturating counts and the
// reports of damage and of operations a mode forbids.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/data_file.h"
#include "platform/io_codes.h"

namespace engine::data_detail {

// Counts read from a damaged header saturate instead of overflowing.
int32_t Clamp32(int64_t v);
int32_t Step(int32_t v, int d);
// Where slot `record` starts, and the byte its lock takes.
int64_t SlotOffset(const DataFile& f, int32_t record);
int64_t LockOffset(const DataFile& f, int32_t record);
// The engine's scratch buffer (at least one slot of any file).
uint8_t* Scratch();
// Whether other open files may write the file and hold locks in it.
bool OthersMayWrite(const DataFile& f);
// Whether another station holds the slot's lock (a read of it meets it).
bool HeldByOther(const DataFile& f, int32_t record);
// Whether a write of the slot needs no test of other stations' locks.
bool WriteMeetsNoLock(const DataFile& f, int32_t record);
// One positioned read of n bytes of the slot.
platform::IoCode ReadSlot(DataFile& f, int32_t record, uint8_t* buf, size_t n, size_t* done);
// One positioned write of the whole slot (testLocks: ask about other
// stations' locks first); the second form asks where a lock can be in the way.
platform::IoCode WriteSlot(DataFile& f, int32_t record, const uint8_t* buf, bool testLocks);
platform::IoCode WriteSlot(DataFile& f, int32_t record, const uint8_t* buf);
// The change count of the header goes up by one (where it has room).
void RaiseChangeCount(DataFile& f);
// A write stamp never given before (CarriesWriteStamp).
uint64_t FreshWriteStamp();
// Draws the start of this process's write stamps unless this process did.
void SeedWriteStamps();
// After a record was written where the header's change count does not tell
// it (a rewrite in place, a record in a reused slot after the header took
// it): a new write stamp, into the header (bytes 23..30) with no lock, and
// into the descriptor. Nothing for a file without the stamp.
void StampRecordWrite(DataFile& f);
// The fatal report for a damaged file at this slot, with this code.
[[noreturn]] void Damaged(const DataFile& f, int32_t record, uint16_t code);
// "Illegális file müvelet!" and the file's name.
void IllegalOperation(const DataFile& f);

}  // namespace engine::data_detail
