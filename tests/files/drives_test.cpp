#include "files/drives.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "files/browser_row.h"
#include "files/net_fixture.h"
#include "text/literal.h"
#include "support/ui_fixture.h"

namespace files {
namespace {

using namespace text::literals;
using files_testing::NetDriveTest;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;
using files_testing::shownScreens;
using ui::testing::Char;
using ui::testing::Key;
namespace fs = std::filesystem;

std::string AllShown() {
  std::string all;
  for (const auto& s : shownScreens) all += s;
  return all;
}

std::vector<std::string> RowNames(const lists::RowList& list) {
  std::vector<std::string> out;
  for (int n = 1; n <= list.Count; ++n) out.push_back(BrowserRowAt(list, n).Name);
  return out;
}

class DrivesTest : public NetDriveTest {
 protected:
  void SetUp() override {
    NetDriveTest::SetUp();
    fs::create_directories(H("/labels"));  // no file system labels
    platform::SetLabelFolder(H("/labels"));
  }
  void TearDown() override {
    platform::SetLabelFolder("/dev/disk/by-label");
    NetDriveTest::TearDown();
  }
  // Maps further letters besides T: (host folders below the test's folder).
  void Map(std::vector<platform::DriveMapping> more) {
    more.insert(more.begin(), {'T', root_, "TESZT"});
    for (auto& m : more)
      if (m.HostRoot[0] != '/') m.HostRoot = H("/" + m.HostRoot);
    ASSERT_TRUE(platform::SetDriveTable(more));
    ASSERT_EQ(platform::ChangeFolder("T:\\"), platform::io::kOk);
  }
};

TEST_F(DrivesTest, PresentReadyFreeAndKinds) {
  MakeTree({"fixed/", "media/stick/"});
  Map({{'F', "fixed", ""}, {'M', "missing", ""}, {'R', "media/stick", "PENDRIVE"}});
  struct Case {
    char Letter;
    bool Present, Ready;
    std::string Kind;
  };
  const Case cases[] = {
      {'t', true, true, kKindFixed},      // either case
      {'F', true, true, kKindFixed},
      {'R', true, true, kKindRemovable},
      {'M', false, false, kKindUnknown},  // mapped, its folder missing
      {'Q', false, false, kKindUnknown},  // not mapped
      {'A', false, false, kKindFloppy},   // the floppy letters keep their text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DrivePresent(c.Letter), c.Present) << c.Letter;
    EXPECT_EQ(DriveReady(c.Letter), c.Ready) << c.Letter;
    EXPECT_EQ(DriveHasFreeSpace(c.Letter), c.Ready) << c.Letter;
    EXPECT_EQ(DriveFreeBytes(c.Letter) > 0, c.Ready) << c.Letter;
    EXPECT_EQ(DriveKindText(c.Letter), c.Kind) << c.Letter;
    EXPECT_EQ(DriveKindText(c.Letter).size(), 11u);
  }
  EXPECT_TRUE(IsRemovableDrive('r'));
  EXPECT_FALSE(IsRemovableDrive('F'));
  // The queries leave the current folders alone.
  ASSERT_EQ(platform::ChangeFolder("F:\\"), platform::io::kOk);
  MakeTree({"fixed/in/"});
  ASSERT_EQ(platform::ChangeFolder("F:\\in"), platform::io::kOk);
  ASSERT_EQ(platform::ChangeFolder("T:\\"), platform::io::kOk);
  EXPECT_TRUE(DriveReady('F'));
  EXPECT_EQ(platform::CurrentFolder('F'), "F:\\in");
  EXPECT_EQ(CurrentDriveLetter(), 'T');
  EXPECT_TRUE(ChangeDrive('f'));
  EXPECT_EQ(platform::CurrentFolder(), "F:\\in");
  EXPECT_EQ(CurrentDriveLetter(), 'F');
  EXPECT_FALSE(ChangeDrive('M'));
  EXPECT_EQ(CurrentDriveLetter(), 'F');
}

TEST(WindowsRemoteNameTest, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"//server/share", "\\\\server\\share"},
      {"//server/share/", "\\\\server\\share"},
      {"server:/export", "\\\\server\\export"},
      {"server:/export/home", "\\\\server\\export\\home"},
      {"user@host:", "\\\\user@host"},
      {"", ""},
  };
  for (const auto& [source, remote] : cases)
    EXPECT_EQ(platform::WindowsRemoteName(source), remote) << source;
}

