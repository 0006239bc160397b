#include "maint/record_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "console/screen.h"
#include "engine/status.h"
#include "maint/fields.h"
#include "platform/io_codes.h"
#include "text/literal.h"
#include "text/picture.h"
#include "text/strings.h"
#include "ui/browse_list.h"
#include "ui/dialog.h"

namespace maint {

using namespace text::literals;

bool WordMode = false;
bool StopAtFirst = true;
int32_t ScanStartRecord = 0;

void ResetRecordScan() {
  WordMode = false;
  StopAtFirst = true;
  ScanStartRecord = 0;
  ForgetKeptScan();
}

namespace {

constexpr std::array<uint8_t, 256> MakeFoldTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 32);
  constexpr uint8_t kPairs[][2] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB5}, {0x84, 0xB5}, {0x85, 0x55}, {0x86, 0xB5},
      {0xA0, 0xB5}, {0x88, 0x90}, {0x89, 0x90}, {0x8A, 0x99}, {0x8B, 0x99}, {0x8C, 0x49},
      {0x8D, 0x49}, {0xA1, 0x49}, {0x93, 0x4F}, {0x94, 0x99}, {0x96, 0x55}, {0x97, 0x55},
      {0xA3, 0x55}, {0x95, 0x4F}, {0xA2, 0x4F}, {0x8E, 0xB5}, {0x8F, 0xB5}, {0xB5, 0xB5},
      {0x90, 0x90}, {0x99, 0x99}, {0x9A, 0x9A}, {0xD6, 0x49}, {0xE0, 0x4F}, {0xE9, 0x55},
      {0xFB, 0x9A}, {0xEB, 0x9A},
  };
  for (const auto& p : kPairs) t[p[0]] = p[1];
  return t;
}
constexpr std::array<uint8_t, 256> kFold = MakeFoldTable();

constexpr char kNumericMark = '\xff';

// The scan's pattern in the forms the test needs, and what it was made from.
struct ScanPattern {
  bool Set = false;
  std::string Source;
  std::string Folded;              // plain pattern, folded
  std::vector<std::string> Words;  // its words (word mode)
  bool Numeric = false;
  std::string NumberText;          // text before the byte 255
  char Storage = 0;
  std::string Picture;
  int Pos = 1;
  int Len = 0;
};
ScanPattern Scan;

// Whether the folded needle occurs in the bytes, each byte folded.
bool OccursFolded(const uint8_t* bytes, size_t n, std::string_view needle) {
  const size_t m = needle.size();
  if (m == 0) return true;
  if (m > n) return false;
  const auto first = static_cast<uint8_t>(needle[0]);
  for (size_t i = 0; i + m <= n; ++i) {
    if (kFold[bytes[i]] != first) continue;
    size_t j = 1;
    while (j < m && kFold[bytes[i + j]] == static_cast<uint8_t>(needle[j])) ++j;
    if (j == m) return true;
  }
  return false;
}

// The value of a number field at the scan's position, read as its storage.
long double StoredValue(const uint8_t* p, size_t n, char storage) {
  uint8_t b[10] = {};
  std::memcpy(b, p, std::min<size_t>(n, 10));
  switch (storage) {
    case 'E': return GetExtended(b);
    case 'R': return GetDouble(b);
    case 'I': return static_cast<int16_t>(b[0] | (b[1] << 8));
    default: return 0;
  }
}

}  // namespace

uint8_t FoldChar(uint8_t c) { return kFold[c]; }

std::string FoldText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(kFold[static_cast<uint8_t>(c)]);
  return out;
}

