// maintstation: several stations at one customer file: the record browse and
// edit screen over it, a station that changes it without a screen, and a full
// check of its files (the tests of stopped and concurrent stations use them).
//
//   maintstation [DIR]                  the screen over VEVO.DAT, VEVO.IDX (code),
//                                    VEVONEV.idx (name) and VEVO.LDX in DIR
//                                    (the current folder by default; missing
//                                    files are made empty). Several programs
//                                    may show the same files at once.
//   maintstation browse [DIR]           the same files without a list: search,
//                                    then step through them
//   maintstation store DIR SEED JOURNAL [PREFIX]
//                                    another station without a screen: adds,
//                                    corrects (one record or a group of
//                                    three in a row) and removes records
//                                    whose code starts with PREFIX (K by
//                                    default) at random until it is stopped,
//                                    writing each change to JOURNAL before it
//                                    starts ("? A code name", "? M old new
//                                    name", "? D code") and "!" once it is
//                                    finished; JOURNAL is made once the files
//                                    are open. With MAINTSTATION_PAUSE=FILE
//                                    it waits between two changes while FILE
//                                    exists (FILE.ack exists meanwhile).
//   MAINTSTATION_STEP_PAUSE_US=N     every program above sleeps N microseconds
//                                    after each step of a change and of the
//                                    recovery of a stopped station's change,
//                                    so that a stop lands inside one
//   maintstation seed DIR N             adds the customers K001 .. KN (N of them)
//   maintstation verify DIR             checks that both indexes hold exactly the
//                                    keys of the live records and pass the
//                                    engine's full check, and that the search
//                                    file holds each live record's search
//                                    record; prints the live records ("code
//                                    name", by code). Exit 1 with the first
//                                    fault found on standard error.
//
// The parameter file maintstation.tr4 lies beside the program.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/screen.h"
#include "engine/data_file.h"
#include "engine/host.h"
#include "engine/index_check.h"
#include "engine/locking.h"
#include "engine/index_file.h"
#include "engine/journal.h"
#include "engine/status.h"
#include "maint/fields.h"
#include "maint/maint_screen.h"
#include "maint/param_file.h"
#include "maint/record_store.h"
#include "maint/search_file.h"
#include "maint/step_browse.h"
#include "platform/cp852.h"
#include "platform/dos_path.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "settings/registry_settings.h"
#include "settings/settings_files.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/console_setup.h"
#include "ui/header_line.h"
#include "updater/startup.h"

using namespace text::literals;

namespace {

std::string programFolder;  // DOS path of the program's folder

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "maintstation: %s\n", message.c_str());
  std::fflush(stderr);
  platform::StopProgram(1);
}

std::string DosOf(const std::filesystem::path& host) {
  std::string dos;
  if (!platform::DosPathOfHost(host.lexically_normal().string(), dos)) {
    Fail("no drive holds " + host.string());
  }
  return dos;
}

// Makes DIR the current folder and notes the program's folder.
void EnterFolders(const char* argv0, const char* dir) {
  std::error_code ec;
  const auto self = std::filesystem::canonical("/proc/self/exe", ec);
  programFolder = DosOf(ec ? std::filesystem::absolute(argv0).parent_path() : self.parent_path());
  if (dir && platform::ChangeFolder(DosOf(std::filesystem::absolute(dir))) != 0) {
    Fail(std::string("cannot enter ") + dir);
  }
  settings::SetDataSearchPath(programFolder);
}

std::string OpenString() {
  std::string folder = programFolder;
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder + "maintstation/VEVO VEVO VEVONEV";
}

std::unique_ptr<maint::MaintContext> OpenContext() {
  auto c = std::make_unique<maint::MaintContext>();
  if (!maint::OpenMaintContext(*c, OpenString(), nullptr, nullptr)) {
    Fail("the section VEVO of maintstation.tr4 does not open");
  }
  return c;
}

