// Whole record changes of the customer register against SQLite, in one run:
//   store    N customers added through the maintenance layer's quiet
//            operations (StoreNewRecordQuiet): the data file, three key
//            indexes (code, unique; name; town and name), the search file
//            and its slot, the change journal on (its default)
//   correct  every customer found by its code, read for update and
//            corrected (UpdateRecordQuiet): a new name and town, so that two
//            keys and the search record change
//   delete   every customer found by its code and removed
//            (RemoveRecordQuiet)
// SQLite does the same with one table, three indexes (a unique one on the
// code, one on the name, one on town and name) and a search table keyed by
// the row, one transaction per customer, WAL, synchronous NORMAL.
//
// The engine's system calls per change come from the platform's counters:
// transfers (reads and writes), lock calls (lock tests among them), size
// queries and the rest; the journal's writes from its own counters.
//
// Usage: bench_changes [--page-cache=KiB] [N...]   (default 10000; 1000000
// as well when the environment has VANTOR_BENCH_LARGE=1, as ./run bench
// --large sets). --page-cache sets the engine's bound of kept pages per
// index (PageCacheLimit) instead of its default; --engine-only leaves
// SQLite out (for trying settings on the long runs).
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../bench_support.h"
#include "../headless_engine.h"
#include "engine/index_file.h"
#include "engine/journal.h"
#include "engine/status.h"
#include "maint/fields.h"
#include "maint/param_file.h"
#include "maint/record_store.h"
#include "platform/syscall_count.h"
#include "settings/settings_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPhases = 3;
const char* const kPhaseNames[kPhases] = {"store", "correct", "delete"};

struct Figures {
  double Seconds[kPhases] = {};
  platform::SyscallCounts Calls[kPhases];
  double JournalWrites[kPhases] = {};
  int64_t PageCacheKib = 0;
  int64_t PeakKib = 0;  // the process's largest resident size
};

fs::path binFolder;
int64_t pageCacheKib = -1;  // -1: the engine's default
bool engineOnly = false;

const char* const kSurnames[] = {"Kovács", "Szabó",  "Tóth",   "Nagy",  "Horváth", "Kiss",
                                 "Varga",  "Molnár", "Németh", "Farkas", "Balogh", "Papp",
                                 "Takács", "Juhász", "Lakatos", "Mészáros", "Oláh", "Simon"};
const char* const kGiven[] = {"Anna", "Béla",  "Csaba", "Dóra",   "Erzsébet", "Ferenc", "Gábor",
                              "Ilona", "János", "Katalin", "László", "Mária", "Péter", "Zsuzsa"};
const char* const kTowns[] = {"Budapest", "Debrecen", "Szeged", "Miskolc", "Pécs", "Győr",
                              "Nyíregyháza", "Kecskemét", "Székesfehérvár", "Szombathely",
                              "Szolnok", "Tatabánya", "Kaposvár", "Érd", "Veszprém", "Zalaegerszeg"};
template <size_t N>
const char* Pick(const char* const (&words)[N], int i) {
  return words[static_cast<size_t>(i) % N];
}

// Distinct seven-digit codes in a scattered order (9999991 is prime).
std::string Code(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "%07lld", static_cast<long long>(i) * 7919 % 9999991);
  return b;
}
std::string Name(int i, bool corrected) {
  return std::string(Pick(kSurnames, i)) + " " + Pick(kGiven, i / 18) + " " +
         std::to_string(i % 1000) + (corrected ? " ifj." : "");
}
std::string Town(int i, bool corrected) { return Pick(kTowns, corrected ? i / 7 + 3 : i / 3); }

// The UTF-8 literals above as the register stores them.
std::string Cp(const std::string& s) { return platform::Utf8ToCp852(s); }

