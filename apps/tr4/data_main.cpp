// The command lines of tr4's data commands.
#include "data_main.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "data_commands.h"
#include "platform/dos_path.h"
#include "section_files.h"
#include "settings/settings_files.h"

namespace tr4 {

namespace {

// Returns 1 so that callers can hand it straight back as the exit code.
int Usage(const char* text) {
  std::fprintf(stderr, "usage: %s\n", text);
  return 1;
}

// A path of the command line made absolute before the data folder is
// entered.
std::string Absolute(const std::string& path) {
  // If std::filesystem::absolute fails, the path is kept as typed; otherwise it is also lexically
  // normalised, so "a/./b/../c" becomes "a/c" under the current folder.
  std::error_code ec;
  const auto p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

// An empty folder means no folder was given, and the current folder stays. On failure
// EnterDataFolder's message is printed and the caller exits with 1.
bool Enter(const std::string& folder) {
  if (folder.empty()) return true;
  std::string error;
  if (EnterDataFolder(folder, error)) return true;
  std::fprintf(stderr, "tr4: %s\n", error.c_str());
  return false;
}

constexpr char kExportUsage[] =
    "tr4 export OPENSTRING [--data FOLDER] [--format csv|jsonl] [--order N] [-o OUT]";
constexpr char kImportUsage[] =
    "tr4 import OPENSTRING IN [--data FOLDER] [--dry-run] [--update]";

int Export(int argc, char** argv) {
  ExportOptions o;
  std::string folder, outPath;
  // argv[1] is "export" and argv[2] the open string, so options start at index 3.
  if (argc < 3) return Usage(kExportUsage);
  o.Open = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Each option that takes a value needs a following argument. Without one it falls through to
    // the usage text instead of reading past argv.
    const bool more = i + 1 < argc;
    if (a == "--data" && more) {
      folder = argv[++i];
    } else if (a == "--format" && more) {
      const std::string_view f = argv[++i];
      if (f == "csv") {
        o.Format = ExchangeFormat::Csv;
      } else if (f == "jsonl") {
        o.Format = ExchangeFormat::JsonLines;
      } else {
        return Usage(kExportUsage);
      }
    } else if (a == "--order" && more) {
      char* end = nullptr;
      o.Order = static_cast<int>(std::strtol(argv[++i], &end, 10));
      // Rejects an empty argument, trailing characters (with "12x", end stops at 'x') and negative
      // values.
      if (!*argv[i] || *end || o.Order < 0) return Usage(kExportUsage);
    } else if (a == "-o" && more) {
      outPath = Absolute(argv[++i]);
    } else {
      return Usage(kExportUsage);
    }
  }
  if (!Enter(folder)) return 1;
  // Progress output is on only when stderr is a terminal, so redirected error output gets no
  // progress text.
  o.Progress = isatty(STDERR_FILENO) != 0;
  if (outPath.empty()) return ExportRecords(o, stdout, stderr);
  // The export goes to a file beside OUT that takes OUT's name only when
  // it is whole.
  const std::string partial = outPath + ".part";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "tr4: %s: cannot be written\n", outPath.c_str());
    return 1;
  }
  int rc = ExportRecords(o, out, stderr);
  // A close failure overrides only a successful result, so an earlier error code from
  // ExportRecords is kept.
  if (std::fclose(out) != 0 && rc == 0) {
    std::fprintf(stderr, "tr4: %s: cannot be written\n", outPath.c_str());
    rc = 1;
  }
  std::error_code ec;
  if (rc == 0) {
    // OUT is replaced only after a whole export and a successful close.
    std::filesystem::rename(partial, outPath, ec);
    if (ec) {
      std::fprintf(stderr, "tr4: %s: cannot be written\n", outPath.c_str());
      rc = 1;
    }
  }
  // On any failure the partial file is removed. This overload reports errors through ec instead of
  // throwing.
  if (rc != 0) std::filesystem::remove(partial, ec);
  return rc;
}

int Import(int argc, char** argv) {
  ImportOptions o;
  std::string folder;
  if (argc < 4) return Usage(kImportUsage);
  o.Open = argv[2];
  // IN is made absolute here, before Enter, for the same reason as -o in export.
  o.Input = Absolute(argv[3]);
  for (int i = 4; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--data" && i + 1 < argc) {
      folder = argv[++i];
    } else if (a == "--dry-run") {
      o.DryRun = true;
    } else if (a == "--update") {
      o.Update = true;
    } else {
      return Usage(kImportUsage);
    }
  }
  if (!Enter(folder)) return 1;
  return ImportRecords(o, stdout, stderr);
}

int Check(int argc, char** argv) {
  // The check command takes its folder as a plain positional argument, not as --data.
  if (argc < 3 || argc > 4) return Usage("tr4 check OPENSTRING [FOLDER]");
  if (argc == 4 && !Enter(argv[3])) return 1;
  return CheckSection(argv[2], stdout, stderr);
}

}  // namespace

int RunDataCommand(int argc, char** argv) {
  // -1 tells the caller that argv[1] is not a data command, so it can try its other commands.
  if (argc < 2) return -1;
  const std::string_view command = argv[1];
  if (command != "export" && command != "import" && command != "check") return -1;
  // Parameter files are also looked for beside the program.
  settings::AddDataSearchFolder(settings::FolderOf(platform::ProgramFile(argv[0])));
  if (command == "export") return Export(argc, argv);
  if (command == "import") return Import(argc, argv);
  return Check(argc, argv);
}

}  // namespace tr4
