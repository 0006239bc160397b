/*
 * Puts text on the session clipboard and reads it back, either through an external copy or paste
 * tool or through the terminal's OSC 52 sequence. SessionClipboardWay chooses the way again on
 * every Put and Get. SessionClipboard then either writes Osc52Sequence to the current terminal and
 * remembers the text, or hands it to CopyWithTool or PasteWithTool. Those run the tool through
 * ToolRun under one deadline, calling Start, then Send or Receive, then Finish. CurrentClipboard
 * keeps one instance for the whole process in a static slot, which SetClipboard can replace.
 */
#include "platform/clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/process.h"
#include "platform/terminal.h"

// Passed to posix_spawn so the tool inherits this process's environment, including DISPLAY and
// WAYLAND_DISPLAY.
extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// More than any clipboard text the system keeps (255 characters of at most
// four bytes); a tool that sends more is cut off there.
constexpr size_t kMaxPasteBytes = 64 * 1024;

// An empty value counts as unset, so DISPLAY="" selects no X tool.
bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

// Clamped at 0 so poll never gets a negative, endless timeout. Because the cast truncates, 0.9 ms
// left already reads as 0, which callers treat as expired.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Setting -1 makes a second close harmless, which happens when the destructor runs after Send or
// Receive has already closed a descriptor.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A tool started with its standard input on a socket and, when its output is
// wanted, its standard output on a pipe.
class ToolRun {
 public:
  // Only a tool whose pid is still set gets killed, for example after a failed Send. Finish and
  // KillAll both reset pid_ to -1.
  ~ToolRun() {
    CloseFd(input_);
    CloseFd(output_);
    if (pid_ > 0) KillAll();
  }

