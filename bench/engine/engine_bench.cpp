// The engine against SQLite doing the same work in the same run:
//   W1  200,000 records of 128 bytes with a unique 24-byte key, random order,
//       AddRecord + AddKey in shared mode with locking on; SQLite: INSERT per
//       statement (autocommit) into a table with a unique index, WAL,
//       synchronous OFF
//   W2  200,000 random look-ups: FindKey + ReadRecord; SELECT by key
//   W3  the whole file in key order: NextRecords (the next 32 entries and
//       their records in one step, as the list screen fills a page);
//       SELECT ORDER BY
//   W4  every second record deleted with its key; DELETE by key
//   W5  W1 split over four processes on the same files at once; four SQLite
//       connections in four processes with a busy time-out
// Each side runs in its own child processes so that its peak memory (the
// largest resident set of its processes) is its own. The engine's system
// calls per operation of every workload come from the platform layer's
// counters (W5: the four processes' calls over all their operations),
// split into transfers, lock calls (lock tests among them), size queries
// and the rest.
//
// Usage: bench_engine [RECORDS]   (default 200000)
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "../headless_engine.h"
#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/locking.h"
#include "engine/status.h"
#include "engine/toolkit_host.h"
#include "platform/dos_path.h"
#include "platform/screen.h"
#include "platform/syscall_count.h"
#include "platform/terminal.h"
#include "ui/events.h"

namespace {

constexpr int kRecLen = 128;
constexpr int kKeyLen = 24;
constexpr int kWorkloads = 5;
constexpr int kWriters = 4;

int records = 200000;
std::string folder;
std::vector<std::string> keys;  // keys[i]: the key of record i (insertion order)

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void MakeKeys() {
  std::mt19937_64 rng(20261211);
  const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::unordered_set<std::string> seen;
  while (static_cast<int>(keys.size()) < records) {
    std::string k(kKeyLen, ' ');
    for (char& c : k) c = alphabet[rng() % 36];
    if (seen.insert(k).second) keys.push_back(k);
  }
}

void RecordFor(int i, uint8_t* rec) {
  for (int b = 0; b < kRecLen; ++b) rec[b] = static_cast<uint8_t>('a' + (i + b) % 26);
  std::memcpy(rec + 8, keys[static_cast<size_t>(i)].data(), kKeyLen);
  rec[4] = 1;  // live marker
}

// The results that a child hands back through its pipe.
struct Result {
  double Seconds[kWorkloads] = {};
  platform::SyscallCounts Calls[kWorkloads];  // the engine's, per workload
  long Checksum = 0;  // records seen in W3, to check both sides did the work
  long Added = 0;     // records W1 added
};

// Measures one workload of the engine: its time and its system calls.
class Span {
 public:
  Span() : calls_(platform::CurrentSyscallCounts()), start_(Now()) {}
  void End(Result& r, int w) const {
    r.Seconds[w] = Now() - start_;
    r.Calls[w] = platform::CurrentSyscallCounts() - calls_;
  }

