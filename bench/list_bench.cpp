// The record list over 10,000 and over 1,000,000 records in the same run:
// opening the list on the first page, then 200 pages down. For each size:
// the records read and the file system calls per page, and the time per
// page; then their ratios between the two sizes (a list reads only what it
// shows, so the ratios should stay near 1).
//
// The data file is written slot by slot, the index built with AddKey in key
// order in exclusive mode; the list then runs in shared mode, as on a
// network drive, with the headless terminal.
//
// Usage: bench_list [SMALL LARGE]   (default 10000 1000000)
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/key_codes.h"
#include "console/screen.h"
#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/status.h"
#include "lists/record_list.h"
#include "platform/dos_path.h"
#include "platform/screen.h"
#include "platform/syscall_count.h"
#include "platform/terminal.h"
#include "ui/events.h"
#include "ui/window.h"

namespace {

constexpr int kRecLen = 64;
constexpr int kKeyLen = 12;
constexpr int kPages = 200;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string KeyOf(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%010d", i);
  return buf;
}

void Put32(uint8_t* p, int32_t v) {
  for (int b = 0; b < 4; ++b) p[b] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b));
}

// Record i (1-based) in slot i: its key at byte 8, the live mark at byte 4.
void WriteDataFile(const std::string& path, int records) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<uint8_t> slot(kRecLen, 0);
  Put32(slot.data(), -1);  // no free slot
  Put32(slot.data() + 12, records + 1);
  out.write(reinterpret_cast<const char*>(slot.data()), kRecLen);
  for (int i = 1; i <= records; ++i) {
    std::fill(slot.begin(), slot.end(), ' ');
    Put32(slot.data(), i);
    slot[4] = 'L';
    const std::string k = KeyOf(i);
    std::memcpy(slot.data() + 8, k.data(), k.size());
    out.write(reinterpret_cast<const char*>(slot.data()), kRecLen);
  }
}

int filterCalls = 0;
bool CountingFilter(void*, int32_t) {
  ++filterCalls;
  return true;
}
void Format(std::string& line, int, int16_t&, void* item, int32_t itemNo) {
  line = itemNo == 0 ? "" : std::string(static_cast<const char*>(item) + 8, kKeyLen);
}

struct Figures {
  double OpenMs = 0;
  int OpenReads = 0;
  double PageMicros = 0;
  double RecordsPerPage = 0;
  double CallsPerPage = 0;
  int32_t LastItem = 0;
};

// One list run over the files with the given keys pending.
void RunList(engine::DataFile& d, engine::IndexFile& ix, const std::string& keys,
             int32_t& currentItem, std::string& currentKey) {
  console::PendingKeyText = keys;
  int16_t firstColumn = 1, highRow = 1;
  uint8_t lastKey = 0;
  std::vector<uint8_t> record(kRecLen);
  ui::KeySet endKeys;
  endKeys.set(console::keys::kEsc);
  lists::ListRecords(d, &ix, "", "", 0, firstColumn, highRow, currentItem, currentKey,
                     record.data(), "", endKeys, lastKey, ui::FrameSetOf(ui::kSingleFrame),
                     CountingFilter, Format, nullptr, nullptr);
}

Figures Measure(const std::string& folder, int records) {
  const std::string base = "LISTA" + std::to_string(records);
  std::printf("building %d records ...\n", records);
  std::fflush(stdout);
  const double t0 = Now();
  WriteDataFile(folder + "/" + base + ".DAT", records);
  engine::DataFile d;
  engine::IndexFile ix;
  engine::SetOpenMode(engine::ModeExclusive, 0);
  engine::OpenDataFile(d, base + ".DAT", kRecLen);
  engine::MakeIndex(ix, base + ".IDX", kKeyLen, false);
  if (!engine::OpOk) std::exit(3);
  for (int i = 1; i <= records; ++i) {
    std::string k = KeyOf(i);
    engine::AddKey(ix, i, k);
  }
  engine::CloseIndex(ix);
  engine::CloseDataFile(d);
  engine::RestoreOpenMode();
  std::printf("  built in %.1f s\n", Now() - t0);

  engine::OpenDataFile(d, base + ".DAT", kRecLen);
  engine::OpenIndex(ix, base + ".IDX", kKeyLen, false);
  if (!engine::OpOk) std::exit(3);
  Figures f;
  int32_t item = 0;
  std::string key;
  filterCalls = 0;
  double t = Now();
  RunList(d, ix, std::string(1, static_cast<char>(console::keys::kEsc)), item, key);
  f.OpenMs = (Now() - t) * 1000;
  f.OpenReads = filterCalls;

  filterCalls = 0;
  platform::ResetSyscallCounts();
  std::string keys(kPages, static_cast<char>(console::keys::kPgDn));
  keys += static_cast<char>(console::keys::kEsc);
  t = Now();
  RunList(d, ix, keys, item, key);
  const double seconds = Now() - t;
  f.PageMicros = seconds * 1e6 / kPages;
  f.RecordsPerPage = double(filterCalls) / kPages;
  f.CallsPerPage = double(platform::CurrentSyscallCounts().Total()) / kPages;
  f.LastItem = item;
  engine::CloseIndex(ix);
  engine::CloseDataFile(d);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int small = argc > 2 ? std::atoi(argv[1]) : 10000;
  const int large = argc > 2 ? std::atoi(argv[2]) : 1000000;
  char tmpl[] = "/tmp/vantor-list-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string folder = tmpl;
  if (chdir(folder.c_str()) != 0) return 1;
  platform::ResetDosNamespace();
  auto t = std::make_unique<platform::HeadlessTerminal>();
  platform::SetTerminal(std::move(t));
  platform::CurrentTerminal().Start();
  platform::ScreenStart();
  ui::StartToolkit();
  ui::StartEvents();
  engine::StartEngine();
  engine::ResetOpenMode();
  // A list window of 20 rows inside a frame.
  console::DrawFrame(10, 2, 60, 23, 0x1F, 0x1F, "");
  console::SetTextWindow(11, 3, 59, 22);

  const Figures a = Measure(folder, small);
  const Figures b = Measure(folder, large);
  std::printf("\n%-10s %10s %12s %14s %14s %12s\n", "records", "open ms", "open reads",
              "records/page", "calls/page", "us/page");
  for (const auto& [n, f] : {std::pair{small, a}, std::pair{large, b}}) {
    std::printf("%-10d %10.2f %12d %14.1f %14.1f %12.1f\n", n, f.OpenMs, f.OpenReads,
                f.RecordsPerPage, f.CallsPerPage, f.PageMicros);
  }
  std::printf("%-10s %10.2f %12.2f %14.2f %14.2f %12.2f   (large / small)\n", "ratio",
              b.OpenMs / a.OpenMs, double(b.OpenReads) / a.OpenReads,
              b.RecordsPerPage / a.RecordsPerPage, b.CallsPerPage / a.CallsPerPage,
              b.PageMicros / a.PageMicros);
  std::printf("last item after %d pages: %d and %d (expected %d)\n", kPages, a.LastItem,
              b.LastItem, kPages * 20 + 1);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
