// tr4 export and import in figures, against sqlite3 doing the same work: a
// register of N customers (1,000,000 by default, made with vevok --sample)
// is exported to CSV in the order of its key 1 and imported into an empty
// folder (the data file, three indexes and the search file, record by
// record under the record locks); sqlite3 imports the same CSV into a table
// of the same columns with three indexes (the code unique, the name, the
// city and name) and writes it out as CSV in the order of the code. One
// line per step with its time, then the ratios tr4 / sqlite3.
//
//   bench_tr4 [N] [--keep DIR]
//     N       the register's count (1000000)
//     --keep  keeps the register in DIR (made once, reused by later runs)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Runs a shell command; its seconds, or -1 when it failed.
double Timed(const std::string& command) {
  const auto start = Clock::now();
  const int rc = std::system(command.c_str());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return rc == 0 ? seconds : -1;
}

void Line(const char* what, double seconds, long count) {
  if (seconds < 0) {
    std::printf("  %-34s FAILED\n", what);
    return;
  }
  std::printf("  %-34s %8.2f s  %9.0f records/s\n", what, seconds,
              seconds > 0 ? static_cast<double>(count) / seconds : 0.0);
}

void Ratio(const char* what, double ours, double theirs) {
  if (ours > 0 && theirs > 0) std::printf("  ratio tr4 / sqlite3, %-14s %6.2f\n", what, ours / theirs);
}

}  // namespace

int main(int argc, char** argv) {
  long count = 1000000;
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--keep" && i + 1 < argc) {
      keep = argv[++i];
    } else {
      count = std::strtol(argv[i], nullptr, 10);
    }
  }
  if (count < 1) {
    std::fprintf(stderr, "usage: bench_tr4 [N] [--keep DIR]\n");
    return 1;
  }
  const fs::path self = fs::canonical("/proc/self/exe").parent_path();
  const fs::path work = keep.empty() ? fs::temp_directory_path() / ("bench_tr4." + std::to_string(getpid()))
                                     : fs::path(keep);
  fs::create_directories(work / "prg");
  for (const char* f : {"tr4", "vevok", "VEVO.tr4", "VEVO.pr4"})
    fs::copy_file(self / f, work / "prg" / f, fs::copy_options::overwrite_existing);
  const std::string prg = (work / "prg").string();
  const std::string w = work.string();
  const std::string open = "'VEVO/VEVO VEVO VEVONEV VEVOVAR'";
  std::printf("tr4: export and import of %ld customers, against sqlite3\n", count);

  const fs::path reg = work / ("register" + std::to_string(count));
  if (!fs::exists(reg / "VEVO.DAT")) {
    const double s = Timed(prg + "/vevok --sample " + std::to_string(count) + " " + reg.string() +
                           " > /dev/null 2>&1");
    Line("vevok --sample (the register)", s, count);
    if (s < 0) return 1;
  }
  fs::remove_all(work / "imported");
  fs::create_directories(work / "imported");
  fs::remove(work / "db.sqlite");

  const double exportTr4 = Timed(prg + "/tr4 export " + open + " --data " + reg.string() + " -o " + w +
                                 "/a.csv 2> /dev/null");
  Line("tr4 export (CSV, key order)", exportTr4, count);
  const double importTr4 = Timed(prg + "/tr4 import " + open + " " + w + "/a.csv --data " + w +
                                 "/imported > " + w + "/import.txt 2>&1");
  Line("tr4 import (into an empty folder)", importTr4, count);

  const bool haveSqlite = std::system("command -v sqlite3 > /dev/null 2>&1") == 0;
  double importSqlite = -1, exportSqlite = -1;
  if (!haveSqlite) {
    std::printf("  sqlite3 is not installed: no comparison\n");
  } else {
    {
      std::ofstream schema(work / "schema.sql");
      schema << "CREATE TABLE vevo(KOD INTEGER, NEV TEXT, IRSZ TEXT, VAROS TEXT, CIM TEXT, ADOSZAM TEXT,"
                " ELSO TEXT, AKTIV TEXT, EGYENLEG NUMERIC, MEGJ TEXT);\n"
                "CREATE UNIQUE INDEX vevo_kod ON vevo(KOD);\n"
                "CREATE INDEX vevo_nev ON vevo(NEV);\n"
                "CREATE INDEX vevo_varos ON vevo(VAROS, NEV);\n";
    }
    Timed("sqlite3 " + w + "/db.sqlite < " + w + "/schema.sql");
    importSqlite = Timed("sqlite3 " + w + "/db.sqlite '.import --csv --skip 1 " + w + "/a.csv vevo'");
    Line("sqlite3 .import (three indexes)", importSqlite, count);
    exportSqlite = Timed("sqlite3 -csv -header " + w + "/db.sqlite 'SELECT * FROM vevo ORDER BY KOD' > " + w +
                         "/s.csv");
    Line("sqlite3 CSV output (code order)", exportSqlite, count);
  }
  Ratio("export:", exportTr4, exportSqlite);
  Ratio("import:", importTr4, importSqlite);
  if (keep.empty()) {
    fs::remove_all(work);
  } else {
    fs::remove_all(work / "imported");
  }
  return exportTr4 > 0 && importTr4 > 0 ? 0 : 1;
}
