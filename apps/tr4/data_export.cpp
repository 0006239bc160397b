// tr4 export: the records of a section as CSV or JSON Lines.
#include <memory>
#include <string>
#include <vector>

#include "csv.h"
#include "data_commands.h"
#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/status.h"
#include "field_text.h"
#include "json_lines.h"
#include "maint/fields.h"
#include "maint/param_file.h"
#include "record_walk.h"
#include "section_files.h"

namespace tr4 {

namespace {

// Turns work records into output lines. The columns are the fields IsColumn accepts, fixed in
// field order when the writer is built, so the header and every record name the same columns in
// the same order.
class RecordWriter {
 public:
  RecordWriter(const maint::MaintContext& c, ExchangeFormat format, std::FILE* out)
      : format_(format), out_(out) {
    for (const maint::FieldDef& f : c.Fields)
      if (IsColumn(f)) columns_.push_back(&f);
  }

  void Header() {
    // JSON Lines has no header row, because each object carries its own field names.
    if (format_ != ExchangeFormat::Csv) return;
    line_.clear();
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (i) line_ += ',';
      // Names are quoted by CsvField with its default comma, which matches the commas joining
      // them.
      line_ += CsvField(ExternalText(columns_[i]->Name));
    }
    line_ += "\r\n";
    Put();
  }

  void Record(std::span<const uint8_t> work) {
    line_.clear();
    if (format_ == ExchangeFormat::Csv) {
      for (size_t i = 0; i < columns_.size(); ++i) {
        if (i) line_ += ',';
        line_ += CsvField(ExportValue(*columns_[i], work).Text);
      }
      line_ += "\r\n";
    } else {
      line_ += '{';
      for (size_t i = 0; i < columns_.size(); ++i) {
        if (i) line_ += ',';
        line_ += JsonString(ExternalText(columns_[i]->Name));
        line_ += ':';
        const ExternalValue v = ExportValue(*columns_[i], work);
        switch (v.Type) {
          // Numbers go in unquoted, exactly as ExportValue gives them. A flag is true only for
          // "I"; any other text gives false.
          case ExternalType::Number: line_ += v.Text; break;
          case ExternalType::Flag: line_ += v.Text == "I" ? "true" : "false"; break;
          case ExternalType::Text: line_ += JsonString(v.Text); break;
        }
      }
      line_ += "}\n";
    }
    Put();
  }

 private:
  // Write errors are not checked per line; ExportRecords catches them through ferror after
  // flushing.
  void Put() { std::fwrite(line_.data(), 1, line_.size(), out_); }

  ExchangeFormat format_;
  std::FILE* out_;
  std::vector<const maint::FieldDef*> columns_;
  std::string line_;
};

}  // namespace

int ExportRecords(const ExportOptions& options, std::FILE* out, std::FILE* err) {
  auto context = std::make_unique<maint::MaintContext>();
  maint::MaintContext& c = *context;
  std::string error;
  if (!OpenSection(c, options.Open, FileAccess::ReadOnly, error)) {
    std::fprintf(err, "tr4: %s\n", error.c_str());
    return 1;
  }
  // Order -1 chooses key 1 when OrderUsable accepts it, else record order 0. For example, a
  // section without keys exports in record-number order.
  const int order = options.Order >= 0 ? options.Order : OrderUsable(c, 1) ? 1 : 0;
  // An explicit order is checked as well: order 3 on a section with 2 keys is refused, and the
  // message gives the valid range.
  if (!OrderUsable(c, order)) {
    std::fprintf(err, "tr4: the section has no key %d (orders: 0 record order, 1..%d keys)\n",
                 order, c.KeyCount);
    maint::CloseMaintContext(c);
    return 1;
  }
  RecordWriter writer(c, options.Format, out);
  writer.Header();
  // One work buffer serves every record. The callback reads c.Record, which WalkRecords holds for
  // the current record.
  std::vector<uint8_t> work(static_cast<size_t>(c.WorkLen));
  long count = 0;
  WalkRecords(c, order, [&](int32_t) {
    maint::LoadFromFileRecord(c.Fields, c.Record, work);
    writer.Record(work);
    ++count;
    // Every 10000 records the count overwrites itself on one line. The "\r" after the walk returns
    // to the line start so the final message begins there.
    if (options.Progress && count % 10000 == 0) std::fprintf(err, "\r%ld", count);
  });
  if (options.Progress) std::fprintf(err, "\r");
  // Closed before the write check, so the section is closed on both outcomes.
  maint::CloseMaintContext(c);
  std::fflush(out);
  // The flush comes first so that a failure in buffered output shows in ferror.
  if (std::ferror(out)) {
    std::fprintf(err, "tr4: the export could not be written\n");
    return 1;
  }
  std::fprintf(err, "tr4: %ld records exported\n", count);
  return 0;
}

}  // namespace tr4