 private:
  platform::SyscallCounts calls_;
  double start_;
};

void StartEngineHere() {
  if (chdir(folder.c_str()) != 0) abort();
  platform::ResetDosNamespace();
  bench::StartHeadlessEngine();
  engine::ResetOpenMode();  // shared mode
  engine::SetLocking(true);
}

// Adds records from, from + step, ... below to; true when every one went in.
// With untilFull an index that takes no more keys (five levels) ends the
// adds instead of the run, the last record's slot deleted again, and
// `added` says how many went in.
bool EngineAdd(engine::DataFile& d, engine::IndexFile& ix, int from, int to, int step,
               bool untilFull = false, long* added = nullptr) {
  std::vector<uint8_t> rec(kRecLen);
  for (int i = from; i < to; i += step) {
    RecordFor(i, rec.data());
    int32_t r = 0;
    engine::AddRecord(d, r, rec.data());
    std::string k = keys[static_cast<size_t>(i)];
    engine::AddKey(ix, r, k);
    if (!engine::OpOk) {
      if (!untilFull) {
        std::fprintf(stderr, "engine: AddKey failed for record %d\n", i);
        _exit(2);
      }
      engine::DeleteRecord(d, r);
      if (added) *added = (i - from) / step;
      return false;
    }
  }
  if (added) *added = (to - from + step - 1) / step;
  return true;
}

void OpenPair(engine::DataFile& d, engine::IndexFile& ix) {
  engine::OpenDataFile(d, "BENCH.DAT", kRecLen);
  if (!engine::OpOk) _exit(3);
  engine::OpenIndex(ix, "BENCH.IDX", kKeyLen, false);
  if (!engine::OpOk) _exit(3);
}

// W1 to W4; a scale run (scale) does W1 to W3 only, W1 as far as the index
// takes keys (res.Added), and looks up only records that went in.
Result EngineW1toW4(const std::vector<int>& lookups, bool scale = false) {
  Result res;
  StartEngineHere();
  engine::DataFile d;
  engine::IndexFile ix;
  engine::MakeDataFile(d, "BENCH.DAT", kRecLen);
  engine::MakeIndex(ix, "BENCH.IDX", kKeyLen, false);
  if (!engine::OpOk) _exit(3);

  Span w1;
  EngineAdd(d, ix, 0, records, 1, scale, &res.Added);
  w1.End(res, 0);

  std::vector<uint8_t> rec(kRecLen);
  Span w2;
  for (int i : lookups) {
    if (i >= res.Added) continue;
    std::string k = keys[static_cast<size_t>(i)];
    int32_t r = 0;
    engine::FindKey(ix, r, k);
    if (!engine::OpOk) _exit(4);
    engine::ReadRecord(d, r, rec.data());
    if (std::memcmp(rec.data() + 8, keys[static_cast<size_t>(i)].data(), kKeyLen) != 0) _exit(5);
  }
  w2.End(res, 1);

  Span w3;
  engine::ClearKey(ix);
  std::string last;
  std::vector<engine::IndexEntry> step;
  std::vector<uint8_t> recs;
  while (engine::NextRecords(ix, d, 32, step, recs) > 0) {
    for (size_t e = 0; e < step.size(); ++e) {
      std::memcpy(rec.data(), recs.data() + e * kRecLen, kRecLen);
      if (step[e].Key < last || std::memcmp(rec.data() + 8, step[e].Key.data(), kKeyLen) != 0) {
        _exit(6);
      }
      last = step[e].Key;
      ++res.Checksum;
    }
    if (step.size() < 32) break;
  }
  w3.End(res, 2);
  if (scale) {
    engine::CloseIndex(ix);
    engine::CloseDataFile(d);
    return res;
  }

  Span w4;
  for (int i = 0; i < records; i += 2) {
    std::string k = keys[static_cast<size_t>(i)];
    int32_t r = 0;
    engine::DeleteKey(ix, r, k);
    if (!engine::OpOk) _exit(7);
    engine::DeleteRecord(d, r);
  }
  w4.End(res, 3);
  engine::CloseIndex(ix);
  engine::CloseDataFile(d);
  return res;
}

// --- SQLite ----------------------------------------------------------------------

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db));
    _exit(8);
  }
}

sqlite3* OpenDb() {
  sqlite3* db = nullptr;
  Check(sqlite3_open((folder + "/bench.db").c_str(), &db), db, "open");
  sqlite3_busy_timeout(db, 60000);
  Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;", nullptr, nullptr,
                     nullptr),
        db, "pragma");
  return db;
}

void MakeTable(const char* name) {
  std::filesystem::remove(folder + "/" + name);
  std::filesystem::remove(folder + "/" + name + std::string("-wal"));
  std::filesystem::remove(folder + "/" + name + std::string("-shm"));
  sqlite3* db = OpenDb();
  Check(sqlite3_exec(db, "CREATE TABLE t(k BLOB NOT NULL, v BLOB NOT NULL); CREATE UNIQUE INDEX tk ON t(k);",
                     nullptr, nullptr, nullptr),
        db, "create");
  sqlite3_close(db);
}