class Span {
 public:
  Span() : calls_(platform::CurrentSyscallCounts()), journal_(engine::JournalCounts()) {}
  void End(Figures& f, int phase) const {
    f.Seconds[phase] = bench::Now() - start_;
    f.Calls[phase] = platform::CurrentSyscallCounts() - calls_;
    const auto j = engine::JournalCounts();
    f.JournalWrites[phase] =
        static_cast<double>(j.RecordBlocks - journal_.RecordBlocks + j.PageBlocks - journal_.PageBlocks);
  }

 private:
  platform::SyscallCounts calls_;
  engine::JournalFigures journal_;
  double start_ = bench::Now();
};

Figures EngineRun(int n, const fs::path& folder) {
  fs::create_directories(folder);
  fs::copy_file(binFolder / "VEVO.tr4", folder / "VEVO.tr4", fs::copy_options::overwrite_existing);
  if (chdir(folder.c_str()) != 0) _exit(22);
  platform::ResetDosNamespace();
  bench::StartHeadlessEngine();
  if (pageCacheKib >= 0) engine::PageCacheLimit = pageCacheKib * 1024;
  settings::SetDataSearchPath(bench::DosOf(folder));
  auto c = std::make_unique<maint::MaintContext>();
  std::string open = bench::DosOf(folder);
  if (open.back() != '\\') open += '\\';
  if (!maint::OpenMaintContext(*c, open + "VEVO/VEVO VEVO VEVONEV VEVOVAR", nullptr, nullptr)) {
    _exit(23);
  }
  if (c->KeyCount != 3 || !c->SearchOpen) _exit(24);
  maint::CurrentContext = c.get();
  std::vector<uint8_t> work(static_cast<size_t>(c->WorkLen)), old(work.size());
  auto fill = [&](int i, bool corrected) {
    maint::ClearWorkRecord(c->Fields, work);
    bench::SetField(*c, "KOD", work, Code(i));
    bench::SetField(*c, "NEV", work, Cp(Name(i, corrected)));
    bench::SetField(*c, "IRSZ", work, std::to_string(1000 + i % 9000));
    bench::SetField(*c, "VAROS", work, Cp(Town(i, corrected)));
    bench::SetField(*c, "CIM", work, Cp("Fő utca " + std::to_string(i % 200 + 1)));
    bench::SetField(*c, "AKTIV", work, "I");
  };
  // The customer of this code, read into old (and locked for update when
  // asked); its number.
  auto find = [&](int i, bool forUpdate) {
    std::string key = Code(i);
    int32_t ref = 0;
    engine::FindKey(c->Indexes[0], ref, key);
    if (!engine::OpOk) _exit(25);
    if (forUpdate) {
      engine::ReadRecordForUpdate(c->Data, ref, c->Record.data());
    } else {
      engine::ReadRecord(c->Data, ref, c->Record.data());
    }
    maint::LoadFromFileRecord(c->Fields, c->Record, old);
    c->RecordNo = ref;
    return ref;
  };
  Figures f;
  f.PageCacheKib = engine::PageCacheLimit / 1024;
  {
    const Span span;
    for (int i = 0; i < n; ++i) {
      fill(i, false);
      if (maint::StoreNewRecordQuiet(work, false) <= 0) _exit(26);
    }
    span.End(f, 0);
  }
  {
    const Span span;
    for (int i = 0; i < n; ++i) {
      find(i, true);
      work = old;
      bench::SetField(*c, "NEV", work, Cp(Name(i, true)));
      bench::SetField(*c, "VAROS", work, Cp(Town(i, true)));
      if (!maint::UpdateRecordQuiet(old, work, false)) _exit(27);
    }
    span.End(f, 1);
  }
  {
    const Span span;
    for (int i = 0; i < n; ++i) {
      find(i, false);
      work = old;
      if (!maint::RemoveRecordQuiet(work, false)) _exit(28);
    }
    span.End(f, 2);
  }
  if (engine::UsedRecords(c->Data) != 0) _exit(29);
  f.PeakKib = bench::PeakResidentKib();
  maint::CurrentContext = nullptr;
  maint::CloseMaintContext(*c);
  engine::StopEngine();
  return f;
}

