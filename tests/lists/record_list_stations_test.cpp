// The record list of one station while another station deletes and adds
// records around the highlighted one: every row shown is a whole live
// record read at its place in key order, the highlight names the record it
// shows, and once the other station stops the list pages through exactly
// the file's live records in key order. Both stations trace their steps: a
// failure shows the last ones of each, in the order they were taken.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/status.h"
#include "lists/record_fixture.h"

namespace lists {
namespace {

using namespace testing;

// One step of either station in the trace: 'L' the list's (lists::
// ListStepHook), 'O' the other station's ("delkey" before its key is
// removed, "delkey." "delrec." "addrec." "wrrec." "addkey." after each
// step of a removal or an add).
struct Step {
  int Sequence;
  char Station;
  char What[10];
  int32_t Ref;
  char Key[12];
  uint32_t A, B;
};
constexpr int kTraceSteps = 4096;

// What the two stations share: the number in the key the list highlights,
// the stop signal, the changes made, and the trace of both stations' last
// steps (shown when rows come out of order).
struct Shared {
  std::atomic<int> Highlight{0};
  std::atomic<int> Stop{0};
  std::atomic<int> Changes{0};
  std::atomic<int> Steps{0};
  Step Trace[kTraceSteps];
};

Shared* traced = nullptr;

void Note(char station, const char* what, int32_t ref, const std::string& key, uint32_t a,
          uint32_t b) {
  if (!traced) return;
  const int n = traced->Steps.fetch_add(1);
  Step& s = traced->Trace[n % kTraceSteps];
  s.Sequence = n;
  s.Station = station;
  std::snprintf(s.What, sizeof s.What, "%s", what);
  s.Ref = ref;
  std::snprintf(s.Key, sizeof s.Key, "%s", key.c_str());
  s.A = a;
  s.B = b;
}
void NoteListStep(const char* what, int32_t ref, const std::string& key, uint32_t a, uint32_t b) {
  Note('L', what, ref, key, a, b);
}
// The last steps of both stations, one a line.
std::string TraceText() {
  if (!traced) return "";
  std::string out;
  const int last = traced->Steps.load();
  for (int n = std::max(0, last - 300); n < last; ++n) {
    const Step& s = traced->Trace[n % kTraceSteps];
    char line[120];
    std::snprintf(line, sizeof line, "%7d %c %-8s %5d %-10s %u %u\n", s.Sequence, s.Station, s.What,
                  s.Ref, s.Key, s.A, s.B);
    out += line;
  }
  return out;
}

constexpr int kRecords = 300;  // keys K0000, K0002, ... at the start
constexpr int kMoves = 200;

// Rows formatted with a record that was not whole and live, or that is not
// the record the slot names.
int unsoundRows = 0;

void CheckedFormat(std::string& line, int lineNo, int16_t& fc, void* item, int32_t itemNo) {
  if (itemNo != 0 && (!SoundRecord(item) || NumberOf(item) != itemNo) && ++unsoundRows == 1) {
    std::fprintf(stderr, "row of record %d formatted from %d %s\nsteps:\n%s", itemNo,
                 NumberOf(item), KeyOf(item).c_str(), TraceText().c_str());
  }
  FormatRecord(line, lineNo, fc, item, itemNo);
}

// The other station: deletes and adds records a few keys around the
// highlighted one until it is told to stop. Returns its failures.
int ChangeAround(Shared& shared, bool duplicates) {
  engine::testing::testHost->OnStop = [](int code) {
    std::fprintf(stderr, "changing station stopped by a fatal report, code %d\n", code);
    std::FILE* log = std::fopen("DAVADAR.ERR", "r");
    char line[300];
    while (log && std::fgets(line, sizeof line, log)) std::fputs(line, stderr);
    _exit(100);
  };
  engine::DataFile data;
  engine::IndexFile index;
  engine::OpenDataFile(data, "LISTA.DAT", kRecLen);
  if (!engine::OpOk) return 1;
  engine::OpenIndex(index, "LISTA.IDX", kKeyLength, duplicates);
  if (!engine::OpOk) return 1;
  std::mt19937 random(7);
  int failures = 0;
  // A test that ended without telling it stops it too.
  const pid_t parent = getppid();
  while (!shared.Stop.load() && getppid() == parent) {
    const int n = std::clamp(shared.Highlight.load() + static_cast<int>(random() % 13) - 6, 0,
                             2 * kRecords);
    std::string key = NumberKey(n);
    std::string found = key;  // a search that fails leaves the next key here
    int32_t ref = 0;
    engine::FindKey(index, ref, found);
    Bytes r(kRecLen);
    if (engine::OpOk) {
      // As a station deletes: the record held, its key removed, then the
      // record itself.
      engine::ReadRecordForUpdate(data, ref, r.data());
      Note('O', "delkey", ref, key, 0, 0);
      engine::DeleteKey(index, ref, key);
      Note('O', "delkey.", ref, key, engine::OpOk, 0);
      failures += !engine::OpOk;
      engine::DeleteRecord(data, ref);
      Note('O', "delrec.", ref, key, 0, 0);
    } else {
      // As a station adds: the record, then its number written into it
      // under its lock, then its key.
      r = MakeRecord(0, key);
      engine::AddRecord(data, ref, r.data());
      Note('O', "addrec.", ref, key, 0, 0);
      engine::ReadRecordForUpdate(data, ref, r.data());
      r = MakeRecord(ref, key);
      engine::WriteRecord(data, ref, r.data());
      Note('O', "wrrec.", ref, key, 0, 0);
      engine::AddKey(index, ref, key);
      Note('O', "addkey.", ref, key, engine::OpOk, 0);
      failures += !engine::OpOk;
    }
    shared.Changes.fetch_add(1);
  }
  engine::CloseIndex(index);
  engine::CloseDataFile(data);
  return failures;
}

// With unique keys, and with an index that allows equal keys (the other
// station still adds each key once, so that the rows' order is strict).
class ListStationsTest : public RecordListTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    RecordListTest::SetUp();
    unsoundRows = 0;
    void* m = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                   -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    shared = new (m) Shared;
    traced = shared;
    SetListStepHook(NoteListStep);
  }
  void TearDown() override {
    SetListStepHook(nullptr);
    traced = nullptr;
    munmap(shared, sizeof(Shared));
    RecordListTest::TearDown();
  }

