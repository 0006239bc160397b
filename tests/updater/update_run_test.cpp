/*
 * Tests the updater's whole run. The run names the client from the program file, asks its
 * question, and downloads the archive and unzip.exe into the work folder "$TEMPRGR" under TMPDIR.
 * It then unpacks the archive there and starts frissit.exe. The fixture serves shell scripts in
 * place of unzip.exe and frissit.exe, and each script writes its working folder to a .ran file in
 * dir. This lets a test see whether, and where, each program ran. time->Answers supplies the
 * answer to the question, and each run is checked for the folder it returns to.
 */
#include "updater/update_run.h"

#include <sys/stat.h>

#include "platform/dos_path.h"
#include "platform/sha256.h"
#include "text/literal.h"
#include "ui/colours.h"
#include "updater/updater_fixture.h"

namespace updater::testing {
namespace {

using namespace text::literals;

// The client id is the program file's name after its first five characters, with the extension cut
// at its first dot. A trailing " (n)" and "[n]" are then removed, along with the blank before
// them. An empty id uses "domva26"; any other id uses "ugy26/<id>".
TEST(ProgramNameTest, ClientIdAndFolders) {
  // The year used in the folder names comes from here, 26 as the expected paths show.
  StartSuiteYear();
  struct Case {
    const char* File;
    const char* ClientId;
    const char* Remote;
  } cases[] = {
      {"C:\\PRG\\vfris1234.exe", "1234", "ugy26/1234"},
      {"C:\\PRG\\vfris 1234 (2).exe", "1234", "ugy26/1234"},  // a browser's second copy
      {"C:\\PRG\\vfris1234[3].exe", "1234", "ugy26/1234"},
      {"C:\\PRG\\vfris1234 (2)[1].exe", "1234", "ugy26/1234"},
      {"C:\\work\\bin\\vfris1234 (2)", "1234", "ugy26/1234"},  // no extension
      {"C:\\work.1\\bin\\vfris1234", "1234", "ugy26/1234"},  // a dot in a folder is no extension
      {"C:\\PRG\\vfris.exe", "", "domva26"},                   // exactly five characters
      {"C:\\PRG\\vfr.exe", "", "domva26"},
      {"vfris", "", "domva26"},
      {"C:\\PRG\\vfris12(34.exe", "12(34", "ugy26/12(34"},  // no ")": nothing removed
      {"C:\\PRG\\vfris12)x(34.exe", "12)x(34", "ugy26/12)x(34"},
      {"C:\\PRG\\vfrisAB.zip.zip", "AB.zip", "ugy26/AB.zip"},  // the extension's first occurrence
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClientIdOf(c.File), c.ClientId) << c.File;
    EXPECT_EQ(RemoteFolderFor(ClientIdOf(c.File)), c.Remote) << c.File;
  }
  // The folder keeps its backslash only after a drive, as in "C:\\". A bare drive prefix stays as
  // it is, and a bare name gives an empty string.
  EXPECT_EQ(ProgramFolderOf("C:\\PRG\\vfris.exe"), "C:\\PRG");
  EXPECT_EQ(ProgramFolderOf("C:\\vfris.exe"), "C:\\");
  EXPECT_EQ(ProgramFolderOf("C:vfris.exe"), "C:");
  EXPECT_EQ(ProgramFolderOf("vfris.exe"), "");
}

class UpdateRunTest : public UpdaterTest {
 protected:
  void SetUp() override {
    UpdaterTest::SetUp();
    fs::create_directories(dir / "tmp");
    fs::create_directories(dir / "prog");
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    // The served tree: the tool, and the archive with what frissit.exe needs.
    Script(dir / "srv/letolt/unzip.exe",
           "pwd > \"" + (dir / "unzip.ran").string() + "\"\nexec unzip \"$@\"\n");
    fs::create_directories(dir / "pkg");
    testing_support::WriteHostFile(dir / "pkg/lunemind.zip", "payload");
    Script(dir / "pkg/frissit.exe", "pwd > \"" + (dir / "frissit.ran").string() + "\"\n");
    // The default archive sits in the folder for an empty client id and holds lunemind.zip and
    // frissit.exe.
    Zip("letolt/domva26/domva.zip");
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    UpdaterTest::TearDown();
  }

