// A temporary world for the settings tests: a host folder mapped as drive T:
// holding the folders DATA (current), PRG (the program's folder) and LIB, and
// both registry stores in the same temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/registry_settings.h"
#include "settings/reset.h"
#include "settings/settings_files.h"
#include "support/host_files.h"
#include "support/temp_drive.h"

namespace settings {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(
        drive_.Start({"DATA", "PRG", "LIB", "config", "machine"}, "T:\\DATA"));
    root_ = drive_.Root();
    drive_.SetEnv("XDG_CONFIG_HOME", root_ + "/config");
    drive_.SetEnv("VANTOR_MACHINE_DIR", root_ + "/machine");
    ResetLayers();
    NameSettingsFiles();
  }
  // The program's file and the settings file names that hang on it (again,
  // after a fixture of a higher layer reset the layers).
  void NameSettingsFiles() {
    SetProgramFile("T:\\PRG\\VFRIS.EXE");
    SetSettingsFileNames();
  }
  void TearDown() override {
    ResetLayers();
    drive_.Stop();
  }

  // Host path of a path below the temporary folder ("/PRG/prog.res").
  std::string Host(const std::string& rel) const { return drive_.Host(rel); }
  std::string ReadHost(const std::string& rel) const {
    return testing_support::ReadHostFile(Host(rel));
  }
  void WriteHost(const std::string& rel, const std::string& bytes) const {
    testing_support::WriteHostFile(Host(rel), bytes);
  }
  bool ExistsHost(const std::string& rel) const { return std::filesystem::exists(Host(rel)); }

  testing_support::TempDrive drive_;
  std::string root_;
};

}  // namespace settings
