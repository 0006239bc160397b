// tr4 import: lines of a CSV or JSON Lines file checked field by field and
// stored through the maintenance layer's store operations, so that the
// indexes and the search file follow under the record locks as they do for
// a record entered on the screen.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "csv.h"
#include "data_commands.h"
#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/locking.h"
#include "engine/status.h"
#include "field_text.h"
#include "json_lines.h"
#include "maint/field_input.h"
#include "maint/fields.h"
#include "maint/param_file.h"
#include "maint/record_store.h"
#include "platform/cp852.h"
#include "section_files.h"

namespace tr4 {

namespace {

// One line of the input: its number and its (column, value) pairs; a
// column of -1 is a name the section does not know.
struct InputLine {
  // The first line of the CSV record, or the JSON line number; every report quotes it.
  int Number = 0;
  // Both readers put only columns of 0 or more here. The CSV header is refused on any unknown
  // name, and the JSON loop stops before adding one. Apply indexes columns_ with these values
  // directly.
  std::vector<std::pair<int, std::string>> Values;
  // When this is set, Take reports it and counts the line refused without looking at Values.
  std::string Error;  // the line as a whole is refused ("line N: ...")
};

// A failing status and a missing path both report "no such file". Folders, devices and pipes are
// refused before any attempt to open them.
bool ReadInput(const std::string& path, std::string& bytes, std::string& error) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    error = path + ": no such file";
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    error = path + ": not a file (a folder, a device or a pipe)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Only bad() counts as a read failure, because reaching the end sets eof and fail as well.
  if (in.bad()) {
    error = path + ": cannot be read";
    return false;
  }
  return true;
}

// Only the listed spellings match, so ".Json" falls through to the content test. The path must be
// longer than the extension.
bool LooksLikeJson(const std::string& path, std::string_view bytes) {
  for (const char* ext : {".jsonl", ".ndjson", ".json", ".JSONL", ".NDJSON", ".JSON"}) {
    const std::string_view e(ext);
    if (path.size() > e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0)
      return true;
  }
  // After a byte order mark and leading blanks or blank lines, a "{" still marks the input as
  // JSON.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const size_t first = bytes.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && bytes[first] == '{';
}

// Checks and stores the input lines one at a time, in input order. work_ holds the line's record,
// and old_ holds the file's record when one is corrected. seen_ keeps, for each unique key, the
// keys of accepted lines with their line numbers, so repeats within the input are caught before
// the file is probed. The counters feed Summary. ImportRecords makes the same context current
// before the store operations run.
class Importer {
 public:
  Importer(maint::MaintContext& c, const ImportOptions& o, std::FILE* out)
      : c_(c), options_(o), out_(out), work_(static_cast<size_t>(c.WorkLen)),
        old_(work_.size()) {
    for (const maint::FieldDef& f : c.Fields)
      if (IsColumn(f)) columns_.push_back(&f);
  }

  // The column of a name (UTF-8), -1 when the section has none such: names
  // compared as the field model compares them (case and accents aside).
  int ColumnOf(const std::string& utf8) const {
    // Both sides are folded the same way, and the first matching column wins.
    const std::string folded = maint::FoldFieldName(platform::Utf8ToCp852(utf8));
    for (size_t i = 0; i < columns_.size(); ++i)
      if (maint::FoldFieldName(columns_[i]->Name) == folded) return static_cast<int>(i);
    return -1;
  }

