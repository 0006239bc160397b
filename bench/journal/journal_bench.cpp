// What the change journal costs, in one run:
//   W1  N customers added through the maintenance layer (StoreNewRecordQuiet:
//       data file, code index, name index, search file), one change each
//   W4  every second of them removed again (RemoveRecordQuiet)
// with the journal off, on (the default) and durable (synced: a smaller N,
// as every change waits for the disk twice), against SQLite doing the same
// to a table with a unique code index, a name index and a search table, one
// transaction per customer (WAL; synchronous OFF, and FULL beside the
// durable run). Then vevok's sample writer (customers per second) under the
// same three settings. Journal writes per change come from the engine's
// counters (record blocks and page blocks of index splits and merges).
//
// Usage: bench_journal [N]   (default 20000; durable runs take N / 10)
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../bench_support.h"
#include "../headless_engine.h"
#include "engine/journal.h"
#include "engine/status.h"
#include "maint/fields.h"
#include "maint/param_file.h"
#include "maint/record_store.h"
#include "platform/dos_path.h"
#include "settings/settings_files.h"

namespace fs = std::filesystem;

namespace {

// W1 and W4 hold wall-clock seconds for the whole add loop and the whole remove loop.
// WritesPerChange holds journal blocks per change; only EngineRun sets it, so SQLite runs leave it
// at 0.
struct Figures {
  double W1 = 0, W4 = 0;
  double WritesPerChange = 0;
};

enum class Mode { Off, On, Durable };
const char* ModeName(Mode m) {
  return m == Mode::Off ? "journal off" : m == Mode::On ? "journal on" : "durable";
}

// Set once in main from /proc/self/exe before any child starts. EngineRun and the sample writer
// copy their files from here.
fs::path binFolder;

// Scatters i into a six-digit code so adds do not arrive in key order. For example, i=1 gives
// 7919, which is "007919", and i=200 gives 1583800 % 1000003 = 583797, which is "583797".
std::string Code(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "%06d", (i * 7919) % 1000003 % 1000000);
  return b;
}

// The engine's side in a child process: the figures go back through fd.
Figures EngineRun(Mode mode, int n, const fs::path& folder) {
  // Each mode gets its own folder holding a copy of maintstation.tr4. The chdir makes the engine's
  // relative names resolve there. Every failing step ends the child with its own _exit code (22 to
  // 25), so the parent can tell which step failed.
  fs::create_directories(folder);
  fs::copy_file(binFolder / "maintstation.tr4", folder / "maintstation.tr4",
                fs::copy_options::overwrite_existing);
  if (chdir(folder.c_str()) != 0) _exit(22);
  platform::ResetDosNamespace();
  bench::StartHeadlessEngine();
  // Both settings are made before the context is opened. Off disables the journal, On enables it,
  // and Durable also sets JournalDurable.
  engine::SetJournal(mode != Mode::Off);
  engine::JournalDurable = mode == Mode::Durable;
  settings::SetDataSearchPath(bench::DosOf(folder));
  auto c = std::make_unique<maint::MaintContext>();
  std::string open = bench::DosOf(folder);
  // The open string is the DOS folder with a trailing backslash, followed by blank-separated
  // words. That is why main names the folders without blanks.
  if (open.back() != '\\') open += '\\';
  if (!maint::OpenMaintContext(*c, open + "maintstation/VEVO VEVO VEVONEV", nullptr, nullptr)) {
    _exit(23);
  }
  // The store and remove calls take no context argument, so the context is made current before the
  // loops. It is cleared again before it is closed.
  maint::CurrentContext = c.get();
  std::vector<uint8_t> work(static_cast<size_t>(c->WorkLen));
  std::vector<int32_t> numbers(static_cast<size_t>(n));
  // Refills the work record from i alone, so the remove loop rebuilds exactly the fields stored
  // for i. For example, with n=20000 and i=1000, the name is "Vevo " + 31000 % 20000, which is
  // "Vevo 11000".
  auto fill = [&](int i) {
    maint::ClearWorkRecord(c->Fields, work);
    bench::SetField(*c, "KOD", work, Code(i));
    bench::SetField(*c, "NEV", work, "Vevo " + std::to_string(i * 31 % n));
    bench::SetField(*c, "VAROS", work, "Pecs");
  };
  Figures f;
  // Counters are read just before the first loop and just after the second. Opening the context
  // therefore adds nothing to WritesPerChange.
  const auto before = engine::JournalCounts();
  double t = bench::Now();
  for (int i = 0; i < n; ++i) {
    fill(i);
    // The record number is kept for the remove loop, and any value of 0 or below counts as a
    // failed store.
    numbers[static_cast<size_t>(i)] = maint::StoreNewRecordQuiet(work, false);
    if (numbers[static_cast<size_t>(i)] <= 0) _exit(24);
  }
  f.W1 = bench::Now() - t;
  t = bench::Now();
  // Only even i are removed, so n=20000 gives 10000 removals, each addressed by RecordNo together
  // with the refilled fields.
  for (int i = 0; i < n; i += 2) {
    fill(i);
    c->RecordNo = numbers[static_cast<size_t>(i)];
    if (!maint::RemoveRecordQuiet(work, false)) _exit(25);
  }
  f.W4 = bench::Now() - t;
  const auto after = engine::JournalCounts();
  // One change per add plus one per removal. For example, n=20000 gives 30000 changes, which
  // divides the summed record and page blocks.
  const double changes = n + n / 2.0;
  f.WritesPerChange = static_cast<double>(after.RecordBlocks - before.RecordBlocks +
                                          after.PageBlocks - before.PageBlocks) /
                      changes;
  maint::CurrentContext = nullptr;
  maint::CloseMaintContext(*c);
  engine::StopEngine();
  return f;
}

