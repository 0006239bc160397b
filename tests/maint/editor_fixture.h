// The headless terminal with the field editor's switches at their start-up
// values, an in-memory clipboard, and key codes scripted as the terminal
// would deliver them. A test whose editor keeps waiting for keys after its
// script ran out fails instead of hanging: the guard types Esc and Enter.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "maint/field_editor.h"
#include "platform/clipboard.h"
#include "ui/dialog.h"
#include "support/ui_fixture.h"

namespace maint::testing {

// Input scripted by the test; endless waiting after it is a failure.
class GuardedTime : public ui::testing::FakeTime {
 public:
  using FakeTime::FakeTime;
  bool WaitForInput(int ms) override {
    if (Scheduled.empty() && !platform::KeyStrokeReady() && !platform::MouseEventWaiting() &&
        ++Starved > 50) {
      if (!Reported) ADD_FAILURE() << "the screen waits for more keys than the test typed";
      Reported = true;
      Starved = 0;
      At(0, ui::testing::Char(27));
      At(0, ui::testing::Char(13));
    }
    return FakeTime::WaitForInput(ms);
  }
  int Starved = 0;
  bool Reported = false;
};

// The terminal's event for a key code.
inline platform::InputEvent EventOf(uint8_t code) {
  using namespace console::keys;
  namespace sc = platform::scan;
  using ui::testing::Char;
  using ui::testing::Key;
  switch (code) {
    case kLeft: return Key(sc::kLeft);
    case kRight: return Key(sc::kRight);
    case kHome: return Key(sc::kHome);
    case kEnd: return Key(sc::kEnd);
    case kUp: return Key(sc::kUp);
    case kDown: return Key(sc::kDown);
    case kIns: return Key(sc::kIns);
    case kDel: return Key(sc::kDel);
    case kF1: return Key(sc::kF1);
    case kF10: return Key(sc::kF10);
    case kCtrlIns: {
      platform::InputEvent e;
      e.Type = platform::InputEvent::kBreak;
      return e;
    }
    case kPaste: return Char(kCtrlV);
    default: return Char(code);
  }
}

class EditorTest : public ui::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    guard = std::make_unique<GuardedTime>(term);
    ui::SetTimeSource(guard.get());
    ResetFieldEditor();
    auto c = std::make_unique<platform::MemoryClipboard>();
    clipboard = c.get();
    platform::SetClipboard(std::move(c));
  }
  void TearDown() override {
    platform::SetClipboard(nullptr);
    UiTest::TearDown();
  }

  // One key a millisecond apart (a break arriving together with a key would
  // be reported after it).
  void Type(const std::vector<uint8_t>& keys) {
    for (uint8_t k : keys) guard->At(1, EventOf(k));
  }
  void Input(std::initializer_list<platform::InputEvent> events) {
    for (const auto& e : events) guard->At(0, e);
    guard->Deliver();
  }
  int Beeps() const { return static_cast<int>(std::count(term->Output.begin(), term->Output.end(), '\a')); }

  static ui::KeySet Exits(std::initializer_list<uint8_t> keys) {
    ui::KeySet s;
    for (uint8_t k : keys) s.set(k);
    return s;
  }
  static ui::KeySet StandardExits() {
    using namespace console::keys;
    return Exits({kEnter, kEsc, kTab, kUp, kDown, kF10});
  }

  std::unique_ptr<GuardedTime> guard;
  platform::MemoryClipboard* clipboard = nullptr;
};

}  // namespace maint::testing