// MAINTSTATION_STEP_PAUSE_US: a sleep after every step of a change and of
// a recovery.
unsigned stepPause = 0;
void PauseAfterStep() {
  if (stepPause > 0) usleep(stepPause);
}
void PauseAfterChangeStep(maint::ChangeStep, int) { PauseAfterStep(); }
void InstallStepPause() {
  if (const char* s = std::getenv("MAINTSTATION_STEP_PAUSE_US")) {
    stepPause = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
  }
  if (stepPause == 0) return;
  maint::ChangeStepHook = PauseAfterChangeStep;
  engine::RecoveryStepHook = PauseAfterStep;
}

// The engine without a screen: notices to standard error, nobody answers.
void StartQuiet() {
  platform::InstallExitSignalHandlers();
  platform::ScreenStart();
  engine::SetHost(nullptr);
  settings::StartRegistrySettings();
  engine::StartEngine();
  InstallStepPause();
}

std::vector<uint8_t> NewWork(const maint::MaintContext& c) {
  std::vector<uint8_t> w(static_cast<size_t>(c.WorkLen), 0);
  maint::ClearWorkRecord(c.Fields, w);
  return w;
}

const maint::FieldDef& Field(const maint::MaintContext& c, const char* name) {
  for (const maint::FieldDef& f : c.Fields)
    if (f.Name == name) return f;
  Fail(std::string("no field ") + name);
}

std::string Text(const maint::MaintContext& c, const char* name, const std::vector<uint8_t>& w) {
  return text::TrimRight(maint::FieldEditText(Field(c, name), w));
}

void SetText(const maint::MaintContext& c, const char* name, std::vector<uint8_t>& w,
             const std::string& value) {
  const maint::FieldDef& f = Field(c, name);
  std::string v = value;
  v.resize(static_cast<size_t>(f.Width), ' ');
  std::copy(v.begin(), v.end(), w.begin() + f.WorkPos - 1);
}

// The live records: number -> work record.
std::map<int32_t, std::vector<uint8_t>> LiveRecords(maint::MaintContext& c) {
  std::map<int32_t, std::vector<uint8_t>> out;
  std::vector<uint8_t> rec(static_cast<size_t>(c.RecLen));
  const int32_t n = engine::FileLength(c.Data);
  for (int32_t r = 1; r < n; ++r) {
    engine::ReadRecord(c.Data, r, rec.data());
    if (!engine::RecordLive) continue;
    auto w = NewWork(c);
    maint::LoadFromFileRecord(c.Fields, rec, w);
    out.emplace(r, std::move(w));
  }
  return out;
}

// --- The screen -----------------------------------------------------------------

int Screen(int argc, char** argv, bool browse) {
  const char* dir = argc > 2 ? argv[2] : nullptr;
  updater::StartProgram(argc, argv);
  ui::TerminalMode = ui::TerminalModeFromEnvironment();
  ui::ConsoleSetup();
  ui::StartToolkitModule();
  EnterFolders(argv[0], dir);
  if (const char* station = std::getenv("MAINTDEMO_STATION")) settings::SetStationId(station);
  auto c = OpenContext();
  if (browse) c->ListWindow = {};
  console::FillRect(1, 1, 80, 25, 0xB1, 0x13);
  console::PutText(" maintstation: vevők karbantartása "_cp, 1, 2, 0x1E);
  console::SetTextAttr(0x1F);
  maint::ShowMaintScreen(*c);
  if (browse) {
    maint::BrowseMenu();
  } else {
    maint::MaintainRecords();
  }
  maint::HideMaintScreen();
  maint::CloseMaintContext(*c);
  ui::ConsoleShutdown();
  updater::EndProgram(0);
}

// --- The quiet store driver ---------------------------------------------------

// Waits while the pause file exists (between two changes: no lock held).
void WaitWhilePaused() {
  const char* pause = std::getenv("MAINTSTATION_PAUSE");
  if (!pause || !std::filesystem::exists(pause)) return;
  const std::string ack = std::string(pause) + ".ack";
  std::FILE* f = std::fopen(ack.c_str(), "w");
  if (f) std::fclose(f);
  while (std::filesystem::exists(pause)) usleep(2000);
  std::filesystem::remove(ack);
}

