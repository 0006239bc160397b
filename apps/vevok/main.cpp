// vevok, the customer register ("Vevő-nyilvántartás"): a program of the
// suite's kind over a customer file.
//
//   vevok [FOLDER]                 the program over the register in FOLDER
//                                  (the current folder by default; missing
//                                  files are made empty)
//   vevok --sample [N] [FOLDER]    writes N sample customers (10,000 by
//                                  default) into an empty register in FOLDER
//                                  (made when missing) without a screen, then
//                                  checks its indexes; prints the count, the
//                                  time taken and the records per second
//
// The parameter file VEVO.tr4 (and VEVO.pr4, which the index rebuild asks
// for) lies in the program's folder; so does its settings file prog.res,
// which keeps the password and the settings form's values, unless the
// program's folder is not writable: then it lies in the user's own folder
// for the program (settings/settings_files.h).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "engine/host.h"
#include "engine/status.h"
#include "maint/param_file.h"
#include "maint/record_store.h"
#include "platform/dos_path.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "register.h"
#include "sample.h"
#include "screens.h"
#include "settings/registry_settings.h"
#include "settings/settings_files.h"
#include "updater/program_info.h"
#include "updater/startup.h"

namespace {

// The message is written once the terminal is back (when the screen was
// taken it would vanish with the alternate screen).
[[noreturn]] void Fail(const std::string& message) {
  platform::SetExitReport(("vevok: " + message + "\n").c_str());
  platform::StopProgram(1);
}

// Makes the folder (made when missing) the current folder.
void EnterFolder(const char* folder, bool make) {
  if (!folder) return;
  std::error_code ec;
  if (make) std::filesystem::create_directories(folder, ec);
  const auto host = std::filesystem::absolute(folder, ec).lexically_normal();
  std::string dos;
  if (!std::filesystem::is_directory(host, ec)) Fail(std::string("no such folder: ") + folder);
  if (!platform::DosPathOfHost(host.string(), dos)) Fail("no drive holds " + host.string());
  if (platform::ChangeFolder(dos) != 0) Fail(std::string("cannot enter ") + folder);
}

bool IsCount(const char* s) {
  if (!s || !*s) return false;
  for (const char* p = s; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

int Sample(int argc, char** argv) {
  long count = 10000;
  int next = 2;
  if (next < argc && IsCount(argv[next])) count = std::strtol(argv[next++], nullptr, 10);
  const char* folder = next < argc ? argv[next++] : nullptr;
  if (next < argc) Fail("usage: vevok --sample [N] [FOLDER]");
  if (count < 1 || count > 9999999) Fail("the count must be 1 .. 9999999");

  // The engine without a screen: notices go to standard error.
  platform::InstallExitSignalHandlers();
  platform::ScreenStart();
  engine::SetHost(nullptr);
  settings::StartRegistrySettings();
  engine::StartEngine();
  settings::SetDataSearchPath(settings::FolderOf(platform::ProgramFile(argv[0])));
  EnterFolder(folder, true);

  auto context = std::make_unique<maint::MaintContext>();
  if (!vevok::OpenRegister(*context)) Fail("the section VEVO of VEVO.tr4 does not open");
  maint::MaintContext& c = *context;
  if (engine::UsedRecords(c.Data) > 0) {
    Fail("the folder holds customers already; sample data goes into an empty register");
  }
  const auto start = std::chrono::steady_clock::now();
  vevok::SampleMaker maker;
  std::vector<uint8_t> work(static_cast<size_t>(c.WorkLen));
  // On a terminal the count so far shows every 1,000 customers.
  const bool showProgress = isatty(STDERR_FILENO) != 0;
  std::fprintf(stderr, "vevok: writing %ld sample customers ...\n", count);
  for (long i = 1; i <= count; ++i) {
    if (showProgress && i % 1000 == 0) std::fprintf(stderr, "\r%ld", i);
    vevok::FillWork(c, maker.Next(static_cast<int32_t>(i)), work);
    if (maint::StoreNewRecordQuiet(work, false) <= 0 || !engine::OpOk) {
      Fail("customer " + std::to_string(i) + " was not stored");
    }
  }
  engine::FlushFile(c.Data);
  if (c.SearchOpen) engine::FlushFile(c.Search);
  if (showProgress) std::fprintf(stderr, "\r");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::vector<std::string> faults = vevok::CheckRegister(c);
  for (const std::string& f : faults) std::fprintf(stderr, "vevok: %s\n", f.c_str());
  std::printf("%ld customers in %.2f s (%.0f records/s); indexes %s\n", count, seconds,
              seconds > 0 ? static_cast<double>(count) / seconds : 0.0,
              faults.empty() ? "checked, sound" : "FAULTY");
  std::fflush(stdout);
  maint::CurrentContext = nullptr;
  maint::CloseMaintContext(c);
  engine::StopEngine();
  platform::StopProgram(faults.empty() ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  updater::AnswerHelpOrVersion(argc, argv, "vevok",
      "usage: vevok [FOLDER]\n"
      "       vevok --sample [N] [FOLDER]\n"
      "The customer register: keeps the customers of the register in FOLDER (the\n"
      "current folder by default; missing files are made empty) on a full screen.\n"
      "  --sample [N]  write N sample customers (10,000 by default) into an empty\n"
      "                register without a screen, then check its indexes\n"
      "  --help        show this text and exit\n"
      "  --version     show the suite year and the build's version and exit\n"
      "The settings and the password are kept in prog.res beside the program, or,\n"
      "when the program's folder is not writable (an installed program), in\n"
      "$XDG_CONFIG_HOME/vantor/vevok/ (~/.config/vantor/vevok/ by default).\n"
      "See vevok(1).");
  if (argc > 1 && std::strcmp(argv[1], "--sample") == 0) return Sample(argc, argv);
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(stderr, "usage: vevok [FOLDER] | vevok --sample [N] [FOLDER]\n");
    return 2;
  }
  if (argc == 2) {
    std::error_code ec;
    if (!std::filesystem::is_directory(argv[1], ec)) {
      std::fprintf(stderr, "vevok: no such folder: %s\n", argv[1]);
      return 1;
    }
  }
  updater::StartProgram(argc, argv);
  EnterFolder(argc == 2 ? argv[1] : nullptr, false);
  vevok::RunProgram();
  updater::EndProgram(0);
}