  // First every value is applied to a cleared record and checked. With Update, key 1 then finds a
  // stored record, which is re-read and checked for a changed key, and the line's values are
  // replayed over it. Next come the mandatory fields and unique keys. A dry run only counts;
  // otherwise the record is corrected or added.
  void Take(const InputLine& line) {
    ++lines_;
    if (!line.Error.empty()) {
      Refuse(line.Number, "", line.Error);
      ++refused_;
      return;
    }
    // This fresh pass checks every value and gives key 1 from the line alone. Each bad field has
    // already been reported when it fails.
    if (!Apply(line, true)) {
      ++refused_;
      return;
    }
    int32_t target = 0;
    bool locked = false;
    // The lookup needs Update and an open key 1 index; otherwise target stays 0 and the line is
    // added.
    if (options_.Update && c_.IndexOpen[0]) {
      std::string key = engine::NormaliseKey(maint::KeyValue(c_, 1, work_));
      int32_t ref = 0;
      engine::FindKey(c_.Indexes[0], ref, key);
      // When the key is not in the file, target stays 0, so even with Update the line is added.
      if (engine::OpOk) target = ref;
    }
    if (target > 0) {
      // The record as it is now, under its lock when it is to be changed;
      // the line's values go over it.
      const std::string key = engine::NormaliseKey(maint::KeyValue(c_, 1, work_));
      // Locking is switched off for this read and restored to its previous value, so a dry run
      // neither waits for nor holds record locks.
      if (options_.DryRun) {
        const bool was = engine::LockingEnabled;
        engine::LockingEnabled = false;
        engine::ReadRecord(c_.Data, target, c_.Record.data());
        engine::LockingEnabled = was;
      } else {
        // The record lock is held from here until UpdateRecordQuiet runs or Release gives it up.
        engine::ReadRecordForUpdate(c_.Data, target, c_.Record.data());
        locked = true;
      }
      maint::LoadFromFileRecord(c_.Fields, c_.Record, old_);
      // Between FindKey and this read, another station may have removed the record or changed its
      // key 1.
      if (!engine::RecordLive || engine::NormaliseKey(maint::KeyValue(c_, 1, old_)) != key) {
        Release(locked, target);
        Refuse(line.Number, KeyField(1),
               "the record of this key was changed or deleted by another station meanwhile");
        ++refused_;
        return;
      }
      // The line's values go over a copy of the stored record, so columns the line lacks keep
      // their stored values. Failures are ignored here because the same values passed the fresh
      // pass.
      work_ = old_;
      Apply(line, false);
    }
    // Passing target lets the record's own entry in the index match without counting as a clash.
    if (!Checked(line.Number, target)) {
      // A refusal must not leave the record locked.
      Release(locked, target);
      ++refused_;
      return;
    }
    // Remembered before the dry-run return, so a dry run also reports keys repeated within the
    // input.
    Remember(line.Number);
    if (options_.DryRun) {
      ++(target > 0 ? updated_ : added_);
      return;
    }
    if (target > 0) {
      // This tells UpdateRecordQuiet which record it changes; old_ gives the keys being replaced.
      c_.RecordNo = target;
      if (!maint::UpdateRecordQuiet(old_, work_, false)) {
        Refuse(line.Number, "", "another station stored one of its keys meanwhile");
        ++refused_;
        return;
      }
      ++updated_;
    } else {
      // Only a positive result counts as added.
      if (maint::StoreNewRecordQuiet(work_, false) <= 0) {
        Refuse(line.Number, "", "the data file did not take the record");
        ++refused_;
        return;
      }
      ++added_;
    }
  }

  // For example: "5 lines: 3 would be added, 1 would be corrected, 1 refused (dry run: nothing
  // changed)".
  void Summary() {
    const char* verb = options_.DryRun ? "would be " : "";
    std::fprintf(out_, "%ld lines: %ld %sadded, %ld %scorrected, %ld refused%s\n", lines_,
                 added_, verb, updated_, verb, refused_,
                 options_.DryRun ? " (dry run: nothing changed)" : "");
  }
  long Refused() const { return refused_; }

 private:
  std::string Name(const maint::FieldDef& f) const { return ExternalText(f.Name); }
  // Gives the name of the first part of key k that FieldByNumber resolves, or "" when there is
  // none. Reports use it to name a key by a field.
  std::string KeyField(int k) const {
    const maint::KeyDef& key = c_.Keys[static_cast<size_t>(k - 1)];
    for (int i = 0; i < key.PartCount; ++i) {
      const maint::FieldDef* f =
          maint::FieldByNumber(c_, key.Parts[static_cast<size_t>(i)]);
      if (f) return Name(*f);
    }
    return "";
  }

  // An empty field name gives a message about the line as a whole.
  void Refuse(int line, const std::string& field, const std::string& reason) {
    if (field.empty()) {
      std::fprintf(out_, "line %d: %s\n", line, reason.c_str());
    } else {
      std::fprintf(out_, "line %d, field %s: %s\n", line, field.c_str(), reason.c_str());
    }
  }

  void Release(bool locked, int32_t record) {
    if (locked) engine::UnlockRecord(c_.Data, record);
  }

  // The line's values into the work record (cleared first when fresh);
  // each value that does not suit its field is reported. Whether all did.
  bool Apply(const InputLine& line, bool fresh) {
    // The clear gives fields missing from the line their cleared values.
    if (fresh) maint::ClearWorkRecord(c_.Fields, work_);
    bool ok = true;
    std::string reason;
    // Every value is tried even after one fails, so all bad fields of a line are reported in one
    // run.
    for (const auto& [column, value] : line.Values) {
      if (!fresh) {
        StoreImportedValue(*columns_[static_cast<size_t>(column)], value, work_, reason);
        continue;
      }
      if (!StoreImportedValue(*columns_[static_cast<size_t>(column)], value, work_, reason)) {
        Refuse(line.Number, Name(*columns_[static_cast<size_t>(column)]), reason);
        ok = false;
      }
    }
    return ok;
  }

