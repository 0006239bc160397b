// Whole changes across several files: the change journal of the stations.
//
// One record change of the maintenance layer touches up to six files (the
// data file, up to three key indexes, the search file and its data file's
// slot), and one change of an index tree may write several pages. Each
// single write is whole, the set is not: a station stopped between two
// writes would leave files that disagree. The journal makes the set whole
// without changing the files' layouts.
//
// Where it lives. One file, JOURNAL.JNL, in the folder of the data files.
// Every station that changes files there claims a slot of it (0..63) and
// holds the exclusive lock of the slot's byte for as long as it runs; the
// system releases the lock when the process ends in any way. Layout,
// little-endian:
//      0   64  the slot table: byte s is 'J' while slot s is claimed (its
//              station runs, or stopped without letting the slot go), 0 free
//   65536 + s x 262144: slot s's region
//          +0      the record block: the change of a record under way
//          +65536  the page block: the pages of an index change under way
// A block is a 32-byte head and a body:
//      0  4  magic "VJR1" (record block) or "VJP1" (page block)
//      4  4  format version (1)
//      8  4  sequence number of the block (per slot, raised by every block)
//     12  1  state: 0 empty, 1 pending, 2 done
//     13  3  zero
//     16  4  body length
//     20  4  body checksum (FNV-1a, 32 bits)
//     24  8  zero
// The record block's body: the kind ('A' add, 'M' correction, 'D' removal),
// the station that wrote it, the data file, its record length and the
// record's number, the record's file image before and after (each empty
// where the kind has none), for every key index its file, key length,
// duplicates flag and key before and after, and the search file with its
// record length and the search record before and after (encoding in
// journal.cpp, field by field). The page block's body: the station, the
// index file, its record length and slot count before the change, its
// header words before the change and the before-image of every page the
// change overwrites.
//
// A record change. The maintenance layer writes the record block (one
// write) before the first file is touched, then changes the files. The
// block is marked done when the next one is written or when the station
// lets the journal go (without Durable); with Durable, the journal is
// synced before the files are touched, the files are synced after, and the
// block is marked done at once.
//
// An index change that writes more than one page (a split, a merge, a key
// replaced by its predecessor) first writes a page block with the
// before-images and puts a mark in bytes 23..30 of the index header (the
// slot + 1 and the block's sequence); the final header write clears it.
// Whoever takes the header lock, or starts a search, and finds a mark whose
// station no longer runs, puts the pages back first (RepairTornIndex).
//
// Recovery of a record block brings the files into agreement with the data
// record as it is now, which is the record of truth: when it holds the
// image after the change, the change is rolled forward (every index gets
// the new keys and loses the old ones, the search record follows); when it
// holds the image before (or, for an add, no live record), it is rolled
// back. A record that holds neither (changed since by someone else, who
// recovered first) is left alone. The rules only ever make the indexes
// agree with the record's exact bytes, so applying a block twice, or a
// block whose change was finished, changes nothing. An add whose unique key
// another station took meanwhile is rolled back as a whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct DataFile;
struct IndexFile;

// Syncs the journal before the files are touched and the files before a
// change is marked done (registry Software\Vantor\Engine Durable, dword;
// default off). Taken at StartEngine.
extern bool JournalDurable;

inline constexpr int kJournalSlots = 64;
inline constexpr const char* kJournalFileName = "JOURNAL.JNL";

// One key index of a record change: its key before and after (absent
// where the record had or gets no entry).
struct JournalKey {
  std::string IndexName;
  int16_t KeyLength = 0;
  bool Duplicates = false;
  bool HasBefore = false;
  bool HasAfter = false;
  std::string Before;
  std::string After;
};

// The record block's contents.
struct ChangeEntry {
  char Kind = 'A';  // 'A' add, 'M' correction, 'D' removal
  std::string Station;
  std::string DataName;  // relative to the journal's folder when it lies there
  int32_t RecLen = 0;
  int32_t Record = 0;
  std::vector<uint8_t> Before;  // the record's file image (M, D)
  std::vector<uint8_t> After;   // (A, M)
  std::vector<JournalKey> Keys;
  std::string SearchName;  // empty: none
  int32_t SearchRecLen = 0;
  std::vector<uint8_t> SearchBefore;
  std::vector<uint8_t> SearchAfter;
};

