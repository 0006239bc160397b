// The entry form on the headless terminal over field lists of small
// parameter sections: keys scripted as a keyboard sends them (waiting for
// more keys than were typed is a failure), every screen seen while the
// program waited for input kept for the checks of message boxes, and the
// events the form's hook was called with.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "maint/editor_fixture.h"
#include "maint/field_editor.h"
#include "maint/field_input.h"
#include "maint/maint_fixture.h"
#include "support/headless_screen.h"
#include "ui/dialog.h"

namespace maint::testing {

class FieldFormTest : public MaintTest {
 protected:
  void SetUp() override {
    MaintTest::SetUp();
    guard = std::make_unique<GuardedTime>(term_);
    ui::SetTimeSource(guard.get());
    ui::StartToolkit();
    ui::StartEvents();
    ResetFieldEditor();
    Screens.clear();
    ui::BeforeWaitHook = [] {
      std::string screen = testing_support::ScreenText();
      if (Screens.empty() || Screens.back() != screen) Screens.push_back(screen);
    };
    Events.clear();
  }
  void TearDown() override {
    if (state.Open) CloseForm(state);
    ui::BeforeWaitHook = nullptr;
    ui::SetTimeSource(nullptr);
    MaintTest::TearDown();
  }

  // The field list of a section (UTF-8 lines) without files.
  MaintContext* Section(std::initializer_list<std::string> lines) {
    WriteParam("F.tr4", lines);
    bool ok = false;
    MaintContext* c = Open("F X $NEMNYIT$", &ok);
    EXPECT_TRUE(ok);
    work.assign(static_cast<size_t>(c->WorkLen), 0);
    ClearWorkRecord(c->Fields, work);
    return c;
  }

  // The key codes, one a few milliseconds after the other.
  static platform::InputEvent Event(uint8_t code) {
    namespace k = console::keys;
    namespace sc = platform::scan;
    using ui::testing::Key;
    switch (code) {
      case k::kPgUp: return Key(sc::kPgUp);
      case k::kPgDn: return Key(sc::kPgDn);
      case k::kShiftTab: return Key(sc::kTab, platform::kLeftShift);
      case k::kF4: return Key(sc::kF1 + 3);
      case k::kF9: return Key(sc::kF1 + 8);
      default:
        if (code == k::AltLetter('N')) return Key(0x31, platform::kAlt);
        return EventOf(code);
    }
  }
  void Keys(std::initializer_list<uint8_t> codes) {
    for (uint8_t c : codes) guard->At(2, Event(c));
  }
  void Type(std::string_view s) {
    for (char c : s) guard->At(2, ui::testing::Char(static_cast<uint8_t>(c)));
  }

  // Opens the form (inside 38 x 6 from (2, 2)) and runs it.
  uint8_t Run(MaintContext* c, uint8_t mode, ui::KeySet accept = {}, ui::KeySet cancel = {},
              EventHook hook = nullptr) {
    CurrentContext = c;
    OpenForm(c->Fields, state, "Teszt", 1, 1, 40, 8, 1, 0x1F);
    before = work;
    uint8_t key = 0;
    RunFieldForm(mode, c->Fields, before, work, accept, cancel, key, hook);
    EXPECT_FALSE(guard->Reported);
    return key;
  }

  static ui::KeySet Set(std::initializer_list<uint8_t> keys) {
    ui::KeySet s;
    for (uint8_t k : keys) s.set(k);
    return s;
  }
  // Whether a screen seen while waiting held the text (UTF-8).
  static bool Seen(const std::string& utf8) {
    const std::string cp = platform::Utf8ToCp852(utf8);
    for (const std::string& s : Screens)
      if (s.find(cp) != std::string::npos) return true;
    return false;
  }
  std::string Work(int from1, int len) const {
    return std::string(work.begin() + from1 - 1, work.begin() + from1 - 1 + len);
  }

  // The hook that records (event, field number, key).
  struct Seen_ {
    int16_t Event;
    int Field;
    uint8_t Key;
  };
  static inline std::vector<Seen_> Events;
  static void Recorder(uint8_t, int16_t event, FieldDef*& current, const ui::KeySet&,
                       uint8_t& key, bool&, std::span<const uint8_t>, std::span<uint8_t>) {
    Events.push_back({event, CurrentContext ? FieldNumber(*CurrentContext, current) : 0, key});
  }

  static inline std::vector<std::string> Screens;
  std::unique_ptr<GuardedTime> guard;
  FormWindowState state;
  std::vector<uint8_t> work, before;
};

}  // namespace maint::testing
