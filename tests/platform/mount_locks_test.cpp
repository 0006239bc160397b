// Mounts whose options keep byte locks on one machine, read from a
// stand-in mount table.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/mounts.h"

namespace platform {
namespace {

// Writes a table in /proc/self/mountinfo form into a fresh temporary folder and points the mount
// code at it; TearDown clears the setting and deletes the folder.
class MountLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, which is why the template is a writable array.
    char tmpl[] = "/tmp/vantor-mounts-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // Each line follows the mountinfo format, so the lock options sit among the super options
    // after the source. The \040 in a mount point is the kernel's octal escape for a blank.
    std::ofstream(root_ + "/mountinfo")
        << "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
           "30 21 0:40 / /srv/nfs rw,relatime shared:5 - nfs srv:/konyv "
           "rw,vers=3,nolock,proto=tcp\n"
           "31 21 0:41 / /srv/nfs4 rw,relatime - nfs4 srv:/k rw,vers=4.2,local_lock=all\n"
           "32 21 0:42 / /srv/nfsp rw - nfs srv:/p rw,vers=3,local_lock=posix\n"
           "33 21 0:43 / /srv/nfsok rw - nfs4 srv:/ok rw,vers=4.2,local_lock=none\n"
           "34 21 0:44 / /srv/nfsflock rw - nfs4 srv:/f rw,local_lock=flock\n"
           "35 21 0:45 / /mnt/smb rw - cifs //gep/konyv rw,vers=3.1.1,nobrl,cache=strict\n"
           "36 21 0:46 / /mnt/smbok rw - cifs //gep/ok rw,vers=3.1.1,cache=strict\n"
           "37 21 0:47 / /mnt/lease rw - smb3 //gep/l rw,locallease\n"
           "38 21 0:48 / /mnt/ssh rw,nosuid - fuse.sshfs user@gep:/konyv rw,user_id=0\n"
           "39 30 0:49 / /srv/nfs/belso rw - ext4 /dev/sdb1 rw\n"
           "40 21 0:50 / /mnt/with\\040blank rw - cifs //gep/b rw,nobrl\n";
    SetMountConfig({"", root_ + "/mountinfo", ""});
  }
  void TearDown() override {
    SetMountConfig({});
    std::filesystem::remove_all(root_);
  }
  std::string root_;
};

// LocksStayLocal picks the deepest mount that contains the folder and names the option that keeps
// byte locks local, or gives an empty option. /srv/nfs/belso is its own ext4 mount inside
// /srv/nfs, and /srv/nfsx only shares a prefix, so it falls to /. local_lock=none and
// local_lock=flock count as remote, and sshfs is named by its type.
TEST_F(MountLocksTest, OptionsThatKeepLocksLocalAreNamed) {
  struct Case {
    const char* Folder;
    const char* MountPoint;
    const char* Option;
  };
  const Case cases[] = {
      {"/srv/nfs/ADAT", "/srv/nfs", "nolock"},
      {"/srv/nfs4", "/srv/nfs4", "local_lock=all"},
      {"/srv/nfsp/x/y", "/srv/nfsp", "local_lock=posix"},
      {"/srv/nfsok/ADAT", "/srv/nfsok", ""},
      {"/srv/nfsflock", "/srv/nfsflock", ""},  // flock only: byte locks still reach the server
      {"/mnt/smb/ADAT", "/mnt/smb", "nobrl"},
      {"/mnt/smbok/ADAT", "/mnt/smbok", ""},
      {"/mnt/lease", "/mnt/lease", "locallease"},
      {"/mnt/ssh/ADAT", "/mnt/ssh", "fuse.sshfs"},
      {"/srv/nfs/belso/ADAT", "/srv/nfs/belso", ""},  // a local disk mounted inside
      {"/srv/nfsx", "/", ""},                          // a name that only begins alike
      {"/mnt/with blank/ADAT", "/mnt/with blank", "nobrl"},
      {"/home/konyv", "/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Folder);
    const LocalLockMount m = LocksStayLocal(c.Folder);
    EXPECT_EQ(m.MountPoint, c.MountPoint);
    EXPECT_EQ(m.Option, c.Option);
  }
}

// A missing table is not an error: both fields come back empty.
TEST_F(MountLocksTest, NoMountTableNamesNothing) {
  SetMountConfig({"", root_ + "/missing", ""});
  const LocalLockMount m = LocksStayLocal("/srv/nfs/ADAT");
  EXPECT_EQ(m.MountPoint, "");
  EXPECT_EQ(m.Option, "");
}

}  // namespace
}  // namespace platform
