#include "files/file_browser.h"

#include <time.h>
#include <utime.h>

#include <regex>

#include "files/drives.h"
#include "files/net_fixture.h"
#include "text/literal.h"
#include "support/ui_fixture.h"

namespace files {
namespace {

using namespace text::literals;
using files_testing::NetDriveTest;
using files_testing::shownScreens;
using testing_support::WriteHostFile;
using ui::testing::Char;
using ui::testing::Key;
namespace fs = std::filesystem;
namespace scan = platform::scan;

const platform::InputEvent kEnterKey = Char(13);
const platform::InputEvent kEscKey = Char(27);
const platform::InputEvent kDownKey = Key(scan::kDown);
const platform::InputEvent kUpKey = Key(scan::kUp);
const platform::InputEvent kEndKey = Key(scan::kEnd);
const platform::InputEvent kF10Key = Key(scan::kF10);

std::vector<std::string> RowNames(const lists::RowList& list) {
  std::vector<std::string> out;
  for (int n = 1; n <= list.Count; ++n) out.push_back(BrowserRowAt(list, n).Name);
  return out;
}

class BrowserTest : public NetDriveTest {
 protected:
  void Map(char letter, const std::string& folder) {
    ASSERT_TRUE(platform::SetDriveTable({{'T', root_, "TESZT"}, {letter, H("/" + folder), ""}}));
    ASSERT_EQ(platform::ChangeFolder("T:\\"), platform::io::kOk);
  }
  void Keys(std::initializer_list<platform::InputEvent> keys) {
    for (const auto& k : keys) time->At(50, k);
  }
  // The browser over the usual window, any attributes, the given patterns.
  std::string Browse(std::string_view start, std::string_view names = "",
                     std::string_view exts = "*", uint8_t wanted = 63, bool stayInside = false) {
    // Spare Esc keys end a run whose keys did not lead where they should
    // (instead of waiting for ever); what is left is dropped afterwards.
    for (int i = 0; i < 6; ++i) time->At(50, kEscKey);
    std::string result = BrowseFiles(start, stayInside, wanted, names, exts, 5, 2, 75, 24);
    time->Scheduled.clear();
    return result;
  }
  std::string AllShown() const {
    std::string all;
    for (const auto& s : shownScreens) all += s;
    return all;
  }
  std::vector<std::string> Listed(const BrowserSettings& s = {false, 63, "", "*"}) {
    lists::RowList list;
    FillFolderList(list, s);
    auto names = RowNames(list);
    lists::ReleaseRows(list);
    return names;
  }
};

TEST_F(BrowserTest, FolderListOrderPatternsAndAttributes) {
  MakeTree({"b/", "árvíz/", "a/", "z.txt", "y.dat", "noext", "x.TXT", "a/in.txt", "empty/"});
  fs::permissions(H("/y.dat"), fs::perms::owner_read);  // read-only: attributes 33
  const std::string drives = kDrivesRowName;
  // At a drive's root: the drives first, folders, then the files that have
  // an extension ("*" needs one).
  EXPECT_EQ(Listed(), (std::vector<std::string>{drives, "a", "árvíz"_cp, "b", "empty", "x.TXT",
                                                "y.dat", "z.txt"}));
  EXPECT_EQ(Listed({true, 63, "", "*"}),  // staying inside: no drives row
            (std::vector<std::string>{"a", "árvíz"_cp, "b", "empty", "x.TXT", "y.dat", "z.txt"}));
  EXPECT_EQ(Listed({false, 63, "X*;Z.TXT", ".txt"}),
            (std::vector<std::string>{drives, "a", "árvíz"_cp, "b", "empty", "x.TXT", "z.txt"}));
  EXPECT_EQ(Listed({false, 63, "", ""}),  // an empty list takes every name
            (std::vector<std::string>{drives, "a", "árvíz"_cp, "b", "empty", "noext", "x.TXT",
                                      "y.dat", "z.txt"}));
  EXPECT_EQ(Listed({false, 33, "", "*"}),  // only files of exactly these attributes
            (std::vector<std::string>{drives, "a", "árvíz"_cp, "b", "empty", "y.dat"}));
  // Below the root: ".." leads, no drives row; with stayInside no "..".
  ASSERT_EQ(platform::ChangeFolder("T:\\a"), platform::io::kOk);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"..", "in.txt"}));
  EXPECT_EQ(Listed({true, 63, "", "*"}), (std::vector<std::string>{"in.txt"}));
  // A folder that lists nothing offers the drives, unless staying inside.
  ASSERT_EQ(platform::ChangeFolder("T:\\empty"), platform::io::kOk);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"..", }));
  EXPECT_EQ(Listed({true, 63, "", "*"}), (std::vector<std::string>{}));
}

