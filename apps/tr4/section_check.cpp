// tr4 check: the indexes and the search file of a section against its data
// file, by content.
//
// The engine's index check (engine/index_check.h) finds the faults of the
// tree and whether every live record has exactly one entry; here each
// entry's key is also compared with the key the section makes of the record
// it names, so an entry with a wrong key is found as well. The search file
// must hold, at every record number, the search record of the data record
// there (a free slot where the data file has one).
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data_commands.h"
#include "engine/data_file.h"
#include "engine/index_check.h"
#include "engine/index_file.h"
#include "engine/status.h"
#include "field_text.h"
#include "maint/fields.h"
#include "maint/param_file.h"
#include "maint/search_file.h"
#include "platform/cp852.h"
#include "section_files.h"

namespace tr4 {

namespace {

// Findings of one kind beyond this many are counted in one line.
constexpr int kListedFindings = 20;

class Findings {
 public:
  explicit Findings(std::FILE* out) : out_(out) {}
  // A finding of a group (a file); the group's findings beyond the limit
  // are only counted.
  void Add(const std::string& group, const std::string& text) {
    ++total_;
    if (++inGroup_[group] <= kListedFindings)
      std::fprintf(out_, "%s: %s\n", group.c_str(), text.c_str());
  }
  void EndGroup(const std::string& group) {
    const int n = inGroup_[group];
    if (n > kListedFindings)
      std::fprintf(out_, "%s: and %d more findings\n", group.c_str(), n - kListedFindings);
  }
  int Total() const { return total_; }

 private:
  std::FILE* out_;
  int total_ = 0;
  std::map<std::string, int> inGroup_;
};

std::string Quoted(std::string_view cp852) { return "\"" + ExternalText(cp852) + "\""; }

void CheckKeys(maint::MaintContext& c, int k, Findings& findings) {
  const size_t i = static_cast<size_t>(k - 1);
  const maint::KeyDef& key = c.Keys[i];
  const std::string group = platform::Cp852ToUtf8(c.IndexNames[i]);
  const engine::IndexCheckResult r = engine::CheckIndex(c.Indexes[i], &c.Data);
  for (const std::string& f : r.Faults) findings.Add(group, f);
  std::vector<uint8_t> work(static_cast<size_t>(c.WorkLen));
  const int32_t slots = engine::FileLength(c.Data);
  const bool locking = engine::LockingEnabled;
  engine::LockingEnabled = false;
  for (const engine::IndexEntry& e : r.Entries) {
    // References outside the file or to free records are the index check's
    // findings already.
    if (e.Reference <= 0 || e.Reference >= slots) continue;
    engine::ReadRecord(c.Data, e.Reference, c.Record.data());
    if (!engine::RecordLive) continue;
    maint::LoadFromFileRecord(c.Fields, c.Record, work);
    const std::string expected =
        engine::NormaliseKey(maint::KeyValue(c, k, work)).substr(0, static_cast<size_t>(key.Length));
    if (e.Key != expected) {
      findings.Add(group, "the entry of record " + std::to_string(e.Reference) + " reads " +
                              Quoted(e.Key) + ", the record's key is " + Quoted(expected));
    }
  }
  engine::LockingEnabled = locking;
  findings.EndGroup(group);
}

void CheckSearchFile(maint::MaintContext& c, Findings& findings) {
  const std::string group = platform::Cp852ToUtf8(c.DataName) + ".LDX";
  const int32_t slots = engine::FileLength(c.Data);
  const int32_t searchSlots = engine::FileLength(c.Search);
  if (searchSlots != slots) {
    findings.Add(group, std::to_string(searchSlots - 1) + " records for the data file's " +
                            std::to_string(slots - 1));
  }
  std::vector<uint8_t> expected(static_cast<size_t>(maint::SearchFileRecLen(c)));
  std::vector<uint8_t> found(expected.size());
  const bool locking = engine::LockingEnabled;
  engine::LockingEnabled = false;
  for (int32_t n = 1; n < slots && n < searchSlots; ++n) {
    engine::ReadRecord(c.Data, n, c.Record.data());
    const bool live = engine::RecordLive;
    engine::ReadRecord(c.Search, n, found.data());
    const bool searchLive = engine::RecordLive;
    if (live != searchLive) {
      findings.Add(group, "record " + std::to_string(n) + " is " +
                              (searchLive ? "live" : "free") + ", in the data file " +
                              (live ? "live" : "free"));
      continue;
    }
    if (!live) continue;
    std::fill(expected.begin(), expected.end(), 0);
    maint::BuildSearchRecord(c, c.Record, expected, c.RecLen);
    if (expected != found)
      findings.Add(group, "record " + std::to_string(n) + " differs from its data record");
  }
  engine::LockingEnabled = locking;
  findings.EndGroup(group);
}

}  // namespace

int CheckSection(const std::string& open, std::FILE* out, std::FILE* err) {
  auto context = std::make_unique<maint::MaintContext>();
  maint::MaintContext& c = *context;
  std::string error;
  if (!OpenSection(c, open, FileAccess::ReadOnly, error)) {
    std::fprintf(err, "tr4: %s\n", error.c_str());
    return 1;
  }
  Findings findings(out);
  int indexes = 0;
  for (int k = 1; k <= c.KeyCount; ++k) {
    if (!c.IndexOpen[static_cast<size_t>(k - 1)]) continue;
    CheckKeys(c, k, findings);
    ++indexes;
  }
  if (c.SearchOpen) CheckSearchFile(c, findings);
  if (findings.Total() == 0) {
    std::fprintf(out, "ok: %d records; %d indexes%s agree with the data file\n",
                 engine::UsedRecords(c.Data), indexes, c.SearchOpen ? " and the search file" : "");
  }
  maint::CloseMaintContext(c);
  std::fflush(out);
  return findings.Total() == 0 ? 0 : 1;
}

}  // namespace tr4
