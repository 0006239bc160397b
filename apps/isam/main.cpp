// isam: a command-line tool for the engine's data files.
//
//   isam info FILE RECLEN
//       The header of a data file and its counts, one "Name: value" a line:
//       FirstFree, FreeCount, RootPage, SlotCount, TransactionFlag,
//       SharedUsers (as stored) and LiveRecords (slots whose byte 4 is not 0).
//       The file is opened read-only and shared; nothing is changed. A
//       header that does not fit the file (a slot count beyond it, a free
//       chain starting outside it) is refused with exit 1.
//   isam keys INDEX KEYLEN [--dup]
//   isam check INDEX KEYLEN [--dup] [--data FILE RECLEN]
//   isam load DATA RECLEN INDEX KEYLEN [--dup] POS LEN
//       Index files: see index_commands.cpp.
//   isam rebuild "Datafile Indexfile Rh D Kp Kh [Kp Kh]..."
//       Rebuilds an index from its data file (rebuild_command.cpp).
//   isam reset-stuck MASK [EXCLUDED_PART [EXCLUDED_NAMES]]
//       Clears the transaction flag and the shared-user count left in the
//       headers of the matching files by stations that stopped, listing each
//       file. Names containing EXCLUDED_PART, or occurring in EXCLUDED_NAMES
//       ("JOG.DAT;JEL.DAT"), are skipped (case ignored).
//   isam locktest FOLDER [SECONDS]
//       Run on two workstations at once over a shared folder: checks the
//       locks and share modes between them (locktest_command.cpp).
//
// Paths are host paths (or DOS paths with a drive letter). Exit code 0 on
// success, 1 with a message on standard error otherwise; a fatal engine
// error ends with the engine's report and its code. The engine's notices go
// to standard error (its plain host); only a rebuild on a terminal takes the
// terminal's full screen.
#include "index_commands.h"
#include "locktest_command.h"
#include "rebuild_command.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/data_file.h"
#include "engine/errors.h"
#include "engine/host.h"
#include "engine/locking.h"
#include "engine/status.h"
#include "platform/cp852.h"
#include "platform/dos_dir.h"
#include "platform/dos_name.h"
#include "platform/dos_path.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "settings/registry_settings.h"
#include "updater/program_info.h"

namespace {

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "isam: %s\n", message.c_str());
  std::fflush(stderr);
  platform::StopProgram(1);
}

// A path of the command line (UTF-8, host or DOS form) as a DOS path in
// code page 852 naming the same file, absolute so that no search path is
// consulted.
std::string DosPathOf(std::string_view arg, bool pattern) {
  const std::string cp = platform::Utf8ToCp852(arg);
  if (arg.size() >= 2 && arg[1] == ':') return cp;
  std::error_code ec;
  std::filesystem::path host = std::filesystem::absolute(std::string(arg), ec);
  if (ec) Fail(std::string(arg) + ": " + ec.message());
  std::string name;
  if (pattern) {
    name = host.filename().string();
    host = host.parent_path();
  }
  std::string dos;
  if (!platform::DosPathOfHost(host.lexically_normal().string(), dos)) {
    Fail(std::string(arg) + ": no drive holds this path");
  }
  if (pattern) {
    if (dos.empty() || dos.back() != '\\') dos += '\\';
    dos += platform::Utf8ToCp852(name);
  }
  return dos;
}

