// The index rebuild against SQLite's CREATE INDEX over the same rows, in the
// same run.
//
//   engine  REB.dat: RECORDS records of 128 bytes, each with a distinct
//           random 24-byte key at bytes 6..29 (byte 5 is the live marker),
//           every 50th slot free. RebuildIndex "REB REB1 128 0 6 24" (unique
//           keys), which also rebuilds the free chain and the header; once
//           with the default sort budget, once with 64 MB and once with 16 MB
//           given in the registry (a per-user store of the bench's own).
//   sqlite  a table (id INTEGER PRIMARY KEY, k BLOB, rest BLOB) of the same
//           live rows; CREATE UNIQUE INDEX on k, synchronous OFF, once with
//           the default page cache and once with a 512 MB cache.
//
// Each measured step runs in a child process of its own, so that its peak
// resident memory (ru_maxrss from wait4) is its own; the files are made
// beforehand by other children. The rebuild reports where its time went:
// reading the data file into the sort (with the runs the sort orders and
// writes on the way), the sort's end, merging the sorted keys into the new
// index, and closing it.
//
// Usage: bench_rebuild [RECORDS]   (default 1000000)
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "../headless_engine.h"
#include "engine/data_file.h"
#include "engine/index_check.h"
#include "engine/index_file.h"
#include "engine/rebuild.h"
#include "engine/status.h"
#include "engine/toolkit_host.h"
#include "platform/dos_path.h"
#include "platform/registry.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "ui/events.h"

namespace {

constexpr int kRecLen = 128;
constexpr int kKeyLen = 24;
constexpr int kKeyAt = 5;  // 0-based
constexpr int kFreeEvery = 50;

int records = 1000000;
std::string folder;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The record of slot n (1-based), or an empty vector for a free slot.
std::vector<uint8_t> RecordOf(int n) {
  if (n % kFreeEvery == 0) return {};
  std::mt19937_64 rng(static_cast<uint64_t>(n) * 0x9E3779B97F4A7C15ull);
  std::vector<uint8_t> r(kRecLen);
  for (uint8_t& b : r) b = static_cast<uint8_t>('a' + rng() % 26);
  r[4] = 1;
  // Distinct keys: the slot number in the key's last six letters.
  for (int i = 0, v = n; i < 6; ++i, v /= 26)
    r[kKeyAt + kKeyLen - 1 - i] = static_cast<uint8_t>('A' + v % 26);
  return r;
}

struct Result {
  double Seconds = 0;
  double Phase[4] = {};
  long Entries = 0;
};

// Runs body in a child; its result, and the child's peak memory in KiB.
Result InChild(const std::function<Result()>& body, long& peakKiB) {
  int fds[2];
  if (pipe(fds) != 0) abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (chdir(folder.c_str()) != 0) _exit(9);
    Result r = body();
    if (write(fds[1], &r, sizeof r) != sizeof r) _exit(10);
    _exit(0);
  }
  close(fds[1]);
  Result r;
  const ssize_t got = read(fds[0], &r, sizeof r);
  close(fds[0]);
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  if (got != sizeof r || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "child failed (status %d)\n", status);
    exit(1);
  }
  peakKiB = ru.ru_maxrss;
  return r;
}

void StartEngineHere() {
  platform::ResetDosNamespace();
  bench::StartHeadlessEngine();
  engine::ResetOpenMode();
}

void MakeDataFile() {
  FILE* f = std::fopen((folder + "/REB.dat").c_str(), "wb");
  std::vector<uint8_t> slot(kRecLen, 0);
  // A header that the rebuild replaces: no free chain at all.
  const int32_t head[4] = {-1, 0, 0, records + 1};
  std::memcpy(slot.data(), head, sizeof head);
  std::fwrite(slot.data(), 1, slot.size(), f);
  for (int n = 1; n <= records; ++n) {
    std::vector<uint8_t> r = RecordOf(n);
    if (r.empty()) r.assign(kRecLen, 0);
    std::fwrite(r.data(), 1, r.size(), f);
  }
  std::fclose(f);
}

