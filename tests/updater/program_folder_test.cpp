#include "updater/program_folder.h"

#include <unistd.h>

#include "support/drive_fixture.h"
#include "files/folder_ops.h"
#include "text/literal.h"
#include "ui/events.h"
#include "updater/suite_year.h"

namespace updater {
namespace {

using namespace text::literals;
using testing_support::DriveTest;
using ui::testing::Char;
using ui::testing::Key;
namespace fs = std::filesystem;
namespace scan = platform::scan;

const platform::InputEvent kEnterKey = Char(13);
const platform::InputEvent kEscKey = Char(27);
const platform::InputEvent kDownKey = Key(scan::kDown);
const platform::InputEvent kUpKey = Key(scan::kUp);
const platform::InputEvent kEndKey = Key(scan::kEnd);

TEST(SuiteYearTest, NextYearFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"konyv26\\adat", "konyv27\\adat"},  // the year stands before the first "\"
      {"konyv26\\adat25\\x", "konyv27\\adat25\\x"},
      {"konyv26", "konyv27"},               // without one, the last two characters
      {"konyvxy", "??"},
      {"ev09", "ev10"},
      {"ev05", "ev06"},                     // zero-filled
      {"ab\\26", "??"},                     // "ab" is no number
      {"a\\26", "??"},                      // no two characters before the "\"
      {"6", "??"},
      {"", "??"},
  };
  for (const auto& [path, next] : cases) {
    std::string result = "old";
    NextYearFolder(result, path);
    EXPECT_EQ(result, next) << path;
  }
}

TEST(SuiteYearTest, NextSuiteYearAndPreviousYear) {
  std::string result;
  NextSuiteYear(result);
  EXPECT_EQ(result, "27");
  const std::pair<const char*, const char*> cases[] = {
      {"2026", "2025"}, {"2000", "1999"}, {"0100", "0099"}, {"abc", ""}, {"", ""}, {"20x6", ""},
  };
  for (const auto& [year, previous] : cases) {
    result = "old";
    PreviousYear(result, year);
    EXPECT_EQ(result, previous) << year;
  }
}

class ProgramFolderTest : public DriveTest {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    MakeTree({"home/"});
    ASSERT_EQ(platform::ChangeFolder("T:\\home"), platform::io::kOk);
  }
  // Schedules the keys, and spare Esc keys that end a run whose keys did
  // not lead where they should; what is left is dropped by Done().
  void Keys(std::initializer_list<platform::InputEvent> keys) {
    for (const auto& k : keys) time->At(50, k);
    for (int i = 0; i < 6; ++i) time->At(50, kEscKey);
  }
  void Done() { time->Scheduled.clear(); }
};

