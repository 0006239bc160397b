// The update's transfer and start-up speed:
//  1. a 200 MB download over loopback from a local pyftpdlib server by
//     FtpDownload, against curl's command-line client in the same run
//     (target: at least 0.9 of curl's throughput): in plain FTP; in plain
//     FTP with a checksum file beside the file, which FtpDownload checks
//     (against curl followed by sha256sum); and over TLS (the server offers
//     it, FtpDownload takes it by default; curl --ssl);
//  2. the time from starting vfris on a terminal (a pseudo-terminal of
//     80 x 25) to its question on the screen.
//
//   bench_ftp [megabytes] [rounds]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/terminal.h"
#include "updater/ftp_transfer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

std::string SourceRoot() { return VANTOR_SOURCE_DIR; }

// The test FTP server of the project on a free port; 0 when it did not start.
// cert: empty for a plain server, else the certificate of a server that
// offers TLS.
int StartServer(const std::string& root, pid_t& pid, const std::string& cert = "") {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    const std::string script = SourceRoot() + "/scripts/ftp_server.py";
    if (cert.empty())
      execl("/usr/bin/python3", "python3", script.c_str(), "--root", root.c_str(), nullptr);
    else
      execl("/usr/bin/python3", "python3", script.c_str(), "--root", root.c_str(), "--tls", "offer",
            "--cert", cert.c_str(), nullptr);
    _exit(127);
  }
  close(fds[1]);
  FILE* in = fdopen(fds[0], "r");
  int port = 0;
  if (in) {
    if (fscanf(in, "PORT %d", &port) != 1) port = 0;
    fclose(in);
  }
  return port;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Starts vfris on a pseudo-terminal and waits for its question; answers
// "Nem" and returns the seconds from start to question (negative: none).
double TimeToQuestion(const std::string& vfris, int port, const std::string& tmp) {
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  int master = -1;
  const auto start = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("VFRIS_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    execl(vfris.c_str(), "vfris", nullptr);
    _exit(127);
  }
  // The question's last word, as the terminal receives it (UTF-8).
  const std::string needle = "indulhat?";
  std::string seen;
  double found = -1;
  char buf[65536];
  while (Seconds(start) < 20) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
    if (seen.find(needle) != std::string::npos) {
      found = Seconds(start);
      break;
    }
  }
  (void)!write(master, "n", 1);
  int status = 0;
  for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) (void)!read(master, buf, sizeof buf);
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  const long megabytes = argc > 1 ? std::atol(argv[1]) : 200;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;

  char pattern[] = "/tmp/ftp_bench.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  fs::create_directories(dir / "srv/letolt");
  fs::create_directories(dir / "local");
  fs::create_directories(dir / "tmp");
  {
    std::ofstream out(dir / "srv/letolt/big.bin", std::ios::binary);
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131) >> 3);
    for (long i = 0; i < megabytes; ++i) out.write(block.data(), static_cast<long>(block.size()));
  }
  const double bytes = static_cast<double>(megabytes) * (1 << 20);

  pid_t server = 0, tlsServer = 0;
  const int port = StartServer((dir / "srv").string(), server);
  const int tlsPort = StartServer((dir / "srv").string(), tlsServer, (dir / "cert.pem").string());
  if (!port || !tlsPort) {
    std::fprintf(stderr, "the FTP server did not start\n");
    return 1;
  }
  fs::current_path(dir / "local");
  platform::ResetDosNamespace();

  bool allOk = true;
  std::printf("download of %ld MB over loopback, median of %d rounds:\n", megabytes, rounds);
  // One comparison: FtpDownload and curl with its flags, in turns.
  // curlAfter: a command run after curl and timed with it.
  auto compare = [&](const char* label, int serverPort, const std::string& curlFlags,
                     const std::string& curlAfter = "") {
    setenv("VFRIS_SERVER", ("127.0.0.1:" + std::to_string(serverPort)).c_str(), 1);
    std::vector<double> ours, curls;
    for (int r = 0; r < rounds; ++r) {
      fs::remove(dir / "local/big.bin");
      auto t0 = Clock::now();
      allOk &= updater::FtpDownload("", "big.bin");
      ours.push_back(Seconds(t0));
      allOk &= fs::exists(dir / "local/big.bin") && fs::file_size(dir / "local/big.bin") == bytes;

      fs::remove(dir / "local/curl.bin");
      const std::string cmd = "curl -s " + curlFlags + " -o '" + (dir / "local/curl.bin").string() +
                              "' ftp://vantor:kelvarin@127.0.0.1:" + std::to_string(serverPort) +
                              "/letolt/big.bin" + curlAfter;
      t0 = Clock::now();
      allOk &= std::system(cmd.c_str()) == 0;
      curls.push_back(Seconds(t0));
    }
    const double oursMBs = bytes / (1 << 20) / Median(ours);
    const double curlMBs = bytes / (1 << 20) / Median(curls);
    std::printf(" %s\n", label);
    std::printf("  FtpDownload      %7.3f s  %8.1f MB/s\n", Median(ours), oursMBs);
    const std::string curlLabel = curlFlags.empty() ? curlAfter.empty() ? "(CLI)" : "+ sha256sum"
                                                    : curlFlags.substr(0, curlFlags.find(' '));
    std::printf("  curl %-11s %7.3f s  %8.1f MB/s\n", curlLabel.c_str(), Median(curls), curlMBs);
    std::printf("  ratio %.2f of curl's throughput (target >= 0.90): %s\n", oursMBs / curlMBs,
                oursMBs / curlMBs >= 0.9 ? "met" : "NOT met");
  };
  compare("plain FTP", port, "");
  {
    // The checksum file as an administrator makes it. curl does not check
    // one: sha256sum after it does what FtpDownload does while it receives.
    const std::string cmd = "cd '" + (dir / "srv/letolt").string() +
                            "' && sha256sum big.bin > big.bin.sha256";
    allOk &= std::system(cmd.c_str()) == 0;
    compare("plain FTP with big.bin.sha256 beside the file", port, "",
            " && sha256sum '" + (dir / "local/curl.bin").string() + "' >/dev/null");
    fs::remove(dir / "srv/letolt/big.bin.sha256");
  }
  compare("TLS (the server offers it; curl --ssl without the certificate check)", tlsPort,
          "--ssl -k");
  if (!allOk) std::printf("  WARNING: a transfer failed or was incomplete\n");

  const std::string vfris = (fs::read_symlink("/proc/self/exe").parent_path() / "vfris").string();
  std::vector<double> starts;
  for (int r = 0; r < 5; ++r) {
    const double s = TimeToQuestion(vfris, port, (dir / "tmp").string());
    if (s >= 0) starts.push_back(s);
  }
  if (starts.empty())
    std::printf("start to question: the question did not appear\n");
  else
    std::printf("start to question on an 80 x 25 terminal: median %.1f ms, best %.1f ms (%zu runs)\n",
                Median(starts) * 1000, *std::min_element(starts.begin(), starts.end()) * 1000,
                starts.size());

  for (pid_t pid : {server, tlsServer}) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  fs::current_path("/");
  fs::remove_all(dir);
  return allOk ? 0 : 1;
}