// The page block's contents.
struct PageUndo {
  std::string Station;
  std::string IndexName;
  int32_t RecLen = 0;
  int32_t SlotCount = 0;            // the index's slot count before the change
  std::vector<uint8_t> HeaderWords;  // bytes 0..22 of its header before
  struct Page {
    int32_t Number = 0;
    std::vector<uint8_t> Bytes;  // RecLen bytes
  };
  std::vector<Page> Pages;
};

// Encodings of the bodies, and their readers. A reader answers false with
// a reason for a body that is cut short, too long, or holds impossible
// values (a length beyond the body, a record length outside 19..10000, an
// image of another length than the record's, more than three keys).
std::vector<uint8_t> EncodeChangeEntry(const ChangeEntry& entry);
bool DecodeChangeEntry(std::span<const uint8_t> body, ChangeEntry& entry, std::string& why);
std::vector<uint8_t> EncodePageUndo(const PageUndo& undo);
bool DecodePageUndo(std::span<const uint8_t> body, PageUndo& undo, std::string& why);

// A whole block (head and body) and its reader: false with a reason for a
// block that is cut, garbage, of a newer format or whose checksum fails;
// state 0 (empty) reads as true with an empty body.
struct BlockHead {
  uint32_t Magic = 0;
  uint32_t Version = 0;
  uint32_t Sequence = 0;
  uint8_t State = 0;
  uint32_t Length = 0;
  uint32_t Checksum = 0;
};
inline constexpr uint32_t kRecordMagic = 0x31524A56;  // "VJR1"
inline constexpr uint32_t kPageMagic = 0x31504A56;    // "VJP1"
inline constexpr uint32_t kJournalVersion = 1;
inline constexpr int kBlockHeadSize = 32;
std::vector<uint8_t> EncodeBlock(uint32_t magic, uint32_t sequence, uint8_t state,
                                 std::span<const uint8_t> body);
bool DecodeBlock(std::span<const uint8_t> bytes, uint32_t magic, BlockHead& head,
                 std::span<const uint8_t>& body, std::string& why);

// --- The station's side -----------------------------------------------------------------

// Claims this station's slot in the journal of the folder that holds the
// data file (made when missing), after recovering what stations that
// stopped left there. Nothing happens when the journal is off (SetJournal)
// or the folder's journal is already attached. False when the journal file
// cannot be made or opened, or every slot is taken (the changes then run
// without it, as before).
bool AttachJournal(const DataFile& dataFile);
// Lets every slot go: the blocks are marked done, the slot table cleared,
// the journal files closed (engine stop, and tests).
void DetachJournals();
// Whether the journal is used at all (tests and tools that write files
// alone switch it off); on by default.
void SetJournal(bool on);
bool JournalOn();
// Before a record change in the data file's folder: recovers the slots of
// stations that stopped (one read of the slot table and a lock test per
// claimed slot). Nothing while this program holds a header lock of another
// file (a recovery's changes store headers and would let it go) or while a
// recovery of its own is under way.
void RecoverStoppedStations(const DataFile& dataFile);

// How many other stations that run hold a slot of the journal of the data
// file's folder (0 when none is attached here).
int OtherStationsAttached(const DataFile& dataFile);

// Whether the journal of the file's folder has a claimed slot whose
// station no longer runs (a lock wait that ended asks: the lock's holder may
// have stopped). One read and a lock test per claimed slot.
bool StoppedStationsBeside(const DataFile& file);

// Writes the record block of a change (pending) before its first write;
// false when the data file's folder has no attached journal (the change
// then runs unjournaled).
bool BeginRecordChange(const DataFile& dataFile, const ChangeEntry& entry);
// The change's last write is done: with Durable the files are synced and
// the block marked done; otherwise the mark waits for the next block.
void EndRecordChange(std::span<DataFile* const> files);
// The station text of this process ("host pid N"), for the blocks.
std::string StationName();
// The name a block gives a file changed with the data file: its name alone
// when it lies in the data file's folder (where the journal lies), else its
// whole DOS path.
std::string JournalNameOf(const DataFile& file, const DataFile& dataFile);

// --- Copies taken while other stations work (a backup) --------------------------------------
//
// A copy of the files made while this program holds their header locks can
// still catch another station's record change half made: a change takes
// the header locks one at a time, and a correction writes its data and
// search records under the record's own locks. The change's block was
// written before its first write, so the copy is made whole with the
// blocks the journal held around it: a slot whose blocks moved on by more
// than one record block while the copy was made tells that a change may
// have come and gone unseen (the copy is then taken again).

