#include "engine/rebuild.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "engine/alone.h"
#include "engine/data_file.h"
#include "engine/errors.h"
#include "engine/external_sort.h"
#include "engine/host.h"
#include "engine/index_file.h"
#include "engine/index_load.h"
#include "engine/le32.h"
#include "engine/locking.h"
#include "engine/status.h"
#include "platform/dos_fs.h"
#include "settings/registry_settings.h"
#include "text/literal.h"
#include "text/picture.h"
#include "text/strings.h"

namespace engine {

using namespace text::literals;

namespace {

constexpr int kMaxKey = 246;
constexpr int32_t kMaxNumber = 2147483647;

RebuildState state;
int refreshEvery = kDefaultRebuildRefreshEvery;

// The data file is read this many bytes at a time (whole slots).
constexpr int64_t kReadBlock = int64_t{1} << 20;

// A piece of a key: length bytes from a place in the record, or zeros
// (from -1) where a part lies outside the record.
struct KeyPiece {
  int32_t From = 0;
  int32_t Length = 0;
};

// The run's working set.
struct Run {
  platform::DosFile Data;
  IndexFile Index;
  std::vector<uint8_t> Buffer = std::vector<uint8_t>(kScratchSize, 0);
  // The key's bytes, piece by piece.
  std::vector<KeyPiece> Key;
  size_t KeyLength = 0;
};
Run* run = nullptr;

// Sort record: the key (KeyLength bytes as the record holds them), then
// 2147483647 - record number as four bytes, most significant first. Compared
// byte by byte, records come in key order, equal keys with the highest
// record first, and no two records are ever equal.
int SortRecordSize() { return static_cast<int>(run->KeyLength) + 4; }

// A failed operation on the plain data file ends the program as a run-time
// I/O error does.
void Check(platform::IoCode rc, int32_t record) {
  if (rc == platform::io::kOk) return;
  IoStatus = rc;
  CheckIoStatus(state.DataName + ".dat", record);
}

// The progress label and where its count goes.
void StartCounter(std::string_view what) {
  CurrentHost().Write(
      text::PadRight(NameWithoutFolder(state.IndexName) + std::string(what), 25, '.') + ": ",
      false);
  CurrentHost().MarkCount();
}

void ShowCount(int32_t n, bool last) {
  // Shown every n-th time and at the end, so that a million records do not
  // mean a million terminal updates; a count that is not shown would only
  // wait for the next one.
  if (last || refreshEvery <= 1 || n % refreshEvery == 0)
    CurrentHost().ShowCount(text::FormatNumber("######", n), true);
}

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Where the key's bytes come from: the parts one after another, cut to 246.
// A byte outside the record (a part before position 1 or past the record
// length) counts as 0.
std::vector<KeyPiece> KeyPieces(size_t& length) {
  std::vector<KeyPiece> pieces;
  length = 0;
  for (int i = 0; i < state.Parts; ++i) {
    const int64_t from = int64_t{state.Kp[i]} - 1;
    for (int64_t p = from; p < from + state.Kh[i] && length < kMaxKey; ++p, ++length) {
      const int32_t at = p >= 0 && p < state.Rh ? static_cast<int32_t>(p) : -1;
      KeyPiece* last = pieces.empty() ? nullptr : &pieces.back();
      if (last && ((at < 0 && last->From < 0) || (at >= 0 && at == last->From + last->Length)))
        ++last->Length;
      else
        pieces.push_back({at, 1});
    }
  }
  return pieces;
}

// When the input ended: the sort's time runs from here.
double sortStarted = 0;

void Input() {
  Run& r = *run;
  const double started = Seconds();
  const int32_t rh = state.Rh;
  int32_t freeHead = -1, freeCount = 0, fed = 0;
  StartCounter(" beolvasott");
  int64_t bytes = 0;
  Check(r.Data.Size(bytes), 0);
  const int64_t size = bytes / rh;
  const int64_t perBlock = std::max<int64_t>(1, kReadBlock / rh);
  std::vector<uint8_t> block(static_cast<size_t>(perBlock * rh));
  std::vector<uint8_t> sortRecord(static_cast<size_t>(SortRecordSize()));
  const size_t keyLength = r.KeyLength;
  for (int64_t first = 1; first < size; first += perBlock) {
    const int64_t slots = std::min(perBlock, size - first);
    Check(r.Data.ReadAt(first * rh, block.data(), static_cast<size_t>(slots * rh)),
          static_cast<int32_t>(first));
    for (int64_t i = 0; i < slots; ++i) {
      uint8_t* slot = block.data() + i * rh;
      const int32_t record = static_cast<int32_t>(first + i);
      if (slot[4] != 0) {
        uint8_t* to = sortRecord.data();
        for (const KeyPiece& piece : r.Key) {
          if (piece.From >= 0) std::memcpy(to, slot + piece.From, piece.Length);
          else std::memset(to, 0, piece.Length);
          to += piece.Length;
        }
        const uint32_t order = static_cast<uint32_t>(kMaxNumber - record);
        for (int k = 0; k < 4; ++k)
          sortRecord[keyLength + k] = static_cast<uint8_t>(order >> (24 - 8 * k));
        SortPut(sortRecord.data());
        ++fed;
        ShowCount(fed, false);
      } else {
        // The free chain anew, the slot rewritten in place.
        Put32(slot, freeHead);
        freeHead = record;
        ++freeCount;
        Check(r.Data.WriteAt(int64_t{record} * rh, slot, static_cast<size_t>(rh)), record);
      }
    }
  }
  ShowCount(fed, true);
  // The header anew: the free chain just built, the slot count, nothing else.
  std::fill(r.Buffer.begin(), r.Buffer.end(), 0);
  Put32(r.Buffer.data() + 0, freeHead);
  Put32(r.Buffer.data() + 4, freeCount);
  Put32(r.Buffer.data() + 12, static_cast<int32_t>(size));
  Check(r.Data.WriteAt(0, r.Buffer.data(), static_cast<size_t>(rh)), 0);
  sortStarted = Seconds();
  state.ReadSeconds = sortStarted - started;
}

std::string Line(std::string_view s) { return std::string(s) + "\r\n"; }

void Output() {
  Run& r = *run;
  const double started = Seconds();
  state.SortSeconds = started - sortStarted;
  platform::DosFile errors;
  Check(platform::CreateFile(state.ErrorFileName, errors), 0);
  Check(errors.Write(Line(state.IndexName).data(), state.IndexName.size() + 2), 0);
  CurrentHost().Write("", true);
  StartCounter(" indexelt");
  const size_t keyLength = r.KeyLength;
  std::vector<uint8_t> sortRecord(static_cast<size_t>(SortRecordSize()));
  std::string key;
  IndexLoader loader(r.Index);
  while (!SortDone()) {
    SortGet(sortRecord.data());
    key.assign(reinterpret_cast<const char*>(sortRecord.data()), keyLength);
    uint32_t order = 0;
    for (int k = 0; k < 4; ++k) order = order << 8 | sortRecord[keyLength + k];
    const int32_t record = kMaxNumber - static_cast<int32_t>(order);
    const IndexLoader::Result added = loader.Add(record, key);
    if (added == IndexLoader::Result::kAdded) {
      ++state.Added;
      ShowCount(state.Added, false);
    } else if (added == IndexLoader::Result::kRefused) {
      ++state.Refused;
      const std::string line = Line(text::FormatNumber("@@@@@@@@@@", record) + "  kulcs:" + key);
      Check(errors.Write(line.data(), line.size()), 0);
    } else {
      // The tree cannot grow a sixth level: the records left are not
      // refused keys, and none of them may be offered for deletion.
      state.IndexFull = true;
      break;
    }
  }
  loader.Finish();
  ShowCount(state.Added, true);
  CurrentHost().Write("", true);
  Check(errors.Close(), 0);
  Check(r.Data.Close(), 0);
  state.AddSeconds = Seconds() - started;

  if (state.IndexFull) return;
  if (state.Refused > 0) {
    const std::string question = "Kimaradt rekordok száma: "_cp +
                                 text::FormatNumber("######", state.Refused) + '\0' +
                                 "Töröljem?  I/N"_cp;
    if (CurrentHost().Ask(question, "IN") == 1) {
      platform::DosFile in;
      if (platform::OpenFile(state.ErrorFileName, platform::Access::Read,
                             platform::Share::DenyNone, platform::Disposition::OpenExisting,
                             in) == platform::io::kOk) {
        std::string all, chunk(4096, '\0');
        size_t got = 0;
        while (in.Read(chunk.data(), chunk.size(), &got) == platform::io::kOk && got > 0)
          all.append(chunk, 0, got);
        in.Close();
        DataFile f;
        OpenDataFile(f, state.DataName + ".dat", state.Rh);
        if (OpOk) {
          size_t pos = all.find('\n');  // the first line is the index name
          while (pos != std::string::npos && pos + 1 < all.size()) {
            const size_t end = all.find('\n', pos + 1);
            const std::string line = all.substr(pos + 1, end == std::string::npos
                                                             ? std::string::npos
                                                             : end - pos - 1);
            int32_t n = 0;
            if (text::IntValue(line.substr(0, 10), n) && n > 0) DeleteRecord(f, n);
            pos = end;
          }
          CloseDataFile(f);
        }
      }
    }
  } else {
    platform::DeleteFile(state.ErrorFileName);
  }
}

// Takes the command into the state; false when it is not to be run.
bool TakeCommand(std::string_view command) {
  const int words = text::WordCount(command);
  if (words < 5) return false;
  RebuildState s;
  s.Parts = (words - 4) / 2;
  s.DataName = text::WordOf(command, 1);
  s.IndexName = text::WordOf(command, 2);
  s.ErrorFileName = s.IndexName + "_hiba.txt";
  s.Rh = text::IntOrZero(text::WordOf(command, 3));
  s.D = text::IntOrZero(text::WordOf(command, 4));
  if (s.Parts > kMaxKeyParts) {
    state.ErrorFileName = s.ErrorFileName;
    return false;
  }
  for (int i = 0; i < s.Parts; ++i) {
    s.Kp[i] = text::IntOrZero(text::WordOf(command, 2 * (i + 1) + 3));
    s.Kh[i] = text::IntOrZero(text::WordOf(command, 2 * (i + 1) + 4));
    if (s.Kh[i] > 0) s.KeyLength += s.Kh[i];
  }
  state = s;
  // Record lengths below a header's 19 bytes and key lengths the index
  // cannot take would damage the data file or leave no index to fill.
  return s.Rh >= kMinRecLen && s.Rh <= kMaxRecLen && (s.D == 0 || s.D == 1) && s.Parts >= 1 &&
         s.KeyLength >= 1 && s.KeyLength <= kMaxKey;
}

}  // namespace

const RebuildState& LastRebuild() { return state; }

void SetRebuildRefreshEvery(int n) { refreshEvery = n; }
int RebuildRefreshEvery() { return refreshEvery; }

int64_t RebuildSortBudget() {
  const int64_t mb = settings::ReadRebuildSortBudget();
  return mb >= 1 ? mb << 20 : kDefaultRebuildSortBudget;
}

void RebuildIndex(bool withWindow, std::string_view command) {
  if (text::WordCount(command) == 1) {
    CurrentHost().Write(kRebuildUsage, true);
    return;
  }
  state.Added = state.Refused = 0;
  state.Built = false;
  state.IndexFull = false;
  state.OtherStations = 0;
  state.ReadSeconds = state.SortSeconds = state.AddSeconds = state.CloseSeconds = 0;
  if (!TakeCommand(command)) return;
  // The data file is rewritten without locks and the index made anew: no
  // other station may have either open, before anything is touched.
  FilesAlone alone;
  if (!alone.Claim({state.DataName + ".dat", state.IndexName + ".idx"})) {
    state.OtherStations = alone.OtherStations();
    return;
  }

  CurrentHost().OpenProgress(" " + state.DataName + " ", withWindow);
  auto removeWindow = [] { CurrentHost().CloseProgress(); };

  Run r;
  const std::string dataFile = state.DataName + ".dat";
  if (!platform::FileExists(dataFile) ||
      platform::OpenFile(dataFile, platform::Access::ReadWrite, platform::Share::DenyNone,
                         platform::Disposition::OpenExisting, r.Data) != platform::io::kOk) {
    removeWindow();
    return;
  }
  run = &r;
  r.Key = KeyPieces(r.KeyLength);
  SuspendLocking();
  // The index is this program's alone while it is built: its header stays
  // in memory instead of being reread and rewritten at every key. The mode
  // is set and put back here, not through SetOpenMode, whose one save slot
  // may hold the caller's mode.
  const int32_t mode = CurrentOpenMode;
  CurrentOpenMode = ModeExclusive;
  MakeIndex(r.Index, state.IndexName + ".idx", state.KeyLength, state.D == 1);
  CurrentOpenMode = mode;
  if (OpOk) {
    const int64_t sortBudget = SortBudget();
    SetSortBudget(std::min(sortBudget, RebuildSortBudget()));
    const int code = StreamSortBytes(SortRecordSize(), kStreamRunBytes, Input, Output);
    SetSortBudget(sortBudget);
    state.Built = code == 0 && !state.IndexFull;
    const double closing = Seconds();
    CloseIndex(r.Index);
    state.CloseSeconds = Seconds() - closing;
  }
  ResumeLocking();
  if (r.Data.IsOpen()) r.Data.Close();
  run = nullptr;
  removeWindow();
}

}  // namespace engine