  // The unique keys of the line's record: text by key number.
  std::string UniqueKey(int k) const {
    // Normalised and cut to the key's length, the same form used for seen_ and for the index
    // probe.
    return engine::NormaliseKey(maint::KeyValue(c_, k, work_))
        .substr(0, static_cast<size_t>(c_.Keys[static_cast<size_t>(k - 1)].Length));
  }
  bool Unique(int k) const {
    const maint::KeyDef& key = c_.Keys[static_cast<size_t>(k - 1)];
    // Only keys with a length and no duplicates allowed are checked and remembered.
    return key.Length > 0 && key.Duplicates == 0;
  }

  // Mandatory fields and unique keys, in the file and in the input so far.
  bool Checked(int line, int32_t target) {
    bool ok = true;
    // Only the first empty mandatory field is reported.
    if (const maint::FieldDef* f = maint::FirstEmptyMandatory(c_.Fields, work_)) {
      Refuse(line, Name(*f), "a value is mandatory");
      ok = false;
    }
    for (int k = 1; k <= c_.KeyCount; ++k) {
      if (!Unique(k)) continue;
      const std::string key = UniqueKey(k);
      // A repeat within the input names the earlier line and skips the file probe for this key.
      const auto seen = seen_[static_cast<size_t>(k - 1)].find(key);
      if (seen != seen_[static_cast<size_t>(k - 1)].end()) {
        Refuse(line, KeyField(k),
               "the key \"" + ExternalText(key) + "\" repeats line " + std::to_string(seen->second));
        ok = false;
        continue;
      }
      // When the index is closed, only the input check applies to this key.
      if (!c_.IndexOpen[static_cast<size_t>(k - 1)]) continue;
      std::string probe = key;
      int32_t ref = 0;
      engine::FindKey(c_.Indexes[static_cast<size_t>(k - 1)], ref, probe);
      // Updating record 7 without changing its key finds ref 7, which equals target and passes.
      if (engine::OpOk && ref != target) {
        Refuse(line, KeyField(k),
               "the key \"" + ExternalText(key) + "\" exists in the file (record " +
                   std::to_string(ref) + ")");
        ok = false;
      }
    }
    return ok;
  }

  void Remember(int line) {
    // Remember runs only for lines that passed Checked, so refused lines do not block later lines
    // with the same key.
    for (int k = 1; k <= c_.KeyCount; ++k)
      if (Unique(k)) seen_[static_cast<size_t>(k - 1)].emplace(UniqueKey(k), line);
  }

