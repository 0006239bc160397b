// tr4's exchange readers over any bytes: the CSV reader, the JSON Lines
// reader and the check of each value against fields of every kind must
// never crash, hang or write outside a record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "csv.h"
#include "field_text.h"
#include "json_lines.h"

namespace {

// Builds one field of each shape, packed end to end from the 1-based position 1: each field's
// WorkPos is the running pos, which then advances by its StoreLen, and FilePos equals WorkPos.
std::vector<maint::FieldDef> Fields() {
  struct Shape {
    char Kind, Storage;
    int Width, Decimals;
    bool Sign;
    const char* Picture;
  };
  const Shape shapes[] = {{'C', 'C', 8, 0, false, ""},  {'N', 'C', 6, 0, false, "###-###"},
                          {'D', 'C', 8, 0, false, ""},  {'D', 'C', 6, 0, false, ""},
                          {'B', 'C', 1, 0, false, ""},  {'S', 'C', 7, 2, true, ""},
                          {'S', 'E', 13, 2, true, "###.###,##-"}, {'S', 'I', 5, 0, true, ""},
                          {'S', 'R', 9, 3, false, ""}};
  std::vector<maint::FieldDef> fields;
  int pos = 1;
  for (const Shape& s : shapes) {
    maint::FieldDef f;
    f.Name = "F";
    f.Kind = s.Kind;
    f.Storage = s.Storage;
    f.Width = static_cast<int16_t>(s.Width);
    f.Decimals = static_cast<int16_t>(s.Decimals);
    f.SignFlag = s.Sign;
    f.Picture = s.Picture;
    // The storage byte fixes the stored size ('E' 10, 'I' 2, 'R' 8, otherwise the width). In order
    // the fields start at 1, 9, 15, 23, 29, 30, 37, 47 and 49.
    f.StoreLen = static_cast<int16_t>(s.Storage == 'E' ? 10 : s.Storage == 'I' ? 2 : s.Storage == 'R' ? 8 : s.Width);
    f.WorkPos = static_cast<int16_t>(pos);
    f.FilePos = f.WorkPos;
    pos += f.StoreLen;
    fields.push_back(f);
  }
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<maint::FieldDef> fields = Fields();
  // The record ends with the last field: 49 + 8 - 1 = 56 bytes.
  static const size_t workLen = static_cast<size_t>(fields.back().WorkPos + fields.back().StoreLen - 1);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // One zeroed work record per input is shared by every store call, so values written by earlier
  // fields stay in it.
  std::vector<uint8_t> work(workLen);
  std::string reason;

  tr4::CsvReader reader(bytes);
  tr4::CsvRecord record;
  std::string error;
  while (reader.Next(record, error)) {
    for (size_t i = 0; i < record.Fields.size(); ++i) {
      // The modulo cycles the columns over the nine fields, so a tenth column (i 9) goes to the
      // first field again.
      tr4::StoreImportedValue(fields[i % fields.size()], record.Fields[i], work, reason);
      tr4::ExportValue(fields[i % fields.size()], work);
    }
  }
  std::vector<tr4::JsonMember> members;
  size_t pos = 0;
  // Using <= also parses the empty text after a trailing newline: for "a\n", "a" is parsed, then
  // "" at pos 2, and pos 3 ends the loop.
  while (pos <= bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    if (tr4::ParseJsonLine(std::string_view(bytes).substr(pos, end - pos), members, error)) {
      for (size_t i = 0; i < members.size(); ++i)
        tr4::StoreImportedValue(fields[i % fields.size()], members[i].Value, work, reason);
    }
    pos = end + 1;
  }
  return 0;
}