// A name comes before the longer names it begins, folders and files alike,
// whatever order the folder gives them in.
TEST_F(BrowserTest, ANameComesBeforeTheLongerNamesItBegins) {
  MakeTree({"adatok/", "adat/", "a/", "adato/", "ad/", "kodok", "k", "ko", "kodo", "kod",
            "adatok.txt", "adat.txt", "adat.tx"});
  EXPECT_EQ(Listed({true, 63, "", ""}),
            (std::vector<std::string>{"a", "ad", "adat", "adato", "adatok", "adat.tx", "adat.txt",
                                      "adatok.txt", "k", "ko", "kod", "kodo", "kodok"}));
}

TEST_F(BrowserTest, RowsCarryNoteDateAndSize) {
  MakeTree({"d/", "f.txt"});
  WriteHostFile(H("/g.txt"), std::string(1000, 'x'));
  struct tm t {};
  t.tm_year = 2026 - 1900, t.tm_mon = 2, t.tm_mday = 15, t.tm_hour = 14, t.tm_min = 5;
  t.tm_isdst = -1;
  const utimbuf stamp{mktime(&t), mktime(&t)};
  ASSERT_EQ(utime(H("/f.txt").c_str(), &stamp), 0);
  lists::RowList list;
  EXPECT_EQ(FillFolderList(list, {false, 63, "", "*"}), 1000.0 + 5);  // "f.txt" holds its name
  const BrowserRow folder = BrowserRowAt(list, 2), file = BrowserRowAt(list, 3);
  EXPECT_EQ(folder.Name, "d");
  EXPECT_EQ(folder.Attributes & 16, 16);
  EXPECT_EQ(folder.Note, "");
  EXPECT_EQ(folder.DateTime, "");
  EXPECT_EQ(file.Name, "f.txt");
  EXPECT_EQ(file.Note, "jó lehet"_cp);
  EXPECT_EQ(file.DateTime, "2026.03.15. 14:05");
  EXPECT_EQ(BrowserRowText(folder), "[D]" + std::string(37, ' ') + "  ");
  EXPECT_EQ(BrowserRowText(file), "f.txt" + std::string(35, ' ') + " 2026.03.15. 14:05 jó lehet"_cp);
  // A row survives its 232 bytes; texts are cut to their capacities.
  BrowserRow longRow{std::string(250, 'n'), "0123456789AB", 0x1234, std::string(20, '9')};
  uint8_t bytes[kBrowserRowSize];
  EncodeBrowserRow(longRow, bytes);
  const BrowserRow back = DecodeBrowserRow(bytes);
  EXPECT_EQ(back.Name, std::string(200, 'n'));
  EXPECT_EQ(back.Note, "0123456789");
  EXPECT_EQ(back.Attributes, 0x1234);
  EXPECT_EQ(back.DateTime, std::string(17, '9'));
  lists::ReleaseRows(list);
}

TEST_F(BrowserTest, WalksDownAndBackAndPicksAFile) {
  MakeTree({"one/two/target.txt", "one/other/", "r.txt"});
  MakeTree({"home/"});
  ASSERT_EQ(platform::ChangeFolder("T:\\home"), platform::io::kOk);
  // ".." to the root; the drives row is first; "one", "two", the file.
  Keys({kEnterKey, kDownKey, kEnterKey, kDownKey, kDownKey, kEnterKey, kDownKey, kEnterKey});
  EXPECT_EQ(Browse(""), "T:\\one\\two\\target.txt");
  EXPECT_EQ(platform::CurrentFolder(), "T:\\home");
  // Starting at a file: its folder, the file highlighted; ".." highlights the
  // folder that was left, so Enter goes back into it.
  Keys({kUpKey, kEnterKey, kEnterKey, kDownKey, kEnterKey});
  EXPECT_EQ(Browse("T:\\one\\two\\target.txt"), "T:\\one\\two\\target.txt");
  EXPECT_TRUE(AllShown().find("T:\\one\\two") != std::string::npos);  // the window's title
  EXPECT_EQ(platform::CurrentFolder(), "T:\\home");
  // Files show in lower case, folders in upper case and brackets.
  EXPECT_NE(AllShown().find("[OTHER]"), std::string::npos);
  EXPECT_NE(AllShown().find("target.txt"), std::string::npos);
}