void SqliteAdd(sqlite3* db, int from, int to, int step) {
  sqlite3_stmt* ins = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO t(k, v) VALUES(?, ?)", -1, &ins, nullptr), db, "prep");
  std::vector<uint8_t> rec(kRecLen);
  for (int i = from; i < to; i += step) {
    RecordFor(i, rec.data());
    sqlite3_bind_blob(ins, 1, keys[static_cast<size_t>(i)].data(), kKeyLen, SQLITE_STATIC);
    sqlite3_bind_blob(ins, 2, rec.data(), kRecLen, SQLITE_STATIC);
    Check(sqlite3_step(ins), db, "insert");
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
}

Result SqliteW1toW4(const std::vector<int>& lookups) {
  Result res;
  MakeTable("bench.db");
  sqlite3* db = OpenDb();
  double t = Now();
  SqliteAdd(db, 0, records, 1);
  res.Seconds[0] = Now() - t;

  sqlite3_stmt* sel = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT v FROM t WHERE k = ?", -1, &sel, nullptr), db, "prep");
  std::vector<uint8_t> rec(kRecLen);
  t = Now();
  for (int i : lookups) {
    sqlite3_bind_blob(sel, 1, keys[static_cast<size_t>(i)].data(), kKeyLen, SQLITE_STATIC);
    if (sqlite3_step(sel) != SQLITE_ROW) _exit(9);
    std::memcpy(rec.data(), sqlite3_column_blob(sel, 0), kRecLen);
    if (std::memcmp(rec.data() + 8, keys[static_cast<size_t>(i)].data(), kKeyLen) != 0) _exit(5);
    sqlite3_reset(sel);
  }
  res.Seconds[1] = Now() - t;
  sqlite3_finalize(sel);

  sqlite3_stmt* all = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT k, v FROM t ORDER BY k", -1, &all, nullptr), db, "prep");
  t = Now();
  while (sqlite3_step(all) == SQLITE_ROW) {
    std::memcpy(rec.data(), sqlite3_column_blob(all, 1), kRecLen);
    ++res.Checksum;
  }
  res.Seconds[2] = Now() - t;
  sqlite3_finalize(all);

  sqlite3_stmt* del = nullptr;
  Check(sqlite3_prepare_v2(db, "DELETE FROM t WHERE k = ?", -1, &del, nullptr), db, "prep");
  t = Now();
  for (int i = 0; i < records; i += 2) {
    sqlite3_bind_blob(del, 1, keys[static_cast<size_t>(i)].data(), kKeyLen, SQLITE_STATIC);
    Check(sqlite3_step(del), db, "delete");
    if (sqlite3_changes(db) != 1) _exit(7);
    sqlite3_reset(del);
  }
  res.Seconds[3] = Now() - t;
  sqlite3_finalize(del);
  sqlite3_close(db);
  return res;
}

// --- Processes ---------------------------------------------------------------------

// Runs body in a child; returns what it wrote and adds its peak memory (KiB).
template <typename F>
pid_t Spawn(F body, int& readEnd) {
  int fds[2];
  if (pipe(fds) != 0) abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Result r = body();
    if (write(fds[1], &r, sizeof r) != sizeof r) _exit(10);
    _exit(0);
  }
  close(fds[1]);
  readEnd = fds[0];
  return pid;
}

Result Collect(pid_t pid, int fd, long& peakKiB) {
  Result r;
  const ssize_t got = read(fd, &r, sizeof r);
  close(fd);
  int status = 0;
  struct rusage ru = {};
  wait4(pid, &status, 0, &ru);
  if (got != sizeof r || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "child %d failed (status %d)\n", pid, status);
    exit(1);
  }
  peakKiB = std::max(peakKiB, ru.ru_maxrss);
  return r;
}

