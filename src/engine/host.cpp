/*
 * Engine operations reach the user through CurrentHost, which returns the installed host or, when
 * none is installed, a static PlainHost. PlainHost converts code page 852 text to UTF-8 and writes
 * it flushed: notices, questions and wait lines go to standard error, progress to standard output.
 * A wait line prints once until RemoveWaitBox clears the flag. A count from ShowCount is held and
 * printed only ahead of the next Write.
 */
#include "engine/host.h"

#include <cstdio>
#include <string>

#include "engine/data_file.h"
#include "platform/cp852.h"
#include "platform/lifecycle.h"
#include "text/literal.h"
#include "text/picture.h"
#include "text/strings.h"

namespace engine {

using namespace text::literals;

namespace {

PlainHost plainHost;
Host* installed = nullptr;

// A code page 852 text of lines separated by byte 0 (or 10), as UTF-8 lines.
std::string Lines(std::string_view text) {
  std::string s;
  // Byte 0 becomes a newline, and a final newline is added when missing: "a\0b" gives "a\nb\n",
  // and empty text gives one blank line.
  for (char c : text) s += c == '\0' ? '\n' : c;
  if (s.empty() || s.back() != '\n') s += '\n';
  return platform::Cp852ToUtf8(s);
}

void Put(std::FILE* to, const std::string& utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), to);
  std::fflush(to);
}

}  // namespace

Host& CurrentHost() { return installed ? *installed : plainHost; }

Host* SetHost(Host* host) {
  Host* previous = installed;
  installed = host;
  return previous;
}

std::string_view TransactionRunningLine() { return "   Tranzakció folyik!    "_cpv; }
std::string_view FileTakenLine() { return "   A file-t foglalják!   "_cpv; }

// --- PlainHost -----------------------------------------------------------------------

void PlainHost::Notice(std::string_view text) { Put(stderr, Lines(text)); }

int PlainHost::Ask(std::string_view text, std::string_view) {
  Put(stderr, Lines(text));
  // 0 is the answer for a cancelled question, since nobody here can answer.
  return 0;
}

void PlainHost::ShowRecordBusy(std::string_view fileName, int32_t record) {
  // Every poll of a wait calls this, so the flag keeps the line from repeating until RemoveWaitBox
  // clears it.
  if (waitShown_) return;
  waitShown_ = true;
  Put(stderr, Lines("a rekord foglalt ! File: " + NameWithoutFolder(fileName) + " Rec.no: " +
                    text::Trim(text::FormatNumber("########", record))));
}

void PlainHost::ShowFileBusy(std::string_view firstLine, std::string_view name) {
  if (waitShown_) return;
  waitShown_ = true;
  Put(stderr, Lines(text::Trim(firstLine) + " " + std::string(name)));
}

void PlainHost::RemoveWaitBox(bool) { waitShown_ = false; }

bool PlainHost::EscPressed() { return false; }

void PlainHost::OpenProgress(std::string_view title, bool) {
  Put(stdout, Lines(text::Trim(title)));
}

// An empty write prints any held count, with no new line.
void PlainHost::CloseProgress() { Write("", false); }

void PlainHost::Write(std::string_view text, bool endLine) {
  // The held count goes in front of the text and is then dropped. Of counts sent in a row, only
  // the last one reaches the output.
  std::string s = count_ + std::string(text);
  count_.clear();
  if (endLine) s += '\n';
  Put(stdout, platform::Cp852ToUtf8(s));
}

void PlainHost::MarkCount() { count_.clear(); }

void PlainHost::ShowCount(std::string_view text, bool) { count_ = text; }

void PlainHost::FatalReport(std::string_view lines, bool) {
  // The report is handed to the platform as UTF-8, to be printed when the program ends.
  platform::SetExitReport(platform::Cp852ToUtf8(lines).c_str());
}

void PlainHost::Stop(int code) { platform::StopProgram(code); }

}  // namespace engine
