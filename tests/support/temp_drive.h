// A scratch host folder mapped as drive T: for the length of a test.
//
// Start makes the folder (and the sub-folders asked for), maps it as T: with
// the given volume label as the only drive besides C:, and changes to the
// current folder asked for. The working folder, DRIVES, TMPDIR and every
// variable set through SetEnv are saved; Stop (or the destructor) puts them back, forgets the
// drive table and removes the folder, even where a test took away
// permissions inside it.
#pragma once

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_fs.h"
#include "platform/dos_path.h"

namespace testing_support {

class TempDrive {
 public:
  TempDrive() = default;
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;
  ~TempDrive() { Stop(); }

  // Use with ASSERT_NO_FATAL_FAILURE in a fixture's SetUp.
  void Start(std::initializer_list<const char*> folders = {}, const char* current = "T:\\",
             const char* label = "") {
    char buf[PATH_MAX];
    savedCwd_ = getcwd(buf, sizeof buf) ? buf : "/";
    SaveEnv("DRIVES");
    SaveEnv("TMPDIR");
    unsetenv("DRIVES");
    char tmpl[] = "/tmp/vantor-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    for (const char* f : folders) std::filesystem::create_directories(root_ + "/" + f);
    ASSERT_TRUE(platform::SetDriveTable({{'T', root_, label}}));
    ASSERT_EQ(platform::ChangeFolder(current), platform::io::kOk) << current;
  }

  void Stop() {
    if (root_.empty()) return;
    if (chdir(savedCwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << savedCwd_;
    for (const auto& [name, value] : savedEnv_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    savedEnv_.clear();
    platform::ResetDosNamespace();
    namespace fs = std::filesystem;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
    root_.clear();
  }

  // The host folder of T:\ (no trailing slash).
  const std::string& Root() const { return root_; }
  // A host path below it: Host("/DATA/A.DAT").
  std::string Host(const std::string& rel) const { return root_ + rel; }

  // Sets an environment variable until Stop.
  void SetEnv(const char* name, const std::string& value) {
    SaveEnv(name);
    setenv(name, value.c_str(), 1);
  }

 private:
  void SaveEnv(const char* name) {
    for (const auto& saved : savedEnv_)
      if (saved.first == name) return;
    const char* v = getenv(name);
    savedEnv_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }

  std::string root_;
  std::string savedCwd_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

}  // namespace testing_support