void SetScanPattern(std::string_view pattern, int fieldPos, int fieldLen) {
  // The same pattern again (every NextMatch of a walk sets it): nothing to do.
  if (Scan.Set && Scan.Source == pattern && Scan.Pos == fieldPos && Scan.Len == fieldLen) return;
  Scan = ScanPattern();
  Scan.Set = true;
  Scan.Source = std::string(pattern);
  Scan.Pos = fieldPos;
  Scan.Len = fieldLen;
  const size_t mark = pattern.find(kNumericMark);
  // The storage letter is read folded, as the rest of a pattern is: "i"
  // names the 16-bit integer as "I" does.
  const char storage = mark != std::string_view::npos && mark + 1 < pattern.size()
                           ? static_cast<char>(FoldChar(static_cast<uint8_t>(pattern[mark + 1])))
                           : '\0';
  if (storage != '\0' && std::string_view("EIR").find(storage) != std::string_view::npos) {
    Scan.Numeric = true;
    Scan.NumberText = std::string(pattern.substr(0, mark));
    Scan.Storage = storage;
    Scan.Picture = std::string(pattern.substr(mark + 2));
    return;
  }
  // A numeric pattern of characters is compared as its text.
  Scan.Folded = FoldText(pattern.substr(0, mark));
  const int n = text::WordCount(Scan.Folded);
  for (int i = 1; i <= n; ++i) Scan.Words.push_back(text::WordOf(Scan.Folded, i));
}

bool RecordMatches(std::span<const uint8_t> record) {
  if (record.size() < 5 || record[4] == 0) return false;
  if (!Scan.Numeric && Scan.Folded.empty()) return true;
  if (Scan.Pos < 1 || static_cast<size_t>(Scan.Pos) > record.size()) return false;
  const uint8_t* p = record.data() + Scan.Pos - 1;
  const size_t n = std::min(static_cast<size_t>(std::max(Scan.Len, 0)),
                            record.size() - static_cast<size_t>(Scan.Pos - 1));
  if (Scan.Numeric) {
    const std::string shown = text::FormatNumber(Scan.Picture, StoredValue(p, n, Scan.Storage));
    return shown.find(Scan.NumberText) != std::string::npos;
  }
  if (WordMode) {
    for (const std::string& w : Scan.Words)
      if (!OccursFolded(p, n, w)) return false;
    return true;
  }
  return OccursFolded(p, n, Scan.Folded);
}

// --- Block cache ----------------------------------------------------------------

namespace {

// Records in one of the three blocks of 64 KB in all; 0 for a record length
// the cache cannot hold.
int32_t BlockRecordsFor(int32_t recLen) {
  if (recLen < 1 || recLen > 65536 / 3) return 0;
  int32_t b = (65536 / recLen) / 3;
  if (b > 20) b -= b % 4;
  return std::max(b, 1);
}

// The first read of a forward scan from a given record, in records.
constexpr int32_t kFirstRead = 16;

}  // namespace

ScanCache::ScanCache(engine::DataFile& file)
    : file_(file), recLen_(file.RecLen), blockRecords_(BlockRecordsFor(file.RecLen)) {
  if (blockRecords_ == 0) return;
  slots_ = engine::FileLength(file_);
}

ScanCache::ScanCache(engine::DataFile& file, int32_t from)
    : file_(file),
      openSerial_(file.OpenSerial),
      recLen_(file.RecLen),
      blockRecords_(BlockRecordsFor(file.RecLen)) {
  if (blockRecords_ == 0) return;
  // The header words alone (one read without a lock test) where the file
  // has them; the slot count is all the scan needs of the header, the
  // change count and the stamp tell a later call whether the records read
  // are still the file's.
  stamped_ = engine::ReadRecordsState(file_, state_);
  slots_ = file_.LiveSlots;
  growing_ = kFirstRead;
  first_ = std::max(from, 1);
}

bool ScanCache::Resume(int32_t from) {
  if (blockRecords_ == 0) return false;
  engine::RecordsState now;
  const bool stamped = engine::ReadRecordsState(file_, now);
  const bool same = stamped && stamped_ && now == state_;
  stamped_ = stamped;
  state_ = now;
  slots_ = file_.LiveSlots;
  from = std::max(from, 1);
  if (!same || from < first_) {
    // A changed file, or a scan that starts before the records held: from
    // the start, as a new cache.
    count_ = 0;
    first_ = from;
    growing_ = kFirstRead;
  }
  // A scan that goes on past the records held reads on at the size it had
  // reached.
  return same;
}

