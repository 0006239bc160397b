// A headless terminal, a clock that moves only when the code under test
// waits, and input that arrives at chosen moments of that clock.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "support/headless_screen.h"
#include "ui/events.h"
#include "ui/reset.h"
#include "ui/window.h"

namespace ui::testing {

// The clock reading of a moment given in milliseconds since midnight.
inline Timer TimerAt(long long ms) {
  Timer t;
  const long long h = ms / 10;
  t.Hour = static_cast<int16_t>(h / 360000 % 24);
  t.Minute = static_cast<int16_t>(h / 6000 % 60);
  t.Second = static_cast<int16_t>(h / 100 % 60);
  t.Hundredth = static_cast<int16_t>(h % 100);
  return t;
}

// Time in hundredths since midnight, advanced by the sleeps and waits of the
// event reader. Scheduled input is handed to the terminal when its time has
// come.
class FakeTime : public TimeSource {
 public:
  explicit FakeTime(platform::HeadlessTerminal* t) : Term(t) {}

  Timer Now() override { return TimerAt(NowMs); }
  void Sleep(int ms) override { Advance(ms); }
  bool WaitForInput(int ms) override {
    ++Waits;
    if (platform::KeyStrokeReady() || platform::MouseEventWaiting()) return true;
    // Jump to the next scheduled input when it comes within the wait.
    if (!Scheduled.empty() && Scheduled.front().AtMs <= NowMs + ms) {
      Advance(static_cast<int>(std::max<long long>(Scheduled.front().AtMs - NowMs, 0)));
      return true;
    }
    Advance(ms);
    if (Scheduled.empty()) ++IdleWaits;
    return platform::KeyStrokeReady() || platform::MouseEventWaiting();
  }

  void Advance(int ms) {
    NowMs += ms;
    Deliver();
  }
  void Deliver() {
    while (!Scheduled.empty() && Scheduled.front().AtMs <= NowMs) {
      Term->ScriptEvent(Scheduled.front().Event);
      Scheduled.pop_front();
    }
  }

  // Input after a delay from the previous scheduled item (or from now).
  void At(int delayMs, const platform::InputEvent& e) {
    const long long base = Scheduled.empty() ? std::max(LastMs, NowMs) : Scheduled.back().AtMs;
    LastMs = base + delayMs;
    Scheduled.push_back({LastMs, e});
  }

  struct Item {
    long long AtMs;
    platform::InputEvent Event;
  };
  platform::HeadlessTerminal* Term;
  long long NowMs = 10LL * 3600 * 1000;  // 10:00
  long long LastMs = 0;
  std::deque<Item> Scheduled;
  int Waits = 0;
  int IdleWaits = 0;
};

inline platform::InputEvent Mouse(int buttons, int column, int row, int action) {
  platform::InputEvent e;
  e.Type = platform::InputEvent::kMouse;
  e.Mouse.Buttons = static_cast<uint16_t>(buttons);
  e.Mouse.Column = static_cast<uint16_t>(column - 1);
  e.Mouse.Row = static_cast<uint16_t>(row - 1);
  e.Mouse.Action = static_cast<uint16_t>(action);
  return e;
}
inline platform::InputEvent Press(int column, int row, int buttons = 1) {
  return Mouse(buttons, column, row, platform::kMouseDown);
}
inline platform::InputEvent Release(int column, int row) {
  return Mouse(0, column, row, platform::kMouseUp);
}
inline platform::InputEvent MoveHeld(int column, int row, int buttons = 1) {
  return Mouse(buttons, column, row, platform::kMouseMove);
}
inline platform::InputEvent Char(uint8_t ch) {
  platform::InputEvent e;
  e.Key.Char = ch;
  return e;
}
inline platform::InputEvent Key(uint8_t scan, uint8_t shift = 0) {
  platform::InputEvent e;
  e.Key.Scan = scan;
  e.Key.Shift = shift;
  return e;
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    term = terminal_.get();
    ResetLayers();
    term->Start();
    time = std::make_unique<FakeTime>(term);
    SetTimeSource(time.get());
    StartToolkit();
    StartEvents();
  }
  void TearDown() override {
    SetTimeSource(nullptr);
    while (TopWindow) TopWindow->Done();
  }

  void WithMouse() {
    MousePresent = 1;
    SetMousePos(1, 1);
    ShowMouse();
  }

  static std::string Row(int r, int from = 1, int to = 80) {
    return testing_support::ScreenRow(r, from, to);
  }
  static uint8_t AttrAt(int x, int y) { return platform::CellAttr(platform::CellAt(y, x)); }
  static uint8_t CharAt(int x, int y) { return platform::CellChar(platform::CellAt(y, x)); }

  // A screen where every cell differs from its neighbours.
  static void FillPattern() {
    for (int i = 0; i < platform::kScreenCells; ++i)
      platform::ScreenBuffer[i] =
          platform::MakeCell(static_cast<uint8_t>('A' + i % 26), static_cast<uint8_t>(i % 127 + 1));
  }
  static std::vector<uint16_t> Screen() {
    return std::vector<uint16_t>(platform::ScreenBuffer, platform::ScreenBuffer + platform::kScreenCells);
  }

  testing_support::TerminalScope<> terminal_;
  platform::HeadlessTerminal* term = nullptr;
  std::unique_ptr<FakeTime> time;
};

}  // namespace ui::testing
