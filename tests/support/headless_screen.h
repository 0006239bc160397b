// The headless terminal of the tests, and the screen read back as text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/screen.h"
#include "platform/terminal.h"

namespace testing_support {

// A new headless terminal (or one derived from it) as the process's terminal
// while the scope lives; the terminal it replaced comes back at its end. The
// new terminal is not started.
template <class Terminal = platform::HeadlessTerminal>
class TerminalScope {
 public:
  TerminalScope() {
    auto owned = std::make_unique<Terminal>();
    terminal_ = owned.get();
    previous_ = platform::SetTerminal(std::move(owned));
  }
  ~TerminalScope() { platform::SetTerminal(std::move(previous_)); }
  TerminalScope(const TerminalScope&) = delete;
  TerminalScope& operator=(const TerminalScope&) = delete;

  Terminal* get() const { return terminal_; }

 private:
  Terminal* terminal_ = nullptr;
  std::unique_ptr<platform::Terminal> previous_;
};

// Columns from..to of a screen row as code page 852 bytes.
inline std::string ScreenRow(int row, int from = 1, int to = platform::kScreenColumns) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(platform::CellChar(platform::CellAt(row, c)));
  return s;
}

// The whole screen, one row a line.
inline std::string ScreenText() {
  std::string s;
  for (int r = 1; r <= platform::kScreenRows; ++r) s += ScreenRow(r) + "\n";
  return s;
}

inline bool ScreenHolds(std::string_view text) {
  for (int r = 1; r <= platform::kScreenRows; ++r)
    if (ScreenRow(r).find(text) != std::string::npos) return true;
  return false;
}

}  // namespace testing_support
