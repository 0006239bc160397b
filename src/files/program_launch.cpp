/*
 * Starts other programs and brings back the screen afterwards. RunProgram and RunProgramKeepLine
 * both go through Run, which handles CD itself. For anything else, Run saves the console state and
 * the full 80x25 screen and stops the terminal. It then runs a quoted command line built from
 * FindProgramFile's result, or from the bare name, and optionally shows the pause script. Finally
 * it restarts the terminal and redraws the screen. lastLaunchError is shared state: each Run sets
 * it, LastLaunchError reads it, and ResetProgramLaunch clears it. RunCommandLine and
 * RunProgramThenExit strip a trailing 0 byte and end this program once the child has ended.
 */
#include "files/program_launch.h"

#include <vector>

#include "console/screen.h"
#include "platform/dos_fs.h"
#include "platform/lifecycle.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "settings/settings_files.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/events.h"
#include "ui/window.h"

namespace files {

using namespace text::literals;
namespace io = platform::io;

const std::string kPauseText = "Tovább bármivel..."_cp;
const std::string kExitAfterEnter = "Az Enter lenyomása után a program kilép!"_cp;

namespace {

// Cleared at the start of each Run, so a CD that succeeds leaves it 0; otherwise it holds
// RunAndWait's code.
platform::IoCode lastLaunchError = io::kOk;

// The pause line runs as a small shell program on the terminal the child
// has just left: it goes to the terminal's bottom row, for a fresh line
// clears it and scrolls one row up, writes the text and reads one key (the
// whole key: a function key sends several bytes at once) in raw mode, which
// it then puts back. Without a terminal it ends at once.
constexpr const char* kPauseScript =
    "exec </dev/tty >/dev/tty 2>/dev/null || exit 0\n"
    "printf '\\033[999;1H'\n"
    "[ \"$2\" = fresh ] && printf '\\033[K\\r\\n'\n"
    "printf '%s' \"$1\"\n"
    "s=$(stty -g) || exit 0\n"
    "stty raw -echo\n"
    "dd bs=64 count=1 >/dev/null 2>&1\n"
    "stty \"$s\"\n"
    "printf '\\r\\n'\n";

void PauseLine(bool freshRow) {
  std::string shell;
  // When /bin/sh has no DOS path, the bare name "sh" is passed to RunAndWait instead.
  if (!platform::DosPathOfHost("/bin/sh", shell)) shell = "sh";
  uint16_t ignored = 0;
  // After "-c script", the next argument becomes the script's $0, so "pause" only names it; $1 is
  // the text and $2 chooses whether the bottom row is cleared and scrolled first.
  platform::RunAndWait({shell, "-c", kPauseScript, "pause", kPauseText, freshRow ? "fresh" : "keep"},
                       ignored);
}

// A drive prefix ("C:x", even without "\") or a leading "\" counts as absolute; "bin\x.exe" does
// not.
bool Absolute(std::string_view name) {
  return (name.size() >= 2 && name[1] == ':') || (!name.empty() && name[0] == '\\');
}

std::string Join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // No separator is added after a trailing "\" or a bare drive, so "C:" + "a.exe" gives "C:a.exe"
  // and "D:\t" gives "D:\t\a.exe"; an empty folder gives the name alone.
  if (!out.empty() && out.back() != '\\' && out.back() != ':') out += '\\';
  return out + std::string(name);
}

uint16_t Run(std::string_view programIn, std::string_view parametersIn, bool pause, bool freshRow) {
  const std::string program = text::TrimRight(programIn);
  const std::string parameters = text::TrimRight(parametersIn);
  lastLaunchError = io::kOk;

  // The parameters are tried as given, then with FileNameChars applied; if both fail, the code
  // falls through and runs a program named CD.
  if (text::UpperOem(program) == "CD") {
    if (platform::ChangeFolder(parameters) == io::kOk ||
        platform::ChangeFolder(text::FileNameChars(parameters)) == io::kOk)
      return 0;
  }

  ui::ScreenState state;
  ui::SaveScreenState(state);
  console::CellBuffer screen;
  // Saved before the terminal is stopped and written back in the same order after it is restarted,
  // so the child's output never stays on screen.
  console::SaveRect(1, 1, 80, 25, true, screen);
  platform::Terminal& terminal = platform::CurrentTerminal();
  const bool hadTerminal = terminal.Started();
  if (hadTerminal) terminal.Stop();
  ui::RestoreScreenState(state);

  const std::string found = FindProgramFile(program);
  std::string commandLine;
  // The found path, or else the name, is quoted unless it already holds a quote, in which case the
  // name is used as is. Two blanks precede the parameters, e.g. "C:\T\A.EXE"  -x.
  if (!found.empty() && found.find('"') == std::string::npos)
    commandLine = "\"" + found + "\"";
  else if (program.find('"') == std::string::npos)
    commandLine = "\"" + program + "\"";
  else
    commandLine = program;
  commandLine += "  " + parameters;

  uint16_t exitCode = 0;
  lastLaunchError = platform::RunAndWait(commandLine, exitCode);
  // Any launch failure overrides the exit code with kNotStarted.
  if (lastLaunchError) exitCode = kNotStarted;
  // The pause runs while the terminal is still stopped, so the script reads its key on the
  // terminal the child used.
  if (pause) PauseLine(freshRow);

  if (hadTerminal) terminal.Start();
  console::RestoreRect(1, 1, 80, 25, true, screen);
  ui::RestoreScreenState(state);
  return exitCode;
}

}  // namespace

