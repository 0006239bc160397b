/*
 * Maps run-time I/O codes to message texts, builds the fatal I/O report and its error-log line,
 * and stops the program. Each CheckIoStatus form reads the shared IoStatus. When it is nonzero,
 * Report appends a timestamped line to the log through AppendLog, hands the console lines to the
 * current host's FatalReport, and stops with that code. Every stop goes through StopEngineProgram
 * and the host's Stop. LogJournalEvent writes a line of the same layout but does not stop.
 */
#include "engine/errors.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/data_file.h"
#include "engine/host.h"
#include "engine/status.h"
#include "platform/dos_file.h"
#include "settings/registry_settings.h"
#include "text/literal.h"
#include "text/picture.h"
#include "text/strings.h"

namespace engine {

using namespace text::literals;

namespace {

struct CodeText {
  int Code;
  std::string_view Text;
};

// RuntimeErrorText searches this table from the top, so for a repeated code the first entry would
// win; any code not listed gets the unknown-code text.
constexpr CodeText kTexts[] = {
    {2, "A file nem létezik"_cpv},
    {3, "Az útvonal vagy könyvtár nem létezik"_cpv},
    {4, "Túl sok nyitott file"_cpv},
    {5, "A file nem hozzáférhetö"_cpv},
    {6, "Helytelen file-kezelés"_cpv},
    {12, "Helytelen file-hozzáférési mód"_cpv},
    {15, "Helytelen egység-szám"_cpv},
    {16, "A könyvtár nem törölhetö"_cpv},
    {17, "A file átnevezése nem megvalósítható"_cpv},
    {100, "Lemez olvasási hiba"_cpv},
    {101, "Lemez írási hiba"_cpv},
    {102, "File-hozzárendelés hiányzik"_cpv},
    {103, "A file nincs megnyitva"_cpv},
    {104, "A file nincs megnyitva olvasásra"_cpv},
    {105, "A file nincs megnyitva írásra"_cpv},
    {106, "Helytelen numerikus formátum"_cpv},
    {150, "írásvédett lemez"_cpv},
    {151, "Ismeretlen eszköz"_cpv},
    {152, "A drive nem üzemképes"_cpv},
    {153, "Az utasítás ismeretlen"_cpv},
    {154, "Adatbeli CRC hiba"_cpv},
    {155, "Invalid drive specified"_cpv},
    {156, "A file-mutató helytelen pozícionálása lemezen"_cpv},
    {157, "Az adathordozó típusa helytelen"_cpv},
    {158, "A szektor nem található"_cpv},
    {159, "A papír elfogyott a nyomtatóból"_cpv},
    {160, "írási hiba a periférián"_cpv},
    {161, "Olvasási hiba a periférián"_cpv},
    {162, "A hardware meghibásodott"_cpv},
    {200, "Osztás nullával"_cpv},
    {201, "Index vagy értelmezési tartomány túlcsordulás"_cpv},
    {204, "Helytelen pointeres müvelet"_cpv},
    {205, "Lebegöpontos túlcsordulás"_cpv},
    {206, "Lebegöpontos alulcsordulás"_cpv},
    {207, "Helytelen lebegöpontos müvelet"_cpv},
    {210, "Object not initialized"_cpv},
    {211, "Call to abstract method"_cpv},
    {212, "Stream registration error"_cpv},
    {213, "Collection index out of range"_cpv},
    {214, "Collection overflow error"_cpv},
    {215, "Arithmetic overflow error"_cpv},
    {216, "General Protection fault"_cpv},
};

// Only the stored name is taken from the file; the CheckIoStatus forms that take a DataFile use
// nothing else of it.
std::string StoredName(const DataFile& f) { return f.Name; }

// Appends one line (CR LF ended) to the log in one write; a log that cannot
// be opened is skipped.
void AppendLog(const std::string& line) {
  platform::DosFile log;
  // OpenAlways creates the log when it is absent, and DenyNone puts no sharing restriction on it;
  // any open failure loses the line silently.
  if (platform::OpenFile(kErrorLogName, platform::Access::Write, platform::Share::DenyNone,
                         platform::Disposition::OpenAlways, log) != platform::io::kOk) {
    return;
  }
  int64_t size = 0;
  // The line is appended by seeking to the current size. If the size or the seek fails, nothing is
  // written, but the log is still closed. The result of Write is not checked.
  if (log.Size(size) == platform::io::kOk && log.Seek(size) == platform::io::kOk) {
    const std::string bytes = line + "\r\n";
    log.Write(bytes.data(), bytes.size());
  }
  log.Close();
}

LogTime Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  // When localtime returns null, tm stays zeroed, so the line shows year 1900, month 1, day 0 and
  // time 0:0:0.
  if (const std::tm* p = std::localtime(&t)) tm = *p;
  return LogTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

void LogJournalEvent(std::string_view text, std::string_view fileName, int32_t record) {
  AppendLog(ErrorLogLine(Now(), text, fileName, record));
}

namespace {

[[noreturn]] void Report(const std::string& name, int32_t record, bool secondForm) {
  // The code is read once, before logging, so the log line, the console lines and the exit code
  // all carry the same value.
  const uint16_t code = IoStatus;
  // The log line is written before the host report, so it exists even if the report step never
  // returns.
  AppendLog(ErrorLogLine(Now(), FatalReportText(code), name, record));
  CurrentHost().FatalReport(FatalConsoleLines(code, name, record), secondForm);
  StopEngineProgram(code);
}

}  // namespace

std::string RuntimeErrorText(int code) {
  if (code == 0) return "";
  for (const CodeText& c : kTexts) {
    if (c.Code == code) return std::string(c.Text);
  }
  return "Hibaüzenet neve ismeretlen"_cp;
}

uint16_t RuntimeCodeOfOsError(int osError) {
  // For example, OS error 21 becomes 152 and OS error 31 becomes 162. OS error 32 is mapped on the
  // next line to 5.
  if (osError >= 19 && osError <= 31) return static_cast<uint16_t>(osError + 131);
  if (osError == 32) return 5;
  return static_cast<uint16_t>(osError);
}

std::string FatalReportText(uint16_t code) {
  return "Data access I/O error :" + text::FormatNumber("###", code) + ":" +
         RuntimeErrorText(code);
}

std::string ErrorLogLine(const LogTime& when, std::string_view reportText,
                         std::string_view fileName, int32_t record) {
  std::string line = "Data Access Error ";
  // The fields are not zero-padded, so a time of nine hours, five minutes and three seconds prints
  // as "9:5:3 ".
  line += std::to_string(when.Hour) + ":" + std::to_string(when.Minute) + ":" +
          std::to_string(when.Second) + " ";
  line += std::to_string(when.Month) + "/" + std::to_string(when.Day) + "/" +
          std::to_string(when.Year);
  // The report text follows the year directly, with no separator between them.
  line += reportText;
  // Trailing characters are trimmed from the name in the log line; the console lines use the name
  // exactly as given.
  line += " File: " + text::TrimRight(fileName);
  line += " Record: " + std::to_string(record);
  line += " Station:" + settings::StationId();
  return line;
}

std::string FatalConsoleLines(uint16_t code, std::string_view fileName, int32_t record) {
  std::string s = "\n";
  s += "DATA-access I/O error " + std::to_string(code) + " \n";
  s += "File " + std::string(fileName) + " Record " + std::to_string(record) + "\n";
  s += "Program aborted\n";
  return s;
}

void CheckIoStatus(const DataFile& file, int32_t record) {
  // Zero means the last operation succeeded; the call then has no effect at all.
  if (IoStatus == 0) return;
  Report(StoredName(file), record, false);
}

void CheckIoStatus(std::string_view fileName, int32_t record) {
  if (IoStatus == 0) return;
  Report(std::string(fileName), record, false);
}

void CheckIoStatusWaitKey(const DataFile& file, int32_t record) {
  if (IoStatus == 0) return;
  // The same report as CheckIoStatus, but Report is called with true, which selects the host's
  // second form of the fatal report.
  Report(StoredName(file), record, true);
}

void StopWithMessage(std::string_view message) {
  // The prefix is joined with no space, so "x" becomes "Hiba:x".
  StopAfterNotice("Hiba:" + std::string(message));
}

void StopAfterNotice(std::string_view text) {
  CurrentHost().Notice(text);
  // The notice is shown first, then kept by the host, and only then is the program stopped.
  CurrentHost().KeepStopMessage(text);
  StopEngineProgram(kStoppedAfterMessage);
}

void StopEngineProgram(int code) {
  CurrentHost().Stop(code);
  std::abort();  // not reached: a host's Stop does not return
}

}  // namespace engine