  // One move: the key, then the list ends at the next key that moves the
  // highlight (or at Esc). The rows shown must stand in key order.
  void Move(uint8_t key) {
    std::string before;
    for (int y = 1; y <= kHeight; ++y) before += Line(y) + (y == highRow ? " <" : "") + "\n";
    console::PendingKeyText.clear();
    Type({key, kEsc});
    record.assign(kRecLen, 0);
    ListRecords(data, &index, "", "", 0, firstColumn, highRow, currentItem, currentKey,
                record.data(), "", Keys({kEsc, 2}), lastKey, frame, nullptr, CheckedFormat,
                nullptr, nullptr);
    console::PendingKeyText.clear();
    const std::vector<std::string> keys = ShownKeys();
    const std::vector<int> numbers = ShownNumbers();
    // Equal keys stand in the order of their record numbers: a row read
    // before its record was deleted and the key added again as a new record
    // may stand next to the new one.
    for (size_t i = 1; i < keys.size(); ++i) {
      const bool ordered = keys[i - 1] < keys[i] ||
                           (GetParam() && keys[i - 1] == keys[i] && numbers[i - 1] < numbers[i]);
      ASSERT_TRUE(ordered) << "rows out of order after key " << int{key} << ": " << keys[i - 1]
                           << " (" << numbers[i - 1] << ") before " << keys[i] << " ("
                           << numbers[i] << ")\nbefore:\n" << before << "after:\n" << Screen()
                           << "the last steps of both stations:\n" << TraceText();
    }
    if (currentItem != 0) {
      ASSERT_GE(highRow, 1);
      ASSERT_LE(static_cast<size_t>(highRow), keys.size());
      EXPECT_EQ(keys[highRow - 1], currentKey);
      EXPECT_EQ(ShownNumbers()[highRow - 1], currentItem);
    }
  }
  static std::string Screen() {
    std::string s;
    for (int y = 1; y <= kHeight; ++y) s += Line(y) + "\n";
    return s;
  }
  static std::vector<std::string> ShownKeys() {
    std::vector<std::string> keys;
    for (int y = 1; y <= kHeight; ++y) {
      const std::string s = Line(y);
      if (s.empty()) break;
      keys.push_back(s.substr(5));
    }
    return keys;
  }
  // The keys of the live records, read slot by slot, in order.
  std::vector<std::string> LiveKeys() {
    std::vector<std::string> keys;
    Bytes r(kRecLen);
    for (int32_t n = 1; n < engine::FileLength(data); ++n) {
      engine::ReadRecord(data, n, r.data());
      if (engine::RecordLive) keys.push_back(KeyOf(r.data()));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  Shared* shared = nullptr;
};

TEST_P(ListStationsTest, RowsAreLiveRecordsInKeyOrderWhileAnotherStationChangesThem) {
  const bool duplicates = GetParam();
  MakeFiles(duplicates);
  for (int i = 0; i < kRecords; ++i) Add(NumberKey(2 * i));
  engine::CloseIndex(index);
  engine::CloseDataFile(data);
  const pid_t other =
      engine::testing::Station([this, duplicates] { return ChangeAround(*shared, duplicates); });
  engine::OpenDataFile(data, "LISTA.DAT", kRecLen);
  ASSERT_TRUE(engine::OpOk);
  engine::OpenIndex(index, "LISTA.IDX", kKeyLength, duplicates);
  ASSERT_TRUE(engine::OpOk);

  const std::vector<uint8_t> pattern = {kDown, kDown, kPgDn, kDown, kUp,   kPgUp, kDown,
                                        kPgDn, kUp,   kDown, kEnd,  kPgUp, kUp,   kHome};
  currentItem = 0;
  for (int i = 0; i < kMoves && !HasFatalFailure(); ++i) {
    Move(pattern[i % pattern.size()]);
    if (currentItem != 0) shared->Highlight = std::atoi(currentKey.c_str() + 1);
    // Let the other station work a little between the moves as well.
    for (int wait = 0; wait < 20000 && !shared->Stop.load() && shared->Changes.load() < i * 3; ++wait) usleep(100);
  }
  shared->Stop = 1;
  EXPECT_EQ(engine::testing::WaitStation(other), 0);
  EXPECT_GT(shared->Changes.load(), kMoves);
  EXPECT_EQ(unsoundRows, 0);

  // The file is still now: paging from the top shows exactly its records.
  std::vector<std::string> listed;
  currentItem = 0;
  Move(kHome);
  for (int page = 0; page < 2 * kRecords / kHeight; ++page) {
    for (int r = highRow; r <= kHeight; ++r) {
      if (r - 1 < static_cast<int>(ShownKeys().size())) listed.push_back(ShownKeys()[r - 1]);
    }
    const int32_t before = currentItem;
    Move(kPgDn);
    if (currentItem == before) break;
  }
  EXPECT_EQ(listed, LiveKeys());
}

INSTANTIATE_TEST_SUITE_P(Keys, ListStationsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "EqualKeysAllowed" : "UniqueKeys";
                         });

}  // namespace
}  // namespace lists
