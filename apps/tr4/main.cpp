// tr4: the tool for the people who write parameter files.
//
//   tr4 decode FILE
//       Prints each line of an encoded parameter file as UTF-8 text.
//   tr4 encode TEXTFILE FILE
//       Writes FILE from the UTF-8 lines of TEXTFILE (LF or CR LF). A line
//       longer than 255 bytes in code page 852, or holding a character code
//       page 852 lacks, is refused with its number and nothing is written.
//   tr4 show OPENSTRING
//       Opens the section as a maintenance screen would, without any data
//       file ("$NEMNYIT$" is added; the parameter file is looked for in the
//       current folder first), and prints its field model: one line per
//       FieldDef, tab-separated,
//         number name kind storage width decimals workpos filepos storelen
//         column row page inputmode mandatory insearch searchpos
//       (a label shows its text as name and "label" as kind), one line per
//       key "key k length duplicates part,part,...", then "reclen N",
//       "worklen N", "searchlen N", "formwindow x1 y1 x2 y2" and
//       "listwindow x1 y1 x2 y2". Messages the loader shows (an unknown
//       field name...) go to standard error as "tr4: message: ...".
//   tr4 rebuild OPENSTRING
//       Rebuilds every index of the data file from the section's keys, with
//       the progress on the terminal: OPENSTRING is "name[/section] data
//       [index2 [index3]]" as for a maintenance screen; name.pr4 must exist.
//       The search file (data + ".LDX"), when the section has one, is made
//       anew from the data file too.
//
// Exit code 0 on success, 1 with a one-line message on standard error
// otherwise.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "data_main.h"
#include "engine/rebuild.h"
#include "engine/status.h"
#include "engine/toolkit_host.h"
#include "maint/fields.h"
#include "maint/index_rebuild.h"
#include "maint/param_file.h"
#include "maint/search_file.h"
#include "maint/param_file.h"
#include "maint/param_lines.h"
#include "platform/cp852.h"
#include "platform/dos_dir.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "record_editor.h"
#include "platform/terminal.h"
#include "settings/registry_settings.h"
#include "settings/settings_files.h"
#include "text/strings.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/window.h"
#include "updater/program_info.h"

namespace {

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "tr4: %s\n", message.c_str());
  std::fflush(stderr);
  platform::StopProgram(1);
}

std::string Utf8(std::string_view cp852) { return platform::Cp852ToUtf8(cp852); }

bool ReadHostFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Decode(const std::string& path) {
  std::string bytes;
  if (!ReadHostFile(path, bytes)) Fail(path + ": cannot be read");
  size_t pos = 0;
  std::string line;
  int count = 0;
  while (maint::DecodeParamLine(bytes, pos, line)) {
    const std::string out = Utf8(line) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    ++count;
  }
  std::fflush(stdout);
  if (pos < bytes.size()) {
    Fail(path + ": the file ends inside line " + std::to_string(count + 1) + " (byte " +
         std::to_string(pos) + ")");
  }
  return 0;
}

// One UTF-8 line as code page 852; false with the reason when it has a
// character code page 852 lacks.
bool ToCp852(std::string_view utf8, std::string& out, std::string& why) {
  out.clear();
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c = 0;
    const int n = platform::DecodeUtf8(utf8, pos, c);
    if (n <= 0) {
      why = "bytes that are not UTF-8";
      return false;
    }
    const int b = platform::GlyphToCp852(c);
    if (b < 0) {
      why = "the character \"" + std::string(utf8.substr(pos, static_cast<size_t>(n))) +
            "\", which code page 852 lacks";
      return false;
    }
    out += static_cast<char>(b);
    pos += static_cast<size_t>(n);
  }
  return true;
}

int Encode(const std::string& textPath, const std::string& outPath) {
  std::string text;
  if (!ReadHostFile(textPath, text)) Fail(textPath + ": cannot be read");
  std::string encoded;
  size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    std::string cp, why;
    if (!ToCp852(line, cp, why)) Fail(textPath + ":" + std::to_string(number) + ": " + why);
    if (cp.size() > 255) {
      Fail(textPath + ":" + std::to_string(number) + ": the line is " +
           std::to_string(cp.size()) + " bytes long, more than 255");
    }
    encoded += maint::EncodeParamLine(cp);
    start = end + 1;
  }
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  if (!out) Fail(outPath + ": cannot be written");
  out.write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
  out.close();
  if (!out) Fail(outPath + ": cannot be written");
  return 0;
}

