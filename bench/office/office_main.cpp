// An office of twenty stations on one data folder, in one run: the register
// of the suite (vevok's customer file, changed through the maintenance layer)
// and SQLite doing the same mix, side by side.
//
// Each side: the files are laid out with the starting customers, then every
// station is a process of its own (fork) working an office's mix (mostly
// reads: list pages, look-ups, pattern searches; then postings to balances,
// corrections, adds and removals) for the same time. Printed: operations
// per second (total and per kind) and the lock waits (how many, median, 99th
// percentile, longest). At the end every side is checked: the customers the
// stations' logs of finished changes give must be exactly those in the
// files, and (register) every index and the search file must agree with the
// data file. Any disagreement, a station that stops or hangs: exit 1.
//
// Usage: bench_office [--short] [--seconds S] [--stations N] [--records N]
//   defaults: 30 s, 20 stations, 5000 customers; --short (the test run):
//   4 s for the register and 2 s for SQLite, 20 stations, 1000 customers.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "office.h"
#include "office_sides.h"

namespace fs = std::filesystem;
using namespace office;

namespace {

// Time a station may take beyond the run's end before it counts as hung.
constexpr double kGraceSeconds = 120;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs body in a child process; its exit status.
int InChild(const std::function<bool()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) Fail("fork failed");
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

struct SideResult {
  StationFigures Total;
  double Seconds = 0;
  int64_t Changes = 0;
  std::vector<std::string> Faults;
};

struct Side {
  const char* Name;
  std::function<void(const fs::path& startLog)> Prepare;
  std::function<std::unique_ptr<Backend>()> MakeStation;
  std::function<bool(const Customers&, std::vector<std::string>&)> Check;
};

// Starts the stations, lets them work at once for s.Seconds and collects
// their figures; a station that stops with a fault or does not end in time
// is a fault.
SideResult RunSide(const Side& side, const RunSettings& s, const fs::path& folder) {
  SideResult result;
  const fs::path startLog = folder / "start.log";
  if (InChild([&] {
        side.Prepare(startLog);
        return true;
      }) != 0) {
    result.Faults.push_back("the files were not laid out");
    return result;
  }
  int start[2], ready[2];
  if (pipe(start) != 0 || pipe(ready) != 0) Fail("pipe failed");
  std::vector<pid_t> pids;
  std::vector<fs::path> logs{startLog};
  for (int n = 0; n < s.Stations; ++n) {
    const fs::path log = folder / ("station" + std::to_string(n) + ".log");
    const fs::path figures = folder / ("station" + std::to_string(n) + ".fig");
    logs.push_back(log);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) Fail("fork failed");
    if (pid == 0) {
      close(start[1]);
      close(ready[0]);
      std::unique_ptr<Backend> station = side.MakeStation();
      station->Open();
      const char one = 1;
      if (write(ready[1], &one, 1) != 1) _exit(3);
      close(ready[1]);
      RunStation(*station, s, n, start[0], log, figures);
      _exit(0);
    }
    pids.push_back(pid);
  }
  close(start[0]);
  close(ready[1]);
  int readyCount = 0;
  char ch;
  while (readyCount < s.Stations && read(ready[0], &ch, 1) == 1) ++readyCount;
  close(ready[0]);
  const double t0 = Now();
  close(start[1]);  // go

