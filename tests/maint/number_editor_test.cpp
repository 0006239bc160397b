/*
 * Drives EditNumber, the editor of a number in a picture such as "###.##", with queued keys,
 * clipboard text and mouse clicks. It checks the value it gives back, the key that ended it, the
 * beeps and the text left in its box. The key cases are in one table, each run in turn on the same
 * fixture. They cover entry state, where the first digit or sign starts a new value, and position
 * state, reached with Left or Right, where a digit replaces the one under the cursor.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "maint/editor_fixture.h"
#include "maint/field_editor.h"

namespace maint {
namespace {

using namespace console::keys;
using testing::EditorTest;
using testing::EventOf;

// Every box in this file starts at column 20 of screen row 7, and Row reads the result back from
// the same place.
constexpr int kColumn = 20, kRow = 7;

class NumberEditorTest : public EditorTest {};

TEST_F(NumberEditorTest, Keys) {
  // One case gives the picture and start value, noReset passed as it is to EditNumber, and the
  // keys queued before the call. It also gives the value, ending key, beep count and box text
  // expected afterwards.
  const struct {
    const char* name;
    std::string picture;
    long double start;
    bool noReset;
    std::vector<uint8_t> keys;
    long double want;
    uint8_t wantKey;
    int beeps;
    // Compared over exactly its own width, so leading spaces count: "   3" under "####" checks
    // four cells, three blank and then the digit.
    std::string shown;  // the box at the end
  } cases[] = {
      {"digits, comma, decimals", "###.##", 0, false, {'1', '2', '3', ',', '4', '5', kEnter}, 123.45L, kEnter, 0, "123.45"},
      {"a fourth integer digit beeps", "###.##", 0, false, {'1', '2', '3', '4', kEnter}, 123, kEnter, 1, "123.00"},
      {"the first digit clears the value", "####", 12, false, {'3', kEnter}, 3, kEnter, 0, "   3"},
      {"unless noReset", "####", 12, true, {'3', kEnter}, 123, kEnter, 0, " 123"},
      {"groups and a decimal comma", "###.###,##", 0, false, {'1', '2', '3', '4', '5', kEnter}, 12345, kEnter, 0, " 12.345,00"},
      {"a colon is a separator too", "##.##", 0, false, {'7', ':', '5', kEnter}, 7.5L, kEnter, 0, " 7.50"},
      {"a sign place at the end", "##.##+", 0, false, {'1', '-', kEnter}, -1, kEnter, 0, " 1.00-"},
      {"a minus first starts entry", "-###", 5, false, {'-', '4', kEnter}, -4, kEnter, 0, "  -4"},
      {"plus makes it positive", "-###", -5, false, {'+', kEnter}, 0, kEnter, 0, "   0"},
      {"no sign place: minus beeps", "###", 0, false, {'5', '-', kEnter}, 5, kEnter, 1, "  5"},
      {"no sign place: a negative value turns positive", "###", -7, false, {kEnter}, 7, kEnter, 0, "  7"},
      {"no decimals: a separator beeps", "###", 0, false, {'1', ',', kEnter}, 1, kEnter, 1, "  1"},
      {"Backspace takes the last digit back", "###", 0, false, {'1', '2', '3', kBackspace, kEnter}, 12, kEnter, 0, " 12"},
      {"Backspace on a blank place beeps", "###", 0, false, {'5', kLeft, kBackspace, kEnter}, 5, kEnter, 1, "  5"},
      {"position state replaces the digit", "###.##", 123.45L, false, {kLeft, kLeft, '9', kEnter}, 923.45L, kEnter, 0, "923.45"},
      {"and moves on over the point", "###.##", 123.45L, false, {kLeft, '8', '7', '6', kEnter}, 187.65L, kEnter, 0, "187.65"},
      {"Right first keeps the value", "##.##", 12, false, {kRight, '5', kEnter}, 12.5L, kEnter, 0, "12.50"},
      {"Del in the decimals: 0 fills the end", "###.##", 123.45L, false, {',', kDel, kEnter}, 123.5L, kEnter, 0, "123.50"},
      {"Del in the integer part", "###.##", 123.45L, false, {kLeft, kDel, kEnter}, 13.45L, kEnter, 0, " 13.45"},
      {"Ctrl+Y clears", "###.##", 123.45L, false, {kLeft, kCtrlY, '7', kEnter}, 7, kEnter, 0, "  7.00"},
      {"Ins back to entry state", "###", 0, false, {kLeft, kIns, '1', '2', kEnter}, 12, kEnter, 0, " 12"},
      {"Left at the first place beeps", "##", 0, false, {kLeft, kLeft, kEnter}, 0, kEnter, 1, " 0"},
      {"an exit key first keeps the value", "###.##", 1.5L, false, {kEsc}, 1.5L, kEsc, 0, "  1.50"},
      {"other keys beep", "###", 1, false, {'x', kHome, kEnter}, 1, kEnter, 2, "  1"},
      {"a value too wide for the picture is kept", "##", 12345, false, {kEnter}, 12345, kEnter, 0, "12345"},
      {"until a digit replaces it", "##", 12345, false, {'7', kEnter}, 7, kEnter, 0, " 7"},
      {"an infinite value is kept", "###", HUGE_VALL, false, {kEnter}, HUGE_VALL, kEnter, 0, "inf"},
      {"and edited from 0", "###", HUGE_VALL, false, {kLeft, '5', kEnter}, 50, kEnter, 0, " 50"},
      {"a value is not rounded unless edited", "#.#", 1.25L, false, {kTab}, 1.25L, kTab, 0, "1.3"},
      // Left or Right first: position state, also where the cursor cannot move on
      {"Right first on the last place", "###", 451, false, {kRight, '6', kEnter}, 456, kEnter, 1, "456"},
      {"Left first", "###", 451, false, {kLeft, '6', kEnter}, 461, kEnter, 0, "461"},
      {"Right first into the decimals", "###.##", 451, false, {kRight, '6', kEnter}, 451.6L, kEnter, 0, "451.60"},
      // a picture ending in a separator has no decimals
      {"Backspace, groups ending in a point", "###.###.###.", 0, false, {'3', '7', kBackspace, kEnter}, 3, kEnter, 0, "          3"},
      {"Del, a point at the end", "#####.", 0, false, {'3', '7', kDel, kEnter}, 3, kEnter, 0, "    3"},
      // a refused key first: the first digit or sign still starts a new value
      {"a stray letter before the digits", "#.###.###,##+", -1234.5L, false, {'x', '1', '0', '0', kEnter}, 100, kEnter, 1, "      100,00+"},
      {"letters, then a sign", "#.###.###,##+", 2000386.46L, false, {'a', 'b', 'c', '-', '1', '2', '3', '4', ',', '5', kEnter}, -1234.5L, kEnter, 3, "    1.234,50-"},
      {"a refused sign, then digits", "###", 45, false, {'-', '7', kEnter}, 7, kEnter, 1, "  7"},
      {"after a move digits edit the value", "###", 451, false, {'x', kLeft, '6', kEnter}, 461, kEnter, 1, "461"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before each case so that nothing one case wrote is carried into the next case's
    // checks.
    term->Output.clear();
    Type(c.keys);
    long double value = c.start;
    uint8_t key = 0;
    EditNumber(value, c.picture, kColumn, kRow, StandardExits(), key, c.noReset);
    // An infinite want is compared exactly, because EXPECT_NEAR on two infinities takes inf minus
    // inf, which is NaN and fails. Finite values allow 1e-9 for the cast from long double to
    // double.
    if (std::isinf(c.want))
      EXPECT_EQ(value, c.want);
    else
      EXPECT_NEAR(static_cast<double>(value), static_cast<double>(c.want), 1e-9);
    EXPECT_EQ(key, c.wantKey);
    EXPECT_EQ(Beeps(), c.beeps);
    // The box runs from kColumn to kColumn plus the width minus one: for "123.45" that is columns
    // 20 to 25.
    EXPECT_EQ(Row(kRow, kColumn, kColumn + static_cast<int>(c.shown.size()) - 1), c.shown);
  }
}

// A picture with no # places leaves nothing to edit. With no key queued, the editor still returns
// with the value unchanged and kEnter as the ending key.
TEST_F(NumberEditorTest, PictureWithoutPlacesIsNotEdited) {
  long double value = 5;
  uint8_t key = 0;
  EditNumber(value, "abc", kColumn, kRow, StandardExits(), key, false);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(key, kEnter);
}

TEST_F(NumberEditorTest, ClipboardCopyAndPaste) {
  // Ctrl+Ins copies the value as the picture shows it, "-12.50", and brings up a notice that the
  // first Enter closes; the second Enter ends the editor.
  guard->At(1, EventOf(kCtrlIns));
  guard->At(300, EventOf(kEnter));  // the notice
  guard->At(300, EventOf(kEnter));
  long double value = -12.5L;
  uint8_t key = 0;
  EditNumber(value, "-###.##", kColumn, kRow, StandardExits(), key, false);
  EXPECT_EQ(clipboard->Text, "-12.50");
  EXPECT_EQ(key, kEnter);

  const struct {
    std::string clip;
    std::string picture;
    long double want;
    int beeps;
  } pastes[] = {
      {"-12,5", "###.##", 12.5L, 0},   // no sign place: the magnitude
      {"-12,5", "-###.##", -12.5L, 0},
      {"Ft 7", "###", 7, 0},
      {"12345", "###", 1, 1},           // does not fit: refused
      {"", "###", 1, 0},                // nothing there: unchanged
  };
  // Each paste starts from value 1, so a clip that is refused or empty leaves 1. "12345" does not
  // fit "###" and beeps once, while "Ft 7" gives 7 without a beep.
  for (const auto& p : pastes) {
    SCOPED_TRACE(p.clip + " into " + p.picture);
    clipboard->Text = p.clip;
    term->Output.clear();
    Type({kPaste, kEnter});
    value = 1;
    EditNumber(value, p.picture, kColumn, kRow, StandardExits(), key, false);
    EXPECT_NEAR(static_cast<double>(value), static_cast<double>(p.want), 1e-9);
    EXPECT_EQ(Beeps(), p.beeps);
  }
}

TEST_F(NumberEditorTest, DoubleClicksStepWholeNumbers) {
  WithMouse();
  using ui::testing::Press;
  using ui::testing::Release;
  // One double click is two presses and releases of the given button on the second cell of the
  // box.
  const auto doubleClick = [this](int button) {
    guard->At(500, Press(kColumn + 1, kRow, button));
    guard->At(10, Release(kColumn + 1, kRow));
    guard->At(10, Press(kColumn + 1, kRow, button));
    guard->At(10, Release(kColumn + 1, kRow));
  };
  // Two double clicks of button 1 and one of button 2 take 5 to 6, so by this expectation button 1
  // steps up by one and button 2 steps down by one (5 + 1 + 1 - 1).
  doubleClick(1);
  doubleClick(1);
  doubleClick(2);
  guard->At(300, EventOf(kEnter));
  long double value = 5;
  uint8_t key = 0;
  EditNumber(value, "###", kColumn, kRow, StandardExits(), key, false);
  EXPECT_EQ(value, 6);

  // Not below 0 without a sign place.
  doubleClick(2);
  guard->At(300, EventOf(kEnter));
  // From 0 a step down would make the value negative, which "###" has no sign place for, so it
  // stays 0.
  value = 0;
  EditNumber(value, "###", kColumn, kRow, StandardExits(), key, false);
  EXPECT_EQ(value, 0);
}

}  // namespace
}  // namespace maint
