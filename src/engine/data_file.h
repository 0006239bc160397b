// Data files: fixed-length record slots addressed by number, with the file
// header in slot 0 and a chain of free slots that new records reuse.
//
// Layout. Slot n starts at byte n x RecLen. RecLen is not stored: every open
// and make passes it, always the same for one file (19..10000). Slot 0 holds
// the header, bytes 0..18, little-endian:
//    0  4 signed  FirstFree        first slot of the free chain, -1 when empty
//    4  4 signed  FreeCount        slots on the free chain
//    8  4 signed  RootPage         index files: the root page; data files 0
//   12  4 signed  SlotCount        slots including slot 0 (a new file: 1)
//   16  1         TransactionFlag  1 while a station holds a transaction
//   17  2 signed  SharedUsers      stations holding shared use
// A slot 0 of at least 23 bytes also carries, in bytes 19..22, a change
// count (unsigned, wrapping) that goes up by one with every change another
// station must see: in an index every change of the tree, in a data file
// every record added or deleted (every change of the free chain and the
// slot count). Readers compare it to see whether the file changed since
// they last read it. Rewriting a record in place leaves it alone: records
// are guarded by their own locks, and raising the count would cost every
// record write the header lock and two more transfers. A smaller slot 0
// has no count, and its bytes 19 onward carry no meaning. In an index,
// bytes 23..30 mark a change of several pages under way (journal.h).
// In a data file whose slot 0 has 32 bytes or more, bytes 23..30 are the
// write stamp:
//   23  8 unsigned WriteStamp   a value never written before, written
//                               after every rewrite of a record in place
//                               (and after a record goes into a reused
//                               slot), with no lock; every header write
//                               puts a new one there too
// So a reader that read the change count and the stamp before it read
// records knows, while one later read of bytes 0..30 shows both (and the
// slot count) unchanged, that no record changed since (docs/architecture.md
// gives the argument). The stamp keeps clear of slot 0's last byte, the
// header lock. Slots of 31 bytes or fewer carry no stamp, an index never.
// A slot is live when its byte 4 is not 0. A free slot holds the next free
// slot's number in bytes 0..3 (-1 at the end) and 0 in byte 4; the chain is
// a stack (a deletion pushes, an allocation pops).
//
// Sharing. Several stations use one file at once. In the modes with a shared
// header (ModeShared, ModeReadOnly, ModeDenyWrite) the header is reread and
// rewritten under the lock of slot 0 around every change; in ModeShared
// records are locked by their slot's last byte while a station updates them
// (locking.h).
//
// Failures. Opens and makes answer with OpOk and IoStatus. Every other I/O
// failure is fatal (CheckIoStatus, errors.h). A damaged file (a header whose
// counts or free chain point outside the file) ends in the fatal report too,
// never in a crash or an endless loop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_file.h"
#include "text/literal.h"

namespace engine {

// A descriptor stays where it was opened: the open-file table keeps its
// address (and an index's), so it can be neither copied nor moved. Hold
// several in a fixed array or through pointers, never in a growing vector.
struct DataFile {
  DataFile() = default;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  platform::DosFile Handle;  // the OS file (closed when not open)
  int32_t RecLen = 0;
  std::string Name;          // as attached: after locating, up to 255 characters

  // The program's copy of the header, in the header's order.
  int32_t FirstFree = -1;
  int32_t FreeCount = 0;
  int32_t RootPage = 0;
  int32_t SlotCount = 0;
  bool TransactionFlag = false;  // byte 16: 1 or 0
  int16_t SharedUsers = 0;
  uint32_t ChangeCount = 0;  // bytes 19..22 when RecLen >= 23
  // Bytes 23..30 when RecLen >= 31, index files only: the mark of a change
  // of several pages under way (engine/journal.h): the journal slot + 1 of
  // the station making it and its page block's sequence; 0 none. Every
  // other header write leaves the bytes 0.
  int32_t TornSlot = 0;
  uint32_t TornSequence = 0;
  // Bytes 23..30 of a data file that carries the write stamp
  // (CarriesWriteStamp): the stamp the last header read found, or the one
  // this program wrote last.
  uint64_t WriteStamp = 0;
  // The slots are an index's pages (set by IndexFile): bytes 23..30 of the
  // header are the torn mark, and no write stamp is ever written.
  bool IndexPages = false;
  // This open of the descriptor: a number no other open of this process had
  // (0 before the first open). What a reader keeps of a file is tied to it.
  uint64_t OpenSerial = 0;

