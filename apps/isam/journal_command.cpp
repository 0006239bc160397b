// isam check's journal finding and isam recover (journal_command.h).
#include "journal_command.h"

#include <cstdio>
#include <filesystem>

#include "engine/data_file.h"
#include "engine/journal.h"
#include "platform/cp852.h"
#include "platform/dos_dir.h"
#include "platform/dos_path.h"

namespace isam_journal {

namespace {

std::string Utf8(std::string_view cp852) { return platform::Cp852ToUtf8(cp852); }

// Keeps the path up to and including its last backslash or colon: "C:\DATA\X.IDX" gives
// "C:\DATA\", "C:X.IDX" gives "C:", and a bare name gives an empty string, which ReportPending
// turns into ".".
std::string FolderOf(const std::string& dos) {
  const size_t cut = dos.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : dos.substr(0, cut + 1);
}

// Two DOS spellings of one file match because the resolved host paths are compared; a path that
// does not resolve never matches.
bool SameFile(const std::string& a, const std::string& b) {
  platform::HostPath pa, pb;
  return platform::ResolvePath(a, pa) == 0 && platform::ResolvePath(b, pb) == 0 &&
         pa.Path == pb.Path;
}

const char* KindText(char kind) {
  switch (kind) {
    case 'A': return "an add";
    case 'M': return "a correction";
    case 'D': return "a removal";
    case 'P': return "a change of the index tree";
  }
  return "a change";
}

// A drive-letter argument is only converted to code page 852; any other is made absolute and
// normalised on the host first.
bool DosFolder(const std::string& arg, std::string& dos) {
  if (arg.size() >= 2 && arg[1] == ':') {
    dos = platform::Utf8ToCp852(arg);
  } else {
    std::error_code ec;
    const std::filesystem::path host = std::filesystem::absolute(arg, ec);
    if (ec || !platform::DosPathOfHost(host.lexically_normal().string(), dos)) return false;
  }
  // The folder always ends in a backslash or colon, so that file names can be appended to it
  // directly.
  if (dos.empty() || (dos.back() != '\\' && dos.back() != ':')) dos += '\\';
  return true;
}

}  // namespace

int ReportPending(const std::string& dosFile, const isam_index::Streams& io) {
  const std::string folder = FolderOf(dosFile);
  std::vector<engine::PendingBlock> pending;
  std::string why;
  if (!engine::FindPendingBlocks(folder.empty() ? "." : folder, pending, why)) {
    std::fprintf(io.Out, "the change journal of this folder cannot be read: %s\n",
                 Utf8(why).c_str());
    return 1;
  }
  int lines = 0;
  for (const engine::PendingBlock& p : pending) {
    // A record change touches its data file and every index of it; the
    // block names the data file, so it is reported for every file of the
    // folder checked (the indexes it names are not all listed).
    const bool touches = !p.Problem.empty() || p.Kind != 'P' || SameFile(p.FileName, dosFile);
    if (!touches) continue;
    if (!p.Problem.empty()) {
      std::fprintf(io.Out, "change journal, slot %d: %s\n", p.Slot, Utf8(p.Problem).c_str());
    } else if (p.Kind == 'P') {
      std::fprintf(io.Out, "pending change journal: station %s stopped during %s of %s\n",
                   Utf8(p.Station).c_str(), KindText(p.Kind), Utf8(p.FileName).c_str());
    } else {
      std::fprintf(io.Out,
                   "pending change journal: station %s stopped during %s of record %d of %s\n",
                   Utf8(p.Station).c_str(), KindText(p.Kind), p.Record,
                   Utf8(p.FileName).c_str());
    }
    ++lines;
  }
  // The advice is printed once, after all findings, and names the same folder that was searched.
  if (lines > 0) {
    std::fprintf(io.Out,
                 "the files are not checked: `isam recover %s` (or opening them in a program) "
                 "finishes or undoes the change first\n",
                 Utf8(folder.empty() ? "." : folder).c_str());
  }
  // Check stops before opening the index whenever this count is above 0.
  return lines;
}

int Recover(const std::vector<std::string>& args, const isam_index::Streams& io) {
  if (args.size() != 2) {
    std::fprintf(io.Err, "usage: isam recover FOLDER\n");
    return 1;
  }
  std::string dos;
  if (!DosFolder(args[1], dos)) {
    std::fprintf(io.Err, "isam: %s: no drive holds this path\n", args[1].c_str());
    return 1;
  }
  if (!platform::FolderExists(dos)) {
    std::fprintf(io.Err, "isam: %s: no such folder\n", args[1].c_str());
    return 1;
  }
  // The engine's Recovered count is cumulative, so only the difference across RecoverFolder is
  // reported: 3 before and 5 after gives "2 pending changes".
  const int64_t before = engine::JournalCounts().Recovered;
  std::vector<std::string> problems;
  engine::RecoverFolder(dos, &problems);
  const int64_t applied = engine::JournalCounts().Recovered - before;
  for (const std::string& p : problems) {
    std::fprintf(io.Err, "isam: change journal, %s\n", Utf8(p).c_str());
  }
  std::fprintf(io.Out, "%lld pending change%s of stopped stations applied\n",
               static_cast<long long>(applied), applied == 1 ? "" : "s");
  // Any block that could not be applied makes the exit code 1, even if others were applied.
  return problems.empty() ? 0 : 1;
}

}  // namespace isam_journal