using bench::Check;

void Bind(sqlite3_stmt* s, int at, const std::string& text) {
  sqlite3_bind_text(s, at, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

Figures SqliteRun(int n, const fs::path& folder) {
  fs::create_directories(folder);
  sqlite3* db = nullptr;
  Check(sqlite3_open((folder / "vevo.db").c_str(), &db), db);
  Check(sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE v(kod TEXT NOT NULL, nev TEXT, irsz INTEGER, varos TEXT,"
                     " cim TEXT, adoszam TEXT, elso INTEGER, aktiv TEXT, egyenleg REAL,"
                     " megj TEXT);"
                     "CREATE UNIQUE INDEX vkod ON v(kod); CREATE INDEX vnev ON v(nev);"
                     "CREATE INDEX vvar ON v(varos, nev);"
                     "CREATE TABLE s(id INTEGER PRIMARY KEY, text TEXT);",
                     nullptr, nullptr, nullptr),
        db);
  sqlite3_stmt *ins = nullptr, *sins = nullptr, *upd = nullptr, *supd = nullptr, *del = nullptr,
               *sdel = nullptr;
  Check(sqlite3_prepare_v2(db,
                           "INSERT INTO v(kod, nev, irsz, varos, cim, adoszam, elso, aktiv,"
                           " egyenleg, megj) VALUES(?, ?, ?, ?, ?, '', 0, 'I', 0, '')",
                           -1, &ins, nullptr),
        db);
  Check(sqlite3_prepare_v2(db, "INSERT INTO s(id, text) VALUES(?, ?)", -1, &sins, nullptr), db);
  Check(sqlite3_prepare_v2(db, "UPDATE v SET nev = ?, varos = ? WHERE kod = ? RETURNING rowid",
                           -1, &upd, nullptr),
        db);
  Check(sqlite3_prepare_v2(db, "UPDATE s SET text = ? WHERE id = ?", -1, &supd, nullptr), db);
  Check(sqlite3_prepare_v2(db, "DELETE FROM v WHERE kod = ? RETURNING rowid", -1, &del, nullptr),
        db);
  Check(sqlite3_prepare_v2(db, "DELETE FROM s WHERE id = ?", -1, &sdel, nullptr), db);
  auto begin = [&] { Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db); };
  auto commit = [&] { Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db); };
  // Steps a statement that returns the row's id, and finishes it.
  auto rowOf = [&](sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_ROW) _exit(31);
    const sqlite3_int64 id = sqlite3_column_int64(s, 0);
    Check(sqlite3_step(s), db);
    sqlite3_reset(s);
    return id;
  };
  auto run = [&](sqlite3_stmt* s) {
    Check(sqlite3_step(s), db);
    sqlite3_reset(s);
  };
  Figures f;
  double t = bench::Now();
  for (int i = 0; i < n; ++i) {
    const std::string name = Cp(Name(i, false)), town = Cp(Town(i, false));
    begin();
    Bind(ins, 1, Code(i));
    Bind(ins, 2, name);
    sqlite3_bind_int(ins, 3, 1000 + i % 9000);
    Bind(ins, 4, town);
    Bind(ins, 5, Cp("Fő utca " + std::to_string(i % 200 + 1)));
    run(ins);
    sqlite3_bind_int64(sins, 1, sqlite3_last_insert_rowid(db));
    Bind(sins, 2, name + town);
    run(sins);
    commit();
  }
  f.Seconds[0] = bench::Now() - t;
  t = bench::Now();
  for (int i = 0; i < n; ++i) {
    const std::string name = Cp(Name(i, true)), town = Cp(Town(i, true));
    begin();
    Bind(upd, 1, name);
    Bind(upd, 2, town);
    Bind(upd, 3, Code(i));
    const sqlite3_int64 id = rowOf(upd);
    Bind(supd, 1, name + town);
    sqlite3_bind_int64(supd, 2, id);
    run(supd);
    commit();
  }
  f.Seconds[1] = bench::Now() - t;
  t = bench::Now();
  for (int i = 0; i < n; ++i) {
    begin();
    Bind(del, 1, Code(i));
    const sqlite3_int64 id = rowOf(del);
    sqlite3_bind_int64(sdel, 1, id);
    run(sdel);
    commit();
  }
  f.Seconds[2] = bench::Now() - t;
  for (sqlite3_stmt* s : {ins, sins, upd, supd, del, sdel}) sqlite3_finalize(s);
  sqlite3_close(db);
  f.PeakKib = bench::PeakResidentKib();
  return f;
}

