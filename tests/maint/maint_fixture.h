// The world of the maintenance tests: the engine's (drive T: with the
// current folder T:\DATA, the headless terminal, the engine started), the
// field model's globals at their start-up values, and helpers that write
// parameter files from readable lines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "maint/fields.h"
#include "maint/param_file.h"
#include "maint/param_lines.h"
#include "platform/cp852.h"

namespace maint::testing {

class MaintTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetFieldModel();
    ResetParamFile();
    AnswerBoxes();
  }
  void TearDown() override {
    CloseAll();
    ResetFieldModel();
    ResetParamFile();
    EngineTest::TearDown();
  }

  // Writes DATA\<name> as a parameter file of the lines (UTF-8 in the test,
  // code page 852 in the file).
  void WriteParam(const std::string& name, std::initializer_list<std::string> utf8Lines) {
    std::string bytes;
    for (const std::string& l : utf8Lines) bytes += EncodeParamLine(platform::Utf8ToCp852(l));
    WriteBytes(name, bytes);
  }
  void WriteBytes(const std::string& name, const std::string& bytes) {
    WriteHost(name, engine::testing::Bytes(bytes.begin(), bytes.end()));
  }
  // Copies a parameter file that the build encoded into DATA.
  void CopyTestData(const std::string& name) {
    std::filesystem::copy_file(std::string(MAINT_TESTDATA) + "/" + name, Host(name),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // Opens a context of its own (kept in contexts_, closed at the end).
  MaintContext* Open(const std::string& openUtf8, bool* ok = nullptr) {
    contexts_.push_back(std::make_unique<MaintContext>());
    const bool r =
        OpenMaintContext(*contexts_.back(), platform::Utf8ToCp852(openUtf8), nullptr, nullptr);
    if (ok) *ok = r;
    return contexts_.back().get();
  }
  // A box shown with this text (UTF-8) since AnswerBoxes.
  static bool Told(const std::string& utf8) {
    const std::string cp = platform::Utf8ToCp852(utf8);
    for (const std::string& s : Shown)
      if (s.find(cp) != std::string::npos) return true;
    return false;
  }

  void CloseAll() {
    for (auto& c : contexts_) CloseMaintContext(*c);
    contexts_.clear();
  }
  std::vector<std::unique_ptr<MaintContext>> contexts_;
};

}  // namespace maint::testing
