#include "platform/clipboard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/terminal.h"
#include "platform/xvfb_server.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::ShellOutput;
using testing::WriteScript;
using testing::XvfbServer;

// A folder of stand-in tools, removed at the end.
class ToolFolder {
 public:
  ToolFolder() {
    std::string pattern = (fs::temp_directory_path() / "cliptools.XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ToolFolder() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  std::string Str() const { return path_.string(); }

 private:
  fs::path path_;
};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Whether the process is gone (or only a zombie waiting for its parent),
// given a few seconds for a kill to take effect.
bool Gone(pid_t pid) {
  for (int i = 0; i < 300; ++i) {
    if (kill(pid, 0) != 0) return true;
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') return true;
    usleep(10000);
  }
  return false;
}

TEST(Osc52, SequenceCarriesTheTextInBase64) {
  const struct {
    std::string text, want;
  } cases[] = {
      {"", "\x1b]52;c;\x07"},
      {"f", "\x1b]52;c;Zg==\x07"},
      {"fo", "\x1b]52;c;Zm8=\x07"},
      {"foo", "\x1b]52;c;Zm9v\x07"},
      {"hello", "\x1b]52;c;aGVsbG8=\x07"},
      {"\xC3\xA9", "\x1b]52;c;w6k=\x07"},  // é in UTF-8
      {"\xFF\xFE\xFD", "\x1b]52;c;//79\x07"},
  };
  for (const auto& c : cases) EXPECT_EQ(Osc52Sequence(c.text), c.want) << c.text;
}

TEST(SessionClipboard, WayIsChosenByTheSessionAndTheToolsThere) {
  ToolFolder tools;
  for (const char* name : {"wl-copy", "wl-paste", "xclip", "xsel"})
    WriteScript(tools / name, "exit 0\n");
  const fs::path onlyXsel = tools / "xsel-only";
  fs::create_directory(onlyXsel);
  WriteScript(onlyXsel / "xsel", "exit 0\n");
  const fs::path empty = tools / "empty";
  fs::create_directory(empty);

  const struct {
    const char* name;
    const char* wayland;
    const char* display;
    std::string path;
    ClipboardWay want;
  } cases[] = {
      {"wayland", "wayland-0", ":0", tools.Str(), ClipboardWay::kWayland},
      {"wayland without its tools, X with xsel", "wayland-0", ":0", onlyXsel.string() + ":" + tools.Str() + "/none", ClipboardWay::kXsel},
      {"X prefers xclip", nullptr, ":0", tools.Str(), ClipboardWay::kXclip},
      {"X with xsel only", nullptr, ":0", onlyXsel.string(), ClipboardWay::kXsel},
      {"X without tools", nullptr, ":0", empty.string(), ClipboardWay::kNone},
      {"wayland without tools", "wayland-0", nullptr, empty.string(), ClipboardWay::kNone},
      {"no desktop", nullptr, nullptr, tools.Str(), ClipboardWay::kTerminal},
      {"empty variables count as unset", "", "", tools.Str(), ClipboardWay::kTerminal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv w("WAYLAND_DISPLAY", c.wayland), d("DISPLAY", c.display), p("PATH", c.path.c_str());
    EXPECT_EQ(SessionClipboardWay(), c.want);
  }
}

TEST(SessionClipboard, RealXclipAndXselUnderXvfb) {
  XvfbServer x;
  ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start (Debian package xvfb)";
  ScopedEnv w("WAYLAND_DISPLAY", nullptr), d("DISPLAY", x.Display().c_str());
  ToolFolder tools;
  for (const char* tool : {"xclip", "xsel"}) {
    SCOPED_TRACE(tool);
    const std::string real = ShellOutput(std::string("command -v ") + tool);
    ASSERT_FALSE(real.empty()) << tool << " is not installed";
    // A PATH that offers this tool alone (and the shell's helpers).
    const fs::path only = tools / (std::string("only-") + tool);
    fs::create_directory(only);
    fs::create_symlink(real.substr(0, real.size() - 1), only / tool);
    ScopedEnv p("PATH", only.c_str());
    // A first start of the tool loads it from disk; the one-second limit is
    // for a tool that is ready to run.
    ShellOutput(real.substr(0, real.size() - 1) + " -version >/dev/null 2>&1");
    ASSERT_EQ(SessionClipboardWay(), tool == std::string("xclip") ? ClipboardWay::kXclip : ClipboardWay::kXsel);
    auto clipboard = MakeSessionClipboard();
    const std::string readBack = "PATH=/usr/bin:/bin xclip -selection clipboard -out 2>/dev/null";

    const std::string text = "\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91 t\xC3\xBCk\xC3\xB6rf\xC3\xBAr\xC3\xB3g\xC3\xA9p";
    ASSERT_TRUE(clipboard->Put(text));
    EXPECT_EQ(ShellOutput(readBack), text);
    EXPECT_EQ(clipboard->Get(), text);

    // (xclip stays behind to serve the text: it must not hold the pipe open.)
    ShellOutput("printf 'from another program' | PATH=/usr/bin:/bin xclip -selection clipboard "
                "-in >/dev/null 2>&1");
    // The other program's copy is served by a process it left behind, which
    // may take the selection a moment after the command returns on a loaded
    // machine: it is read back independently first.
    for (int i = 0; i < 100 && ShellOutput(readBack) != "from another program"; ++i) usleep(20000);
    EXPECT_EQ(clipboard->Get(), "from another program");

    ASSERT_TRUE(clipboard->Put(""));  // an empty text is a text too
    EXPECT_EQ(ShellOutput(readBack), "");
    EXPECT_EQ(clipboard->Get(), "");
  }
}

TEST(SessionClipboard, NothingCopiedYetReadsEmpty) {
  XvfbServer x;
  ASSERT_FALSE(x.Display().empty());
  ScopedEnv w("WAYLAND_DISPLAY", nullptr), d("DISPLAY", x.Display().c_str());
  EXPECT_EQ(MakeSessionClipboard()->Get(), "");
}

TEST(SessionClipboard, MissingFailingAndHangingTools) {
  ToolFolder tools;
  const fs::path none = tools / "none", failing = tools / "failing", hanging = tools / "hanging",
                 flooding = tools / "flooding";
  for (const auto& f : {none, failing, hanging, flooding}) fs::create_directory(f);
  for (const char* name : {"xclip"}) {
    WriteScript(failing / name, "cat >/dev/null; echo partial; exit 1\n");
    // Sleeps for ever in a child of its own, and tells who it is.
    WriteScript(hanging / name, "echo $$ > " + (tools / "shell.pid").string() +
                                    "\nsleep 600 &\necho $! > " + (tools / "sleep.pid").string() +
                                    "\nwait\n");
    WriteScript(flooding / name, "head -c 300000 /dev/zero | tr '\\000' a\n");
  }
  ScopedEnv w("WAYLAND_DISPLAY", nullptr), d("DISPLAY", ":987");
  const std::string system = ":/usr/bin:/bin";
  auto clipboard = MakeSessionClipboard();

  {
    ScopedEnv p("PATH", none.c_str());
    EXPECT_FALSE(clipboard->Put("x"));
    EXPECT_EQ(clipboard->Get(), "");
  }
  {
    ScopedEnv p("PATH", (failing.string() + system).c_str());
    EXPECT_FALSE(clipboard->Put("x"));
    EXPECT_EQ(clipboard->Get(), "");  // its output does not count
  }
  {
    ScopedEnv p("PATH", (flooding.string() + system).c_str());
    const std::string got = clipboard->Get();
    EXPECT_EQ(got.size(), 64u * 1024);
    EXPECT_EQ(got.find_first_not_of('a'), std::string::npos);
  }
  {
    ScopedEnv p("PATH", (hanging.string() + system).c_str());
    const struct {
      const char* name;
      bool copy;
      size_t size;
    } runs[] = {{"copy of a short text", true, 10},
                {"copy of a text larger than the socket takes", true, 4 << 20},
                {"paste", false, 0}};
    for (const auto& r : runs) {
      SCOPED_TRACE(r.name);
      fs::remove(tools / "shell.pid");
      fs::remove(tools / "sleep.pid");
      const auto start = std::chrono::steady_clock::now();
      if (r.copy)
        EXPECT_FALSE(clipboard->Put(std::string(r.size, 'x')));
      else
        EXPECT_EQ(clipboard->Get(), "");
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // The tool would sleep ten minutes: it was cut off long before.
      EXPECT_LT(seconds, 30.0);
      std::printf("  a hanging tool cost %.2f s (%s)\n", seconds, r.name);
      // The tool and the child it started are both gone.
      const std::string shellPid = ReadFile(tools / "shell.pid");
      const std::string sleepPid = ReadFile(tools / "sleep.pid");
      ASSERT_FALSE(shellPid.empty());
      EXPECT_TRUE(Gone(std::stoi(shellPid)));
      if (!sleepPid.empty()) {
        EXPECT_TRUE(Gone(std::stoi(sleepPid)));
      }
    }
  }
}

TEST(SessionClipboard, StandInWaylandToolsGetTheTextAndGiveItBack) {
  ToolFolder tools;
  const std::string store = (tools / "store").string();
  WriteScript(tools / "wl-copy", "[ \"$1 $2\" = '--type text/plain;charset=utf-8' ] || exit 2\ncat > " + store + "\n");
  WriteScript(tools / "wl-paste", "[ \"$1\" = --no-newline ] || exit 2\ncat " + store + "\n");
  ScopedEnv w("WAYLAND_DISPLAY", "wayland-test"), d("DISPLAY", nullptr),
      p("PATH", (tools.Str() + ":/usr/bin:/bin").c_str());
  auto clipboard = MakeSessionClipboard();
  ASSERT_TRUE(clipboard->Put("\xC5\x91z"));
  EXPECT_EQ(ReadFile(store), "\xC5\x91z");
  EXPECT_EQ(clipboard->Get(), "\xC5\x91z");
}

TEST(SessionClipboard, TerminalClipboardByOsc52) {
  ScopedEnv w("WAYLAND_DISPLAY", nullptr), d("DISPLAY", nullptr);
  auto t = std::make_unique<HeadlessTerminal>();
  HeadlessTerminal* term = t.get();
  auto previous = SetTerminal(std::move(t));
  auto clipboard = MakeSessionClipboard();
  EXPECT_FALSE(clipboard->Put("no terminal yet"));
  EXPECT_EQ(clipboard->Get(), "");
  term->Start();
  ASSERT_TRUE(clipboard->Put("\xC3\xA9"));
  EXPECT_NE(term->Output.find(Osc52Sequence("\xC3\xA9")), std::string::npos);
  // Terminals seldom answer a read: the process's own last copy is pasted.
  EXPECT_EQ(clipboard->Get(), "\xC3\xA9");
  SetTerminal(std::move(previous));
}

}  // namespace
}  // namespace platform
