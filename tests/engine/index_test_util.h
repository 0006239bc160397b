// Helpers of the index tests: keys made from numbers, the whole index read
// through NextKey, the tree check as a test assertion, and the fixture of the
// index file tests.
#pragma once

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "engine/index_check.h"
#include "engine/index_file.h"
#include "engine_fixture.h"

namespace engine {

inline bool operator==(const IndexEntry& a, const IndexEntry& b) {
  return a.Key == b.Key && a.Reference == b.Reference;
}
inline std::ostream& operator<<(std::ostream& os, const IndexEntry& e) {
  return os << "(" << e.Key << "," << e.Reference << ")";
}

}  // namespace engine

namespace engine::testing {

// "K" + n with leading zeros: keys that sort as their numbers.
inline std::string NumKey(int n, int width = 5) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "K%0*d", width, n);
  return buf;
}

// Every entry through ClearKey and NextKey.
inline std::vector<IndexEntry> WalkForward(IndexFile& ix) {
  std::vector<IndexEntry> out;
  ClearKey(ix);
  int32_t ref = 0;
  std::string key;
  for (NextKey(ix, ref, key); OpOk; NextKey(ix, ref, key)) out.push_back({key, ref});
  return out;
}

inline std::vector<IndexEntry> WalkBackward(IndexFile& ix) {
  std::vector<IndexEntry> out;
  ClearKey(ix);
  int32_t ref = 0;
  std::string key;
  for (PrevKey(ix, ref, key); OpOk; PrevKey(ix, ref, key)) out.insert(out.begin(), {key, ref});
  return out;
}


inline ::testing::AssertionResult TreeSound(IndexFile& ix, DataFile* data = nullptr) {
  const IndexCheckResult r = CheckIndex(ix, data);
  if (r.Faults.empty()) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  for (const std::string& f : r.Faults) failure << f << "\n";
  return failure;
}

// The index tests' fixture: pages read as stored, and keys added and
// deleted by number.
class IndexFileTest : public EngineTest {
 protected:
  // The page as stored: count, left child, and (key, reference, right
  // child) per item.
  struct DiskItem {
    std::string Key;
    int32_t Ref;
    int32_t Right;
  };
  struct DiskPage {
    int Count;
    int32_t Left;
    std::vector<DiskItem> Items;
  };
  DiskPage ReadPage(const std::string& file, int keyLength, int n) {
    const Bytes b = Slot(file, IndexRecLen(keyLength), n);
    DiskPage p{-1, 0, {}};
    if (b.empty()) return p;
    p.Count = b[0];
    p.Left = Get32(b, 1);
    // A freed page holds the free chain's link where the count was, and its
    // items are whatever the page last held: key lengths are cut to the
    // slot's room.
    for (int i = 0; i < p.Count && i < 32; ++i) {
      const size_t at = 5 + static_cast<size_t>(i) * (keyLength + 9);
      const size_t length = std::min<size_t>(b[at + 8], static_cast<size_t>(keyLength));
      p.Items.push_back({std::string(b.begin() + static_cast<long>(at + 9),
                                     b.begin() + static_cast<long>(at + 9 + length)),
                         Get32(b, at), Get32(b, at + 4)});
    }
    return p;
  }
  std::vector<std::string> Keys(const DiskPage& p) {
    std::vector<std::string> k;
    for (const DiskItem& i : p.Items) k.push_back(i.Key);
    return k;
  }
  // Keys with these numbers, each with reference number + 1000.
  void AddNumbers(IndexFile& ix, std::initializer_list<int> numbers, int width = 3) {
    for (int n : numbers) {
      std::string k = NumKey(n, width);
      AddKey(ix, n + 1000, k);
      ASSERT_TRUE(OpOk) << k;
    }
  }
  void AddRange(IndexFile& ix, int from, int to, int step = 1, int width = 3) {
    for (int n = from; n <= to; n += step) {
      std::string k = NumKey(n, width);
      AddKey(ix, n + 1000, k);
      ASSERT_TRUE(OpOk) << k;
    }
  }
  void Delete(IndexFile& ix, int n, int width = 3) {
    std::string k = NumKey(n, width);
    int32_t ref = 0;
    DeleteKey(ix, ref, k);
    ASSERT_TRUE(OpOk) << k;
    EXPECT_EQ(ref, n + 1000);
  }
  std::vector<std::string> Range(int from, int to, int step = 1) {
    std::vector<std::string> k;
    for (int n = from; n <= to; n += step) k.push_back(NumKey(n, 3));
    return k;
  }
};

}  // namespace engine::testing
