// A headless screen with a fake clock (ui_fixture.h) and a scratch host folder
// mapped as drive T: (label TESZT), which is the current folder when a test
// starts.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "support/host_files.h"
#include "support/temp_drive.h"
#include "support/ui_fixture.h"

namespace testing_support {

class DriveTest : public ui::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(drive_.Start({}, "T:\\", "TESZT"));
    root_ = drive_.Root();
  }
  void TearDown() override {
    drive_.Stop();
    UiTest::TearDown();
  }

  // A host path below the drive's folder ("/a/b").
  std::string H(const std::string& rel) const { return drive_.Host(rel); }
  // Creates the folders and files of a tree: names ending in "/" are folders,
  // the others files holding their own name.
  void MakeTree(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      const std::string p = H(std::string("/") + n);
      if (p.back() == '/') std::filesystem::create_directories(p);
      else WriteHostFile(p, n);
    }
  }
  bool HostExists(const std::string& rel) const {
    return std::filesystem::exists(std::filesystem::symlink_status(H(rel)));
  }

  TempDrive drive_;
  std::string root_;
};

}  // namespace testing_support