void Print(const std::string& cp852) {
  const std::string utf8 = platform::Cp852ToUtf8(cp852);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

int Info(std::string_view fileArg, std::string_view recLenArg) {
  char* end = nullptr;
  const std::string recLenText(recLenArg);
  const long recLen = std::strtol(recLenText.c_str(), &end, 10);
  if (recLenText.empty() || *end != '\0' || recLen < engine::kMinRecLen ||
      recLen > engine::kMaxRecLen) {
    Fail("record length must be a number from 19 to 10000, not \"" + recLenText + "\"");
  }
  const std::string name = DosPathOf(fileArg, false);
  if (const std::string why = isam_index::SlotFileProblem(name, recLen); !why.empty()) {
    Fail(std::string(fileArg) + ": " + why);
  }
  platform::DirEntry entry;
  platform::GetFileInfo(name, entry);

  engine::SetOpenMode(engine::ModeReadOnly, 0);
  engine::DataFile f;
  engine::OpenDataFile(f, name, static_cast<int32_t>(recLen));
  engine::RestoreOpenMode();
  if (!engine::OpOk) {
    Fail(std::string(fileArg) + ": cannot open: " + isam_index::IoCodeText(engine::IoStatus));
  }
  // The stored header as it is now (the open keeps the transaction flag of
  // this program, not the file's).
  engine::RefreshHeader(f);
  // The header must describe this file: its slot count within the file
  // (another station's add writes the slot before the header counts it, so
  // the file may hold more), the free chain's start and length inside it.
  const int64_t fileSlots = static_cast<int64_t>(entry.Size / static_cast<uint64_t>(recLen));
  std::string wrong;
  if (f.SlotCount < 1 || f.SlotCount > fileSlots) {
    wrong = "SlotCount " + std::to_string(f.SlotCount) + " but the file holds " +
            std::to_string(fileSlots) + " slots";
  } else if (f.FirstFree != -1 && (f.FirstFree < 1 || f.FirstFree >= f.SlotCount)) {
    wrong = "FirstFree " + std::to_string(f.FirstFree) + " lies outside slots 1.." +
            std::to_string(f.SlotCount - 1);
  } else if (f.FreeCount < 0 || f.FreeCount >= f.SlotCount) {
    wrong = "FreeCount " + std::to_string(f.FreeCount) + " lies outside 0.." +
            std::to_string(f.SlotCount - 1);
  }
  if (!wrong.empty()) {
    engine::CloseDataFile(f);
    Fail(std::string(fileArg) + ": the header does not fit the file (" + wrong +
         "): not a data file of records of " + std::to_string(recLen) + " bytes, or damaged");
  }
  std::vector<uint8_t> buf(static_cast<size_t>(recLen));
  int64_t live = 0;
  for (int32_t r = 1; r < f.LiveSlots; ++r) {
    engine::ReadRecord(f, r, buf.data());
    live += engine::RecordLive;
  }
  std::printf("FirstFree: %d\nFreeCount: %d\nRootPage: %d\nSlotCount: %d\n", f.FirstFree,
              f.FreeCount, f.RootPage, f.SlotCount);
  std::printf("TransactionFlag: %d\nSharedUsers: %d\nLiveRecords: %lld\n", f.TransactionFlag ? 1 : 0,
              f.SharedUsers, static_cast<long long>(live));
  engine::CloseDataFile(f);
  return 0;
}

int ResetStuck(std::string_view maskArg, std::string_view part, std::string_view names) {
  const std::string mask = DosPathOf(maskArg, true);
  const size_t cut = mask.find_last_of('\\');
  const std::string folder = cut == std::string::npos ? "." : mask.substr(0, cut + 1);
  if (!platform::FolderExists(folder)) Fail(std::string(maskArg) + ": no such folder");
  const int n = engine::ResetStuckHeaders(mask, platform::Utf8ToCp852(part),
                                          platform::Utf8ToCp852(names),
                                          [](std::string_view s, bool endLine) {
                                            Print(std::string(s) + (endLine ? "\n" : ""));
                                          });
  if (n < 0) {
    std::fprintf(stderr, "isam: the files are open on %d other station(s); nothing was changed\n",
                 -n);
    return 1;
  }
  if (n == 0) std::printf("no file matches %s\n", std::string(maskArg).c_str());
  return 0;
}

constexpr char kUsage[] =
    "usage: isam info FILE RECLEN\n"
    "       isam keys INDEX KEYLEN [--dup]\n"
    "       isam check INDEX KEYLEN [--dup] [--data FILE RECLEN]\n"
    "       isam load DATA RECLEN INDEX KEYLEN [--dup] POS LEN\n"
    "       isam rebuild \"Datafile Indexfile Rh D Kp Kh [Kp Kh]...\"\n"
    "       isam reset-stuck MASK [EXCLUDED_PART [EXCLUDED_NAMES]]\n"
    "       isam locktest FOLDER [SECONDS]\n"
    "       isam recover FOLDER";

constexpr char kHelp[] =
    "\nShows, checks and repairs the suite's data and index files:\n"
    "  info         the header and the counts of a data file\n"
    "  keys         the keys of an index in order\n"
    "  check        the structure of an index (and its entries against the data)\n"
    "  load         builds an index from the records of a data file\n"
    "  rebuild      rebuilds an index from its data file\n"
    "  reset-stuck  clears what stopped stations left in the files' headers\n"
    "  recover      finishes or undoes the changes stopped stations left pending\n"
    "  locktest     run on two workstations at once: checks locks over a shared folder\n"
    "  --help       show this text and exit\n"
    "  --version    show the suite year and the build's version and exit\n"
    "Exit code 0 on success, 1 with a message on standard error. See isam(1).\n";

void Usage() { Fail(kUsage); }

}  // namespace

int main(int argc, char** argv) {
  updater::AnswerHelpOrVersion(argc, argv, "isam", std::string(kUsage) + "\n" + kHelp);
  platform::InstallExitSignalHandlers();
  // The headless screen, not even started: the engine's host is the plain
  // one, which needs no screen (a rebuild on a terminal takes the real one).
  platform::ScreenStart();
  engine::SetHost(nullptr);
  settings::StartRegistrySettings();
  engine::StartEngine();

  if (argc < 2) Usage();
  const std::string_view command = argv[1];
  int rc = 1;
  if (command == "info" && argc == 4) {
    rc = Info(argv[2], argv[3]);
  } else if (command == "keys" || command == "check" || command == "load" ||
             command == "recover") {
    rc = IndexCommand(argc, argv);
    if (rc == -1) Usage();
  } else if (command == "rebuild" && argc == 3) {
    rc = RebuildCommand(argv[2]);
  } else if (command == "locktest" && (argc == 3 || argc == 4)) {
    const int seconds = argc == 4 ? std::atoi(argv[3]) : 60;
    if (seconds < 1) Usage();
    rc = LockTestCommand(argv[2], seconds);
  } else if (command == "reset-stuck" && argc >= 3 && argc <= 5) {
    rc = ResetStuck(argv[2], argc > 3 ? argv[3] : "", argc > 4 ? argv[4] : "");
  } else {
    Usage();
  }
  std::fflush(stdout);
  engine::StopEngine();
  platform::StopProgram(rc);
}