std::string FindProgramFile(std::string_view name) {
  if (name.empty()) return {};
  std::vector<std::string> candidates;
  if (name.find('.') != std::string_view::npos) {
    candidates.emplace_back(name);
  } else {
    // "zip" becomes zip.exe, zip.bat and zip.com, tried in that order.
    for (const char* ext : {".exe", ".bat", ".com"}) candidates.push_back(std::string(name) + ext);
  }
  // The current folder always comes first; settings folders are added only for relative names, and
  // blank fields are skipped.
  std::vector<std::string> places = {platform::CurrentFolder()};
  if (!Absolute(name)) {
    const std::string& list = settings::ProgramFolder();
    for (int i = 1, n = text::FieldCount(list, ';'); i <= n; ++i) {
      std::string folder = text::Trim(text::FieldOf(list, ';', i));
      if (!folder.empty()) places.push_back(folder);
    }
  }
  // Candidates form the outer loop, so zip.exe in any listed folder wins over zip.bat in the
  // current folder.
  for (const std::string& candidate : candidates) {
    // An absolute candidate is checked only as given, never joined to a place.
    if (Absolute(candidate)) {
      if (platform::FileExists(candidate)) return candidate;
      continue;
    }
    for (const std::string& place : places) {
      const std::string path = Join(place, candidate);
      if (platform::FileExists(path)) return path;
    }
  }
  return {};
}

uint16_t RunProgram(std::string_view program, std::string_view parameters, bool pause) {
  return Run(program, parameters, pause, true);
}

uint16_t RunProgramKeepLine(std::string_view program, std::string_view parameters, bool pause) {
  return Run(program, parameters, pause, false);
}

uint16_t RunCommandLine(std::string_view commandLine) {
  std::string_view line = commandLine;
  // The end marker is tested before trimming; then trailing blanks and further 0 bytes are
  // removed. "zip -r a b" splits into "zip" and "-r a b".
  const bool endAfter = !line.empty() && line.back() == '\0';
  if (endAfter) line.remove_suffix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.remove_suffix(1);
  const size_t blank = line.find(' ');
  const std::string_view program = blank == std::string_view::npos ? line : line.substr(0, blank);
  const std::string_view parameters =
      blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  const uint16_t code = RunProgramKeepLine(program, parameters, false);
  // The program ends only after the child has run; without the marker the exit code is returned.
  if (endAfter) platform::StopProgram(0);
  return code;
}

uint16_t RunProgramThenExit(std::string_view programName) {
  if (programName.empty() || programName.back() != '\0')
    return RunProgramKeepLine(programName, "", false);
  programName.remove_suffix(1);
  const uint16_t code = RunProgramKeepLine(programName, "", false);
  // The user sees the line and presses a key before this program stops.
  ui::WriteFlowLine(kExitAfterEnter);
  ui::ReadKey();
  platform::StopProgram(0);
  return code;
}

bool OpenWithShell(std::string_view file, std::string_view parameters) {
  return platform::ShellOpen(file, parameters) == io::kOk;
}

platform::IoCode LastLaunchError() { return lastLaunchError; }

void ResetProgramLaunch() { lastLaunchError = io::kOk; }

}  // namespace files
