// The list screen on the headless terminal: a text window inside a frame,
// key codes handed to the event reader directly, and the rows read back
// from the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "lists/list_screen.h"
#include "support/ui_fixture.h"

namespace lists::testing {

using namespace console::keys;

// The text window of the list: columns 11..40, rows 3..12 (30 x 10); the
// frame around it has its bottom line on row 13.
inline constexpr int kWinLeft = 11, kWinTop = 3, kWinRight = 40, kWinBottom = 12;
inline constexpr int kWidth = kWinRight - kWinLeft + 1, kHeight = kWinBottom - kWinTop + 1;
// The window's attribute, its low-intensity form (the rows' attribute) and
// the highlight.
inline constexpr uint8_t kAttr = 0x1E;
inline constexpr uint8_t kRowAttr = 0x16;
inline constexpr uint8_t kHighAttr = console::SwapColours(kRowAttr);

inline ui::KeySet Keys(std::initializer_list<uint8_t> codes) {
  ui::KeySet s;
  for (uint8_t c : codes) s.set(c);
  return s;
}

// Key codes the list reads one after another.
inline void Type(std::initializer_list<uint8_t> codes) {
  for (uint8_t c : codes) console::PendingKeyText += static_cast<char>(c);
}

inline std::string ScreenText(int row, int from, int to) {
  return testing_support::ScreenRow(row, from, to);
}
inline uint8_t ScreenAttr(int x, int y) { return platform::CellAttr(platform::CellAt(y, x)); }

// The text of window line y, blanks at the right dropped.
inline std::string Line(int y) {
  std::string s = ScreenText(kWinTop + y - 1, kWinLeft, kWinRight);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
// The numbers at the start of the list rows below h header lines, up to
// the first blank row.
inline std::vector<int> ShownNumbers(int h = 0) {
  std::vector<int> out;
  for (int y = h + 1; y <= kHeight; ++y) {
    const std::string s = Line(y);
    if (s.empty()) break;
    out.push_back(std::atoi(s.c_str()));
  }
  return out;
}
// The list rows (below h header lines) drawn highlighted.
inline std::vector<int> HighlightedRows(int h = 0) {
  std::vector<int> out;
  for (int y = h + 1; y <= kHeight; ++y)
    if (ScreenAttr(kWinLeft, kWinTop + y - 1) == kHighAttr) out.push_back(y - h);
  return out;
}
// first, first + step, ..., last.
inline std::vector<int> Numbers(int first, int last, int step = 1) {
  std::vector<int> v;
  for (int i = first; step > 0 ? i <= last : i >= last; i += step) v.push_back(i);
  return v;
}
// A list that waits for a key when none is left gets Esc, and the test
// fails: a test's keys must end its run.
inline bool ranOutOfKeys = false;
inline void GuardAgainstWaiting() {
  ranOutOfKeys = false;
  ui::BeforeWaitHook = [] {
    if (!console::PendingKeyText.empty()) return;
    ranOutOfKeys = true;
    console::PendingKeyText = "\x1b";
  };
}
inline void EndGuard() {
  ui::BeforeWaitHook = nullptr;
  EXPECT_FALSE(ranOutOfKeys) << "the list waited for a key that the test did not give";
}

// The list's window in its attribute, with a single frame around it.
inline void ListWindow() {
  console::SetTextWindow(kWinLeft, kWinTop, kWinRight, kWinBottom);
  console::SetTextAttr(kAttr);
  console::DrawFrame(kWinLeft - 1, kWinTop - 1, kWinRight + 1, kWinBottom + 1, 0x1F, 0x1F, "");
  console::SetTextWindow(kWinLeft, kWinTop, kWinRight, kWinBottom);
}

class ListTest : public ui::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ListWindow();
    GuardAgainstWaiting();
    frame = ui::FrameSetOf(ui::kSingleFrame);
  }
  void TearDown() override {
    console::PendingKeyText.clear();
    EndGuard();
    UiTest::TearDown();
  }

  // Bells sent to the terminal so far.
  int Beeps() const {
    int n = 0;
    for (char c : term->Output) n += c == '\a';
    return n;
  }

  ui::FrameSet frame{};
};

}  // namespace lists::testing