TEST_F(BrowserTest, EscLeavesEveryCurrentFolderAsItWas) {
  MakeTree({"home/", "u/x/", "u/file.txt"});
  Map('U', "u");
  ASSERT_EQ(platform::ChangeFolder("U:\\x"), platform::io::kOk);
  ASSERT_EQ(platform::ChangeFolder("T:\\home"), platform::io::kOk);
  // The drive list with T: highlighted; U: opened (its root), then Esc.
  Keys({kDownKey, kEnterKey, kEscKey});
  EXPECT_EQ(Browse(":"), "");
  EXPECT_NE(AllShown().find("file.txt"), std::string::npos);
  EXPECT_EQ(platform::CurrentFolder(), "T:\\home");
  EXPECT_EQ(platform::CurrentFolder('U'), "U:\\x");
}

TEST_F(BrowserTest, DrivesPseudoFolder) {
  MakeTree({"one/", "r.txt"});
  // At the root: the drives row, then the drive rows C:, T:; T:'s root.
  Keys({kEnterKey, kDownKey, kEnterKey, kEndKey, kEnterKey});
  EXPECT_EQ(Browse("T:\\one\\.."), "T:\\r.txt");
  EXPECT_NE(AllShown().find("[C:]"), std::string::npos);
  // A bare drive starts on the drive list with that drive highlighted.
  Keys({kEnterKey, kEndKey, kEnterKey});
  EXPECT_EQ(Browse("t:"), "T:\\r.txt");
}

TEST_F(BrowserTest, RememberedNetworkDriveIsConnectedWhenOpened) {
  MakeTree({"net/"});
  AddFstab("//srv/share " + H("/net") + " cifs user 0 0");
  Map('N', "net");
  // The mount fails: the message names the row, the list stays.
  Keys({kEndKey, kEnterKey, kEnterKey, kEscKey});
  EXPECT_EQ(Browse(":"), "");
  EXPECT_NE(AllShown().find(kCannotConnectMessage), std::string::npos);
  EXPECT_NE(AllShown().find("N: \\\\srv\\share"), std::string::npos);
  // The mount works: the drive's root is listed (the stand-in mount makes
  // the file appear as a real mount would).
  UseMountCommand("echo '77 1 0:77 / '\"$1\"' rw - cifs //srv/share rw' >> " + mountinfo_ +
                  " && echo n > \"$1/n.txt\"");
  Keys({kEndKey, kEnterKey, kEndKey, kEnterKey});
  EXPECT_EQ(Browse(":"), "N:\\n.txt");
  EXPECT_TRUE(DrivePresent('N'));
}

TEST_F(BrowserTest, F10ChoosesWhenFoldersAreWanted) {
  MakeTree({"one/", "file.dat"});
  // F10 on the drives row is no choice; on the folder it is.
  Keys({kF10Key, kDownKey, kF10Key});
  EXPECT_EQ(Browse("", "", ""), "T:\\one");
  EXPECT_NE(AllShown().find(" F10-kiválaszt Esc-kilép "_cp), std::string::npos);
  // The legend names the name patterns.
  shownScreens.clear();
  Keys({kEscKey});
  EXPECT_EQ(Browse("", "FILE*", ""), "");
  EXPECT_NE(AllShown().find(" Ezt keresse:FILE* F10-kiválaszt"_cp), std::string::npos);
  // Without the folder bit F10 ends nothing and there is no legend; Enter
  // on the file chooses it.
  shownScreens.clear();
  Keys({kEndKey, kF10Key, kEnterKey});
  EXPECT_EQ(Browse("", "", "", 32), "T:\\file.dat");
  EXPECT_EQ(AllShown().find("F10-kiválaszt"_cp), std::string::npos);
  // F10 on a file.
  Keys({kEndKey, kF10Key});
  EXPECT_EQ(Browse("", "", ".dat"), "T:\\file.dat");
}

