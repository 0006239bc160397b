// The file browser's list of a folder of 20,000 files: the time to read and
// order the folder (FillFolderList), split into the directory search alone
// and the rest. Opening such a folder must not keep the user waiting.
#include <unistd.h>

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
  std::printf("20,000 files: directory search %.0f ms (%d entries); FillFolderList %.0f ms "
              "(%d rows)\n",
              searchMs, n, fillMs, list.Count);
  lists::ReleaseRows(list);
  std::filesystem::remove_all(root);
  return 0;
}