// One slot of the journal as it stood at one moment (its blocks are read
// whether a station holds the slot or not).
struct SlotView {
  bool Claimed = false;          // a station holds the slot
  bool Readable = true;          // false: a block cut or damaged (being written)
  uint32_t PageSequence = 0;     // the page block's sequence (0: none)
  uint32_t RecordSequence = 0;   // the record block's sequence (0: none)
  bool HasChange = false;        // the record block holds a change (pending or done)
  ChangeEntry Change;
};
// The slots of the journal of the data file's folder (the one this program
// has attached; its own slot reads empty). False when none is attached
// there: nothing of other stations' changes can be known then.
bool ViewJournalSlots(const DataFile& dataFile, std::vector<SlotView>& out);
// The blocks of one slot to apply to a copy made between the views before
// and after: the slot's change as it stood before, and a change begun
// meanwhile. False when more blocks came and went than the two views show
// (or a block could not be read): the copy may hold a change no view has.
bool ChangesBetween(const SlotView& before, const SlotView& after,
                    std::vector<const ChangeEntry*>& changes);
// Makes the copies in copyFolder of the files a change names (the data
// file, its indexes and its search file, copied from the journal's folder)
// agree with the copy of its data record, as the recovery of a stopped
// station does with the files themselves: the change is then whole or
// absent in the copies. Nothing is logged. False with the reason when the
// change names a file outside the journal's folder or a copy is missing or
// does not open.
bool ApplyChangeToCopies(const ChangeEntry& change, std::string_view copyFolder,
                         std::string& problem);

// --- Tools (no screen, nothing attached) ---------------------------------------------------

// A slot whose station stopped with a pending block.
struct PendingBlock {
  int Slot = 0;
  char Kind = 0;  // 'A', 'M', 'D'; 'P' a page block
  std::string Station;
  std::string FileName;
  int32_t Record = 0;  // page blocks: 0
  std::string Problem;  // non-empty: the block cannot be read (the reason)
};
// The pending blocks of stations that no longer run in the folder's
// journal (a DOS folder path). Reads only; a missing journal gives none.
// False with a reason when the journal exists but cannot be read.
bool FindPendingBlocks(std::string_view folder, std::vector<PendingBlock>& out,
                       std::string& why);
// Applies the pending blocks of stations that no longer run (isam recover).
// A program that has no slot in the folder's journal takes one for the
// while (its own changes are journaled) and lets every slot go at the end.
// Returns how many blocks were applied; a block that cannot be read is
// reported through problems and leaves every file alone.
int RecoverFolder(std::string_view folder, std::vector<std::string>* problems = nullptr);

// --- Inside the engine --------------------------------------------------------------------

// The index change under way on ix (index_change.cpp calls these).
void BeginIndexGuard(IndexFile& ix);
// Before a write of slot `slot` of ix during the change; a header write
// passes 0. The first write of a change that writes more than one slot
// writes the page block and the header mark first.
void BeforeIndexWrite(IndexFile& ix, int32_t slot);
// Heard before every write of a guarded index change, with the slot and
// whether the page block is out (tests stop a station there; null at
// start-up).
extern void (*IndexWriteHook)(int32_t slot, bool blockWritten);
// Heard after every step of the recovery of a record change (tests slow a
// recovering station down with it to stop it inside; null at start-up).
extern void (*RecoveryStepHook)();
// The change's pages are about to be written: `dirtyPages` of them, with
// `others` writes made so far. A change of one page and its header needs
// no block.
void IndexGuardPlanned(IndexFile& ix, int dirtyPages);
void EndIndexGuard(IndexFile& ix);
// The index header (read under the header lock) carries the mark of a
// station that no longer runs: its pages are put back from its page block,
// the header restored with a raised change count. Returns whether the
// index was repaired.
bool RepairTornIndex(IndexFile& ix);

// Changes of this process since start (the benchmark prints them).
struct JournalFigures {
  int64_t RecordBlocks = 0;
  int64_t PageBlocks = 0;
  int64_t Recovered = 0;
};
JournalFigures JournalCounts();
void ResetJournal();

}  // namespace engine
