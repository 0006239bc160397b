// DriveTest with a stand-in fstab, mount table and mount command beside the
// drive's folder, and the drive's "media" folder as the place of removable
// media.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "files/drive_fixture.h"
#include "platform/mounts.h"
#include "ui/events.h"

namespace files_testing {

// Every screen the code under test shows while it waits for a key.
inline std::vector<std::string> shownScreens;
inline void RecordScreen() {
  std::string s;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) s += static_cast<char>(platform::CellChar(platform::CellAt(r, c)));
    s += '\n';
  }
  if (shownScreens.empty() || shownScreens.back() != s) shownScreens.push_back(s);
}

class NetDriveTest : public DriveTest {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    // The stand-ins live beside the drive's folder, not on the drive.
    etc_ = root_ + "_etc";
    fs::create_directories(etc_);
    fstab_ = etc_ + "/fstab";
    mountinfo_ = etc_ + "/mountinfo";
    WriteHost(fstab_, "# nothing yet\n");
    WriteHost(mountinfo_, "");
    UseMountCommand("exit 1");
    platform::SetRemovableMediaFolders({H("/media")});
    shownScreens.clear();
    ui::BeforeWaitHook = RecordScreen;
  }
  void TearDown() override {
    ui::BeforeWaitHook = nullptr;
    platform::SetMountConfig({});
    platform::SetRemovableMediaFolders({"/media", "/run/media"});
    std::error_code ec;
    fs::remove_all(etc_, ec);
    DriveTest::TearDown();
  }
  // The mount command: a shell script with this body ("$1" is the folder).
  void UseMountCommand(const std::string& body) {
    const std::string script = etc_ + "/mount.sh";
    WriteHost(script, "#!/bin/sh\n" + body + "\n");
    chmod(script.c_str(), 0755);
    platform::SetMountConfig({fstab_, mountinfo_, script});
  }
  // A command that mounts by adding the folder to the mount table.
  void UseWorkingMount() {
    UseMountCommand("echo \"99 1 0:99 / $1 rw - cifs //srv/x rw\" >> " + mountinfo_);
  }
  void AddFstab(const std::string& line) { WriteHost(fstab_, ReadHost(fstab_) + line + "\n"); }
  void AddMounted(const std::string& hostFolder, const std::string& type = "cifs") {
    WriteHost(mountinfo_, ReadHost(mountinfo_) + "42 1 0:42 / " + hostFolder + " rw - " + type +
                              " //srv/x rw\n");
  }
  bool Shown(const std::string& text) const {
    for (const auto& s : shownScreens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }

  std::string etc_, fstab_, mountinfo_;
};

}  // namespace files_testing