  maint::MaintContext& c_;
  const ImportOptions& options_;
  std::FILE* out_;
  std::vector<const maint::FieldDef*> columns_;
  std::vector<uint8_t> work_, old_;
  // One map for each possible key, at the key's number minus 1.
  std::array<std::unordered_map<std::string, int>, maint::kMaxKeys> seen_;
  long lines_ = 0, added_ = 0, updated_ = 0, refused_ = 0;
};

// The header's names as columns; false with the findings reported.
bool HeaderColumns(const Importer& importer, const CsvRecord& header, std::vector<int>& columns,
                   std::FILE* out) {
  // Every name is examined so that all bad ones are reported. The columns are still pushed, so
  // they stay aligned with the field positions.
  bool ok = true;
  columns.clear();
  for (const std::string& raw : header.Fields) {
    std::string name = raw;
    std::string cp, reason;
    // A name that InternalText refuses is treated as unknown.
    const int column = InternalText(name, cp, reason) ? importer.ColumnOf(name) : -1;
    if (column < 0) {
      std::fprintf(out, "line %d, field %s: no such field in the section\n", header.Line,
                   name.c_str());
      ok = false;
    } else if (std::find(columns.begin(), columns.end(), column) != columns.end()) {
      std::fprintf(out, "line %d, field %s: the column is named twice\n", header.Line,
                   name.c_str());
      ok = false;
    }
    columns.push_back(column);
  }
  return ok;
}

int ImportCsv(Importer& importer, std::string_view bytes, std::FILE* out) {
  CsvReader reader(bytes);
  CsvRecord record;
  std::string error;
  // The first record is the header. An empty file returns false with no error and is reported as
  // having no header.
  if (!reader.Next(record, error)) {
    std::fprintf(out, "%s\n", error.empty() ? "line 1: the file holds no header line" : error.c_str());
    return 1;
  }
  std::vector<int> columns;
  if (!HeaderColumns(importer, record, columns, out)) {
    // A bad header stops the import before any line is stored.
    std::fprintf(out, "nothing imported: the header names columns the section lacks\n");
    return 1;
  }
  while (reader.Next(record, error)) {
    InputLine line;
    line.Number = record.Line;
    // A field count that does not match refuses the whole line; for example, 4 fields under a
    // 5-name header.
    if (record.Fields.size() != columns.size()) {
      line.Error = std::to_string(record.Fields.size()) + " fields where the header names " +
                   std::to_string(columns.size());
    } else {
      for (size_t i = 0; i < columns.size(); ++i)
        line.Values.emplace_back(columns[i], std::move(record.Fields[i]));
    }
    importer.Take(line);
  }
  // Lines taken before the reader stopped stay stored; the summary is still printed and the result
  // is 1.
  if (!error.empty()) {
    std::fprintf(out, "%s; the lines after it were not read\n", error.c_str());
    importer.Summary();
    return 1;
  }
  importer.Summary();
  return importer.Refused() > 0 ? 1 : 0;
}

int ImportJsonLines(Importer& importer, std::string_view bytes) {
  // Lines are split on LF only. number counts every physical line, blank ones included, so reports
  // match the input's line numbers.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  size_t pos = 0;
  int number = 0;
  std::vector<JsonMember> members;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view text = bytes.substr(pos, end - pos);
    // After the last line pos passes the end, so a trailing newline adds no extra line.
    pos = end + 1;
    ++number;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    // Whitespace-only lines are skipped but still counted.
    if (text.find_first_not_of(" \t") == std::string_view::npos) continue;
    InputLine line;
    line.Number = number;
    std::string error;
    if (!ParseJsonLine(text, members, error)) {
      line.Error = error;
    } else {
      for (JsonMember& m : members) {
        const int column = importer.ColumnOf(m.Name);
        // The first unknown member refuses the whole line. Its name shows as "?" when InternalText
        // refuses it.
        if (column < 0) {
          std::string cp, reason;
          line.Error = "field " + (InternalText(m.Name, cp, reason) ? m.Name : std::string("?")) +
                       ": no such field in the section";
          break;
        }
        line.Values.emplace_back(column, std::move(m.Value));
      }
    }
    importer.Take(line);
  }
  importer.Summary();
  return importer.Refused() > 0 ? 1 : 0;
}

}  // namespace

int ImportRecords(const ImportOptions& options, std::FILE* out, std::FILE* err) {
  std::string bytes, error;
  // The input is read before the section opens, so an unreadable input fails without touching the
  // data.
  if (!ReadInput(options.Input, bytes, error)) {
    std::fprintf(err, "tr4: %s\n", error.c_str());
    return 1;
  }
  auto context = std::make_unique<maint::MaintContext>();
  maint::MaintContext& c = *context;
  const FileAccess access = options.DryRun ? FileAccess::ReadOnlyOrNone : FileAccess::Change;
  if (!OpenSection(c, options.Open, access, error)) {
    std::fprintf(err, "tr4: %s\n", error.c_str());
    return 1;
  }
  // Update finds records by key 1, so key 1 must exist, have a length and allow no duplicates.
  if (options.Update && (c.KeyCount < 1 || c.Keys[0].Length <= 0 || c.Keys[0].Duplicates != 0)) {
    std::fprintf(err, "tr4: --update finds records by key 1, and this section's key 1 is %s\n",
                 c.KeyCount < 1 || c.Keys[0].Length <= 0 ? "missing" : "not unique");
    maint::CloseMaintContext(c);
    return 1;
  }
  // The store operations Importer calls take no context argument, so c is made current for them.
  // The caller's context is restored afterwards.
  maint::MaintContext* previous = maint::CurrentContext;
  maint::CurrentContext = &c;
  Importer importer(c, options, out);
  const int rc = LooksLikeJson(options.Input, bytes) ? ImportJsonLines(importer, bytes)
                                                     : ImportCsv(importer, bytes, out);
  // The files are flushed only when they could have changed. rc is returned whatever the import
  // found.
  if (!options.DryRun) {
    if (c.DataOpen) engine::FlushFile(c.Data);
    for (int k = 0; k < maint::kMaxKeys; ++k)
      if (c.IndexOpen[static_cast<size_t>(k)]) engine::FlushFile(c.Indexes[static_cast<size_t>(k)]);
    if (c.SearchOpen) engine::FlushFile(c.Search);
  }
  maint::CurrentContext = previous;
  maint::CloseMaintContext(c);
  std::fflush(out);
  return rc;
}

}  // namespace tr4
