// tr4: the tool for the people who write parameter files.
//
//   tr4 decode FILE
//       Prints each line of an encoded parameter file as UTF-8 text.
//   tr4 encode TEXTFILE FILE
//       Writes FILE from the UTF-8 lines of TEXTFILE (LF or CR LF). A line
//       longer than 255 bytes in code page 852, or holding a character code
//       page 852 lacks, is refused with its number and nothing is written.
//       FILE must not be TEXTFILE itself.
//   A folder, a FIFO or a device is refused as a file of either command.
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
//       field name...) go to standard error as "tr4: message: ...". A file
//       cut inside a line, a missing section and a section without fields
//       each get their own message and exit 1.
//   tr4 rebuild OPENSTRING
//       Rebuilds every index of the data file from the section's keys, with
//       the progress on the terminal: OPENSTRING is "name[/section] data
//       [index2 [index3]]" as for a maintenance screen; name.pr4 must exist,
//       and every key of the section needs its index file named (nothing is
//       rebuilt otherwise).
//       The search file (data + ".LDX"), when the section has one, is made
//       anew from the data file too.
//
// Exit code 0 on success, 1 with a one-line message on standard error
// otherwise.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "data_main.h"
#include "engine/alone.h"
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

// Why a path cannot be a file this tool reads or writes ("" when it can):
// a folder, a FIFO or a device is refused before it is opened (opening a
// FIFO waits for its other end; reading a folder fails inside the stream).
// A path that does not exist is fine for output only.
std::string NotAFile(const std::string& path, bool forOutput) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (st.type() == std::filesystem::file_type::not_found)
    return forOutput ? "" : "no such file";
  if (ec) return ec.message();
  if (std::filesystem::is_directory(st)) return "is a folder, not a file";
  if (!std::filesystem::is_regular_file(st)) return "is not a regular file (a FIFO or a device)";
  return "";
}

// The whole file; a failure ends the tool with its reason.
std::string ReadHostFile(const std::string& path) {
  if (const std::string why = NotAFile(path, false); !why.empty()) Fail(path + ": " + why);
  std::string bytes;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path + ": cannot be read");
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) Fail(path + ": cannot be read");
  } catch (const std::exception&) {
    Fail(path + ": cannot be read");
  }
  return bytes;
}

int Decode(const std::string& path) {
  const std::string bytes = ReadHostFile(path);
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
  if (const std::string why = NotAFile(outPath, true); !why.empty()) Fail(outPath + ": " + why);
  const std::string text = ReadHostFile(textPath);
  // Writing the encoded form over its own source would lose the source.
  std::error_code ec;
  if (std::filesystem::equivalent(textPath, outPath, ec)) {
    Fail(outPath + ": is the input file itself; name another output file");
  }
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
  try {
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (!out) Fail(outPath + ": cannot be written");
    out.write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
    out.close();
    if (!out) Fail(outPath + ": cannot be written");
  } catch (const std::exception&) {
    Fail(outPath + ": cannot be written");
  }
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

// The parameter file of an open string, found as the loader finds it, read
// whole and checked to its end: a failure ends the tool with the reason
// (missing, not readable, cut inside a line).
std::string ParamFileOf(const std::string& open, std::string& name, std::string& section) {
  std::string first = text::WordOf(open, 1);
  const size_t slash = first.find('/');
  name = first.substr(0, slash);
  section = slash == std::string::npos ? "" : text::UpperOem(first.substr(slash + 1));
  if (name.empty()) Fail("usage: the open string begins with the parameter file's name");
  const std::string file = settings::LocateDataFile(name + ".tr4");
  if (!platform::FileExists(file)) Fail(Utf8(name) + ".tr4: no such parameter file");
  std::string bytes;
  if (!maint::ReadParamFile(file, bytes)) Fail(Utf8(file) + ": cannot be read");
  size_t pos = 0;
  std::string line;
  int count = 0;
  while (maint::DecodeParamLine(bytes, pos, line)) ++count;
  if (pos < bytes.size()) {
    Fail(Utf8(file) + ": the file ends inside line " + std::to_string(count + 1) +
         " (cut short or damaged)");
  }
  return bytes;
}

// Why the loader read no section from a whole parameter file.
std::string WhyNoSection(const std::string& bytes, const std::string& name,
                         const std::string& section) {
  if (!section.empty()) {
    if (maint::FindSection(bytes, section) == std::string::npos) {
      return Utf8(name) + ".tr4 has no section " + Utf8(section);
    }
    return "section " + Utf8(section) + " of " + Utf8(name) +
           ".tr4 holds no field, or keys without a record length";
  }
  // Without a section the lines before the file's first section are read.
  size_t pos = 0;
  std::string line;
  while (maint::DecodeParamLine(bytes, pos, line)) {
    if (line.empty() || line[0] != '*') continue;
    const std::string first = Utf8(text::TrimRight(line.substr(1)));
    return "no section named, and the lines of " + Utf8(name) +
           ".tr4 before its first section (" + first + ") hold no field: name a section, as \"" +
           Utf8(name) + "/" + first + " ...\"";
  }
  return "the lines at the start of " + Utf8(name) +
         ".tr4 hold no field, or keys without a record length";
}

int Show(const std::string& openUtf8) {
  const std::string open = platform::Utf8ToCp852(openUtf8) + " $NEMNYIT$";
  std::string name, section;
  const std::string bytes = ParamFileOf(open, name, section);
  auto context = std::make_unique<maint::MaintContext>();
  if (!maint::OpenMaintContext(*context, open, nullptr, nullptr)) {
    Fail("\"" + openUtf8 + "\": " + WhyNoSection(bytes, name, section));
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
  // Every key's index must be named (as a record screen's open string names
  // them) before anything is rebuilt: a rebuild of some indexes would leave
  // the others and the search file behind and look like success.
  {
    std::string name, section;
    const std::string bytes = ParamFileOf(open, name, section);
    maint::MaintContext c;
    if (!maint::OpenMaintContext(c, open + " $NEMNYIT$", nullptr, nullptr)) {
      Fail("\"" + openUtf8 + "\": " + WhyNoSection(bytes, name, section));
    }
    const int named = text::WordCount(open) - 1;
    const int keys = c.KeyCount;
    maint::CloseMaintContext(c);
    if (named < keys) {
      Fail("\"" + openUtf8 + "\": the section has " + std::to_string(keys) +
           " keys: name the index file of each key after the data file (" +
           std::to_string(named) + " named); nothing was rebuilt");
    }
  }
  // The files are made anew without the change locks: no other station may
  // have one open, and none may open one until the search file is made too.
  engine::FilesAlone alone;
  std::vector<std::string> files = {data + ".dat", data + ".LDX"};
  for (int k = 1; k <= text::WordCount(indexes); ++k)
    files.push_back(text::WordOf(indexes, k) + ".idx");
  if (!alone.Claim(files)) {
    Fail(Utf8(data) + ": the data file or its indexes are open on " +
         std::to_string(alone.OtherStations()) +
         " other station(s); nothing was rebuilt (ask them to leave the program first)");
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
  if (!maint::OpenMaintContext(c, open, nullptr, nullptr)) {
    Fail("the indexes were rebuilt, but the files did not open again for the search file");
  }
  if (c.SearchOpen) {
    maint::RebuildSearchFile(c, c.DataName);
    std::printf("%s.LDX: made anew\n", Utf8(c.DataName).c_str());
  }
  maint::CloseMaintContext(c);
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