// W5: four processes at once, each adding every fourth record. The engine's
// system calls of all four go into calls.
double Concurrent(bool useEngine, long& peakKiB, platform::SyscallCounts& calls) {
  if (useEngine) {
    pid_t maker = fork();
    if (maker == 0) {
      StartEngineHere();
      engine::DataFile d;
      engine::IndexFile ix;
      engine::MakeDataFile(d, "BENCH.DAT", kRecLen);
      engine::MakeIndex(ix, "BENCH.IDX", kKeyLen, false);
      engine::CloseIndex(ix);
      engine::CloseDataFile(d);
      _exit(engine::OpOk ? 0 : 3);
    }
    int st = 0;
    waitpid(maker, &st, 0);
  } else {
    MakeTable("bench.db");
  }
  int go[2];
  if (pipe(go) != 0) abort();
  pid_t pids[kWriters];
  int fds[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    pids[w] = Spawn(
        [&, w] {
          Result r;
          close(go[1]);
          char c;
          if (useEngine) {
            StartEngineHere();
            engine::DataFile d;
            engine::IndexFile ix;
            OpenPair(d, ix);
            (void)!read(go[0], &c, 1);
            Span w5;
            EngineAdd(d, ix, w, records, kWriters);
            w5.End(r, 4);
            engine::CloseIndex(ix);
            engine::CloseDataFile(d);
          } else {
            sqlite3* db = OpenDb();
            (void)!read(go[0], &c, 1);
            SqliteAdd(db, w, records, kWriters);
            sqlite3_close(db);
          }
          return r;
        },
        fds[w]);
  }
  close(go[0]);
  usleep(200000);  // every writer has opened its files
  const double t = Now();
  close(go[1]);  // all start
  for (int w = 0; w < kWriters; ++w) {
    const Result r = Collect(pids[w], fds[w], peakKiB);
    calls = calls + r.Calls[4];
  }
  return Now() - t;
}

long CountEngineRecords() {
  int fds[2];
  if (pipe(fds) != 0) abort();
  pid_t pid = fork();
  if (pid == 0) {
    StartEngineHere();
    engine::DataFile d;
    engine::IndexFile ix;
    OpenPair(d, ix);
    long n = 0;
    engine::ClearKey(ix);
    for (;;) {
      std::string k;
      int32_t r = 0;
      engine::NextKey(ix, r, k);
      if (!engine::OpOk) break;
      ++n;
    }
    (void)!write(fds[1], &n, sizeof n);
    _exit(0);
  }
  close(fds[1]);
  long n = -1;
  (void)!read(fds[0], &n, sizeof n);
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return n;
}

long CountSqliteRecords() {
  sqlite3* db = OpenDb();
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &s, nullptr);
  long n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  sqlite3_close(db);
  return n;
}

