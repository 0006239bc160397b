// vevok in figures: how fast `vevok --sample` writes customers, and how long
// the program takes from its start to the first list screen (the main menu,
// then "k") over a register of 10,000 customers and over a large one
// (1,000,000 by default), measured in tmux (80 x 25) by polling the screen
// every 10 ms. The list must not take longer over the large register: it
// reads only the rows it shows.
//
//   bench_vevok [LARGE] [--keep DIR]
//     LARGE   the large register's count (1000000)
//     --keep  keeps the registers in DIR (made once, reused by later runs)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Seconds from the launch until the screen shows text (after keys, when
// given, were sent once the menu showed); negative when it never did.
double TimeToList(const std::string& program, const std::string& data) {
  const std::string sock = "bvv" + std::to_string(getpid());
  std::system(("tmux -L " + sock + " kill-server 2>/dev/null").c_str());
  const auto start = Clock::now();
  std::system(("tmux -f /dev/null -L " + sock + " new-session -d -s t -x 80 -y 25 'export TERM=xterm-256color; " +
               program + " " + data + "; sleep 60'").c_str());
  auto waitFor = [&](const char* text) {
    for (int i = 0; i < 6000; ++i) {
      if (Run("tmux -L " + sock + " capture-pane -p -t t").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  double seconds = -1;
  if (waitFor("Főmenü")) {
    std::system(("tmux -L " + sock + " send-keys -t t k").c_str());
    if (waitFor("VEVO.DAT")) seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  std::system(("tmux -L " + sock + " kill-server 2>/dev/null").c_str());
  return seconds;
}

// Makes a register of count customers in folder unless it holds one;
// prints the writer's own line (count, time, records per second).
bool Register(const std::string& program, const fs::path& folder, long count) {
  if (fs::exists(folder / "VEVO.DAT")) {
    std::printf("  %ld customers: kept from an earlier run in %s\n", count, folder.c_str());
    return true;
  }
  const std::string line = Run(program + " --sample " + std::to_string(count) + " " + folder.string() + " 2>&1");
  std::printf("  sample writer: %s", line.c_str());
  return line.find("sound") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  long large = 1000000;
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--keep" && i + 1 < argc) {
      keep = argv[++i];
    } else {
      large = std::strtol(argv[i], nullptr, 10);
    }
  }
  const fs::path self = fs::canonical("/proc/self/exe").parent_path();
  const fs::path work = keep.empty() ? fs::temp_directory_path() / ("bench_vevok." + std::to_string(getpid())) : fs::path(keep);
  fs::create_directories(work / "prg");
  for (const char* f : {"vevok", "VEVO.tr4", "VEVO.pr4"}) {
    fs::copy_file(self / f, work / "prg" / f, fs::copy_options::overwrite_existing);
  }
  const std::string program = (work / "prg" / "vevok").string();
  std::printf("vevok: sample writing and start-up to the first list screen\n");
  double small = -1, big = -1;
  if (Register(program, work / "small", 10000)) {
    small = TimeToList(program, (work / "small").string());
    std::printf("  start-up to the list, 10000 customers: %.3f s\n", small);
  }
  if (Register(program, work / "large", large)) {
    big = TimeToList(program, (work / "large").string());
    std::printf("  start-up to the list, %ld customers: %.3f s\n", large, big);
  }
  if (small > 0 && big > 0) std::printf("  ratio large / small: %.2f\n", big / small);
  if (keep.empty()) fs::remove_all(work);
  return small > 0 && big > 0 ? 0 : 1;
}