  // Mode 0755 makes the script executable, so the updater can start it as a program.
  static void Script(const fs::path& path, const std::string& body) {
    testing_support::WriteHostFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
  }
  // python3's zipfile builds the archive from inside dir/pkg, so both files sit at the archive's
  // top level. A failed command fails the test.
  void Zip(const std::string& target) {
    fs::create_directories((dir / "srv" / target).parent_path());
    const std::string cmd = "cd '" + (dir / "pkg").string() +
                            "' && python3 -c 'import sys, zipfile\n"
                            "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
                            "    z.write(\"lunemind.zip\"); z.write(\"frissit.exe\")' '" +
                            (dir / "srv" / target).string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  // Gives the DOS form of a host path under dir/prog, the form in which the updater receives its
  // own program file.
  std::string ProgramFile(const std::string& name) {
    std::string dos;
    EXPECT_TRUE(platform::DosPathOfHost((dir / "prog" / name).string(), dos));
    return dos;
  }
  fs::path Work() const { return dir / "tmp" / "$TEMPRGR"; }
};

TEST_F(UpdateRunTest, IgenFetchesUnpacksAndStartsTheUpdate) {
  testftp::Server server(dir / "srv");
  UseServer(server);
  time->Answers = {"i"};
  MarkOutput();
  EXPECT_TRUE(UpdateRun(ProgramFile("vfris")));

  // Only the question waits for a key; the progress texts are status lines.
  ASSERT_EQ(Waits(), 1u);  // the question only
  EXPECT_TRUE(PictureShows(0, "Vantor-kettős könyvelés  programfrissítés 2026"));
  EXPECT_TRUE(PictureShows(0, std::string(46, '=')));
  EXPECT_TRUE(PictureShows(0, "Program-frissítő letöltése, majd a programfrissítés indulhat?"));
  EXPECT_TRUE(DrawnInOrder({"zip letöltése......", "Letöltés ........", "unzip.exe letöltése",
                            "Letöltés ........", "kicsomagolás ......"}));
  // Both scripts report the work folder, so unpacking and the update both ran inside it.
  EXPECT_EQ(testing_support::ReadHostFile(dir / "unzip.ran"), Work().string() + "\n");
  EXPECT_EQ(testing_support::ReadHostFile(dir / "frissit.ran"), Work().string() + "\n");
  EXPECT_EQ(testing_support::ReadHostFile(Work() / "lunemind.zip"), "payload");
  EXPECT_TRUE(fs::exists(Work() / "unzip.exe"));
  EXPECT_FALSE(fs::exists(Work() / "domva.zip"));  // the archive is removed
  // After the update the current folder is the program's folder, not the work folder.
  EXPECT_EQ(fs::current_path(), dir / "prog");     // back in the program's folder
}

TEST_F(UpdateRunTest, NemTouchesNothing) {
  testftp::Server server(dir / "srv");
  UseServer(server);
  time->Answers = {"n"};
  EXPECT_TRUE(UpdateRun(ProgramFile("vfris")));
  EXPECT_EQ(Waits(), 1u);
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  EXPECT_TRUE(fs::is_empty(dir / "work"));
  // Answering "n" leaves the current folder at dir/work, where the fixture started, rather than
  // moving to the program's folder.
  EXPECT_EQ(fs::current_path(), dir / "work");
  EXPECT_FALSE(fs::exists(dir / "unzip.ran"));
}

TEST_F(UpdateRunTest, MissingArchiveStillRunsUnzipThenReports) {
  fs::remove(dir / "srv/letolt/domva26/domva.zip");
  testftp::Server server(dir / "srv");
  UseServer(server);
  time->Answers = {"i"};
  EXPECT_FALSE(UpdateRun(ProgramFile("vfris")));
  // The four messages are the question, the missing file, the copy failure, and the list of files
  // not all present. unzip.exe still runs, but frissit.exe does not.
  ASSERT_EQ(Waits(), 4u);
  EXPECT_TRUE(PictureShows(1, "Nincs /letolt/domva26/domva.zip!"));
  EXPECT_TRUE(PictureShows(2, "A másolás nem sikerült!"));
  EXPECT_TRUE(PictureShows(3, "Nincs mind:lunemind.zip unzip.exe frissit.exe"));
  EXPECT_TRUE(fs::exists(dir / "unzip.ran"));
  EXPECT_FALSE(fs::exists(dir / "frissit.ran"));
  EXPECT_EQ(fs::current_path(), dir / "prog");
}

// No server: each download says so, the run ends as failed, and the status
// line under each message holds the one text shown, nothing of the longer
// text shown before it.
TEST_F(UpdateRunTest, NoServerFailsTheRunAndEachStatusTextStandsAlone) {
  UseNoServer();
  time->Answers = {"i"};
  EXPECT_FALSE(UpdateRun(ProgramFile("vfris")));
  ASSERT_EQ(Waits(), 4u);
  EXPECT_TRUE(PictureShows(1, "Nincs kapcsolat!"));
  EXPECT_TRUE(PictureShows(2, "Nincs kapcsolat!"));
  EXPECT_TRUE(PictureShows(3, "Nincs mind:lunemind.zip unzip.exe frissit.exe"));
  const std::string host = " 127.0.0.1 ... ";
  // The host text is centred within 79 columns and padded to 80: (79 - 15) / 2 = 32 blanks, the
  // 15-character text, then 33 blanks.
  std::string want(static_cast<size_t>((79 - static_cast<int>(host.size())) / 2), ' ');
  want += host;
  want.resize(80, ' ');
  EXPECT_EQ(BottomRow(1), want);
  EXPECT_EQ(BottomRow(2), want);
}

TEST_F(UpdateRunTest, RenamedCopyAndSecondRunUseTheClientFolder) {
  Zip("letolt/ugy26/1234/domva.zip");
  fs::remove(dir / "srv/letolt/domva26/domva.zip");
  // Left by an earlier run: stale files, one under another case.
  testing_support::WriteHostFile(Work() / "UNZIP.EXE", "stale");
  testing_support::WriteHostFile(Work() / "lunemind.zip", "stale");
  testing_support::WriteHostFile(Work() / "frissit.exe", "stale");
  testing_support::WriteHostFile(Work() / "domva.zip", "stale");
  testftp::Server server(dir / "srv");
  UseServer(server);
  // The browser's renamed copy and the plain name give the same client id, so both fetch from
  // ugy26/1234.
  for (const char* name : {"vfris1234 (2)", "vfris1234"}) {
    SCOPED_TRACE(name);
    time->Answers = {"i"};
    time->Pictures.clear();
    fs::remove(dir / "frissit.ran");
    UpdateRun(ProgramFile(name));
    EXPECT_EQ(Waits(), 1u);
    EXPECT_EQ(testing_support::ReadHostFile(Work() / "lunemind.zip"), "payload");
    EXPECT_EQ(testing_support::ReadHostFile(dir / "frissit.ran"), Work().string() + "\n");
    EXPECT_FALSE(fs::exists(Work() / "domva.zip"));
  }
}

// Checksum files beside the archive and the tool: a match runs the update;
// an archive that does not match is gone before unzip.exe runs, and a tool
// that does not match is never started; either way frissit.exe is not.
TEST_F(UpdateRunTest, ChecksumsDecideWhatIsUnpackedAndStarted) {
  const std::string archiveSum = dir / "srv/letolt/domva26/domva.zip.sha256";
  const std::string toolSum = dir / "srv/letolt/unzip.exe.sha256";
  auto digestOf = [](const fs::path& file) { return platform::Sha256Hex(testing_support::ReadHostFile(file)); };
  const std::string archive = digestOf(dir / "srv/letolt/domva26/domva.zip");
  const std::string tool = digestOf(dir / "srv/letolt/unzip.exe");
  const std::string wrong = platform::Sha256Hex("something else");
  struct Case {
    const char* What;
    std::string ArchiveDigest, ToolDigest;
    bool UnzipRuns, UpdateStarts;
  };
  const Case cases[] = {
      {"both match", archive, tool, true, true},
      {"the archive does not match", wrong, tool, true, false},
      {"the tool does not match", archive, wrong, false, false},
  };
  testftp::Server server(dir / "srv");
  UseServer(server);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    testing_support::WriteHostFile(archiveSum, c.ArchiveDigest + "  domva.zip\n");
    testing_support::WriteHostFile(toolSum, c.ToolDigest + "  unzip.exe\n");
    fs::remove(dir / "unzip.ran");
    fs::remove(dir / "frissit.ran");
    time->Answers = {"i"};
    time->Pictures.clear();
    UpdateRun(ProgramFile("vfris"));
    EXPECT_EQ(fs::exists(dir / "unzip.ran"), c.UnzipRuns);
    EXPECT_EQ(fs::exists(dir / "frissit.ran"), c.UpdateStarts);
    // lunemind.zip appears only when the update starts. A bad archive is removed before unzip.exe
    // runs, and a bad tool is never started.
    EXPECT_EQ(fs::exists(Work() / "lunemind.zip"), c.UpdateStarts);  // nothing unpacked
    EXPECT_FALSE(fs::exists(Work() / "domva.zip"));
    if (c.UpdateStarts) {
      EXPECT_EQ(Waits(), 1u);  // the question only
    } else {
      // The three messages are the question, the copy failure for the file that failed its check,
      // and the list of missing files.
      ASSERT_EQ(Waits(), 3u);
      EXPECT_TRUE(PictureShows(1, "A másolás nem sikerült!"));
      EXPECT_TRUE(PictureShows(2, "Nincs mind:lunemind.zip unzip.exe frissit.exe"));
    }
    EXPECT_EQ(fs::current_path(), dir / "prog");
  }
}

TEST_F(UpdateRunTest, WithoutTemporaryFolderWorksUnderTheCurrentFolder) {
  ::setenv("TMPDIR", (dir / "missing").c_str(), 1);
  testftp::Server server(dir / "srv");
  UseServer(server);
  time->Answers = {"i"};
  UpdateRun(ProgramFile("vfris"));
  EXPECT_TRUE(SeenWhileSleeping("Nincsen vagy hibás a \"gettemppath\", lassabb lesz a program"));
  EXPECT_EQ(testing_support::ReadHostFile(dir / "frissit.ran"), (dir / "work/$TEMPRGR").string() + "\n");
}

TEST_F(UpdateRunTest, DrawProgramScreenFramesAndBoxes) {
  auto at = [](int x, int y) { return platform::CellChar(platform::CellAt(y, x)); };
  auto attrAt = [](int x, int y) { return platform::CellAttr(platform::CellAt(y, x)); };
  struct Case {
    int Style;
    uint8_t TopLeft, Top;
  } cases[] = {{1, 218, 196}, {2, 201, 205}, {3, 201, 205}, {4, ' ', ' '}, {5, 176, 176},
               {6, 201, 205}, {0, 201, 205}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Style);
    console::SetTextWindow(1, 1, 80, 25);
    console::SetTextAttr(0x1E);
    // Zero coordinates select the default box. The checks show it has its corner at column 10, row
    // 6, and leaves a 59 by 12 window whose first cell is screen column 11, row 7.
    DrawProgramScreen(0, 0, 0, 0, c.Style, 0);
    EXPECT_EQ(at(1, 2), 201);                     // the background's double frame
    EXPECT_EQ(at(80, 24), 188);
    EXPECT_EQ(at(2, 3), 176);                     // shaded inside, light grey on black
    EXPECT_EQ(attrAt(2, 3), 0x07);
    EXPECT_EQ(at(10, 6), c.TopLeft);              // the default box
    EXPECT_EQ(at(40, 6), c.Top);
    EXPECT_EQ(at(40, 12), ' ');
    // Inside the box, the attribute set before drawing, 0x1E, is kept.
    EXPECT_EQ(attrAt(40, 12), 0x1E);
    EXPECT_EQ(console::ToScreenColumn(1), 11);
    EXPECT_EQ(console::ToScreenRow(1), 7);
    EXPECT_EQ(ui::WindowWidth(), 59);
    EXPECT_EQ(ui::WindowHeight(), 12);
  }
  // A box of its own.
  console::SetTextWindow(1, 1, 80, 25);
  // Given coordinates become the box's corners, and the window inside starts one cell in, at
  // column 21, row 6.
  DrawProgramScreen(20, 5, 40, 10, 1, 0);
  EXPECT_EQ(at(20, 5), 218);
  EXPECT_EQ(at(40, 10), 217);
  EXPECT_EQ(console::ToScreenColumn(1), 21);
  EXPECT_EQ(console::ToScreenRow(1), 6);
}

}  // namespace
}  // namespace updater::testing