  int32_t LiveSlots = 0;     // slot count as this program knows it
  int32_t Mode = 0;          // the OpenMode it was opened in
  int16_t TableSlot = 0;     // entry of the open-file table, 0 = none
  int16_t TransactionDepth = 0;
  int16_t SharedDepth = 0;

  // The slots whose lock this program holds through this descriptor. A lock
  // of the platform can be taken again by its holder, where the system
  // expects a second attempt to fail; the list keeps such attempts out, and
  // tells which slots a transfer need not ask about other stations' locks
  // and which locks a release has to let go at all.
  std::vector<int32_t> HeldLocks;
};

// The header's 19 bytes to and from a buffer (of RecLen bytes), with the
// change count where RecLen leaves room for it.
inline constexpr int32_t kChangeCountAt = 19;
inline constexpr int32_t kChangeCountEnd = 23;
inline constexpr int32_t kTornMarkAt = 23;
inline constexpr int32_t kTornMarkEnd = 31;
inline constexpr int32_t kWriteStampAt = 23;
inline constexpr int32_t kWriteStampEnd = 31;
// Encoding a data file's header that carries the stamp puts a new stamp in
// it (a header write is a write of the stamp too).
void EncodeHeader(const DataFile& f, uint8_t* out);
void DecodeHeader(const uint8_t* in, DataFile& f);

// Whether the file keeps a write stamp: a data file (not an index) whose
// slot 0 leaves room for it before its lock byte (RecLen 32 or more).
bool CarriesWriteStamp(const DataFile& f);

// What a reader compares to learn whether any record of a data file
// changed: the change count (adds and deletions), the write stamp (rewrites
// in place) and the slot count.
struct RecordsState {
  uint32_t Changes = 0;
  uint64_t Stamp = 0;
  int32_t Slots = 0;
  bool operator==(const RecordsState&) const = default;
};
// The state of the file's records as it stands now: for a shared header
// one read of the header words (ReadHeaderWords; the words become the
// descriptor's), else the descriptor's own (no other station may write
// such a file). False when the file carries no write stamp, so that no
// state can tell a rewrite, or the read fails; the descriptor's LiveSlots
// is then what a FileLength would give. Records read after a call that
// answered S are those of S, or newer: while a later call answers S again,
// none of them changed (a change whose write had not ended when that call
// began aside).
bool ReadRecordsState(DataFile& f, RecordsState& state);

// Reads slot 0 of a shared file as another station may be changing it: the
// change count stored now, and false when another station holds the lock of
// slot 0 (a change under way) or the slot cannot be read whole.
bool ReadChangeCount(DataFile& f, uint32_t& count);

// Reads the header words of slot 0 (bytes 0..22, the change count
// included) in one read, as another station may be changing them: no lock
// is taken or tested (for RecLen above 23 the words hold no lock byte). The
// words become the descriptor's as RefreshHeader takes them. False, and
// nothing taken, when the file's slots have no room for the count or the
// read fails.
bool ReadHeaderWords(DataFile& f);

// Whether the file's header is reread and rewritten at each change (modes 0,
// 1 and 4).
bool SharedHeader(const DataFile& f);

// Opens an existing file in CurrentOpenMode (mode 2: OpenDataFileExclusive).
// A name without "\" is located first (settings::LocateDataFile). A size that
// RecLen does not divide shows the record-length message and stops the
// program (code 0). A RecLen outside 19..10000 is refused: OpOk false,
// IoStatus 12, and a message.
void OpenDataFile(DataFile& f, std::string_view name, int32_t recLen);
void OpenDataFileExclusive(DataFile& f, std::string_view name, int32_t recLen);
// Creates or empties the file with a new header, then opens it.
void MakeDataFile(DataFile& f, std::string_view name, int32_t recLen);
void OpenOrMakeDataFile(DataFile& f, std::string_view name, int32_t recLen);
// Writes the header back where needed, closes, frees the table entry.
void CloseDataFile(DataFile& f);
// Closes and makes the file again, empty, in its own mode and membership.
void RecreateDataFile(DataFile& f);
// Closes and reopens the OS file (everything written out, every lock of this
// program on it dropped), with the access and sharing of the engine's most
// recent open or make.
void FlushFile(DataFile& f);
// Forgets the access and sharing of the most recent open, and the start of
// the write stamps (ResetEngine).
void ResetLastOpenAccess();

// The most slots a file has (slot 0 included): record numbers are signed
// 32-bit, so the last record is 2,147,483,646. A file of that many slots
// takes no new record: AddRecord (and AddRecordNoting, AllocateSlot) then
// shows kFileFullMessage with the file's name, sets OpOk false, writes
// nothing and leaves the caller's record number as it was (AllocateSlot
// answers 0). Slots on the free chain are still reused. The file system may
// end a file earlier (ext4: 16 TiB, so for RecLen above 8192): the write
// then fails as any write does (the fatal report), and a slot written in
// part is cut off again.
inline constexpr int32_t kMaxSlots = INT32_MAX;
inline constexpr std::string_view kFileFullMessage = [] {
  using namespace text::literals;
  return "Az állomány megtelt: több rekord nem fér bele!"_cpv;
}();

void AddRecord(DataFile& f, int32_t& record, const void* buf);
// AddRecord that calls chosen with the record's number once the slot is
// chosen, under the header lock and before anything is written (the
// change journal writes its block there). With keepHeaderLock the header
// lock stays with the caller, who lets it go (UnlockRecord(f, 0)): a file
// whose free chain another file follows slot for slot (a search file)
// takes its slot before any other station can take one here.
void AddRecordNoting(DataFile& f, int32_t& record, const void* buf,
                     const std::function<void(int32_t)>& chosen,
                     bool keepHeaderLock = false);
void DeleteRecord(DataFile& f, int32_t record);
void DeleteRecordAs(DataFile& f, int32_t record, const void* buf);
void ReadRecord(DataFile& f, int32_t record, void* buf);
void ReadRecordForUpdate(DataFile& f, int32_t record, void* buf);
// Reads the records of the given numbers, each as ReadRecord reads it, into
// out (RecLen bytes each, in the order given), asking about other stations'
// locks once for the whole span of their slots: only when another station
// holds a lock in that span is each record asked about on its own. Every
// number must be a slot of the file (1 .. LiveSlots - 1). RecordLive: that
// of the last record read.
void ReadRecords(DataFile& f, const std::vector<int32_t>& records, uint8_t* out);
// Writes the record (slot 0: the caller's header image) and then, for a
// record of a file that carries the write stamp, a new stamp (one more
// transfer, with no lock).
void WriteRecord(DataFile& f, int32_t record, const void* buf);
void WriteRecordKeepLock(DataFile& f, int32_t record, const void* buf);
void ReadNextRecord(DataFile& f, void* buf);

int32_t FileLength(DataFile& f);
int32_t UsedRecords(DataFile& f);
bool RecordLockedByOther(DataFile& f, int32_t record);

void RefreshHeader(DataFile& f);
void RefreshHeaderLocked(DataFile& f);
void StoreHeader(DataFile& f);
void StoreHeaderKeepLock(DataFile& f);

// Allocates a slot: the free chain's head, or a new slot at the end, and
// stores the header. Without contents a new slot gets a placeholder and is
// left locked. With contents (RecLen bytes) the slot gets them before the
// header lock goes and is not locked: a new slot before the header counts
// it in, a reused one once the header has taken it off the chain.
// Adds the record at exactly slot `record` (a file whose slots follow
// another file's, as a search file follows its data file): the free slot
// is taken off the free chain wherever it stands in it, or the file grows
// by it when it is the next new slot. False, and nothing changed, when the
// slot is live or lies beyond the next new slot. Under the header lock.
bool TakeSlot(DataFile& f, int32_t record, const void* buf);

int32_t AllocateSlot(DataFile& f, const void* contents = nullptr,
                     const std::function<void(int32_t)>& chosen = {},
                     bool keepHeaderLock = false);

// The record-length message's three lines (byte 0 between them).
std::string RecordLengthMessage(std::string_view name, int64_t size, int32_t recLen);

// The file's name without its folder.
std::string NameWithoutFolder(std::string_view name);

}  // namespace engine