void ScanCache::Load(int32_t firstRecord, int32_t count) {
  buffer_.resize(static_cast<size_t>(count) * static_cast<size_t>(recLen_));
  first_ = firstRecord;
  count_ = count;
  ++blockReads_;
  ReadRange(firstRecord, count);
}

// The records in one read; where another station's lock refuses it, each
// half on its own, down to single records, which the engine reads around
// their locked byte.
void ScanCache::ReadRange(int32_t from, int32_t n) {
  const size_t rec = static_cast<size_t>(recLen_);
  uint8_t* at = buffer_.data() + static_cast<size_t>(from - first_) * rec;
  if (n == 1) {
    engine::ReadRecord(file_, from, at);
    return;
  }
  size_t done = 0;
  const size_t want = static_cast<size_t>(n) * rec;
  if (file_.Handle.ReadAt(static_cast<int64_t>(from) * recLen_, at, want, &done) ==
      platform::io::kOk) {
    // Slots the file no longer holds (it was cut meanwhile) read as free.
    std::memset(at + done, 0, want - done);
    return;
  }
  ReadRange(from, n / 2);
  ReadRange(from + n / 2, n - n / 2);
}

std::span<const uint8_t> ScanCache::Record(int32_t n, int direction) {
  if (blockRecords_ == 0 || n < 1 || n >= slots_) return {};
  if ((n < first_ || n >= first_ + count_) && growing_ > 0 && direction > 0 && n >= first_) {
    // A forward scan from its start: the records from n on, more each time.
    Load(n, std::min(growing_, slots_ - n));
    growing_ = std::min(growing_ * 2, 3 * blockRecords_);
  } else if (n < first_ || n >= first_ + count_) {
    const int32_t block = (n - 1) / blockRecords_;
    const int32_t start = std::max(block - (direction > 0 ? 0 : direction < 0 ? 2 : 1), 0);
    const int32_t firstRecord = start * blockRecords_ + 1;
    Load(firstRecord, std::min(3 * blockRecords_, slots_ - firstRecord));
  }
  return {buffer_.data() + static_cast<size_t>(n - first_) * static_cast<size_t>(recLen_),
          static_cast<size_t>(recLen_)};
}

int32_t NextHit(ScanCache& cache, int32_t after, const RecordTest& test) {
  for (int32_t n = std::max(after + 1, 1); n < cache.Slots(); ++n)
    if (test(cache.Record(n, 1), n)) return n;
  return 0;
}

int32_t PreviousHit(ScanCache& cache, int32_t before, const RecordTest& test) {
  for (int32_t n = std::min(before, cache.Slots()) - 1; n >= 1; --n)
    if (test(cache.Record(n, -1), n)) return n;
  return 0;
}

namespace {

// The records FirstMatch and NextMatch read, kept for the next call.
std::unique_ptr<ScanCache> kept;

}  // namespace

void ForgetKeptScan() { kept.reset(); }

namespace {

bool Match(engine::DataFile& file, std::string_view pattern, int fieldPos, int fieldLen,
           int32_t after, std::vector<uint8_t>& record, int32_t& recordNo) {
  SetScanPattern(pattern, fieldPos, fieldLen);
  if (kept && kept->Over(file)) {
    kept->Resume(after + 1);
  } else {
    kept = std::make_unique<ScanCache>(file, after + 1);
  }
  ScanCache& cache = *kept;
  const int32_t n =
      NextHit(cache, after, [](std::span<const uint8_t> r, int32_t) { return RecordMatches(r); });
  if (n == 0) return false;
  const std::span<const uint8_t> r = cache.Record(n, 0);
  record.assign(r.begin(), r.end());
  recordNo = n;
  return true;
}

}  // namespace

