// The world of the record screen tests: the customer section of
// tests/maint/data/screen.pr4 opened over empty files (key 1 the code,
// unique; key 2 the name, with duplicates; a search file of code and name),
// work records filled by field name, and a full check of the files against
// each other.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/data_file.h"
#include "engine/index_check.h"
#include "engine/index_file.h"
#include "engine/status.h"
#include "maint/fields.h"
#include "maint/maint_fixture.h"
#include "maint/maint_screen.h"
#include "maint/param_file.h"
#include "maint/record_store.h"
#include "maint/search_file.h"
#include "platform/cp852.h"
#include "text/strings.h"

namespace maint::testing {

using Work = std::vector<uint8_t>;

// The events 100 the host heard: (mode, key letter, record number).
struct HeardEvent {
  uint8_t Mode;
  char Key;
  int32_t Record;
  bool operator==(const HeardEvent&) const = default;
};
inline std::vector<HeardEvent> Heard;
inline void HostHook(uint8_t mode, int16_t event, FieldDef*&, const ui::KeySet&, uint8_t& key,
                     bool&, std::span<const uint8_t>, std::span<uint8_t>) {
  if (event == 100) Heard.push_back({mode, static_cast<char>(key), CurrentContext->RecordNo});
}

class ScreenTest : public MaintTest {
 protected:
  void SetUp() override {
    MaintTest::SetUp();
    ResetRecordStore();
    ResetMaintScreen();
    Heard.clear();
    CopyTestData("screen.tr4");
    c = Open("screen/VEVO VEVO VEVONEV");
    ASSERT_NE(c->RecLen, 0);
    c->Event = HostHook;
    CurrentContext = c;
  }
  void TearDown() override {
    CurrentContext = nullptr;
    MaintTest::TearDown();
  }

  FieldDef& F(const std::string& name) {
    for (FieldDef& f : c->Fields)
      if (f.Name == name) return f;
    ADD_FAILURE() << "no field " << name;
    return c->Fields.front();
  }
  Work Empty() {
    Work w(static_cast<size_t>(c->WorkLen), 0);
    ClearWorkRecord(c->Fields, w);
    return w;
  }
  // A text field's value (UTF-8), blank-padded to its width.
  void Set(Work& w, const std::string& name, const std::string& utf8) {
    FieldDef& f = F(name);
    std::string v = platform::Utf8ToCp852(utf8);
    v.resize(static_cast<size_t>(f.Width), ' ');
    std::memcpy(w.data() + f.WorkPos - 1, v.data(), v.size());
  }
  std::string Get(const Work& w, const std::string& name) {
    return text::TrimRight(FieldEditText(F(name), w));
  }
  Work Customer(const std::string& kod, const std::string& nev, const std::string& varos = "") {
    Work w = Empty();
    Set(w, "KOD", kod);
    Set(w, "NEV", nev);
    Set(w, "VAROS", varos);
    return w;
  }
  int32_t Add(const std::string& kod, const std::string& nev, const std::string& varos = "") {
    Work w = Customer(kod, nev, varos);
    return StoreNewRecordQuiet(w, false);
  }
  // The live records of the data file (or of a copy of it) as work records,
  // by number.
  std::vector<std::pair<int32_t, Work>> LiveRecords(engine::DataFile* data = nullptr) {
    engine::DataFile& d = data ? *data : c->Data;
    std::vector<std::pair<int32_t, Work>> out;
    const int32_t n = engine::FileLength(d);
    std::vector<uint8_t> rec(static_cast<size_t>(c->RecLen));
    for (int32_t r = 1; r < n; ++r) {
      engine::ReadRecord(d, r, rec.data());
      if (!engine::RecordLive) continue;
      Work w = Empty();
      LoadFromFileRecord(c->Fields, rec, w);
      out.emplace_back(r, w);
    }
    return out;
  }
  // The codes of the live records, in record order.
  std::vector<std::string> Codes(engine::DataFile* data = nullptr) {
    std::vector<std::string> out;
    for (auto& [n, w] : LiveRecords(data)) out.push_back(Get(w, "KOD"));
    return out;
  }
  // Every index holds exactly the keys of the live records, passes the
  // engine's full check against the data file, and the search file holds
  // each live record's search record at its number.
  void ExpectConsistent() {
    std::vector<engine::IndexFile*> indexes;
    for (int k = 1; k <= c->KeyCount; ++k) indexes.push_back(&c->Indexes[static_cast<size_t>(k - 1)]);
    ExpectAgree(c->Data, indexes, c->SearchOpen ? &c->Search : nullptr);
  }
  // The same for files of the context's layout (copies of its files):
  // indexes in key order, search null for none.
  void ExpectAgree(engine::DataFile& data, const std::vector<engine::IndexFile*>& indexes,
                   engine::DataFile* search) {
    const auto live = LiveRecords(&data);
    for (int k = 1; k <= static_cast<int>(indexes.size()); ++k) {
      engine::IndexFile& index = *indexes[static_cast<size_t>(k - 1)];
      const engine::IndexCheckResult r = engine::CheckIndex(index, &data);
      EXPECT_TRUE(r.Faults.empty()) << "index " << k << ": " << r.Faults.front();
      std::multiset<std::pair<std::string, int32_t>> want, have;
      for (auto& [n, w] : live) want.insert({engine::NormaliseKey(KeyValue(*c, k, w)).substr(0, static_cast<size_t>(c->Keys[static_cast<size_t>(k - 1)].Length)), n});
      for (const engine::IndexEntry& e : r.Entries) {
        std::string key = e.Key;
        have.insert({key, e.Reference});
      }
      EXPECT_EQ(want, have) << "index " << k;
    }
    if (!search) return;
    EXPECT_EQ(engine::UsedRecords(*search), engine::UsedRecords(data));
    EXPECT_EQ(engine::FileLength(*search), engine::FileLength(data));
    std::vector<uint8_t> rec(static_cast<size_t>(c->RecLen));
    std::vector<uint8_t> want(static_cast<size_t>(SearchFileRecLen(*c)), 0);
    std::vector<uint8_t> have(want.size());
    for (auto& [n, w] : live) {
      engine::ReadRecord(data, n, rec.data());
      std::fill(want.begin(), want.end(), 0);
      BuildSearchRecord(*c, rec, want, c->RecLen);
      engine::ReadRecord(*search, n, have.data());
      EXPECT_EQ(want, have) << "search record " << n;
    }
  }

  MaintContext* c = nullptr;
};

}  // namespace maint::testing