  // On failure, the descriptors already stored in input_ or output_ are left for the destructor to
  // close.
  bool Start(const std::string& program, const std::vector<std::string>& args, bool wantOutput) {
    int sock[2] = {-1, -1};
    // Both ends are close-on-exec, so only the dup2 copy reaches the tool. A socket rather than a
    // pipe lets Send pass MSG_NOSIGNAL.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock) != 0) return false;
    input_ = sock[0];
    int childIn = sock[1];
    int pipeFds[2] = {-1, -1};
    // Without wantOutput the pipe stays {-1, -1}, so output_ and childOut are -1 and CloseFd
    // ignores them.
    if (wantOutput && pipe2(pipeFds, O_CLOEXEC) != 0) {
      CloseFd(childIn);
      return false;
    }
    output_ = pipeFds[0];
    int childOut = pipeFds[1];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childIn, 0);
    if (wantOutput)
      posix_spawn_file_actions_adddup2(&actions, childOut, 1);
    else
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A tool that stays behind to serve the clipboard must not keep any file
    // of this process open (a data file's locks live as long as any
    // descriptor of it).
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    // The tool starts with these signals at their default action and nothing blocked, whatever
    // this process ignores or blocks.
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTTIN, SIGTTOU, SIGTSTP})
      sigaddset(&defaults, s);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    // A group of its own: a time-out kills the tool with everything it started.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent's copies of the child ends must close. Otherwise Receive would never see end of
    // file, and the tool would never see its input end.
    CloseFd(childIn);
    CloseFd(childOut);
    // rc is an error number, not errno. pid_ stays -1, so the destructor kills nothing.
    if (rc != 0) return false;
    pid_ = pid;
    return true;
  }

  // Sends the text and closes the tool's input. False when the tool does not
  // take it before the deadline.
  bool Send(std::string_view text, Clock::time_point deadline) {
    // Non-blocking sends advance done by each partial write. EAGAIN waits for POLLOUT only as long
    // as the deadline allows. Empty text skips straight to closing the input.
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n =
          ::send(input_, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{input_, POLLOUT, 0};
        const int left = MillisecondsLeft(deadline);
        if (left == 0 || ::poll(&p, 1, left) <= 0) return false;
        continue;
      }
      return false;  // the tool went away without reading
    }
    // Closing the input gives the tool end of file, which it waits for before taking the text.
    CloseFd(input_);
    return true;
  }

  // Reads the tool's output until it closes it, the deadline passes (false)
  // or kMaxPasteBytes arrived (the tool is then stopped: the rest is not
  // wanted).
  bool Receive(std::string& out, Clock::time_point deadline) {
    // The tool may wait for its input to end before it writes anything.
    CloseFd(input_);
    char buf[4096];
    // The last read can overshoot the limit by up to 4095 bytes. The resize below trims it.
    while (out.size() < kMaxPasteBytes) {
      pollfd p{output_, POLLIN, 0};
      const int left = MillisecondsLeft(deadline);
      if (left == 0) return false;
      const int r = ::poll(&p, 1, left);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      const ssize_t n = ::read(output_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      // End of file ends the loop normally. A read error also ends it, keeping what arrived.
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    CloseFd(output_);
    // Example: reads totalling 66000 bytes are cut to 65536 and the tool is killed. Running() then
    // turns false, which PasteWithTool takes as a cut-off.
    if (out.size() >= kMaxPasteBytes) {
      out.resize(kMaxPasteBytes);
      KillAll();
    }
    return true;
  }

  bool Running() const { return pid_ > 0; }

  // Waits for the tool to end; its exit code, or none when it did not end
  // before the deadline (it is then killed with its group).
  std::optional<int> Finish(Clock::time_point deadline) {
    // Polling with WNOHANG every 5 ms keeps the deadline enforceable. A tool killed by signal 9
    // reports 137, which every caller treats as failure.
    for (;;) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      // A waitpid error other than EINTR gives none without killing anything.
      if (r < 0 && errno != EINTR) {
        pid_ = -1;
        return std::nullopt;
      }
      if (MillisecondsLeft(deadline) == 0) {
        KillAll();
        return std::nullopt;
      }
      timespec step{0, 5 * 1000 * 1000};
      nanosleep(&step, nullptr);
    }
  }

 private:
  // The negative pid reaches the group set up at spawn, and the second call reaches the tool
  // itself. The blocking wait then reaps it, so no zombie remains.
  void KillAll() {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

struct ToolCommands {
  const char* CopyProgram;
  std::vector<std::string> CopyArgs;
  const char* PasteProgram;
  std::vector<std::string> PasteArgs;
};

// kNone and kTerminal would fall to xsel here, but SessionClipboard only calls this for the three
// tool ways.
const ToolCommands& CommandsOf(ClipboardWay way) {
  static const ToolCommands wayland{
      "wl-copy", {"--type", "text/plain;charset=utf-8"}, "wl-paste", {"--no-newline"}};
  static const ToolCommands xclip{"xclip", {"-selection", "clipboard", "-in"},
                                  "xclip", {"-selection", "clipboard", "-out"}};
  static const ToolCommands xsel{"xsel", {"--clipboard", "--input"},
                                 "xsel", {"--clipboard", "--output"}};
  switch (way) {
    case ClipboardWay::kWayland:
      return wayland;
    case ClipboardWay::kXclip:
      return xclip;
    default:
      return xsel;
  }
}

// Send and Finish share one deadline, so the whole copy takes about kClipboardTimeoutMs at most.
// Only exit code 0 counts as success.
bool CopyWithTool(ClipboardWay way, std::string_view text) {
  const ToolCommands& c = CommandsOf(way);
  const std::string program = FindOnPath(c.CopyProgram);
  if (program.empty()) return false;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kClipboardTimeoutMs);
  ToolRun run;
  if (!run.Start(program, c.CopyArgs, false)) return false;
  if (!run.Send(text, deadline)) return false;
  const std::optional<int> code = run.Finish(deadline);
  return code && *code == 0;
}

// Every failure gives the empty text.
std::string PasteWithTool(ClipboardWay way) {
  const ToolCommands& c = CommandsOf(way);
  const std::string program = FindOnPath(c.PasteProgram);
  if (program.empty()) return {};
  const auto deadline = Clock::now() + std::chrono::milliseconds(kClipboardTimeoutMs);
  ToolRun run;
  if (!run.Start(program, c.PasteArgs, true)) return {};
  std::string out;
  if (!run.Receive(out, deadline)) return {};
  if (!run.Running()) return out;  // cut off at the limit
  const std::optional<int> code = run.Finish(deadline);
  if (!code || *code != 0) return {};
  return out;
}

// The way is looked up on each call, so a change of environment or PATH takes effect at once.
class SessionClipboard : public Clipboard {
 public:
  bool Put(std::string_view utf8) override {
    const ClipboardWay way = SessionClipboardWay();
    switch (way) {
      case ClipboardWay::kNone:
        return false;
      // lastCopied_ changes only here. In terminal mode Get returns the last text sent by OSC 52,
      // or empty text before any copy.
      case ClipboardWay::kTerminal: {
        Terminal& t = CurrentTerminal();
        if (!t.Started()) return false;
        t.Write(Osc52Sequence(utf8));
        lastCopied_ = std::string(utf8);
        return true;
      }
      default:
        return CopyWithTool(way, utf8);
    }
  }

  std::string Get() override {
    const ClipboardWay way = SessionClipboardWay();
    switch (way) {
      case ClipboardWay::kNone:
        return {};
      case ClipboardWay::kTerminal:
        return lastCopied_;
      default:
        return PasteWithTool(way);
    }
  }

 private:
  std::string lastCopied_;
};

// A function-local static, created on first use.
std::unique_ptr<Clipboard>& Slot() {
  static std::unique_ptr<Clipboard> slot;
  return slot;
}

}  // namespace

