/*
 * Wraps the engine's makes and opens of data and index files so that a failure stops the program
 * with a message instead of returning. A failed make picks its short text from IoStatus. A failed
 * open goes to CheckedOpenFallback: on code 2 it makes the file under the program file path,
 * closes it and opens it again with the same kind of open; on code 5 it stops after a notice that
 * the file is held; any other code stops with a message.
 */
#include "engine/checked_open.h"

#include <string>

#include "engine/errors.h"
#include "engine/host.h"
#include "engine/status.h"
#include "settings/settings_files.h"

namespace engine {

namespace {

constexpr std::string_view kTooManyData = "TUL SOK NYITOTT FILE, ERTESITSE A FEJLESZTOT";
constexpr std::string_view kTooManyIndex = "TUL SOK NYITOTT FILE, ERTESITSE A FEJLESZTO";
constexpr std::string_view kDenied = "ACCESS DENIED VAGY DISK FULL";
constexpr std::string_view kMystery = "REJTELMES HIBA";

// The short message of the code in capitals, then what the system said (the
// text of the run-time code: a read-only disk, a path that does not exist,
// ...) and the file, so that the user learns what is wrong and where.
[[noreturn]] void StopForCode(std::string_view text, std::string_view name) {
  std::string message(text);
  // With IoStatus 0 the system's text and code are left out; the parts of the message are joined
  // by byte 0.
  if (IoStatus != 0) message += '\0' + RuntimeErrorText(IoStatus) + " (" + std::to_string(IoStatus) + ")";
  if (!name.empty()) message += '\0' + std::string(name);
  StopWithMessage(message);
}

[[noreturn]] void StopForMake(std::string_view tooMany, std::string_view name) {
  // Code 4 gives the caller's too-many text, 5 the denied text, anything else the mystery text;
  // every branch stops, so none falls through.
  switch (IoStatus) {
    case 4: StopForCode(tooMany, name);
    case 5: StopForCode(kDenied, name);
    default: StopForCode(kMystery, name);
  }
}

}  // namespace

void MakeDataFileChecked(DataFile& f, std::string_view name, int32_t recLen) {
  MakeDataFile(f, name, recLen);
  if (!OpOk) StopForMake(kTooManyData, name);
}

void MakeIndexChecked(IndexFile& index, std::string_view name, int keyLength, bool duplicates) {
  MakeIndex(index, name, keyLength, duplicates);
  if (!OpOk) StopForMake(kTooManyIndex, name);
}

void OpenDataFileChecked(DataFile& f, std::string_view name, int32_t recLen) {
  OpenDataFile(f, name, recLen);
  // The kind string picks which open the fallback repeats: "NOT_DENY" the plain one, "DENY" the
  // exclusive one, "INDEX" the index one.
  if (!OpOk) CheckedOpenFallback("NOT_DENY", &f, name, nullptr, "", recLen, false);
}

void OpenDataFileExclusiveChecked(DataFile& f, std::string_view name, int32_t recLen) {
  OpenDataFileExclusive(f, name, recLen);
  if (!OpOk) CheckedOpenFallback("DENY", &f, name, nullptr, "", recLen, false);
}

void OpenIndexChecked(IndexFile& index, std::string_view name, int keyLength, bool duplicates) {
  OpenIndex(index, name, keyLength, duplicates);
  if (!OpOk) CheckedOpenFallback("INDEX", nullptr, "", &index, name, keyLength, duplicates);
}

void CheckedOpenFallback(std::string_view kind, DataFile* data, std::string_view dataName,
                         IndexFile* index, std::string_view indexName, int32_t length,
                         bool duplicates) {
  const bool isIndex = kind == "INDEX";
  // The name comes from whichever of the two names belongs to the kind.
  const std::string name = settings::ProgramFilePath(isIndex ? indexName : dataName);
  // A descriptor of the other sort was not handed in: nothing can be made.
  if (isIndex ? index == nullptr : data == nullptr) StopWithMessage(kMystery);
  switch (IoStatus) {
    case 2: {
      if (isIndex) {
        MakeIndex(*index, name, length, duplicates);
      } else {
        MakeDataFile(*data, name, length);
      }
      if (!OpOk) StopForMake(kTooManyData, name);
      // Closing and reopening leaves the descriptor opened by the same kind of open that failed.
      if (isIndex) {
        CloseIndex(*index);
      } else {
        CloseDataFile(*data);
      }
      if (!OpOk) StopWithMessage("REJTELMES HIBA FILE LETR+CLOSE UTAN");
      if (isIndex) {
        OpenIndex(*index, name, length, duplicates);
      } else if (kind == "DENY") {
        OpenDataFileExclusive(*data, name, length);
      } else if (kind == "NOT_DENY") {
        OpenDataFile(*data, name, length);
      }
      if (!OpOk) StopWithMessage("REJTELMES HIBA FILE LETR+CLOSE+OPEN UTAN");
      return;
    }
    case 4: StopForCode(kTooManyData, name);
    case 5:
      StopAfterNotice(std::string("FOGLALT A FILE, FELDOLGOZAS NEM VEGEZHETO") + '\0' + name);
    default: StopForCode(kMystery, name);
  }
}

}  // namespace engine