using bench::Check;

// full selects synchronous FULL for the durable row. Table s plays the search file, keyed by v's
// rowid, and the unique index vk mirrors the code index.
Figures SqliteRun(bool full, int n, const fs::path& folder) {
  fs::create_directories(folder);
  sqlite3* db = nullptr;
  Check(sqlite3_open((folder / "bench.db").c_str(), &db), db);
  Check(sqlite3_exec(db,
                     full ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                          : "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;",
                     nullptr, nullptr, nullptr),
        db);
  Check(sqlite3_exec(db,
                     "CREATE TABLE v(kod TEXT NOT NULL, nev TEXT, varos TEXT, rest BLOB);"
                     "CREATE UNIQUE INDEX vk ON v(kod); CREATE INDEX vn ON v(nev);"
                     "CREATE TABLE s(id INTEGER PRIMARY KEY, text BLOB);",
                     nullptr, nullptr, nullptr),
        db);
  sqlite3_stmt *ins = nullptr, *sins = nullptr, *del = nullptr, *sdel = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO v(kod, nev, varos, rest) VALUES(?,?,?,zeroblob(20))",
                           -1, &ins, nullptr),
        db);
  Check(sqlite3_prepare_v2(db, "INSERT INTO s(id, text) VALUES(?, ?)", -1, &sins, nullptr), db);
  // RETURNING hands back the removed row's rowid so the matching search row can be deleted in the
  // same transaction.
  Check(sqlite3_prepare_v2(db, "DELETE FROM v WHERE kod = ? RETURNING rowid", -1, &del, nullptr),
        db);
  Check(sqlite3_prepare_v2(db, "DELETE FROM s WHERE id = ?", -1, &sdel, nullptr), db);
  Figures f;
  double t = bench::Now();
  for (int i = 0; i < n; ++i) {
    const std::string code = Code(i), name = "Vevo " + std::to_string(i * 31 % n);
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    // SQLITE_TRANSIENT makes SQLite copy the text, because code and name die at the end of each
    // iteration. The literal "Pecs" can stay SQLITE_STATIC.
    sqlite3_bind_text(ins, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 3, "Pecs", -1, SQLITE_STATIC);
    Check(sqlite3_step(ins), db);
    sqlite3_reset(ins);
    sqlite3_bind_int64(sins, 1, sqlite3_last_insert_rowid(db));
    const std::string text = code + name;
    sqlite3_bind_text(sins, 2, text.c_str(), -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(sins), db);
    sqlite3_reset(sins);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  }
  f.W1 = bench::Now() - t;
  t = bench::Now();
  for (int i = 0; i < n; i += 2) {
    const std::string code = Code(i);
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_bind_text(del, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    // The first step must yield the returned row; 31 exits when no row with that code exists. The
    // second step runs the statement to its end before the reset.
    if (sqlite3_step(del) != SQLITE_ROW) _exit(31);
    const sqlite3_int64 id = sqlite3_column_int64(del, 0);
    Check(sqlite3_step(del), db);
    sqlite3_reset(del);
    sqlite3_bind_int64(sdel, 1, id);
    Check(sqlite3_step(sdel), db);
    sqlite3_reset(sdel);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  }
  f.W4 = bench::Now() - t;
  for (sqlite3_stmt* s : {ins, sins, del, sdel}) sqlite3_finalize(s);
  sqlite3_close(db);
  return f;
}

