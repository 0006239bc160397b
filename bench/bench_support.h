// What the benchmarks of whole record changes share: the clock, a run in a
// child process of its own, DOS paths of host folders, and the work record's
// fields set by name, and SQLite's answers checked.
#pragma once

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "maint/field_storage.h"
#include "maint/fields.h"
#include "platform/dos_path.h"
#include "text/strings.h"

namespace bench {

// An SQLite call that did not succeed ends the benchmark's child with its
// message (exit code 30).
inline void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    _exit(30);
  }
}

// The largest resident size of this process so far, in KiB.
inline int64_t PeakResidentKib() {
  struct rusage ru = {};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Runs body in a child process and reads its result (a plain struct) back
// through a pipe; a child that fails ends the benchmark.
template <class Result, class Body>
Result InChild(Body body) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const Result r = body();
    (void)!write(fds[1], &r, sizeof r);
    _exit(0);
  }
  close(fds[1]);
  Result r{};
  int status = 0;
  const bool got = read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
  close(fds[0]);
  waitpid(pid, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "a run failed (status %d)\n", status);
    std::exit(1);
  }
  return r;
}

// The DOS path of a host folder (a child ends with 20 when there is none).
inline std::string DosOf(const std::filesystem::path& host) {
  std::string dos;
  if (!platform::DosPathOfHost(host.lexically_normal().string(), dos)) _exit(20);
  return dos;
}

// The field of this name (a child ends with 21 when there is none).
inline const maint::FieldDef& FieldNamed(const maint::MaintContext& c, const char* name) {
  for (const maint::FieldDef& f : c.Fields)
    if (f.Name == name) return f;
  _exit(21);
}

// The work record's field takes the text as typed input would store it
// (upper-cased where the field says so).
inline void SetField(const maint::MaintContext& c, const char* name, std::span<uint8_t> work,
                     const std::string& value) {
  const maint::FieldDef& f = FieldNamed(c, name);
  maint::StoreEditText(f, f.Upper ? text::UpperOem(value) : value, work);
}

}  // namespace bench