  std::vector<bool> done(pids.size(), false);
  size_t left = pids.size();
  while (left > 0) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid > 0) {
      const auto at = std::find(pids.begin(), pids.end(), pid);
      if (at == pids.end()) continue;
      const size_t n = static_cast<size_t>(at - pids.begin());
      done[n] = true;
      --left;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.Faults.push_back("station " + std::to_string(n) + " stopped (status " +
                                std::to_string(status) + ")");
      }
      continue;
    }
    if (Now() - t0 > s.Seconds + kGraceSeconds) {
      for (size_t n = 0; n < pids.size(); ++n) {
        if (done[n]) continue;
        result.Faults.push_back("station " + std::to_string(n) + " did not end " +
                                std::to_string(static_cast<int>(kGraceSeconds)) +
                                " s after the run (a hang)");
        kill(pids[n], SIGKILL);
        waitpid(pids[n], &status, 0);
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  result.Seconds = s.Seconds;
  if (readyCount < s.Stations) result.Faults.push_back("not every station opened the files");
  if (!result.Faults.empty()) return result;

  for (int n = 0; n < s.Stations; ++n) {
    StationFigures f;
    if (!ReadFigures(folder / ("station" + std::to_string(n) + ".fig"), f)) {
      result.Faults.push_back("station " + std::to_string(n) + " left no figures");
      continue;
    }
    for (int k = 0; k < kKinds; ++k) {
      result.Total.Counts[k] += f.Counts[k];
      result.Total.Seconds[k] += f.Seconds[k];
    }
    result.Total.Waits.insert(result.Total.Waits.end(), f.Waits.begin(), f.Waits.end());
  }
  for (Kind k : {kPost, kCorrect, kAdd, kRemove}) result.Changes += result.Total.Counts[k];

  // The check in a process of its own, as another program would make it.
  std::printf("checking %s\n", side.Name);
  const int rc = InChild([&] {
    std::vector<std::string> faults;
    const Customers expected = Replay(logs, faults);
    side.Check(expected, faults);
    for (const std::string& f : faults) std::fprintf(stderr, "  %s\n", f.c_str());
    std::fflush(stdout);
    return faults.empty();
  });
  if (rc != 0) {
    result.Faults.push_back("the files do not hold what the stations' logs give (above)");
  } else {
    std::printf("%lld finished changes in the logs, every one in the files\n",
                static_cast<long long>(result.Changes));
  }
  return result;
}

struct WaitFigures {
  size_t Count = 0;
  double Median = 0, P99 = 0, Longest = 0, Total = 0;
};

WaitFigures WaitsOf(std::vector<float> w) {
  WaitFigures f;
  f.Count = w.size();
  if (w.empty()) return f;
  std::sort(w.begin(), w.end());
  f.Median = w[w.size() / 2];
  f.P99 = w[static_cast<size_t>(std::ceil(0.99 * static_cast<double>(w.size()))) - 1];
  f.Longest = w.back();
  for (float x : w) f.Total += x;
  return f;
}

void PrintFigures(const RunSettings& s, const SideResult& reg, const SideResult& sql, double sqlSeconds) {
  auto rate = [](int64_t n, double seconds) { return seconds > 0 ? static_cast<double>(n) / seconds : 0; };
  auto total = [](const SideResult& r) {
    int64_t n = 0;
    for (int64_t c : r.Total.Counts) n += c;
    return n;
  };
  std::printf("\n%-26s %12s %12s %8s\n", "operations per second", "register", "SQLite", "ratio");
  auto row = [&](const char* name, int64_t a, int64_t b) {
    const double ra = rate(a, s.Seconds), rb = rate(b, sqlSeconds);
    std::printf("%-26s %12.1f %12.1f %8.2f\n", name, ra, rb, rb > 0 ? ra / rb : 0.0);
  };
  row("all", total(reg), total(sql));
  for (const MixEntry& m : kMix) {
    row((std::string("  ") + m.Name).c_str(), reg.Total.Counts[m.Which], sql.Total.Counts[m.Which]);
  }
  std::printf("\n%-26s %12s %12s %8s\n", "ms per operation", "register", "SQLite", "ratio");
  for (const MixEntry& m : kMix) {
    auto mean = [&](const SideResult& r) {
      const int64_t n = r.Total.Counts[m.Which];
      return n > 0 ? r.Total.Seconds[m.Which] * 1e3 / static_cast<double>(n) : 0.0;
    };
    const double ma = mean(reg), mb = mean(sql);
    std::printf("%-26s %12.3f %12.3f %8.2f\n", (std::string("  ") + m.Name).c_str(), ma, mb,
                mb > 0 ? ma / mb : 0.0);
  }
  const WaitFigures a = WaitsOf(reg.Total.Waits), b = WaitsOf(sql.Total.Waits);
  std::printf("\n%-26s %12s %12s\n", "lock waits", "register", "SQLite");
  std::printf("%-26s %12zu %12zu\n", "  waits", a.Count, b.Count);
  std::printf("%-26s %12.1f %12.1f\n", "  per 1000 operations",
              total(reg) ? 1000.0 * static_cast<double>(a.Count) / static_cast<double>(total(reg)) : 0.0,
              total(sql) ? 1000.0 * static_cast<double>(b.Count) / static_cast<double>(total(sql)) : 0.0);
  std::printf("%-26s %12.3f %12.3f\n", "  median ms", a.Median * 1e3, b.Median * 1e3);
  std::printf("%-26s %12.3f %12.3f\n", "  99th percentile ms", a.P99 * 1e3, b.P99 * 1e3);
  std::printf("%-26s %12.3f %12.3f\n", "  longest ms", a.Longest * 1e3, b.Longest * 1e3);
  std::printf("%-26s %12.2f %12.2f\n", "  waited in all, s", a.Total, b.Total);
}

void Usage() {
  std::fprintf(stderr,
               "usage: bench_office [--short] [--seconds S] [--stations N] [--records N]\n");
  std::exit(2);
}

int Positive(const char* s, int most) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (*end != 0 || v < 1 || v > most) Usage();
  return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
  // Lines as they come, also into a pipe: the stations' and the checks'
  // messages on standard error fall between them in order.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  RunSettings s;
  double sqlSeconds = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--short") {
      s.Seconds = 4;
      sqlSeconds = 2;
      s.Records = 1000;
    } else if (a == "--seconds" && i + 1 < argc) {
      s.Seconds = Positive(argv[++i], 3600);
    } else if (a == "--stations" && i + 1 < argc) {
      s.Stations = Positive(argv[++i], 60);
    } else if (a == "--records" && i + 1 < argc) {
      s.Records = Positive(argv[++i], 1000000);
    } else if (a == "--help") {
      Usage();
    } else {
      // ./run bench hands every benchmark the same arguments.
      std::printf("bench_office: argument %s left alone\n", argv[i]);
    }
  }
  if (sqlSeconds < 0) sqlSeconds = s.Seconds;
  char tmpl[] = "/tmp/vantor-office-XXXXXX";
  if (!mkdtemp(tmpl)) Fail("no scratch folder");
  s.Work = tmpl;
  const fs::path regFolder = s.Work / "register", sqlFolder = s.Work / "sqlite";
  fs::create_directories(regFolder);
  fs::create_directories(sqlFolder);

  std::printf("An office of %d stations (processes) on one data folder, %d customers\n",
              s.Stations, s.Records);
  std::printf("each station's mix:\n");
  for (const MixEntry& m : kMix) std::printf("  %3d%%  %-17s %s\n", m.Weight, m.Name, m.What);

  const Side registerSide{
      "the register",
      [&](const fs::path& startLog) { PrepareRegister(s, regFolder, startLog); },
      [&] { return MakeRegisterStation(regFolder); },
      [&](const Customers& e, std::vector<std::string>& f) { return CheckRegisterFiles(regFolder, e, f); }};
  const fs::path dbFile = sqlFolder / "office.db";
  const Side sqliteSide{
      "SQLite",
      [&](const fs::path& startLog) { PrepareSqlite(s, dbFile, startLog); },
      [&] { return MakeSqliteStation(dbFile); },
      [&](const Customers& e, std::vector<std::string>& f) { return CheckSqliteFile(dbFile, e, f); }};

  std::printf("\nthe register (maintenance layer, %d s) ...\n", static_cast<int>(s.Seconds));
  const SideResult reg = RunSide(registerSide, s, regFolder);
  RunSettings sqlSettings = s;
  sqlSettings.Seconds = sqlSeconds;
  std::printf("SQLite (one table, the same indexes, WAL, busy timeout, %d s) ...\n",
              static_cast<int>(sqlSeconds));
  const SideResult sql = RunSide(sqliteSide, sqlSettings, sqlFolder);
  PrintFigures(s, reg, sql, sqlSeconds);

  bool sound = true;
  for (const auto* r : {&reg, &sql}) {
    for (const std::string& f : r->Faults) {
      std::fprintf(stderr, "bench_office: %s: %s\n", r == &reg ? "register" : "SQLite", f.c_str());
      sound = false;
    }
  }
  if (!sound) {
    std::fprintf(stderr, "bench_office: the files are kept in %s\n", s.Work.c_str());
    return 1;
  }
  std::error_code ec;
  fs::remove_all(s.Work, ec);
  std::printf("\nagreement and nothing lost: checked on both sides\n");
  return 0;
}
