// The pattern scan over a data file against `grep -c` over a text dump of
// the same records, in the same run.
//
//   data  SRCH.DAT: RECORDS records of 64 bytes (byte 5 the live marker,
//         bytes 11..40 a name of random syllables, some with á and é), every
//         40th slot free; the scan looks for the pattern in the name.
//   dump  srch.txt: the name of every live record, one a line (code page
//         852 bytes), counted with `grep -c -i -F`.
//
// Figures: records scanned per second and system calls (reads, lock tests,
// seeks) per 1,000 records, for one pass of the scan cache over the file
// (what the pick list of hits and FirstMatch walk) and for the hits taken
// one by one with FirstMatch / NextMatch, and the part of the latter that
// no call can skip: one read of the header words a hit, which tells it
// whether the records it kept are still the file's; then grep's time for
// the dump. The hit counts of the scan and of grep are printed and must
// agree.
//
// Usage: bench_search [RECORDS]   (default 1000000)
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "headless_engine.h"
#include "engine/data_file.h"
#include "engine/host.h"
#include "engine/status.h"
#include "engine/toolkit_host.h"
#include "maint/record_scan.h"
#include "platform/dos_path.h"
#include "platform/screen.h"
#include "platform/syscall_count.h"
#include "platform/terminal.h"
#include "ui/events.h"

namespace {

constexpr int kRecLen = 64;
constexpr int kNameAt = 11;  // 1-based
constexpr int kNameLen = 30;
constexpr int kFreeEvery = 40;
const char* const kPattern = "kova";

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void StartEngineHere() {
  bench::StartHeadlessEngine();
}

// The data file and the dump; the number of live records.
long MakeFiles(int records) {
  static const char* const kSyllables[] = {"ko", "va", "cs", "na", "gy", "si", "mo", "li",
                                           "re", "ti", "KO", "VA", "\xa0r", "b\x82", "t\x82"};
  std::mt19937 rng(1);
  FILE* data = std::fopen("SRCH.DAT", "wb");
  FILE* dump = std::fopen("srch.txt", "wb");
  std::vector<uint8_t> slot(kRecLen, 0);
  const int32_t head[4] = {-1, 0, 0, records + 1};
  std::memcpy(slot.data(), head, sizeof head);
  std::fwrite(slot.data(), 1, slot.size(), data);
  long live = 0;
  for (int n = 1; n <= records; ++n) {
    std::fill(slot.begin(), slot.end(), 0);
    if (n % kFreeEvery != 0) {
      std::string name;
      while (name.size() < 12) name += kSyllables[rng() % 15];
      name.resize(kNameLen, ' ');
      std::memcpy(slot.data() + kNameAt - 1, name.data(), kNameLen);
      slot[4] = 'L';
      slot[0] = static_cast<uint8_t>(n);
      std::fwrite(name.data(), 1, name.find_last_not_of(' ') + 1, dump);
      std::fputc('\n', dump);
      ++live;
    }
    std::fwrite(slot.data(), 1, slot.size(), data);
  }
  std::fclose(data);
  std::fclose(dump);
  return live;
}

struct Figures {
  double Seconds = 0;
  long Hits = 0;
  uint64_t Calls = 0;
};

void Print(const char* what, const Figures& f, int records) {
  std::printf("%-28s %8.3f s  %12.0f records/s  %6.2f calls/1000 records  %ld hits\n", what,
              f.Seconds, records / f.Seconds, 1000.0 * static_cast<double>(f.Calls) / records,
              f.Hits);
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
  char tmpl[] = "/tmp/vantor-search-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string folder = tmpl;
  if (chdir(folder.c_str()) != 0) return 1;
  const long live = MakeFiles(records);
  StartEngineHere();
  std::string dos;
  platform::DosPathOfHost(folder + "/SRCH.DAT", dos);
  engine::DataFile file;
  engine::OpenDataFile(file, dos, kRecLen);
  if (!engine::OpOk) {
    std::fprintf(stderr, "cannot open the data file\n");
    return 1;
  }
  std::printf("%d records of %d bytes (%ld live), pattern \"%s\" in a %d-byte field\n", records,
              kRecLen, live, kPattern, kNameLen);

  // One pass of the cache over the file.
  Figures pass;
  {
    platform::ResetSyscallCounts();
    const double t0 = Now();
    maint::SetScanPattern(kPattern, kNameAt, kNameLen);
    maint::ScanCache cache(file);
    auto test = [](std::span<const uint8_t> r, int32_t) { return maint::RecordMatches(r); };
    for (int32_t n = maint::NextHit(cache, 0, test); n > 0; n = maint::NextHit(cache, n, test))
      ++pass.Hits;
    pass.Seconds = Now() - t0;
    pass.Calls = platform::CurrentSyscallCounts().Total();
  }
  Print("scan, one pass", pass, records);

  // The hits one by one: NextMatch keeps its cache while the file stands
  // and reads the header words at every call.
  Figures each;
  {
    platform::ResetSyscallCounts();
    const double t0 = Now();
    std::vector<uint8_t> record;
    int32_t n = 0;
    for (bool more = maint::FirstMatch(file, kPattern, kNameAt, kNameLen, record, n); more;
         more = maint::NextMatch(file, kPattern, kNameAt, kNameLen, record, n))
      ++each.Hits;
    each.Seconds = Now() - t0;
    each.Calls = platform::CurrentSyscallCounts().Total();
  }
  Print("FirstMatch / NextMatch", each, records);

  // What a call cannot do without: the one read of the header words that
  // tells whether the records it keeps are still the file's, once a hit.
  Figures check;
  {
    platform::ResetSyscallCounts();
    const double t0 = Now();
    engine::RecordsState state;
    for (long i = 0; i < each.Hits; ++i) check.Hits += engine::ReadRecordsState(file, state);
    check.Seconds = Now() - t0;
    check.Calls = platform::CurrentSyscallCounts().Total();
  }
  Print("header check alone", check, records);
  engine::CloseDataFile(file);

  // grep over the dump.
  Figures grep;
  {
    const double t0 = Now();
    FILE* p = popen((std::string("grep -c -i -F ") + kPattern + " srch.txt").c_str(), "r");
    if (p && std::fscanf(p, "%ld", &grep.Hits) != 1) grep.Hits = -1;
    if (p) pclose(p);
    grep.Seconds = Now() - t0;
  }
  std::printf("%-28s %8.3f s  %12.0f records/s  (whole process)  %ld lines\n", "grep -c -i -F",
              grep.Seconds, records / grep.Seconds, grep.Hits);
  std::printf("scan / grep time: %.2f\n", pass.Seconds / grep.Seconds);
  std::printf("FirstMatch / NextMatch walk / one scan pass: %.2f (goal at most 1.5); "
              "%.2f calls a hit\n",
              each.Seconds / pass.Seconds,
              each.Hits ? static_cast<double>(each.Calls) / static_cast<double>(each.Hits) : 0.0);
  std::printf("of which the header check, once a hit: %.2f x one scan pass\n",
              check.Seconds / pass.Seconds);
  const bool agree = pass.Hits == grep.Hits && each.Hits == grep.Hits;
  std::printf("hit counts %s\n", agree ? "agree" : "DIFFER");
  std::filesystem::remove_all(folder);
  return agree ? 0 : 1;
}
