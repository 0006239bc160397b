// tr4's commands over the data of any section: export, import and check
// (and the record screen of record_editor.h). Each opens the section in the
// current folder (the data folder; section_files.h), writes what it finds
// to out and its messages ("tr4: ...") to err, and returns the exit code.
// The program runs them on its standard streams, the tests on files.
#pragma once

#include <cstdio>
#include <string>

namespace tr4 {

enum class ExchangeFormat { Csv, JsonLines };

struct ExportOptions {
  std::string Open;  // the open string, UTF-8
  ExchangeFormat Format = ExchangeFormat::Csv;
  // Key number; 0: record-number order; -1: key 1 when the section has
  // one, else record-number order.
  int Order = -1;
  bool Progress = false;  // the count so far on err now and then
};

// Every live record in the order asked for, one column per stored field
// (field_text.h): CSV with a header row and CR LF line ends, or one JSON
// object a line. Reads only; 0, or 1 with a message.
int ExportRecords(const ExportOptions& options, std::FILE* out, std::FILE* err);

struct ImportOptions {
  std::string Open;
  std::string Input;  // host path of the CSV or JSON Lines file
  bool DryRun = false;
  bool Update = false;
};

// Adds (with Update: corrects the record with the same key 1) each line of
// the input that passes every check, through the maintenance layer's store
// operations. Refused lines are reported on out as "line N, field NAME:
// reason" and change nothing; a summary line ends the report. The input is
// JSON Lines when its name ends in .jsonl/.ndjson/.json or its first
// character is "{", else CSV. 1 when any line was refused or the input
// could not be read at all.
int ImportRecords(const ImportOptions& options, std::FILE* out, std::FILE* err);

// Every index of the section against the data file by key content, and the
// search file against it record by record: one line per finding on out
// ("ok: ..." when there is none). Reads only; 1 on any finding.
int CheckSection(const std::string& open, std::FILE* out, std::FILE* err);

}  // namespace tr4
