// The file browser's list of a folder of 20,000 files: the time to read and
// order the folder (FillFolderList), split into the directory search alone
// and the rest, against `ls -l` listing the same folder in the same run (its
// whole process, output thrown away). Opening such a folder must not keep
// the user waiting: the goal is at most twice the time of `ls -l`.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/file_browser.h"
#include "platform/dos_fs.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/browser_bench_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  for (int i = 0; i < 20000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/f%05d.txt", (i * 7919) % 20000);
    std::ofstream(root + name) << "x";
  }
  unsetenv("DRIVES");
  platform::SetDriveTable({{'T', root, ""}});
  platform::ChangeFolder("T:\\");

  auto t = Clock::now();
  platform::DirSearch search;
  platform::DirEntry e;
  int n = 0;
  for (auto rc = platform::FindFirst("*.*", platform::attr::kAny, search, e); rc == 0;
       rc = platform::FindNext(search, e))
    ++n;
  platform::FindClose(search);
  const double searchMs = MsSince(t);

  t = Clock::now();
  lists::RowList list;
  files::FillFolderList(list, {false, 63, "", "*"});
  const double fillMs = MsSince(t);
  // ls -l as a user runs it; the best of three runs, in its favour.
  double lsMs = 1e9;
  for (int run = 0; run < 3; ++run) {
    t = Clock::now();
    if (std::system(("ls -l '" + root + "' > /dev/null").c_str()) != 0) return 1;
    lsMs = std::min(lsMs, MsSince(t));
  }
  std::printf("20,000 files: directory search %.0f ms (%d entries); FillFolderList %.0f ms "
              "(%d rows); ls -l %.0f ms\n",
              searchMs, n, fillMs, list.Count, lsMs);
  std::printf("FillFolderList / ls -l time: %.2f (goal at most 2)\n", fillMs / lsMs);
  lists::ReleaseRows(list);
  std::filesystem::remove_all(root);
  return 0;
}
