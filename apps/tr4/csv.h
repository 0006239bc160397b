// CSV as RFC 4180 writes it, and as spreadsheets save it: fields separated
// by a comma or (as Hungarian spreadsheets write it) a semicolon, records
// ended by CR LF, LF or CR, a field in double quotes when it holds the
// separator, a quote (doubled inside) or a line break.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tr4 {

struct CsvRecord {
  int Line = 0;                     // the line it starts on, from 1
  std::vector<std::string> Fields;  // as written, quotes removed
};

// Reads the records of a whole file held in memory (the bytes must outlive
// the reader). A UTF-8 byte order mark
// at the start is skipped. The separator is the one of "," and ";" that the
// first line holds more of outside quotes (a comma when neither). Empty
// lines are skipped.
class CsvReader {
 public:
  explicit CsvReader(std::string_view bytes);

  char Separator() const { return separator_; }

  // The next record; false at the end of the input, or with error set (the
  // line and what is wrong: a quoted field never closed, text after a
  // closing quote). Reading stops at the first error.
  bool Next(CsvRecord& record, std::string& error);

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
  int line_ = 1;
  char separator_ = ',';
};

// A field as CSV writes it: quoted when it holds the separator, a quote, a
// CR or an LF (or begins or ends with a blank), quotes doubled.
std::string CsvField(std::string_view text, char separator = ',');

}  // namespace tr4