void Report(int n, const Figures& eng, const Figures& sql) {
  std::printf("%d customers: microseconds per change, engine (journal on) / SQLite (WAL, NORMAL)\n",
              n);
  std::printf("  kept index pages: at most %lld KiB per index; peak resident size: engine %lld KiB,"
              " SQLite %lld KiB\n",
              static_cast<long long>(eng.PageCacheKib), static_cast<long long>(eng.PeakKib),
              static_cast<long long>(sql.PeakKib));
  std::printf("  %-8s %9s %9s %7s   %-40s %8s\n", "", "engine", "SQLite", "ratio",
              "engine calls per change: all (transfers, locks, tests, sizes)", "journal");
  for (int p = 0; p < kPhases; ++p) {
    const double e = eng.Seconds[p] / n * 1e6, s = sql.Seconds[p] / n * 1e6;
    const platform::SyscallCounts& c = eng.Calls[p];
    std::printf("  %-8s %9.1f %9.1f %7.2f   %6.1f (%5.1f, %5.1f, %5.1f, %4.1f)%14s %8.2f\n",
                kPhaseNames[p], e, s, e / s, static_cast<double>(c.Total()) / n,
                static_cast<double>(c.Transfers()) / n, static_cast<double>(c.LockCalls()) / n,
                static_cast<double>(c.LockTests) / n, static_cast<double>(c.Sizes) / n, "",
                eng.JournalWrites[p] / n);
  }
  double e = 0, s = 0;
  for (int p = 0; p < kPhases; ++p) {
    e += eng.Seconds[p];
    s += sql.Seconds[p];
  }
  std::printf("  %-8s %9.1f %9.1f %7.2f\n", "all", e / (3.0 * n) * 1e6, s / (3.0 * n) * 1e6,
              e / s);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--engine-only") == 0) {
      engineOnly = true;
      continue;
    }
    if (std::strncmp(argv[i], "--page-cache=", 13) == 0) {
      pageCacheKib = std::max(0, std::atoi(argv[i] + 13));
      continue;
    }
    sizes.push_back(std::max(100, std::atoi(argv[i])));
  }
  if (sizes.empty()) {
    sizes.push_back(10000);
    const char* large = std::getenv("VANTOR_BENCH_LARGE");
    if (large && std::strcmp(large, "1") == 0) sizes.push_back(1000000);
  }
  binFolder = fs::canonical("/proc/self/exe").parent_path();
  char tmpl[] = "/tmp/vantor-bench-changes-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path work = tmpl;
  for (int n : sizes) {
    const fs::path engineFolder = work / ("engine" + std::to_string(n));
    const Figures eng = bench::InChild<Figures>([&] { return EngineRun(n, engineFolder); });
    const Figures sql =
        engineOnly ? Figures{}
                   : bench::InChild<Figures>(
                         [&] { return SqliteRun(n, work / ("sqlite" + std::to_string(n))); });
    Report(n, eng, sql);
    std::error_code ec;
    fs::remove_all(engineFolder, ec);
    fs::remove_all(work / ("sqlite" + std::to_string(n)), ec);
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  return 0;
}
