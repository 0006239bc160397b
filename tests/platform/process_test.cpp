/*
 * Checks the process layer in two parts. SplitCommandLine and QuoteArgument are tested against
 * Windows argument rules. RunAndWait takes a DOS-style command line on a temporary T: drive, finds
 * and launches the host file, and returns an IoCode plus the child's exit code. Each ProcessTest
 * installs a RecordingTerminal so tests can count how the terminal is stopped before a child runs
 * and started again after it. Scripts written to the drive record their arguments, folder,
 * environment and open descriptors into files the tests read back, and ShellOpen is checked
 * against an xdg-open placed on a private PATH.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dos_fs.h"
#include "platform/terminal.h"
#include "support/host_files.h"
#include "support/temp_drive.h"
#include "text/literal.h"

namespace platform {
namespace {

using namespace text::literals;
namespace fs = std::filesystem;

using testing_support::ReadHostFile;

// Sets the exact mode after writing, so a test decides whether the run permission is there.
void WriteHost(const std::string& path, const std::string& bytes, fs::perms perms) {
  testing_support::WriteHostFile(path, bytes);
  fs::permissions(path, perms);
}

// No execute bit at all, so every file written with it starts out not runnable.
constexpr fs::perms kReadWrite = fs::perms::owner_read | fs::perms::owner_write |
                                 fs::perms::group_read | fs::perms::others_read;

// Looks only at the owner's execute bit; a file that cannot be stat'ed counts as not executable.
bool Executable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
}

TEST(SplitCommandLineTest, WindowsRules) {
  using V = std::vector<std::string>;
  struct Case {
    const char* Line;
    V Args;
  };
  // Outside quotes, blanks and tabs split words. A quote toggles quoting without ending the word,
  // so a"b c"d joins into ab cd, and an empty or blank line gives no words.
  const Case cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog\t a  ", {"prog", "a"}},
      {"", {}},
      {"   ", {}},
      {R"("C:\Program Files\x.exe" -qo arch.zip)", {R"(C:\Program Files\x.exe)", "-qo", "arch.zip"}},
      {R"("C:\dir\" arg)", {R"(C:\dir\)", "arg"}},  // the program keeps its backslashes
      {R"(p "a b" c)", {"p", "a b", "c"}},
      {R"(p a\\b c\)", {"p", R"(a\\b)", R"(c\)"}},  // backslashes before no quote
      {R"(p a\"b)", {"p", R"(a"b)"}},               // 2n+1 backslashes: literal quote
      {R"(p a\\\"b)", {"p", R"(a\"b)"}},
      {R"(p a\\"b c")", {"p", R"(a\b c)"}},         // 2n backslashes: n and a toggle
      {R"(p a\\\\"b c")", {"p", R"(a\\b c)"}},
      {R"(p "")", {"p", ""}},
      {R"(p "" x)", {"p", "", "x"}},
      {R"(p "a""b")", {"p", R"(a"b)"}},             // "" inside quotes: one quote
      {R"(p "abc)", {"p", "abc"}},                  // an unclosed quote ends the line
      {R"(p a"b c"d e)", {"p", "ab cd", "e"}},
      {R"(p"q r" s)", {"pq r", "s"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(SplitCommandLine(c.Line), c.Args);
  }
}

// Each quoted argument sits between two words; the "z" after it checks that the quoting ends where
// it should, even after a trailing backslash or a tab.
TEST(SplitCommandLineTest, QuoteArgumentRoundTrips) {
  for (const char* arg : {"plain", "", "a b", R"(a"b)", R"(a\b)", R"(a\)", R"(a b\)", R"(a\"b)",
                          R"(\\x\\)", "\t", R"(" \" ")"}) {
    SCOPED_TRACE(arg);
    const auto args = SplitCommandLine("p " + QuoteArgument(arg) + " z");
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[1], arg);
    EXPECT_EQ(args[2], "z");
  }
}

// Counts how the terminal is handed over.
class RecordingTerminal : public HeadlessTerminal {
 public:
  // Counting wraps the base calls, so the terminal still really starts and stops.
  bool Start() override {
    ++Starts;
    return HeadlessTerminal::Start();
  }
  void Stop() override {
    ++Stops;
    HeadlessTerminal::Stop();
  }
  int Starts = 0, Stops = 0;
};

// A temporary folder mapped as T: and made current.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(drive_.Start({"Sub"}));
    root_ = drive_.Root();
    auto t = std::make_unique<RecordingTerminal>();
    terminal_ = t.get();
    // SetTerminal hands back the previous terminal, which is kept here and put back in TearDown;
    // terminal_ stays usable while the platform layer owns the recording one.
    oldTerminal_ = SetTerminal(std::move(t));
  }
  void TearDown() override {
    SetTerminal(std::move(oldTerminal_));
    drive_.Stop();
  }
  // Host path of a drive-relative path: H("/Prog.exe") is root_ + "/Prog.exe".
  std::string H(const std::string& rel) { return root_ + rel; }

  testing_support::TempDrive drive_;
  std::string root_;
  RecordingTerminal* terminal_ = nullptr;
  std::unique_ptr<Terminal> oldTerminal_;
};

TEST_F(ProcessTest, ScriptWithoutRunPermissionGetsItAndRuns) {
  WriteHost(H("/Prog.exe"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.txt\nexit 7\n", kReadWrite);
  uint16_t exitCode = 0;
  // The file is found whatever the case of its name, run permission is added, the exit code 7
  // comes back, and the quoted empty argument arrives as an empty line.
  ASSERT_EQ(RunAndWait("prog.EXE \"a b\" \xA0rv\xA1z \"\"", exitCode), io::kOk);
  EXPECT_EQ(exitCode, 7);
  EXPECT_TRUE(Executable(H("/Prog.exe")));
  // Arguments arrive split and in UTF-8.
  EXPECT_EQ(ReadHostFile(H("/args.txt")), "a b\nárvíz\n\n");
}

TEST_F(ProcessTest, ElfProgramAndExitCodes) {
  fs::copy_file("/bin/true", H("/t.exe"));
  fs::permissions(H("/t.exe"), kReadWrite);
  uint16_t exitCode = 99;
  // A real binary copied without permissions is also made runnable; here the name is given as a
  // full drive path in capitals.
  ASSERT_EQ(RunAndWait("T:\\T.EXE", exitCode), io::kOk);
  EXPECT_EQ(exitCode, 0);

  struct Case {
    const char* Script;
    uint16_t ExitCode;
  };
  // A child ended by a signal reports 128 plus the signal number, as the shell does: TERM, 15,
  // gives 143 and KILL, 9, gives 137.
  const Case cases[] = {
      {"exit 255", 255},
      {"exit 1", 1},
      {"kill -TERM $$", 128 + 15},  // ended by a signal
      {"kill -KILL $$", 128 + 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    WriteHost(H("/c.com"), std::string("#!/bin/sh\n") + c.Script + "\n", kReadWrite);
    ASSERT_EQ(RunAndWait("c.com", exitCode), io::kOk);
    EXPECT_EQ(exitCode, c.ExitCode);
  }
}

TEST_F(ProcessTest, BatchFilesRunThroughTheShell) {
  // No "#!" line and no run permission: /bin/sh reads it.
  WriteHost(H("/Sub/Job.BAT"), "echo \"$1\" > ran.txt\nexit 3\n", kReadWrite);
  ASSERT_EQ(ChangeFolder("T:\\SUB"), io::kOk);
  uint16_t exitCode = 0;
  // ChangeFolder makes job.bat resolve in Sub and gives the child Sub as its folder, where ran.txt
  // lands. /bin/sh gets the arguments, so $1 is first.
  ASSERT_EQ(RunAndWait("job.bat first second", exitCode), io::kOk);
  EXPECT_EQ(exitCode, 3);
  EXPECT_EQ(ReadHostFile(H("/Sub/ran.txt")), "first\n");
  // Batch files are not given run permission, unlike .exe files.
  EXPECT_FALSE(Executable(H("/Sub/Job.BAT")));
  WriteHost(H("/x.cmd"), "exit 4\n", kReadWrite);
  ASSERT_EQ(RunAndWait("T:\\X.CMD", exitCode), io::kOk);
  EXPECT_EQ(exitCode, 4);
}

TEST_F(ProcessTest, ChildGetsFolderEnvironmentAndNoOpenFiles) {
  ASSERT_EQ(ChangeFolder("T:\\Sub"), io::kOk);
  setenv("VANTOR_PROBE", "probe-value", 1);
  DosFile open;
  // Keeping a DOS file open checks that the child inherits no descriptor for it.
  ASSERT_EQ(CreateFile("T:\\held.dat", open), io::kOk);
  WriteHost(H("/Sub/env.exe"),
            "#!/bin/sh\npwd > where.txt\necho \"$VANTOR_PROBE\" > env.txt\n"
            "ls -l /proc/$$/fd > fds.txt\n",
            kReadWrite);
  uint16_t exitCode = 1;
  ASSERT_EQ(RunAndWait("env.exe", exitCode), io::kOk);
  // Removed at once so the variable does not reach later tests.
  unsetenv("VANTOR_PROBE");
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(ReadHostFile(H("/Sub/where.txt")), root_ + "/Sub\n");
  EXPECT_EQ(ReadHostFile(H("/Sub/env.txt")), "probe-value\n");
  const std::string fds = ReadHostFile(H("/Sub/fds.txt"));
  // A non-empty listing shows ls really ran, so the absence of held.dat means something.
  EXPECT_FALSE(fds.empty());
  EXPECT_EQ(fds.find("held.dat"), std::string::npos) << fds;
}

TEST_F(ProcessTest, TerminalIsHandedOverAndTakenBack) {
  WriteHost(H("/a.exe"), "#!/bin/sh\nexit 0\n", kReadWrite);
  uint16_t exitCode = 0;
  // Not started: left alone.
  ASSERT_EQ(RunAndWait("a.exe", exitCode), io::kOk);
  EXPECT_EQ(terminal_->Stops, 0);
  EXPECT_EQ(terminal_->Starts, 0);
  terminal_->Start();
  ASSERT_EQ(RunAndWait("a.exe", exitCode), io::kOk);
  // Started once by the test, then stopped before the child and started again after it: one stop,
  // two starts.
  EXPECT_EQ(terminal_->Stops, 1);
  EXPECT_EQ(terminal_->Starts, 2);
  EXPECT_TRUE(terminal_->Started());
  // Also when the program cannot start.
  ASSERT_EQ(RunAndWait("nincs.exe", exitCode), io::kFileNotFound);
  EXPECT_TRUE(terminal_->Started());
}

// Every failure must also zero the exit code, which is set to 77 beforehand.
TEST_F(ProcessTest, FailuresToStart) {
  WriteHost(H("/win.exe"), std::string("MZ\x90\0", 4), kReadWrite);
  WriteHost(H("/data.txt"), "text\n", kReadWrite);
  WriteHost(H("/noshebang.exe"), std::string("\x01\x02garbage", 9), kReadWrite);
  struct Case {
    const char* Line;
    IoCode Rc;
  };
  // Executables are rejected by content, whether they carry an MZ header or have bytes without a
  // "#!" line. A data file or a folder is refused access, and a wildcard makes the name invalid.
  const Case cases[] = {
      {"nincs.exe", io::kFileNotFound},
      {"T:\\nincs\\x.exe", io::kPathNotFound},
      {"win.exe", io::kBadProgramFormat},     // a Windows program
      {"noshebang.exe", io::kBadProgramFormat},
      {"data.txt", io::kAccessDenied},        // only .exe and .com get the permission
      {"Sub", io::kAccessDenied},
      {"a*b.exe", io::kInvalidName},
      {"", io::kFileNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    uint16_t exitCode = 77;
    EXPECT_EQ(RunAndWait(c.Line, exitCode), c.Rc);
    EXPECT_EQ(exitCode, 0);
  }
}

TEST_F(ProcessTest, HostProgramsOnPath) {
  // "sh.exe" is not in the current folder: the host's sh runs.
  uint16_t exitCode = 0;
  ASSERT_EQ(RunAndWait("sh.exe -c \"exit 5\"", exitCode), io::kOk);
  EXPECT_EQ(exitCode, 5);
  // The vector form takes ready-split arguments and a bare host name.
  ASSERT_EQ(RunAndWait(std::vector<std::string>{"sh", "-c", "exit 6"}, exitCode), io::kOk);
  EXPECT_EQ(exitCode, 6);
}

// PATH is narrowed to a private bin so only the scripted xdg-open can be found, and it is restored
// at the end.
TEST_F(ProcessTest, ShellOpen) {
  const char* oldPath = getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  fs::create_directories(H("/bin"));
  WriteHost(H("/doc.pdf"), "%PDF", kReadWrite);
  setenv("PATH", (root_ + "/bin").c_str(), 1);
  // No xdg-open at all.
  EXPECT_EQ(ShellOpen("doc.pdf"), kNoAssociation);
  // A stand-in xdg-open that notes what it was asked to open.
  WriteHost(H("/bin/xdg-open"), "#!/bin/sh\necho \"$1\" > " + root_ + "/opened.txt\nexit 0\n",
            fs::perms::owner_all);
  // A DOS path goes to xdg-open as its host path, and the second argument does not change the
  // result.
  EXPECT_EQ(ShellOpen("T:\\DOC.PDF", "ignored"), io::kOk);
  EXPECT_EQ(ReadHostFile(H("/opened.txt")), root_ + "/doc.pdf\n");
  // A string that is not a file name, here a URL with a blank, passes through unchanged as one
  // argument.
  EXPECT_EQ(ShellOpen("https://example.invalid/a b"), io::kOk);
  EXPECT_EQ(ReadHostFile(H("/opened.txt")), "https://example.invalid/a b\n");
  // A missing file fails as kFileNotFound before xdg-open runs, and an xdg-open that exits nonzero
  // is reported the same way as a missing one, as kNoAssociation.
  EXPECT_EQ(ShellOpen("nincs.pdf"), io::kFileNotFound);
  WriteHost(H("/bin/xdg-open"), "#!/bin/sh\nexit 3\n", fs::perms::owner_all);
  EXPECT_EQ(ShellOpen("doc.pdf"), kNoAssociation);
  setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
}  // namespace platform
