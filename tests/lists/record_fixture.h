// The record list on the headless terminal over a data file of the engine
// world of engine_fixture.h: records of 32 bytes holding a number and a key,
// an index of those keys, and the list window of list_fixture.h.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/index_file.h"
#include "lists/list_fixture.h"
#include "lists/record_list.h"
#include "support/ui_fixture.h"

namespace lists::testing {

using engine::testing::Bytes;

// A record: bytes 0..3 its number, byte 4 the live mark, 5..14 its key
// (blank-padded), 15..24 the key again backwards (a torn or foreign record
// shows), the rest zero.
inline constexpr int kRecLen = 32;
inline constexpr int kKeyLength = 10;

inline Bytes MakeRecord(int32_t number, const std::string& key) {
  Bytes b(kRecLen, 0);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(static_cast<uint32_t>(number) >> (8 * i));
  b[4] = 'L';
  std::string k = key;
  k.resize(kKeyLength, ' ');
  std::memcpy(b.data() + 5, k.data(), kKeyLength);
  for (int i = 0; i < kKeyLength; ++i) b[15 + i] = static_cast<uint8_t>(k[kKeyLength - 1 - i]);
  return b;
}
inline int32_t NumberOf(const void* record) {
  const auto* p = static_cast<const uint8_t*>(record);
  return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline std::string KeyOf(const void* record) {
  std::string k(static_cast<const char*>(record) + 5, kKeyLength);
  while (!k.empty() && k.back() == ' ') k.pop_back();
  return k;
}
// Whether the bytes are a whole live record as MakeRecord wrote it.
inline bool SoundRecord(const void* record) {
  const auto* p = static_cast<const uint8_t*>(record);
  if (p[4] != 'L') return false;
  for (int i = 0; i < kKeyLength; ++i)
    if (p[15 + i] != p[5 + kKeyLength - 1 - i]) return false;
  return true;
}
// "K" and four digits.
inline std::string NumberKey(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%04d", n);
  return buf;
}

// The row of a record: its number and its key; header lines "Head <n>".
inline void FormatRecord(std::string& line, int lineNo, int16_t&, void* item, int32_t itemNo) {
  if (itemNo == 0) {
    line = "Head " + std::to_string(lineNo);
    return;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d %s", NumberOf(item), KeyOf(item).c_str());
  line = buf;
}

class RecordListTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    time = std::make_unique<ui::testing::FakeTime>(term_);
    ui::SetTimeSource(time.get());
    ui::StartToolkit();
    ui::StartEvents();
    ResetRecordLists();
    ListWindow();
    GuardAgainstWaiting();
    frame = ui::FrameSetOf(ui::kSingleFrame);
  }
  void TearDown() override {
    console::PendingKeyText.clear();
    EndGuard();
    if (index.TableSlot != 0) engine::CloseIndex(index);
    if (data.TableSlot != 0) engine::CloseDataFile(data);
    ui::SetTimeSource(nullptr);
    EngineTest::TearDown();
  }

  // A data file and its index (duplicates as asked), both open.
  void MakeFiles(bool duplicates = false) {
    engine::MakeDataFile(data, "LISTA.DAT", kRecLen);
    ASSERT_TRUE(engine::OpOk);
    engine::MakeIndex(index, "LISTA.IDX", kKeyLength, duplicates);
    ASSERT_TRUE(engine::OpOk);
  }
  // Adds a record with the key to both files; returns its number, which
  // the record also holds.
  int32_t Add(const std::string& key) {
    int32_t ref = 0;
    Bytes r = MakeRecord(0, key);
    engine::AddRecord(data, ref, r.data());
    r = MakeRecord(ref, key);
    engine::WriteRecord(data, ref, r.data());
    std::string k = key;
    engine::AddKey(index, ref, k);
    return ref;
  }
  // Deletes the record and its key.
 public:
  void Remove(int32_t ref, const std::string& key) {
    std::string k = key;
    int32_t r = ref;
    engine::DeleteKey(index, r, k);
    engine::DeleteRecord(data, ref);
  }

 protected:

  // One run of the list; record receives the highlighted record.
  void Run(const ui::KeySet& endKeys, bool withIndex = true, lists::LineFilter filter = nullptr,
           lists::RecordConverter converter = nullptr, lists::FilterQuery query = nullptr,
           int h = 0) {
    record.assign(kRecLen, 0);
    ListRecords(data, withIndex ? &index : nullptr, from, to, h, firstColumn, highRow, currentItem,
                currentKey, record.data(), legend, endKeys, lastKey, frame, filter, FormatRecord,
                converter, query);
  }

  std::unique_ptr<ui::testing::FakeTime> time;
  engine::DataFile data;
  engine::IndexFile index;
  ui::FrameSet frame{};
  std::string from, to, legend;
  int16_t firstColumn = 1, highRow = 1;
  int32_t currentItem = 0;
  std::string currentKey;
  uint8_t lastKey = 99;
  Bytes record;
};

}  // namespace lists::testing