TEST_F(BrowserTest, Messages) {
  MakeTree({"home/", "empty/", "r.txt"});
  ASSERT_EQ(platform::ChangeFolder("T:\\home"), platform::io::kOk);
  // A start folder that cannot be entered: the message, then the home folder.
  Keys({kEnterKey, kEscKey});
  EXPECT_EQ(Browse("T:\\missing\\x.txt"), "");
  EXPECT_NE(AllShown().find(kInvalidPathMessage), std::string::npos);
  EXPECT_NE(AllShown().find("T:\\home"), std::string::npos);
  // A drive that is not there: the message, then the home folder's drive.
  shownScreens.clear();
  Keys({kEnterKey, kEnterKey, kEndKey, kEnterKey});
  EXPECT_EQ(Browse("Q:"), "T:\\r.txt");
  EXPECT_NE(AllShown().find(kInvalidDriveMessage), std::string::npos);
  // Nothing to show.
  shownScreens.clear();
  Keys({kEnterKey});
  EXPECT_EQ(Browse("T:\\empty", "", "*", 63, true), "");
  EXPECT_NE(AllShown().find(kNothingToShowMessage), std::string::npos);
  EXPECT_EQ(platform::CurrentFolder(), "T:\\home");
}

// Removes the folder "gone" of the running test once the browser waits for
// its first key: a folder listed a moment ago that cannot be entered now.
std::string folderToRemove;
void RemoveFolderOnFirstWait() {
  files_testing::RecordScreen();
  if (!folderToRemove.empty()) fs::remove_all(folderToRemove);
  folderToRemove.clear();
}

TEST_F(BrowserTest, FolderThatCannotBeEnteredGoesToTheDrivesRoot) {
  MakeTree({"a/gone/", "a/stay.txt", "r.txt"});
  folderToRemove = H("/a/gone");
  ui::BeforeWaitHook = RemoveFolderOnFirstWait;
  // In T:\a: "..", "gone", stay.txt; "gone" fails, the root is listed.
  Keys({kDownKey, kEnterKey, kEnterKey, kEndKey, kEnterKey});
  EXPECT_EQ(Browse("T:\\a\\"), "T:\\r.txt");
  EXPECT_NE(AllShown().find(kInvalidPathMessage), std::string::npos);
  EXPECT_EQ(platform::CurrentFolder(), "T:\\");
}

TEST_F(BrowserTest, PickFileKeepsThePathUnlessSomethingIsChosen) {
  MakeTree({"a/f.txt"});
  std::string path = "T:\\a\\f.txt   ";
  Keys({kEscKey});
  EXPECT_FALSE(PickFile(path, false, 63, "", "*", 5, 2, 75, 24));
  EXPECT_EQ(path, "T:\\a\\f.txt   ");
  Keys({kEnterKey});
  EXPECT_TRUE(PickFile(path, false, 63, "", "*", 5, 2, 75, 24));
  EXPECT_EQ(path, "T:\\a\\f.txt");
}

TEST_F(BrowserTest, AccentedNamesShowInTheScreensCodePage) {
  MakeTree({"árvíztűrő/tükörfúrógép.txt"});
  Keys({kDownKey, kEnterKey, kDownKey, kEnterKey});
  EXPECT_EQ(Browse(""), "T:\\árvíztűrő\\tükörfúrógép.txt"_cp);
  EXPECT_NE(AllShown().find("[ÁRVÍZTŰRŐ]"_cp), std::string::npos);
  EXPECT_NE(AllShown().find("tükörfúrógép.txt"_cp), std::string::npos);
}

TEST_F(BrowserTest, LargeFolderIsListedWhole) {
  MakeTree({"big/"});
  for (int i = 0; i < 20000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/big/f%05d.txt", i);
    testing_support::WriteHostFile(H(name), "");
  }
  ASSERT_EQ(platform::ChangeFolder("T:\\big"), platform::io::kOk);
  lists::RowList list;
  FillFolderList(list, {false, 63, "", "*"});
  ASSERT_EQ(list.Count, 20001);
  EXPECT_EQ(BrowserRowAt(list, 2).Name, "f00000.txt");
  EXPECT_EQ(BrowserRowAt(list, 20001).Name, "f19999.txt");
  lists::ReleaseRows(list);
  Keys({kEndKey, kEnterKey});
  EXPECT_EQ(Browse(""), "T:\\big\\f19999.txt");
}

}  // namespace
}  // namespace files
