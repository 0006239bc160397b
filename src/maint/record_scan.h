// Scanning a data file (or a search file) for records whose field matches a
// pattern: the folding of letters for comparing, the record test, a cache of
// record blocks with read-ahead in the direction of movement, and the pick
// list of hits.
//
// Patterns. A pattern is folded with FoldChar before it is compared. A
// pattern holding the byte 255 is a numeric pattern: text, byte 255, storage
// letter (E, I or R), picture; it matches a record when the text occurs in
// the field's value (read as that storage) formatted with the picture. In
// word mode a pattern is split at blanks and every word must occur. Else
// the folded pattern must occur somewhere in the field's folded bytes. A
// free record (its fifth byte 0) never matches; an empty pattern matches
// every other record.
//
// Blocks. Records are read in blocks of (65536 div record length) div 3
// records (rounded down to a multiple of 4 when that is more than 20); the
// cache holds three neighbouring blocks and reads them with one call: the
// block wanted and the two after it when the scan moves forward, the two
// before it when it moves back, one on each side when it jumps. A range
// that holds a record another station has locked is read in halves, down to
// that record, which the engine reads all but its locked byte of. A
// file whose record is longer than a third of 65536 bytes is not scanned.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_file.h"

namespace maint {

// Switches of the scans (start-up values in brackets).
// [off] Word mode: every blank-separated word of the pattern must occur.
extern bool WordMode;
// [on] While off, hits below ScanStartRecord are passed over by the pick
// list of hits.
extern bool StopAtFirst;
// [0] See StopAtFirst; set only by a host.
extern int32_t ScanStartRecord;

// The comparing form of a code page 852 byte: a..z become A..Z, accented
// letters fold as the search expects (í, ó, ú, ő, ű to I, O, U, Ö, Ü; á and é
// to Á and É), every other byte stays.
uint8_t FoldChar(uint8_t c);
std::string FoldText(std::string_view s);

// The pattern of the scan that RecordMatches tests, and the field it looks
// at: fieldPos 1-based in the scanned record, fieldLen bytes. The pattern is
// folded here.
void SetScanPattern(std::string_view pattern, int fieldPos, int fieldLen);
// Whether the record (of the scanned file) matches the scan's pattern.
bool RecordMatches(std::span<const uint8_t> record);

// A record test of a caller's own: the record and its number.
using RecordTest = std::function<bool(std::span<const uint8_t> record, int32_t number)>;
// The line a hit shows in the pick list; an empty line passes the record
// over.
using HitLineBuilder = std::function<std::string(std::span<const uint8_t> record, int32_t number)>;

// Three neighbouring blocks of records of one file.
class ScanCache {
 public:
  // Records 1 .. FileLength - 1 of the open file.
  explicit ScanCache(engine::DataFile& file);
  // A cache for one forward scan that starts at record `from`: it reads
  // from there a few records first and twice as many at each further read,
  // up to three blocks, so that a scan that stops at a hit soon reads
  // little more than the records it looked at. It reads the header words
  // first (engine::ReadRecordsState).
  ScanCache(engine::DataFile& file, int32_t from);
  // Whether the cache was made over this open of the file.
  bool Over(const engine::DataFile& file) const {
    return &file == &file_ && file.OpenSerial == openSerial_;
  }
  // A forward scan from record `from` again, as a new ScanCache(file, from)
  // would start it, but keeping the records held when one read of the
  // header words shows that none changed since they were read (the file
  // carries the write stamp, and its change count, stamp and slot count
  // stand). True when they were kept.
  bool Resume(int32_t from);
  // Whether the file can be scanned at all.
  bool Usable() const { return blockRecords_ > 0; }
  int32_t BlockRecords() const { return blockRecords_; }
  // The number of slots (the header's slot 0 included).
  int32_t Slots() const { return slots_; }
  // Record n (1 .. Slots() - 1) for a scan moving in direction (1 forward,
  // -1 back, 0 a jump); empty outside the file.
  std::span<const uint8_t> Record(int32_t n, int direction);
  // How many times blocks were read (tests and measurements).
  int64_t BlockReads() const { return blockReads_; }

 private:
  void Load(int32_t firstRecord, int32_t count);
  void ReadRange(int32_t from, int32_t n);

  engine::DataFile& file_;
  uint64_t openSerial_ = 0;
  // The state of the file's records the held records belong to; valid
  // only while stamped_.
  engine::RecordsState state_;
  bool stamped_ = false;
  int32_t recLen_ = 0;
  int32_t blockRecords_ = 0;
  int32_t slots_ = 0;
  int32_t first_ = 0;  // record number of the first cached record
  int32_t count_ = 0;  // cached records
  int32_t growing_ = 0;  // a forward scan's next read (records); 0: whole blocks
  std::vector<uint8_t> buffer_;
  int64_t blockReads_ = 0;
};

// The first record after record `after` (0: from the start) for which test
// holds, in a forward scan; 0 when none does.
int32_t NextHit(ScanCache& cache, int32_t after, const RecordTest& test);
// The last record before record `before` for which test holds; 0 when none.
int32_t PreviousHit(ScanCache& cache, int32_t before, const RecordTest& test);

// The first record matching the pattern (FirstMatch), or the first after
// record recordNo (NextMatch); true when found, with the record (RecLen
// bytes) and its number. Each call reads the header words and then the
// records from the start of its scan on, in reads that grow while no hit
// comes (ScanCache(file, from)). The records read are kept for the next
// call over the same open file, which uses them while its read of the
// header words shows the file's change count, write stamp and slot count
// unchanged (ScanCache::Resume): a record any station added, deleted or
// rewrote before a call is seen by it, and a walk through all hits reads
// the file about once and the header words once a hit. A file without the
// write stamp (records of 31 bytes or fewer) keeps nothing.
bool FirstMatch(engine::DataFile& file, std::string_view pattern, int fieldPos, int fieldLen,
                std::vector<uint8_t>& record, int32_t& recordNo);
bool NextMatch(engine::DataFile& file, std::string_view pattern, int fieldPos, int fieldLen,
               std::vector<uint8_t>& record, int32_t& recordNo);

// Scans the file for records matching the pattern and whose line is not
// empty, and offers them in a pick list (lines of the line builder, the
// title above them). Home and End reach the first and the last hit of the
// whole file, not only of the page shown. No hit: "Nincs megfelelö!" and false. A chosen hit is
// read into record (RecLen bytes) and its number set; Esc gives false.
bool PatternSearchList(std::string_view title, engine::DataFile& file,
                       const HitLineBuilder& lines, std::string_view pattern, int fieldPos,
                       int fieldLen, std::vector<uint8_t>& record, int32_t& recordNo);
// The same with the caller's record test instead of a pattern.
bool PatternSearchListWith(std::string_view title, engine::DataFile& file,
                           const HitLineBuilder& lines, const RecordTest& test,
                           std::vector<uint8_t>& record, int32_t& recordNo);

// Drops the records FirstMatch and NextMatch keep for their next call.
void ForgetKeptScan();

// The switches back to their start-up values, nothing kept (tests).
void ResetRecordScan();

}  // namespace maint