// A message box of the loader: its lines on standard error, answered at once.
platform::HeadlessTerminal* headless = nullptr;
void ReportBox() {
  std::string text;
  if (auto* d = dynamic_cast<ui::Dialog*>(ui::TopWindow)) {
    for (const std::string& l : d->Lines) text += (text.empty() ? "" : " / ") + Utf8(l);
  }
  std::fprintf(stderr, "tr4: message: %s\n", text.c_str());
  if (headless) headless->ScriptBytes("\r");
}

int Show(const std::string& openUtf8) {
  const std::string open = platform::Utf8ToCp852(openUtf8) + " $NEMNYIT$";
  auto context = std::make_unique<maint::MaintContext>();
  if (!maint::OpenMaintContext(*context, open, nullptr, nullptr)) {
    Fail("\"" + openUtf8 +
         "\": no section read (no parameter file, no such section, no field, or keys "
         "without a record length)");
  }
  maint::MaintContext& c = *context;
  maint::SetFieldPages(c.Fields, c.FormWindow[3] - c.FormWindow[1] - 1);
  std::string out;
  for (size_t i = 0; i < c.Fields.size(); ++i) {
    const maint::FieldDef& f = c.Fields[i];
    auto n = [](long v) { return std::to_string(v); };
    out += n(static_cast<long>(i + 1)) + "\t" + Utf8(f.IsLabel() ? f.LabelText : f.Name) + "\t" +
           (f.IsLabel() ? std::string("label") : std::string(1, f.Kind)) + "\t" +
           std::string(1, f.Storage) + "\t" + n(f.Width) + "\t" + n(f.Decimals) + "\t" +
           n(f.WorkPos) + "\t" + n(f.FilePos) + "\t" + n(f.StoreLen) + "\t" + n(f.Column) +
           "\t" + n(f.Row) + "\t" + n(f.Page) + "\t" + n(f.InputMode) + "\t" + n(f.Mandatory) +
           "\t" + n(f.InSearchFile) + "\t" + n(f.SearchPos) + "\n";
  }
  for (int k = 1; k <= c.KeyCount; ++k) {
    const maint::KeyDef& key = c.Keys[static_cast<size_t>(k - 1)];
    std::string parts;
    for (int i = 0; i < key.PartCount; ++i)
      parts += (i ? "," : "") + std::to_string(key.Parts[static_cast<size_t>(i)]);
    out += "key " + std::to_string(k) + " " + std::to_string(key.Length) + " " +
           std::to_string(key.Duplicates) + " " + parts + "\n";
  }
  auto four = [](const std::array<int16_t, 4>& w) {
    return std::to_string(w[0]) + " " + std::to_string(w[1]) + " " + std::to_string(w[2]) + " " +
           std::to_string(w[3]);
  };
  out += "reclen " + std::to_string(c.RecLen) + "\n";
  out += "worklen " + std::to_string(c.WorkLen) + "\n";
  out += "searchlen " + std::to_string(c.SearchLen) + "\n";
  out += "formwindow " + four(c.FormWindow) + "\n";
  out += "listwindow " + four(c.ListWindow) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  maint::CloseMaintContext(c);
  return 0;
}