TEST_F(ProgramFolderTest, IsProgramFolder) {
  MakeTree({"both/qex.exe", "both/PRG/lune.exe", "prgonly/PRG/lune.exe", "qexonly/QEX.EXE",
            "lune/LUNE.EXE"});
  struct Case {
    bool Sibling;
    const char* Folder;
    bool Ok;
  };
  const Case cases[] = {
      {true, "T:\\both", true},      {true, "T:\\both\\", true},  {true, "T:\\prgonly", false},
      {true, "T:\\qexonly", false},  {false, "T:\\lune", true},   {false, "T:\\both", false},
      {false, "T:\\missing", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsProgramFolder(c.Sibling, c.Folder), c.Ok) << c.Folder;
}

TEST_F(ProgramFolderTest, AskProgramFolderPicksAgainAfterAWrongFolder) {
  MakeTree({"bad/qex.exe", "good/qex.exe", "good/PRG/lune.exe"});
  std::string folder = "old";
  // The drive list (T: highlighted) -> T:\ (drives row, bad, good, home) ->
  // bad -> its qex.exe: not an installation; "Igen" picks again from that
  // file: ".." -> T:\ with "bad" highlighted -> good -> its qex.exe.
  Keys({kEnterKey, kDownKey, kEnterKey, kEndKey, kEnterKey, kEnterKey, kUpKey, kEnterKey,
        kDownKey, kEnterKey, kEndKey, kEnterKey});
  EXPECT_TRUE(AskProgramFolder(folder, true));
  Done();
  EXPECT_EQ(folder, "T:\\good");
  EXPECT_EQ(platform::CurrentFolder(), "T:\\home");
  // "Nem" to the question, and Esc in the picker: nothing chosen.
  Keys({kEnterKey, kDownKey, kEnterKey, kEndKey, kEnterKey, Char('n')});
  EXPECT_FALSE(AskProgramFolder(folder, true));
  Done();
  EXPECT_EQ(folder, "");
  EXPECT_EQ(platform::CurrentFolder(), "T:\\home");
  folder = "old";
  Keys({kEnterKey, kDownKey, kEnterKey});
  EXPECT_FALSE(AskProgramFolder(folder, false));
  Done();
  EXPECT_EQ(folder, "");
  EXPECT_EQ(platform::CurrentFolder(), "T:\\home");
}

TEST_F(ProgramFolderTest, PickArchiveFolderStartsInTheCurrentFolder) {
  MakeTree({"home/DOMVA.ZIP", "home/other.zip"});
  std::string folder;
  Keys({kDownKey, kEnterKey});  // "..", then the archive (the only file listed)
  EXPECT_TRUE(PickArchiveFolder(folder));
  Done();
  EXPECT_EQ(folder, "T:\\home");
  EXPECT_EQ(platform::CurrentFolder(), "T:\\home");
  Keys({});
  EXPECT_FALSE(PickArchiveFolder(folder));
  Done();
}

TEST_F(ProgramFolderTest, FindFolderOnDrive) {
  MakeTree({"x/y/PRG/", "z/"});
  std::string path;
  // T: from the drive menu; the find is taken.
  Keys({Char('t'), kEnterKey});
  FindFolderOnDrive(path, "PRG");
  Done();
  EXPECT_EQ(path, "T:\\x\\y\\PRG");
  // Nothing found: "Nincs!", and an empty path.
  Keys({Char('t'), kEnterKey});
  FindFolderOnDrive(path, "NOWHERE");
  Done();
  EXPECT_EQ(path, "");
  // Esc in the menu: no search.
  path = "old";
  Keys({kEscKey});
  FindFolderOnDrive(path, "PRG");
  Done();
  EXPECT_EQ(path, "");
  EXPECT_EQ(platform::CurrentFolder(), "T:\\home");
}

TEST_F(ProgramFolderTest, DriveSearchStopsOnEscAndPassesVirtualFileSystemsBy) {
  MakeTree({"a/b/c/", "d/WANTED/"});
  std::string found = "old";
  // Esc waiting when the search starts: it ends at the first folder, before
  // the find below it.
  term->ScriptEvent(Char(27));
  files::SearchFolderInteractive(found, "WANTED", "T:\\");
  EXPECT_EQ(found, "");
  EXPECT_EQ(Row(23).substr(0, 4), "T:\\ ");
  // A folder of /dev (a virtual file system, like /proc and /sys) is not
  // searched, although it holds the folder searched for.
  char tmpl[] = "/dev/shm/drive_search_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  fs::create_directories(std::string(tmpl) + "/inner/WANTED");
  ASSERT_TRUE(platform::SetDriveTable({{'T', root_, ""}, {'V', tmpl, ""}}));
  ASSERT_EQ(platform::ChangeFolder("T:\\home"), platform::io::kOk);
  Keys({});
  files::SearchFolderInteractive(found, "WANTED", "V:\\");
  Done();
  fs::remove_all(tmpl);
  EXPECT_EQ(found, "");
  EXPECT_EQ(Row(23).substr(0, 4), "V:\\ ");
}

}  // namespace
}  // namespace updater