bool FirstMatch(engine::DataFile& file, std::string_view pattern, int fieldPos, int fieldLen,
                std::vector<uint8_t>& record, int32_t& recordNo) {
  return Match(file, pattern, fieldPos, fieldLen, 0, record, recordNo);
}

bool NextMatch(engine::DataFile& file, std::string_view pattern, int fieldPos, int fieldLen,
               std::vector<uint8_t>& record, int32_t& recordNo) {
  return Match(file, pattern, fieldPos, fieldLen, std::max(recordNo, 0), record, recordNo);
}

bool PatternSearchListWith(std::string_view title, engine::DataFile& file,
                           const HitLineBuilder& lines, const RecordTest& test,
                           std::vector<uint8_t>& record, int32_t& recordNo) {
  ScanCache cache(file);
  const int32_t from = StopAtFirst ? 0 : std::max(ScanStartRecord - 1, 0);
  auto hit = [&](std::span<const uint8_t> r, int32_t n) {
    return n > from && test(r, n) && !lines(r, n).empty();
  };
  const int32_t first = NextHit(cache, from, hit);
  if (first == 0) {
    ui::Prompt("Nincs megfelelö!"_cp, "");
    return false;
  }
  const int width =
      std::clamp(static_cast<int>(lines(cache.Record(first, 0), first).size()), 4, 77);
  const int x = console::CursorScreenColumn() > 40 ? 2 : 78 - width;
  const int y = console::CursorScreenRow() > 12 ? 2 : 13;

  int32_t at = first;
  auto source = [&](std::string& line, int mode, int32_t& key, bool& stop) {
    stop = false;
    switch (mode) {
      case ui::kBrowseStart:
        at = key > 0 && key < cache.Slots() && hit(cache.Record(key, 0), key) ? key : first;
        break;
      case ui::kBrowseNext:
        at = at >= cache.Slots() ? 0 : NextHit(cache, at, hit);
        if (at == 0) at = cache.Slots();
        break;
      case ui::kBrowsePrevious:
        at = at <= 0 ? 0 : PreviousHit(cache, at, hit);
        break;
      case ui::kBrowseAt:
        at = key;
        break;
      case ui::kBrowseFirst:
        at = NextHit(cache, from, hit);
        break;
      case ui::kBrowseLast:
        // Backwards from the end of the file: the last hit, however many
        // hits the list has not shown yet.
        at = PreviousHit(cache, cache.Slots(), hit);
        break;
      case ui::kBrowseSearch: {
        const std::string wanted = text::UpperOem(ui::SearchText);
        int32_t n = NextHit(cache, from, [&](std::span<const uint8_t> r, int32_t k) {
          return hit(r, k) && text::UpperOem(lines(r, k)).starts_with(wanted);
        });
        at = n;
        break;
      }
      default:
        break;
    }
    if (at >= 1 && at < cache.Slots()) {
      key = at;
      line = lines(cache.Record(at, 0), at);
    } else {
      key = 0;
      line.clear();
      stop = true;
    }
  };
  int32_t chosen = first;
  ui::BrowseList(x, y, x + width + 1, y + 10, title, 1, 0, 0, source, nullptr, chosen);
  if (chosen <= 0) return false;
  record.assign(static_cast<size_t>(file.RecLen), 0);
  engine::ReadRecord(file, chosen, record.data());
  recordNo = chosen;
  return true;
}

bool PatternSearchList(std::string_view title, engine::DataFile& file,
                       const HitLineBuilder& lines, std::string_view pattern, int fieldPos,
                       int fieldLen, std::vector<uint8_t>& record, int32_t& recordNo) {
  SetScanPattern(pattern, fieldPos, fieldLen);
  return PatternSearchListWith(
      title, file, lines, [](std::span<const uint8_t> r, int32_t) { return RecordMatches(r); },
      record, recordNo);
}

}  // namespace maint