int Rebuild(const std::string& openUtf8) {
  const std::string open = platform::Utf8ToCp852(openUtf8);
  if (text::WordCount(open) < 2) Fail("usage: tr4 rebuild \"name[/section] data [index2 [index3]]\"");
  const std::string param = text::WordOf(open, 1);
  const std::string data = text::WordOf(open, 2);
  std::string indexes = data;
  for (int i = 3; i <= text::WordCount(open); ++i) indexes += " " + text::WordOf(open, i);
  const std::string base = param.substr(0, param.find('/'));
  if (!platform::FileExists(settings::LocateDataFile(base + ".pr4"))) {
    Fail(Utf8(base) + ".pr4 does not exist (the rebuild asks for it beside " + Utf8(base) +
         ".tr4)");
  }
  // The progress and the engine's questions want the real terminal.
  auto real = platform::MakePosixTerminal();
  const bool onTerminal = real->Start();
  std::unique_ptr<platform::Terminal> previous;
  if (onTerminal) {
    previous = platform::SetTerminal(std::move(real));
    platform::InvalidateScreen();
    platform::RefreshScreen();
    ui::BeforeWaitHook = nullptr;
  }
  std::vector<engine::RebuildState> runs;
  const maint::IndexRebuildResult r = maint::RebuildIndexes(true, param, data, indexes, &runs);
  if (onTerminal) {
    platform::CurrentTerminal().Stop();
    platform::SetTerminal(std::move(previous));
    ui::BeforeWaitHook = ReportBox;
  }
  if (r == maint::IndexRebuildResult::BadSection) Fail("\"" + openUtf8 + "\": no section read");
  if (runs.empty()) Fail("no index named: the section has no key with a length");
  bool all = true;
  for (const engine::RebuildState& s : runs) {
    if (!s.Built) {
      all = false;
      std::printf("%s.idx: not built\n", Utf8(s.IndexName).c_str());
      continue;
    }
    std::printf("%s.idx: %d keys, %d records refused", Utf8(s.IndexName).c_str(), s.Added,
                s.Refused);
    if (s.Refused > 0) std::printf(" (listed in %s)", Utf8(s.ErrorFileName).c_str());
    std::printf("\n");
  }
  std::fflush(stdout);
  if (!all) Fail("an index was not built (numbers out of range, or the data file is missing)");
  // The search file is made anew from the data file as well: a program
  // stopped in the middle of a correction may have left a search record of
  // the record's old values where the counts cannot show it.
  maint::MaintContext c;
  if (maint::OpenMaintContext(c, open, nullptr, nullptr)) {
    if (c.SearchOpen) {
      maint::RebuildSearchFile(c, c.DataName);
      std::printf("%s.LDX: made anew\n", Utf8(c.DataName).c_str());
    }
    maint::CloseMaintContext(c);
  }
  std::fflush(stdout);
  return 0;
}

constexpr char kUsage[] =
    "usage: tr4 decode FILE | tr4 encode TEXTFILE FILE | tr4 show OPENSTRING | "
    "tr4 rebuild OPENSTRING\n"
    "       tr4 export OPENSTRING [--data FOLDER] [--format csv|jsonl] [--order N] [-o OUT]\n"
    "       tr4 import OPENSTRING IN [--data FOLDER] [--dry-run] [--update]\n"
    "       tr4 check OPENSTRING [FOLDER] | tr4 edit OPENSTRING [FOLDER]";

constexpr char kHelp[] =
    "\nThe tool for the writers of parameter files:\n"
    "  decode FILE           print an encoded parameter file as UTF-8 text\n"
    "  encode TEXTFILE FILE  write FILE from the UTF-8 lines of TEXTFILE\n"
    "  show OPENSTRING       print the field model of a section\n"
    "  rebuild OPENSTRING    rebuild the indexes (and search file) of a data file\n"
    "  export OPENSTRING     write the records as CSV or JSON Lines\n"
    "  import OPENSTRING IN  add (--update: also correct) records from CSV or JSON Lines\n"
    "  check OPENSTRING      check the indexes and search file against the data file\n"
    "  edit OPENSTRING       the record list and forms of the section on the terminal\n"
    "  --help                show this text and exit\n"
    "  --version             show the suite year and the build's version and exit\n"
    "OPENSTRING is \"name[/section] data [index2 [index3]]\". Exit code 0 on\n"
    "success, 1 with a one-line message on standard error. See tr4(1).\n";

void Usage() { Fail(kUsage); }

}  // namespace

int main(int argc, char** argv) {
  updater::AnswerHelpOrVersion(argc, argv, "tr4", std::string(kUsage) + "\n" + kHelp);
  // The record screens start the program on the terminal themselves.
  if (argc >= 2 && std::string_view(argv[1]) == "edit") tr4::EditRecords(argc, argv);
  platform::InstallExitSignalHandlers();
  auto t = std::make_unique<platform::HeadlessTerminal>();
  headless = t.get();
  platform::SetTerminal(std::move(t));
  headless->Start();
  platform::ScreenStart();
  ui::BeforeWaitHook = ReportBox;
  settings::StartRegistrySettings();
  // The engine's messages and progress are the toolkit's too.
  engine::ToolkitHost host;
  engine::SetHost(&host);
  engine::StartEngine();

  if (argc < 2) Usage();
  const std::string_view command = argv[1];
  int rc = tr4::RunDataCommand(argc, argv);
  if (rc >= 0) {
    // export, import or check ran
  } else if (command == "decode" && argc == 3) {
    rc = Decode(argv[2]);
  } else if (command == "encode" && argc == 4) {
    rc = Encode(argv[2], argv[3]);
  } else if (command == "show" && argc == 3) {
    rc = Show(argv[2]);
  } else if (command == "rebuild" && argc == 3) {
    rc = Rebuild(argv[2]);
  } else {
    Usage();
  }
  std::fflush(stdout);
  platform::StopProgram(rc);
}