// Wayland wins only when both wl tools exist. Otherwise X is used, with xclip preferred over xsel.
// Example: WAYLAND_DISPLAY and DISPLAY set, wl-paste missing, only xsel present gives kXsel. If a
// display is set but no tool exists, the result is kNone, never the terminal.
ClipboardWay SessionClipboardWay() {
  if (Set("WAYLAND_DISPLAY") && !FindOnPath("wl-copy").empty() && !FindOnPath("wl-paste").empty())
    return ClipboardWay::kWayland;
  if (Set("DISPLAY")) {
    if (!FindOnPath("xclip").empty()) return ClipboardWay::kXclip;
    if (!FindOnPath("xsel").empty()) return ClipboardWay::kXsel;
  }
  if (Set("WAYLAND_DISPLAY") || Set("DISPLAY")) return ClipboardWay::kNone;
  return ClipboardWay::kTerminal;
}

std::unique_ptr<Clipboard> MakeSessionClipboard() { return std::make_unique<SessionClipboard>(); }

// After SetClipboard(nullptr), the next call creates a fresh session clipboard, whose lastCopied_
// starts empty.
Clipboard& CurrentClipboard() {
  if (!Slot()) Slot() = MakeSessionClipboard();
  return *Slot();
}

// The result is null when no clipboard was ever created.
std::unique_ptr<Clipboard> SetClipboard(std::unique_ptr<Clipboard> clipboard) {
  std::unique_ptr<Clipboard> previous = std::move(Slot());
  Slot() = std::move(clipboard);
  return previous;
}

// Builds ESC ] 52 ; c ; followed by the text in base64 and a BEL. Empty text gives just the prefix
// and the BEL.
std::string Osc52Sequence(std::string_view utf8) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = "\x1b]52;c;";
  size_t i = 0;
  // Each full group of three bytes becomes four digits of six bits each.
  for (; i + 2 < utf8.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(utf8[i]) << 16 |
                       static_cast<unsigned char>(utf8[i + 1]) << 8 |
                       static_cast<unsigned char>(utf8[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  // One or two bytes remain and are padded with '='. Example: "hi" gives v = 0x686900, whose
  // groups are 26, 6 and 36, so the output is "aGk=".
  if (i < utf8.size()) {
    unsigned v = static_cast<unsigned char>(utf8[i]) << 16;
    if (i + 1 < utf8.size()) v |= static_cast<unsigned char>(utf8[i + 1]) << 8;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < utf8.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  out += '\x07';
  return out;
}

}  // namespace platform
