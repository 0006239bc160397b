// A temporary world for the engine tests: a host folder mapped as drive T:
// with the current folder T:\DATA, a started headless terminal, and the
// engine freshly started. Helpers read and write host files byte by byte and
// run a second "station" in a child process.
#pragma once

#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen.h"
#include "engine/data_file.h"
#include "engine/errors.h"
#include "engine/host.h"
#include "engine/index_page.h"
#include "engine/le32.h"
#include "engine/locking.h"
#include "engine/open_files.h"
#include "engine/reset.h"
#include "engine/status.h"
#include "platform/dos_path.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "settings/registry_settings.h"
#include "settings/settings_files.h"
#include "support/headless_screen.h"
#include "support/host_files.h"
#include "support/temp_drive.h"
#include "test_host.h"
#include "ui/events.h"

namespace engine::testing {

using Bytes = std::vector<uint8_t>;

// The engine's own little-endian helpers, at an offset of a byte image.
inline void Put32(Bytes& b, size_t at, int32_t v) { engine::Put32(b.data() + at, v); }
inline int32_t Get32(const Bytes& b, size_t at) { return engine::Get32(b.data() + at); }

// A header image of RecLen bytes (zeros after byte 18).
inline Bytes HeaderSlot(int recLen, int32_t firstFree, int32_t freeCount, int32_t root,
                        int32_t slots, uint8_t tf = 0, int16_t users = 0) {
  Bytes b(static_cast<size_t>(recLen), 0);
  Put32(b, 0, firstFree);
  Put32(b, 4, freeCount);
  Put32(b, 8, root);
  Put32(b, 12, slots);
  b[16] = tf;
  b[17] = static_cast<uint8_t>(users);
  b[18] = static_cast<uint8_t>(static_cast<uint16_t>(users) >> 8);
  return b;
}

// The header image of an index whose tree has changed `changes` times
// (bytes 19..22).
inline Bytes IndexHeaderSlot(int recLen, int32_t firstFree, int32_t freeCount, int32_t root,
                             int32_t slots, int32_t changes) {
  Bytes b = HeaderSlot(recLen, firstFree, freeCount, root, slots);
  Put32(b, 19, changes);
  return b;
}

// An index file whose tree has five levels of full pages (32 items each):
// page n's children are all page n + 1, and page n holds the keys "B01" ..
// "B32" (level 1), "C01" .. (level 2) and so on, references 1..32. No sound
// tree looks like this, but a key below "B01" descends through five full
// pages, so adding it would need a sixth level. A page: item count (1 byte),
// left child (4), then per item the reference (4), the right child (4), the
// key's length (1) and keyLength key bytes.
inline Bytes FiveFullLevelsIndex(int keyLength) {
  const size_t pageLength = static_cast<size_t>(IndexRecLen(keyLength));
  Bytes all = HeaderSlot(static_cast<int>(pageLength), -1, 0, 1, 6);
  for (int level = 1; level <= 5; ++level) {
    const int32_t child = level < 5 ? level + 1 : 0;
    Bytes page(pageLength, 0);
    page[0] = 32;
    Put32(page, 1, child);
    for (int i = 1; i <= 32; ++i) {
      const size_t at = 5 + static_cast<size_t>(i - 1) * static_cast<size_t>(keyLength + 9);
      char key[8];
      std::snprintf(key, sizeof key, "%c%02d", 'A' + level, i);
      Put32(page, at, i);
      Put32(page, at + 4, child);
      page[at + 8] = 3;
      std::memcpy(page.data() + at + 9, key, 3);
    }
    all.insert(all.end(), page.begin(), page.end());
  }
  return all;
}

// A live record: byte 4 is the marker, the rest a pattern of the tag.
inline Bytes Record(int recLen, uint8_t tag) {
  Bytes b(static_cast<size_t>(recLen));
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(tag + i);
  b[4] = tag == 0 ? 1 : tag;
  return b;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLayers();
    ASSERT_NO_FATAL_FAILURE(drive_.Start({"DATA", "PRG"}, "T:\\DATA"));
    root_ = drive_.Root();
    settings::SetProgramFolder("T:\\PRG");
    settings::SetDataSearchPath("T:\\PRG");
    term_ = terminal_.get();
    term_->Start();
    testHost = new TestHost;
    SetHost(testHost);
  }
  void TearDown() override {
    ClearOpenFileTable();
    ResetEngine();
    SetHost(nullptr);
    delete testHost;
    testHost = nullptr;
    ui::BeforeWaitHook = nullptr;
    drive_.Stop();
  }

  std::string Host(const std::string& rel) const { return root_ + "/DATA/" + rel; }
  Bytes ReadHost(const std::string& rel) const { return testing_support::ReadHostBytes(Host(rel)); }
  void WriteHost(const std::string& rel, const Bytes& b) const {
    testing_support::WriteHostFile(Host(rel), b);
  }
  // Slot n of a host file.
  Bytes Slot(const std::string& rel, int recLen, int n) const {
    Bytes all = ReadHost(rel);
    const size_t at = static_cast<size_t>(n) * recLen;
    if (at + recLen > all.size()) return {};
    return Bytes(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + recLen));
  }
  // The screen row as text (code page 852 bytes).
  static std::string ScreenRow(int row) { return testing_support::ScreenRow(row); }
  static bool ScreenHolds(std::string_view text) { return testing_support::ScreenHolds(text); }
  void PressKeys(std::string_view bytes) { term_->ScriptBytes(bytes); }

  // Every box that waits for a key from now on: the screen it shows is kept
  // in Shown (one text of 25 rows per box) and Enter answers it.
  static inline std::vector<std::string> Shown;
  static inline platform::HeadlessTerminal* answering = nullptr;
  void AnswerBoxes() {
    Shown.clear();
    answering = term_;
    ui::BeforeWaitHook = [] {
      Shown.push_back(testing_support::ScreenText());
      answering->ScriptBytes("\r");
    };
  }
  static bool ShownOnce(std::string_view text) {
    int n = 0;
    for (const std::string& s : Shown) n += s.find(text) != std::string::npos;
    return n == 1;
  }

  testing_support::TerminalScope<> terminal_;
  testing_support::TempDrive drive_;
  platform::HeadlessTerminal* term_ = nullptr;
  std::string root_;
};

// Pipes between a test and its child station: one byte at a time.
struct Channel {
  int ToChild[2] = {-1, -1};
  int ToParent[2] = {-1, -1};
  Channel() {
    if (pipe(ToChild) != 0 || pipe(ToParent) != 0) abort();
  }
  ~Channel() {
    for (int fd : {ToChild[0], ToChild[1], ToParent[0], ToParent[1]})
      if (fd >= 0) close(fd);
  }
  void TellChild(char c) { (void)!write(ToChild[1], &c, 1); }
  void TellParent(char c) { (void)!write(ToParent[1], &c, 1); }
  char FromParent() {
    char c = 0;
    return read(ToChild[0], &c, 1) == 1 ? c : 0;
  }
  char FromChild() {
    char c = 0;
    return read(ToParent[0], &c, 1) == 1 ? c : 0;
  }
};

// Runs body in a child process (another station) and returns its pid. The
// child ends with _exit(0) after body, or _exit(body's failure count).
inline pid_t Station(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    int rc = 1;
    rc = body();
    _exit(rc);
  }
  return pid;
}

inline int WaitStation(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace engine::testing