// The engine's W1 to W3 at growing sizes (10,000,000 with
// VANTOR_BENCH_LARGE=1): the cost of one operation as the files grow.
void Scale() {
  std::vector<int> sizes = {100000, 1000000};
  const char* large = std::getenv("VANTOR_BENCH_LARGE");
  if (large && std::string(large) == "1") sizes.push_back(10000000);
  std::printf("\nthe engine at scale: microseconds per operation\n");
  std::printf("%12s %12s %10s %10s %10s\n", "records", "added", "W1 add", "W2 look-up",
              "W3 walk");
  std::fflush(stdout);
  for (int size : sizes) {
    records = size;
    keys.clear();
    MakeKeys();
    std::vector<int> lookups(static_cast<size_t>(std::min(records, 1000000)));
    std::mt19937 rng(7);
    for (int& i : lookups) i = static_cast<int>(rng() % static_cast<unsigned>(records));
    char tmpl[] = "/tmp/vantor-bench-scale-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    folder = tmpl;
    long peak = 0;
    int fd = -1;
    const pid_t pid = Spawn([&] { return EngineW1toW4(lookups, true); }, fd);
    const Result r = Collect(pid, fd, peak);
    long found = 0;
    for (int i : lookups) found += i < r.Added;
    std::printf("%12d %12ld %10.2f %10.2f %10.2f%s\n", size, r.Added, r.Seconds[0] / r.Added * 1e6,
                r.Seconds[1] / std::max(1L, found) * 1e6, r.Seconds[2] / r.Added * 1e6,
                r.Added < size ? "  (the index is full: five levels)" : "");
    std::fflush(stdout);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) records = std::max(1000, atoi(argv[1]));
  char tmpl[] = "/tmp/vantor-bench-engine-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  folder = tmpl;
  MakeKeys();
  std::vector<int> lookups(static_cast<size_t>(records));
  {
    std::mt19937 rng(7);
    for (int& i : lookups) i = static_cast<int>(rng() % static_cast<unsigned>(records));
  }
  std::printf("engine against SQLite %s: %d records of %d bytes, %d-byte keys\n",
              sqlite3_libversion(), records, kRecLen, kKeyLen);
  std::fflush(stdout);

  long engPeak = 0, sqlPeak = 0;
  int fd = -1;
  pid_t pid = Spawn([&] { return EngineW1toW4(lookups); }, fd);
  Result eng = Collect(pid, fd, engPeak);
  pid = Spawn([&] { return SqliteW1toW4(lookups); }, fd);
  Result sql = Collect(pid, fd, sqlPeak);
  if (eng.Checksum != records || sql.Checksum != records) {
    std::fprintf(stderr, "W3 saw %ld (engine) and %ld (SQLite) records\n", eng.Checksum,
                 sql.Checksum);
    return 1;
  }
  long engPeak5 = 0, sqlPeak5 = 0;
  eng.Seconds[4] = Concurrent(true, engPeak5, eng.Calls[4]);
  const long engCount = CountEngineRecords();
  platform::SyscallCounts none;
  sql.Seconds[4] = Concurrent(false, sqlPeak5, none);
  const long sqlCount = CountSqliteRecords();
  if (engCount != records || sqlCount != records) {
    std::fprintf(stderr, "W5 left %ld (engine) and %ld (SQLite) records\n", engCount, sqlCount);
    return 1;
  }

  const char* names[kWorkloads] = {"W1 add (random order)", "W2 look-up by key",
                                   "W3 all in key order", "W4 delete every second",
                                   "W5 add, 4 processes"};
  const int ops[kWorkloads] = {records, records, records, records / 2, records};
  std::printf("%-24s %10s %10s %12s %12s %8s\n", "workload", "engine s", "SQLite s",
              "engine op/s", "SQLite op/s", "ratio");
  for (int w = 0; w < kWorkloads; ++w) {
    std::printf("%-24s %10.3f %10.3f %12.0f %12.0f %8.2f\n", names[w], eng.Seconds[w],
                sql.Seconds[w], ops[w] / eng.Seconds[w], ops[w] / sql.Seconds[w],
                eng.Seconds[w] / sql.Seconds[w]);
  }
  std::printf("ratio = engine time / SQLite time (below 1: the engine is faster)\n");
  std::printf("system calls per operation (engine, platform counters)\n");
  std::printf("%-24s %8s %10s %11s %12s %7s %7s\n", "workload", "total", "transfers",
              "lock calls", "lock tests", "sizes", "others");
  for (int w = 0; w < kWorkloads; ++w) {
    const platform::SyscallCounts& c = eng.Calls[w];
    const double n = ops[w];
    std::printf("%-24s %8.1f %10.1f %11.1f %12.1f %7.1f %7.1f\n", names[w], c.Total() / n,
                c.Transfers() / n, c.LockCalls() / n, c.LockTests / n, c.Sizes / n,
                c.Others / n);
  }
  std::printf("lock calls include the lock tests; the rest are takes and releases\n");
  std::printf("peak memory (largest resident set of one process): W1-W4 engine %ld KiB, "
              "SQLite %ld KiB; W5 engine %ld KiB, SQLite %ld KiB\n",
              engPeak, sqlPeak, engPeak5, sqlPeak5);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  Scale();
  return 0;
}