TEST(VirtualFileSystemTest, Table) {
  const std::pair<const char*, bool> cases[] = {
      {"/proc", true}, {"/proc/self", true}, {"/sys/kernel", true}, {"/dev", true},
      {"/dev/shm", true}, {"/", false},      {"/tmp", false},       {"/usr", false},
      {"/no/such/folder", true},  // what cannot be examined is not entered
  };
  for (const auto& [folder, isVirtual] : cases)
    EXPECT_EQ(platform::OnVirtualFileSystem(folder), isVirtual) << folder;
}

TEST_F(DrivesTest, RememberedConnectionsFollowFstabAndTheMountTable) {
  MakeTree({"net/", "nfs/", "local/", "spaced dir/"});
  AddFstab("//srv/share " + H("/net") + " cifs user,noauto 0 0");
  AddFstab("srv2:/export " + H("/nfs") + "/ nfs4 user 0 0   # a comment");
  AddFstab("/dev/sdb1 " + H("/local") + " ext4 defaults 0 2");  // not a network one
  AddFstab("//srv/sp " + H("/spaced\\040dir") + " smb3 user 0 0");
  AddFstab("//srv/unmapped /somewhere/else cifs user 0 0");
  Map({{'N', "net", ""}, {'S', "nfs", ""}, {'L', "local", ""}, {'P', "spaced dir", ""}});

  std::vector<std::string> entries{"stale"};
  ASSERT_TRUE(RememberedNetworkDrives(entries));
  EXPECT_EQ(entries, (std::vector<std::string>{"N: \\\\srv\\share", "P: \\\\srv\\sp",
                                                "S: \\\\srv2\\export"}));
  EXPECT_EQ(RemoteNameOf('n'), "\\\\srv\\share");
  EXPECT_EQ(RemoteNameOf('L'), "");
  // Not mounted: the letters are not present, and show as remembered rows.
  EXPECT_FALSE(DrivePresent('N'));
  EXPECT_FALSE(DriveReady('N'));
  EXPECT_TRUE(DrivePresent('L'));
  lists::RowList list;
  FillDriveList(list);
  EXPECT_EQ(RowNames(list), (std::vector<std::string>{"C:", "L:", "T:", "N: \\\\srv\\share",
                                                       "P: \\\\srv\\sp", "S: \\\\srv2\\export"}));
  for (int n = 1; n <= list.Count; ++n) EXPECT_EQ(BrowserRowAt(list, n).Attributes, 16);
  // Mounted ones are present and listed once, as drives.
  AddMounted(H("/net"));
  AddMounted(H("/spaced\\040dir"));
  EXPECT_TRUE(DrivePresent('N'));
  EXPECT_TRUE(DrivePresent('P'));
  FillDriveList(list);
  EXPECT_EQ(RowNames(list), (std::vector<std::string>{"C:", "L:", "N:", "P:", "T:",
                                                       "S: \\\\srv2\\export"}));
  lists::ReleaseRows(list);
  // Without a readable fstab there is nothing remembered.
  platform::SetMountConfig({etc_ + "/none", mountinfo_, "false"});
  EXPECT_FALSE(RememberedNetworkDrives(entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_TRUE(DrivePresent('N'));
}

TEST_F(DrivesTest, ManyLongRememberedConnectionsAreAllReturned) {
  // 20 entries of about 200 characters: far more than a first 4 KB buffer.
  std::vector<platform::DriveMapping> map;
  std::vector<std::string> expected;
  for (char letter = 'D'; letter <= 'W'; ++letter) {
    if (letter == 'T') continue;
    const std::string folder = std::string("n") + letter;
    const std::string share = "share_" + std::string(180, static_cast<char>(letter + 32));
    MakeTree({(folder + "/").c_str()});
    AddFstab("//server/" + share + " " + H("/" + folder) + " cifs user 0 0");
    map.push_back({letter, folder, ""});
    expected.push_back(std::string(1, letter) + ": \\\\server\\" + share);
  }
  Map(map);
  std::vector<std::string> entries;
  ASSERT_TRUE(RememberedNetworkDrives(entries));
  EXPECT_EQ(entries, expected);
  lists::RowList list;
  FillDriveList(list);
  EXPECT_EQ(list.Count, 2 + static_cast<int>(expected.size()));  // C:, T: and the remembered
  lists::ReleaseRows(list);
}

TEST_F(DrivesTest, ConnectNetworkDrive) {
  MakeTree({"net/", "local/"});
  AddFstab("//srv/share " + H("/net") + " cifs user 0 0");
  Map({{'N', "net", ""}, {'L', "local", ""}});
  // A failing mount command: not usable, and still not present.
  UseMountCommand("exit 32");
  EXPECT_FALSE(ConnectNetworkDrive("N: \\\\srv\\share"));
  EXPECT_FALSE(DrivePresent('N'));
  // A command that succeeds but mounts nothing does not make the drive usable.
  UseMountCommand("exit 0");
  EXPECT_FALSE(ConnectNetworkDrive("N:"));
  // Rows that cannot name a connection.
  UseWorkingMount();
  EXPECT_FALSE(ConnectNetworkDrive(""));
  EXPECT_FALSE(ConnectNetworkDrive("L:"));                // no remote name at all
  EXPECT_FALSE(ConnectNetworkDrive("N \\\\srv\\share"));  // no ":" after the letter
  EXPECT_FALSE(ConnectNetworkDrive("Q: \\\\srv\\other"));  // not mapped: nothing to mount
  EXPECT_FALSE(DrivePresent('N'));
  // A row of one letter takes its remote name from the remembered entry.
  EXPECT_TRUE(ConnectNetworkDrive("n"));
  EXPECT_TRUE(DrivePresent('N'));
  EXPECT_NE(ReadHostFile(mountinfo_).find(H("/net")), std::string::npos);
  // Already usable: no second mount.
  const std::string table = ReadHostFile(mountinfo_);
  EXPECT_TRUE(ConnectNetworkDrive("N: \\\\srv\\share"));
  EXPECT_EQ(ReadHostFile(mountinfo_), table);
  EXPECT_EQ(platform::CurrentFolder(), "T:\\");
}

TEST_F(DrivesTest, MountCommandThatHangsIsEnded) {
  MakeTree({"net/"});
  AddFstab("//srv/share " + H("/net") + " cifs user 0 0");
  Map({{'N', "net", ""}});
  UseMountCommand("sleep 30");
  EXPECT_FALSE(platform::MountFolder(H("/net"), 1));
}

TEST_F(DrivesTest, ChooseDrive) {
  MakeTree({"d/"});
  Map({{'D', "d", "Könyvelés"}});
  console::SetTextAttr(0x1F);
  time->At(50, Char(27));
  EXPECT_EQ(ChooseDrive(" Egység "_cp), 0);
  const std::string menu = AllShown();
  // The letter, the label padded to 20, the kind text.
  for (const std::string& item : {"C: " + std::string(20, ' '), "D: Könyvelés"_cp + std::string(11, ' '),
                                  "T: TESZT" + std::string(15, ' ')})
    EXPECT_NE(menu.find(item + kKindFixed), std::string::npos) << item << "\n" << menu;
  EXPECT_NE(menu.find(" Egység "_cp), std::string::npos);
  time->At(50, Char(13));
  EXPECT_EQ(ChooseDrive("x"), 'C');  // the first item is current
  time->At(50, Char('t'));
  EXPECT_EQ(ChooseDrive("x"), 'T');
  time->At(50, Key(platform::scan::kDown));
  time->At(50, Char(13));
  EXPECT_EQ(ChooseDrive("x"), 'D');
}

TEST_F(DrivesTest, ChooseOtherDrive) {
  MakeTree({"media/a/", "media/b/", "d/"});
  Map({{'A', "media/a", ""}, {'B', "media/b", ""}, {'D', "d", ""}});
  // Start flag "B": neither floppy, nor the current drive T:.
  shownScreens.clear();
  time->At(50, Char(13));
  EXPECT_EQ(ChooseOtherDrive('B', 'C', "Mentés "_cp), 'C');
  std::string menu = AllShown();
  EXPECT_NE(menu.find("s egysége "_cp), std::string::npos) << menu;
  EXPECT_NE(menu.find("C: Fix egység"_cp), std::string::npos) << menu;
  EXPECT_NE(menu.find("D: Fix egység"_cp), std::string::npos) << menu;
  for (const char* absent : {"A:", "B:", "T:"}) EXPECT_EQ(menu.find(absent), std::string::npos) << absent;
  // The preselected item is current; typing a letter that is left out beeps.
  time->At(50, Char(13));
  EXPECT_EQ(ChooseOtherDrive('B', 'D', "x"), 'D');
  // Any other flag starts at A; still not the current drive.
  shownScreens.clear();
  time->At(50, Char(27));
  EXPECT_EQ(ChooseOtherDrive('A', 'A', "x"), 0);
  menu = AllShown();
  for (const char* present : {"A:", "B:", "C:", "D:"}) EXPECT_NE(menu.find(present), std::string::npos) << present;
  EXPECT_EQ(menu.find("T:"), std::string::npos);
  EXPECT_NE(menu.find("A: Floppy"), std::string::npos) << menu;
}

TEST_F(DrivesTest, WipeFloppy) {
  MakeTree({"media/a/x.txt", "media/a/sub/deep/y.txt", "media/a/sub/z.txt", "outside/keep.txt",
            "fixed/f.txt", "media/b/b.txt", "media/b/inner/"});
  fs::create_directory_symlink(H("/outside"), H("/media/a/sub/link"));
  Map({{'A', "media/a", ""}, {'B', "media/b", ""}, {'C', "fixed", ""}, {'E', "media/b/inner", ""}});
  // Refusals: not A or B; B holds drive E's folder.
  EXPECT_FALSE(WipeFloppy('C'));
  EXPECT_TRUE(HostExists("/fixed/f.txt"));
  EXPECT_FALSE(WipeFloppy('b'));
  EXPECT_TRUE(HostExists("/media/b/b.txt"));
  // A: is emptied, the link removed as a link: what it pointed to stays.
  EXPECT_TRUE(WipeFloppy('a'));
  EXPECT_TRUE(fs::is_empty(H("/media/a")));
  EXPECT_TRUE(HostExists("/outside/keep.txt"));
  EXPECT_EQ(platform::CurrentFolder(), "T:\\");
  // A file that cannot be deleted ends the wipe with false.
  MakeTree({"media/a/ro.txt"});
  fs::permissions(H("/media/a/ro.txt"), fs::perms::owner_read);
  EXPECT_FALSE(WipeFloppy('A'));
  // A floppy letter on a fixed disk, or a missing one, is refused.
  Map({{'A', "fixed", ""}});
  EXPECT_FALSE(WipeFloppy('A'));
  EXPECT_TRUE(HostExists("/fixed/f.txt"));
  Map({});
  EXPECT_FALSE(WipeFloppy('A'));
}

// A data folder on the floppy that another station works in: nothing is
// deleted, and the stations are counted; once it left, the wipe runs.
TEST_F(DrivesTest, WipeFloppyRefusesWhileAStationHasAFileOpen) {
  MakeTree({"media/a/VEVO.DAT", "media/a/sub/VEVO.IDX", "media/a/x.txt"});
  Map({{'A', "media/a", ""}});
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    platform::DosFile f;
    if (platform::OpenFile("A:\\SUB\\VEVO.IDX", platform::Access::ReadWrite,
                           platform::Share::DenyNone, platform::Disposition::OpenExisting, f))
      _exit(1);
    (void)!write(ready[1], "r", 1);
    char c;
    (void)!read(release[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  int others = -1;
  EXPECT_FALSE(WipeFloppy('A', &others));
  EXPECT_EQ(others, 1);
  for (const char* kept : {"/media/a/VEVO.DAT", "/media/a/sub/VEVO.IDX", "/media/a/x.txt"})
    EXPECT_TRUE(HostExists(kept)) << kept;
  (void)!write(release[1], "x", 1);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  EXPECT_TRUE(WipeFloppy('A', &others));
  EXPECT_EQ(others, 0);
  EXPECT_TRUE(fs::is_empty(H("/media/a")));
}

}  // namespace
}  // namespace files
