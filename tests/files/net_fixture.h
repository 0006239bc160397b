// DriveTest with a stand-in fstab, mount table and mount command beside the
// drive's folder, and the drive's "media" folder as the place of removable
// media.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/drive_fixture.h"
#include "platform/mounts.h"
#include "ui/events.h"

namespace files_testing {

namespace fs = std::filesystem;
using testing_support::DriveTest;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

// Every screen the code under test shows while it waits for a key.
inline std::vector<std::string> shownScreens;
inline void RecordScreen() {
  const std::string s = testing_support::ScreenText();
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
    WriteHostFile(fstab_, "# nothing yet\n");
    WriteHostFile(mountinfo_, "");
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
    WriteHostFile(script, "#!/bin/sh\n" + body + "\n");
    chmod(script.c_str(), 0755);
    platform::SetMountConfig({fstab_, mountinfo_, script});
  }
  // A command that mounts by adding the folder to the mount table.
  void UseWorkingMount() {
    UseMountCommand("echo \"99 1 0:99 / $1 rw - cifs //srv/x rw\" >> " + mountinfo_);
  }
  void AddFstab(const std::string& line) { WriteHostFile(fstab_, ReadHostFile(fstab_) + line + "\n"); }
  void AddMounted(const std::string& hostFolder, const std::string& type = "cifs") {
    WriteHostFile(mountinfo_, ReadHostFile(mountinfo_) + "42 1 0:42 / " + hostFolder + " rw - " + type +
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