// Collects everything the command writes to standard output. If popen fails, it returns an empty
// string.
std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// vevok's sample writer with the engine setting in a registry of its own.
std::string SampleLine(const fs::path& work, const char* name, const char* value, int n) {
  // Each setting gets its own config folder, and XDG_CONFIG_HOME points vevok at it. A null value
  // leaves the section empty, so the run uses the default ("journal on").
  const fs::path config = work / (std::string("config-") + name);
  fs::create_directories(config / "vantor");
  {
    std::ofstream reg(config / "vantor" / "registry");
    reg << "[Software\\Vantor\\Engine]\n";
    if (value) reg << value << "\n";
  }
  const fs::path data = work / (std::string("sample-") + name);
  std::string line = Run("XDG_CONFIG_HOME=" + config.string() + " " + (work / "prg" / "vevok").string() +
                         " --sample " + std::to_string(n) + " " + data.string() + " 2>/dev/null");
  // Only the single trailing newline is removed, so the printed line stays on one row.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  // A given N is raised to at least 1000, and a non-numeric argument becomes 0 and then 1000.
  // durableN is a tenth with a floor of 200; for example, 20000 gives 2000 and 1000 gives 200.
  const int n = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 20000;
  const int durableN = std::max(200, n / 10);
  binFolder = fs::canonical("/proc/self/exe").parent_path();
  char tmpl[] = "/tmp/vantor-bench-journal-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path work = tmpl;
  std::printf("whole record changes with the change journal: %d customers (durable: %d)\n", n,
              durableN);
  std::fflush(stdout);
  Figures eng[3];
  const Mode modes[3] = {Mode::Off, Mode::On, Mode::Durable};
  // Each mode runs in a child of its own, so the terminal, host and journal settings start fresh
  // and cannot carry over between runs.
  for (int m = 0; m < 3; ++m) {
    const int count = modes[m] == Mode::Durable ? durableN : n;
    // Folder names without blanks: an open string's words are blank-separated.
    const std::string name = "engine" + std::to_string(m);
    eng[m] = bench::InChild<Figures>([&] { return EngineRun(modes[m], count, work / name); });
  }
  const Figures sqlOff = bench::InChild<Figures>([&] { return SqliteRun(false, n, work / "sqlite-off"); });
  // The FULL run uses durableN customers so that it pairs with the durable engine row in the
  // table.
  const Figures sqlFull = bench::InChild<Figures>([&] { return SqliteRun(true, durableN, work / "sqlite-full"); });
  std::printf("%-14s %9s %9s %11s %11s %9s %9s %14s\n", "engine", "W1 us/op", "W4 us/op",
              "SQLite W1", "SQLite W4", "ratio W1", "ratio W4", "journal w/chg");
  for (int m = 0; m < 3; ++m) {
    const int count = modes[m] == Mode::Durable ? durableN : n;
    const Figures& s = modes[m] == Mode::Durable ? sqlFull : sqlOff;
    // Times become microseconds per operation. The removals number count / 2, so W1 = 2.0 s over
    // 20000 adds gives 100 us/op.
    const double w1 = eng[m].W1 / count * 1e6, w4 = eng[m].W4 / (count / 2) * 1e6;
    const double s1 = s.W1 / count * 1e6, s4 = s.W4 / (count / 2) * 1e6;
    std::printf("%-14s %9.1f %9.1f %11.1f %11.1f %9.2f %9.2f %14.2f\n", ModeName(modes[m]), w1,
                w4, s1, s4, w1 / s1, w4 / s4, eng[m].WritesPerChange);
  }
  std::printf("SQLite: one transaction per customer, WAL, synchronous OFF (durable row: FULL)\n");
  // A value of 1.00 means the journal costs nothing; 1.25 means a quarter more time than with the
  // journal off.
  std::printf("journal on / off: W1 %.2f, W4 %.2f\n", eng[1].W1 / eng[0].W1, eng[1].W4 / eng[0].W4);

  // vevok and its two data files are copied next to each other under work/prg, the path SampleLine
  // runs.
  fs::create_directories(work / "prg");
  for (const char* f : {"vevok", "VEVO.tr4", "VEVO.pr4"}) {
    fs::copy_file(binFolder / f, work / "prg" / f, fs::copy_options::overwrite_existing);
  }
  std::printf("vevok --sample (customers, time, rate):\n");
  std::printf("  journal off: %s\n", SampleLine(work, "off", "\"Journal\"=dword:00000000", n).c_str());
  std::printf("  journal on:  %s\n", SampleLine(work, "on", nullptr, n).c_str());
  std::printf("  durable:     %s\n", SampleLine(work, "durable", "\"Durable\"=dword:00000001", durableN).c_str());
  // The error_code overload keeps a failed cleanup from throwing at the end of the run.
  std::error_code ec;
  fs::remove_all(work, ec);
  return 0;
}
