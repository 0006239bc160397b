// Forms on the headless terminal, with the settings files in the temporary
// world of the settings tests (T:\PRG is the program's folder).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/key_codes.h"
#include "maint/form.h"
#include "settings/settings_fixture.h"
#include "support/ui_fixture.h"

namespace maint::testing {

// The screen and event world of the toolkit tests, used as a member.
struct UiWorld : ui::testing::UiTest {
  void TestBody() override {}
  using UiTest::SetUp;
  using UiTest::TearDown;
  using UiTest::WithMouse;
  using UiTest::Row;
  using UiTest::AttrAt;
  using UiTest::CharAt;
  using UiTest::time;
  using UiTest::term;
};

class FormTest : public settings::SettingsTest {
 protected:
  void SetUp() override {
    settings::SettingsTest::SetUp();
    ui_.SetUp();  // resets the layers below the toolkit, the settings included
    NameSettingsFiles();
  }
  void TearDown() override {
    ui_.TearDown();
    settings::SettingsTest::TearDown();
  }

  // Key codes by the events a keyboard sends for them.
  static platform::InputEvent KeyEvent(uint8_t code) {
    namespace k = console::keys;
    using platform::scan::kTab;
    switch (code) {
      case k::kShiftTab: return ui::testing::Key(kTab, platform::kLeftShift);
      case k::kF1: return ui::testing::Key(platform::scan::kF1);
      case k::kF10: return ui::testing::Key(platform::scan::kF10);
      case k::kUp: return ui::testing::Key(platform::scan::kUp);
      case k::kDown: return ui::testing::Key(platform::scan::kDown);
      case k::kLeft: return ui::testing::Key(platform::scan::kLeft);
      case k::kRight: return ui::testing::Key(platform::scan::kRight);
      case k::kHome: return ui::testing::Key(platform::scan::kHome);
      case k::kEnd: return ui::testing::Key(platform::scan::kEnd);
      case k::kDel: return ui::testing::Key(platform::scan::kDel);
      default: return ui::testing::Char(code);
    }
  }
  // Keys (and text, one key per character) and mouse events, each arriving
  // a little after the one before, in order, while the code waits for input.
  void Keys(std::initializer_list<uint8_t> codes) {
    for (uint8_t c : codes) ui_.time->At(kStepMs, KeyEvent(c));
  }
  void Type(std::string_view s) {
    for (char c : s) ui_.time->At(kStepMs, ui::testing::Char(static_cast<uint8_t>(c)));
  }
  void Events(std::initializer_list<platform::InputEvent> events) {
    for (const auto& e : events) ui_.time->At(kStepMs, e);
  }
  static constexpr int kStepMs = 60;
  void Click(int x, int y) {
    Events({ui::testing::Press(x, y), ui::testing::Release(x, y)});
  }

  std::string Row(int r, int from = 1, int to = 80) const { return UiWorld::Row(r, from, to); }
  uint8_t AttrAt(int x, int y) const { return UiWorld::AttrAt(x, y); }
  uint8_t CharAt(int x, int y) const { return UiWorld::CharAt(x, y); }

  UiWorld ui_;
};

}  // namespace maint::testing