void Sql(sqlite3* db, const char* statement) {
  char* err = nullptr;
  if (sqlite3_exec(db, statement, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", statement, err ? err : "?");
    exit(2);
  }
}

void MakeSqliteTable() {
  std::filesystem::remove(folder + "/reb.db");
  sqlite3* db = nullptr;
  if (sqlite3_open((folder + "/reb.db").c_str(), &db) != SQLITE_OK) exit(2);
  Sql(db, "PRAGMA synchronous=OFF");
  Sql(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, k BLOB, rest BLOB)");
  Sql(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?)", -1, &ins, nullptr);
  for (int n = 1; n <= records; ++n) {
    const std::vector<uint8_t> r = RecordOf(n);
    if (r.empty()) continue;
    sqlite3_bind_int(ins, 1, n);
    sqlite3_bind_blob(ins, 2, r.data() + kKeyAt, kKeyLen, SQLITE_TRANSIENT);
    sqlite3_bind_blob(ins, 3, r.data(), kRecLen, SQLITE_TRANSIENT);
    if (sqlite3_step(ins) != SQLITE_DONE) exit(2);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  Sql(db, "COMMIT");
  sqlite3_close(db);
}

Result SqliteCreateIndex(const char* cachePragma) {
  sqlite3* db = nullptr;
  if (sqlite3_open("reb.db", &db) != SQLITE_OK) exit(2);
  Sql(db, "PRAGMA synchronous=OFF");
  Sql(db, "DROP INDEX IF EXISTS tk");
  if (cachePragma) Sql(db, cachePragma);
  Result r;
  const double t0 = Now();
  Sql(db, "CREATE UNIQUE INDEX tk ON t(k)");
  r.Seconds = Now() - t0;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM t INDEXED BY tk WHERE k > x''", -1, &q, nullptr);
  if (sqlite3_step(q) == SQLITE_ROW) r.Entries = sqlite3_column_int64(q, 0);
  sqlite3_finalize(q);
  sqlite3_close(db);
  return r;
}

// The rebuild with the sort budget of the registry (megabytes; 0: the
// default).
Result EngineRebuild(int budgetMB) {
  StartEngineHere();
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("VANTOR_MACHINE_DIR", (folder + "/machine").c_str(), 1);
  platform::RegistryKey key;
  if (key.Open(platform::RegistryRoot::CurrentUser, "Software\\Vantor\\Engine", true) !=
          platform::RegistryResult::Ok ||
      key.WriteNumber("RebuildSortBudget", static_cast<uint32_t>(budgetMB)) !=
          platform::RegistryResult::Ok)
    exit(6);
  Result r;
  const double t0 = Now();
  engine::RebuildIndex(false, "REB REB1 128 0 6 24");
  r.Seconds = Now() - t0;
  const engine::RebuildState& s = engine::LastRebuild();
  if (!s.Built || s.Refused != 0) exit(3);
  r.Entries = s.Added;
  r.Phase[0] = s.ReadSeconds;
  r.Phase[1] = s.SortSeconds;
  r.Phase[2] = s.AddSeconds;
  r.Phase[3] = s.CloseSeconds;
  return r;
}

// The rebuilt index, checked against the data file.
Result EngineCheck() {
  StartEngineHere();
  engine::DataFile d;
  engine::OpenDataFile(d, "REB.dat", kRecLen);
  engine::IndexFile ix;
  engine::OpenIndex(ix, "REB1.idx", kKeyLen, false);
  if (!engine::OpOk) exit(5);
  const engine::IndexCheckResult check = engine::CheckIndex(ix, &d);
  for (const std::string& fault : check.Faults) std::fprintf(stderr, "check: %s\n", fault.c_str());
  Result r;
  r.Entries = check.Faults.empty() ? static_cast<long>(check.Entries.size()) : -1;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) records = std::atoi(argv[1]);
  if (records < 1000) records = 1000;
  char tmpl[] = "/tmp/bench-rebuild-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  folder = tmpl;
  if (!platform::SetDriveTable({{'B', folder, ""}})) return 1;
  long peak = 0;
  const long live = records - records / kFreeEvery;

  std::printf("%d slots of %d bytes, %ld live records, unique %d-byte keys\n", records, kRecLen,
              live, kKeyLen);
  double t0 = Now();
  MakeDataFile();
  std::printf("data file written in %.2f s\n", Now() - t0);
  t0 = Now();
  InChild([] { MakeSqliteTable(); return Result{}; }, peak);
  std::printf("sqlite table loaded in %.2f s\n\n", Now() - t0);

  const long defaultMB = static_cast<long>(engine::kDefaultRebuildSortBudget >> 20);
  const int budgets[] = {0, 64, 16};
  Result eng[3];
  long engineKiB[3] = {};
  for (int i = 0; i < 3; ++i) eng[i] = InChild([&] { return EngineRebuild(budgets[i]); }, engineKiB[i]);
  const Result chk = InChild(EngineCheck, peak);
  long sqliteKiB = 0, sqliteBigKiB = 0;
  const Result sql = InChild([] { return SqliteCreateIndex(nullptr); }, sqliteKiB);
  const Result sqlBig =
      InChild([] { return SqliteCreateIndex("PRAGMA cache_size=-512000"); }, sqliteBigKiB);

  std::printf("%-48s %9s %11s %10s\n", "", "seconds", "peak MiB", "entries");
  for (int i = 0; i < 3; ++i) {
    const std::string label = "engine RebuildIndex, sort budget " +
                              std::to_string(budgets[i] ? budgets[i] : defaultMB) + " MB" +
                              (budgets[i] ? "" : " (default)");
    std::printf("%-48s %9.2f %11.1f %10ld\n", label.c_str(), eng[i].Seconds,
                engineKiB[i] / 1024.0, eng[i].Entries);
  }
  std::printf("%-48s %9.2f %11.1f %10ld\n", "sqlite CREATE UNIQUE INDEX (default cache)",
              sql.Seconds, sqliteKiB / 1024.0, sql.Entries);
  std::printf("%-48s %9.2f %11.1f %10ld\n", "sqlite CREATE UNIQUE INDEX (512 MB cache)",
              sqlBig.Seconds, sqliteBigKiB / 1024.0, sqlBig.Entries);
  std::printf("\nratio engine / sqlite (default cache), time and peak memory:\n");
  for (int i = 0; i < 2; ++i)
    std::printf("  sort budget %4ld MB: time %.2f, peak memory %.2f\n",
                budgets[i] ? budgets[i] : defaultMB, eng[i].Seconds / sql.Seconds,
                static_cast<double>(engineKiB[i]) / sqliteKiB);
  std::printf("rebuilt index checked against the data file: %s (%ld entries)\n",
              chk.Entries == live ? "sound" : "FAULTY", chk.Entries);
  std::printf("\nwhere the rebuild's time goes (seconds):\n");
  std::printf("  %-22s %8s %8s %8s %8s\n", "sort budget", "read", "sort", "index", "close");
  for (int i = 0; i < 3; ++i)
    std::printf("  %-22ld %8.2f %8.2f %8.2f %8.2f\n", budgets[i] ? budgets[i] : defaultMB,
                eng[i].Phase[0], eng[i].Phase[1], eng[i].Phase[2], eng[i].Phase[3]);
  std::filesystem::remove_all(folder);
  bool ok = sql.Entries == live && chk.Entries == live;
  for (const Result& e : eng) ok = ok && e.Entries == live;
  return ok ? 0 : 1;
}