int Store(char** argv, const std::string& prefix) {
  StartQuiet();
  EnterFolders(argv[0], argv[2]);
  std::mt19937 random(static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
  auto context = OpenContext();
  // The journal appears once the files are open.
  std::FILE* journal = std::fopen(argv[4], "a");
  if (!journal) Fail(std::string("cannot write ") + argv[4]);
  maint::MaintContext& c = *context;
  maint::CurrentContext = &c;
  std::map<std::string, std::string> model;  // code -> name, of this prefix
  for (auto& [n, w] : LiveRecords(c)) {
    const std::string code = Text(c, "KOD", w);
    if (code.rfind(prefix, 0) == 0) model[code] = Text(c, "NEV", w);
  }
  auto note = [&](const std::string& line) {
    std::fputs((line + "\n").c_str(), journal);
    std::fflush(journal);
  };
  auto freeCode = [&] {
    for (;;) {
      char code[8];
      std::snprintf(code, sizeof code, "%s%03u", prefix.c_str(),
                    static_cast<unsigned>(random() % 300));
      if (!model.count(code)) return std::string(code);
    }
  };
  auto anyCode = [&] {
    auto it = model.begin();
    std::advance(it, static_cast<long>(random() % model.size()));
    return it->first;
  };
  auto name = [&] { return "NEV" + std::to_string(random() % 100000); };
  auto recordOf = [&](const std::string& code, std::vector<uint8_t>& work) -> int32_t {
    int32_t ref = 0;
    std::string key = code;
    key.resize(6, ' ');
    engine::FindKey(c.Indexes[0], ref, key);
    if (!engine::OpOk) Fail("the index lost " + code);
    engine::ReadRecordForUpdate(c.Data, ref, c.Record.data());
    maint::LoadFromFileRecord(c.Fields, c.Record, work);
    return ref;
  };
  auto correct = [&] {
    auto work = NewWork(c);
    const std::string code = anyCode();
    c.RecordNo = recordOf(code, work);
    const auto old = work;
    const std::string newCode = random() % 2 ? freeCode() : code, nev = name();
    SetText(c, "KOD", work, newCode);
    SetText(c, "NEV", work, nev);
    note("? M " + code + " " + newCode + " " + nev);
    if (!maint::UpdateRecordQuiet(old, work, false)) Fail("correction refused");
    model.erase(code);
    model[newCode] = nev;
  };
  for (;;) {
    WaitWhilePaused();
    const unsigned r = static_cast<unsigned>(random() % 11);
    auto work = NewWork(c);
    if (model.size() < 20 || r < 4) {
      const std::string code = freeCode(), nev = name();
      SetText(c, "KOD", work, code);
      SetText(c, "NEV", work, nev);
      note("? A " + code + " " + nev);
      if (maint::StoreNewRecordQuiet(work, false) <= 0) Fail("add refused");
      model[code] = nev;
    } else if (r < 7) {
      correct();
    } else if (r == 10) {
      // A group correction: three records in a row, each a change of its own.
      for (int i = 0; i < 3; ++i) {
        correct();
        if (i < 2) note("!");
      }
    } else {
      const std::string code = anyCode();
      c.RecordNo = recordOf(code, work);
      engine::UnlockRecord(c.Data, c.RecordNo);
      note("? D " + code);
      if (!maint::RemoveRecordQuiet(work, false)) Fail("removal refused");
      model.erase(code);
    }
    note("!");
  }
}

// --- Records to start from -----------------------------------------------------

int Seed(char** argv) {
  StartQuiet();
  EnterFolders(argv[0], argv[2]);
  auto context = OpenContext();
  maint::MaintContext& c = *context;
  maint::CurrentContext = &c;
  const int n = std::atoi(argv[3]);
  for (int i = 1; i <= n; ++i) {
    auto work = NewWork(c);
    char code[16];
    std::snprintf(code, sizeof code, "K%03d", i % 1000);
    SetText(c, "KOD", work, code);
    SetText(c, "NEV", work, "Vevő "_cp + std::to_string(i));
    SetText(c, "VAROS", work, "Pécs"_cp);
    maint::StoreNewRecordQuiet(work, false);
  }
  maint::CurrentContext = nullptr;
  maint::CloseMaintContext(c);
  engine::StopEngine();
  platform::StopProgram(0);
}

// --- The check ------------------------------------------------------------------------

int Verify(int argc, char** argv) {
  StartQuiet();
  if (argc < 3) Fail("usage: maintstation verify DIR");
  EnterFolders(argv[0], argv[2]);
  auto context = OpenContext();
  maint::MaintContext& c = *context;
  maint::CurrentContext = &c;
  const auto live = LiveRecords(c);
  for (int k = 1; k <= c.KeyCount; ++k) {
    engine::IndexFile& index = c.Indexes[static_cast<size_t>(k - 1)];
    const engine::IndexCheckResult r = engine::CheckIndex(index, &c.Data);
    if (!r.Faults.empty()) Fail("index " + std::to_string(k) + ": " + r.Faults.front());
    std::multiset<std::pair<std::string, int32_t>> want, have;
    const size_t length = static_cast<size_t>(c.Keys[static_cast<size_t>(k - 1)].Length);
    for (auto& [n, w] : live) want.insert({engine::NormaliseKey(maint::KeyValue(c, k, w)).substr(0, length), n});
    for (const engine::IndexEntry& e : r.Entries) have.insert({e.Key, e.Reference});
    if (want != have) Fail("index " + std::to_string(k) + " does not hold the keys of the live records");
  }
  if (c.SearchOpen) {
    if (engine::UsedRecords(c.Search) != engine::UsedRecords(c.Data) ||
        engine::FileLength(c.Search) != engine::FileLength(c.Data)) {
      Fail("the search file's counts differ from the data file's");
    }
    std::vector<uint8_t> rec(static_cast<size_t>(c.RecLen));
    std::vector<uint8_t> want(static_cast<size_t>(maint::SearchFileRecLen(c)));
    std::vector<uint8_t> have(want.size());
    for (auto& [n, w] : live) {
      engine::ReadRecord(c.Data, n, rec.data());
      std::fill(want.begin(), want.end(), 0);
      maint::BuildSearchRecord(c, rec, want, c.RecLen);
      engine::ReadRecord(c.Search, n, have.data());
      if (want != have) Fail("the search record of record " + std::to_string(n) + " differs");
    }
  }
  std::vector<std::string> lines;
  for (auto& [n, w] : live) lines.push_back(Text(c, "KOD", w) + " " + Text(c, "NEV", w));
  std::sort(lines.begin(), lines.end());
  for (const std::string& l : lines) std::printf("%s\n", platform::Cp852ToUtf8(l).c_str());
  std::fflush(stdout);
  maint::CurrentContext = nullptr;
  maint::CloseMaintContext(c);
  engine::StopEngine();
  platform::StopProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "store") {
    if (argc != 5 && argc != 6) Fail("usage: maintstation store DIR SEED JOURNAL [PREFIX]");
    return Store(argv, argc == 6 ? argv[5] : "K");
  }
  if (command == "verify") return Verify(argc, argv);
  if (command == "seed") {
    if (argc != 4) Fail("usage: maintstation seed DIR N");
    return Seed(argv);
  }
  if (command == "browse") return Screen(argc, argv, true);
  if (argc > 2) Fail("usage: maintstation [DIR] | browse [DIR] | seed DIR N | store DIR SEED JOURNAL [PREFIX] | verify DIR");
  // "maintstation DIR": the argument is the folder.
  if (argc == 2) {
    char* args[] = {argv[0], const_cast<char*>("show"), argv[1], nullptr};
    return Screen(3, args, false);
  }
  return Screen(argc, argv, false);
}
