/*
 * Tests the password prompts and the masked input they share: AskPassword against a known text,
 * StoredPasswordForm and PasswordFits on salted hashes, AskStoredPassword with its fixed box,
 * AskNewPassword, and MaskedInput's editing keys. Keys are queued one at a time through the
 * fixture's guard, and an idle hook records each distinct screen while a dialog waits, so tests
 * can check the box layout and that typed characters never appear. Dialog tests paint a pattern
 * first and expect the screen restored afterwards, and they count the beeps of refused keys.
 */
#include "maint/password.h"

#include <gtest/gtest.h>

#include "maint/editor_fixture.h"
#include "platform/password_hash.h"
#include "text/literal.h"

namespace maint {
namespace {

using namespace console::keys;
using namespace text::literals;
using testing::EventOf;

class PasswordTest : public testing::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // screens is static, shared with the static hook, so it is emptied for each test.
    screens.clear();
    ui::SetIdleHook(&PasswordTest::Capture, 1);
  }
  void TearDown() override {
    // The hook is removed so that later tests do not record screens.
    ui::SetIdleHook(nullptr, 0);
    EditorTest::TearDown();
  }

  // Every screen shown while a dialog waited for a key.
  static void Capture() {
    // A newline follows each row, so a screen is 25 lines of 81 characters and cell (col, row)
    // sits at (row - 1) * 81 + col - 1.
    std::string all;
    for (int r = 1; r <= 25; ++r) all += Row(r) + "\n";
    // Only changed screens are kept, so repeated waits in one state add nothing.
    if (screens.empty() || screens.back() != all) screens.push_back(all);
  }
  static bool AnyScreenHolds(std::string_view s) {
    for (const auto& screen : screens)
      if (screen.find(s) != std::string::npos) return true;
    return false;
  }
  // Keys one at a time, so that every state is seen on the screen.
  void Slowly(const std::vector<uint8_t>& keys) {
    // One scheduled event per key, so the dialog waits between keys and Capture sees every state.
    for (uint8_t k : keys) guard->At(100, EventOf(k));
  }

  // Inline and static so that the static Capture can reach it.
  static inline std::vector<std::string> screens;
};

TEST_F(PasswordTest, AskPasswordAnswers) {
  const struct {
    const char* name;
    std::string expected;
    std::vector<uint8_t> keys;
    bool want;
    bool message;
    int beeps;
  } cases[] = {
      {"the same letters", "TITOK", {'T', 'I', 'T', 'O', 'K', kEnter}, true, false, 0},
      {"lower case for upper case", "TITOK", {'t', 'i', 't', 'o', 'k', kEnter}, true, false, 0},
      {"accented letters in either case", "\xB5RV", {0xA0, 'r', 'v', kEnter}, true, false, 0},  // ÁRV / árv
      {"a wrong one", "TITOK", {'T', 'I', 'T', 'O', 'X', kEnter, kEnter}, false, true, 0},
      {"a shorter one", "TITOK", {'T', 'I', kEnter, kEnter}, false, true, 0},
      {"padded with blanks to the stored length", "AB  ", {'a', 'b', kEnter}, true, false, 0},
      {"the field is as wide as the password", "AB", {'a', 'b', 'c', kEnter}, true, false, 1},
      {"Esc: no message", "TITOK", {'T', kEsc}, false, false, 0},
      {"an empty password and Enter", "", {kEnter}, true, false, 0},
  };
  // A wrong or short password needs a second Enter after its message, the field is as wide as the
  // expected text so a third letter for "AB" beeps, and stored trailing blanks need not be typed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screens.clear();
    term->Output.clear();
    // The pattern lets the test check that the dialog restores whatever was under it.
    FillPattern();
    const auto before = Screen();
    Slowly(c.keys);
    EXPECT_EQ(AskPassword(0, 0, c.expected), c.want);
    EXPECT_EQ(AnyScreenHolds("Hib\xA0s jelsz\xA2!"), c.message);
    EXPECT_EQ(Beeps(), c.beeps);
    EXPECT_EQ(Screen(), before);
    EXPECT_FALSE(guard->Reported);
  }
}

// A stored password is a salted hash: the same password hashes differently
// each time, and only the whole password (any case, trailing blanks aside)
// fits it; a password kept as text by older settings still fits, whole.
TEST_F(PasswordTest, StoredPasswordsAreSaltedHashesComparedWhole) {
  // Different case and trailing blanks still give a different string, as each call draws its own
  // salt; all blanks store as empty.
  const std::string a = StoredPasswordForm("abc"), b = StoredPasswordForm("ABC  ");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);                                   // a salt of its own each time
  EXPECT_EQ(a.find("ABC"), std::string::npos);       // not the text
  EXPECT_TRUE(platform::IsPasswordHash(a));
  EXPECT_EQ(StoredPasswordForm("   "), "");
  const struct {
    const char* Name;
    std::string Typed, Stored;
    bool Fits;
  } cases[] = {
      {"the same", "abc", a, true},
      {"other case, trailing blanks", "ABC   ", a, true},
      {"accented letters in either case", "\xA0rv", StoredPasswordForm("\xB5RV"), true},
      {"one letter more", "abcd", a, false},
      {"one letter less", "ab", a, false},
      {"empty", "", a, false},
      {"older settings: the text, any case", "titok", "TITOK", true},
      {"older settings: one letter more", "titokk", "TITOK", false},
      {"older settings: a prefix", "tit", "TITOK", false},
      {"nothing stored fits nothing", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // PasswordFits takes either a hash or text from older settings, and in both forms only the
    // whole password fits.
    EXPECT_EQ(PasswordFits(c.Typed, c.Stored), c.Fits);
  }
}

// The log-in box has one width whatever the password, takes more than the
// stored password's length, and compares the whole text.
TEST_F(PasswordTest, AskStoredPasswordHasAFixedBoxAndTakesTheWholeText) {
  const std::string shortOne = StoredPasswordForm("ABC"), longOne = StoredPasswordForm("HOSSZABBJELSZO");
  const struct {
    const char* Name;
    const std::string* Stored;
    std::vector<uint8_t> Keys;
    bool Want, Message;
  } cases[] = {
      {"right", &shortOne, {'a', 'b', 'c', kEnter}, true, false},
      {"longer than the password", &shortOne, {'a', 'b', 'c', 'd', kEnter, kEnter}, false, true},
      {"long password", &longOne,
       {'h', 'o', 's', 's', 'z', 'a', 'b', 'b', 'j', 'e', 'l', 's', 'z', 'o', kEnter}, true, false},
      {"Esc", &shortOne, {'a', kEsc}, false, false},
  };
  // The first screen of each case is the empty box before any key.
  std::vector<std::string> firstScreens;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    screens.clear();
    term->Output.clear();
    FillPattern();
    const auto before = Screen();
    Slowly(c.Keys);
    EXPECT_EQ(AskStoredPassword(0, 0, *c.Stored), c.Want);
    EXPECT_EQ(AnyScreenHolds("Hib\xA0s jelsz\xA2!"), c.Message);
    // No key beeps, not even "abcd" for a three-letter password, since the field does not take the
    // stored password's length.
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(Screen(), before);
    ASSERT_FALSE(screens.empty());
    firstScreens.push_back(screens.front());
  }
  // The empty box looks the same for a short and a long password.
  EXPECT_EQ(firstScreens[0], firstScreens[2]);
}

TEST_F(PasswordTest, BoxGeometryAndMask) {
  const auto& frame = ui::FrameSetOf(ui::kSingleFrame);
  const struct {
    int column, row;
    std::string expected;
    int x, y;  // the box's top-left corner
  } cases[] = {
      {0, 0, "TITOK", 39 - (5 + 11) / 2, 12},
      {5, 3, "TITOK", 5, 3},
      {0, 0, "ABCDEFGHIJ", 39 - (10 + 11) / 2, 12},
      {75, 24, "AB", 80 - 14, 23},  // kept on the screen
  };
  // With column and row 0 the box is centred: x = 39 - (len + 11) / 2, 39 - 16 / 2 = 31 for TITOK;
  // at 75,24 it is pulled back to 80 - 14 = 66, row 23, so its right edge 66 + 2 + 12 = 80 stays
  // on screen.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row) + " " + c.expected);
    screens.clear();
    Slowly({'x', 'y', kEsc});
    AskPassword(c.column, c.row, c.expected);
    ASSERT_GE(screens.size(), 3u);
    const int len = static_cast<int>(c.expected.size());
    const int x2 = c.x + len + 12;
    // The screen after the first key: the frame, the label, one dot.
    const std::string& shown = screens[1];
    const auto at = [&](int col, int row) { return static_cast<uint8_t>(shown[static_cast<size_t>((row - 1) * 81 + col - 1)]); };
    // Corners by frame index: 0 top-left, 2 top-right, 1 bottom-left, 3 bottom-right.
    EXPECT_EQ(at(c.x, c.y), frame[0]);
    EXPECT_EQ(at(x2, c.y), frame[2]);
    EXPECT_EQ(at(c.x, c.y + 2), frame[1]);
    EXPECT_EQ(at(x2, c.y + 2), frame[3]);
    // Index c.y * 81 + c.x is row y + 1, column x + 1: the label, one dot for the key typed,
    // blanks for the rest of the field and two more.
    EXPECT_EQ(shown.substr(static_cast<size_t>(c.y * 81 + c.x), static_cast<size_t>(len + 11)),
              "Jelsz\xA2 : ." + std::string(static_cast<size_t>(len - 1), ' ') + "  ");
    // Neither the typed letters nor their upper-case forms appear on any screen.
    EXPECT_FALSE(AnyScreenHolds("xy"));
    EXPECT_FALSE(AnyScreenHolds("XY"));
  }
}

TEST_F(PasswordTest, TypedCharactersNeverReachTheScreen) {
  // Trace: "sec", two Lefts onto E, Q overwrites it giving "SQC", Home and Ins push a blank in
  // front, and z overwrites that blank: "ZSQC" padded to 8.
  Slowly({'s', 'e', 'c', kLeft, kLeft, 'Q', kHome, kIns, 'z', kEnter});
  std::string text;
  uint8_t key = 0;
  MaskedInput(text, 8, 10, 5, Exits({kEnter, kEsc}), key);
  EXPECT_EQ(text, "ZSQC    ");
  // The field's cells only ever held dots and blanks: one dot a character
  // while typing, a dot on every place at the end.
  ASSERT_GE(screens.size(), 5u);
  for (const auto& screen : screens) {
    // The field sits at row 5, column 10, so its cells start at 4 * 81 + 9.
    const std::string field = screen.substr(4 * 81 + 9, 8);
    EXPECT_EQ(field.find_first_not_of(". "), std::string::npos) << field;
  }
  // screens[3] follows three letters, one dot each; the final row shows all eight places as dots.
  EXPECT_EQ(screens[3].substr(4 * 81 + 9, 8), "...     ");
  EXPECT_EQ(Row(5, 10, 17), "........");
}

TEST_F(PasswordTest, MaskedInputKeys) {
  const struct {
    const char* name;
    std::string start;
    int width;
    std::vector<uint8_t> keys;
    std::string want;
    int beeps;
    bool upper = true;
  } cases[] = {
      {"trailing blanks and zero bytes go first", std::string("AB \0 ", 5), 5, {kEnd, 'c', kEnter}, "ABC  ", 0},
      {"typing overwrites from the start", "ABC", 4, {'x', kEnter}, "XBC ", 0},
      {"Backspace at the start beeps", "AB", 3, {kBackspace, kEnter}, "AB ", 1},
      {"Backspace", "ABC", 3, {kEnd, kBackspace, kEnter}, "AB ", 0},
      {"Ctrl+Y", "ABCD", 4, {kRight, kCtrlY, kEnter}, "A   ", 0},
      {"Del", "ABCD", 4, {kRight, kDel, kEnter}, "ACD ", 0},
      {"Ins drops the last of a full field", "ABC", 3, {kIns, kEnter}, " AB", 0},
      {"Ins at the width beeps", "ABC", 3, {kEnd, kIns, kEnter}, "ABC", 1},
      {"Left at the start beeps", "", 3, {kLeft, kEnter}, "   ", 1},
      {"Right at the end beeps", "A", 3, {kRight, kRight, kEnter}, "A  ", 1},
      {"past the width beeps", "", 2, {'a', 'b', 'c', kEnter}, "AB", 1},
      {"other control keys beep", "", 3, {kTab, kCtrlZ, kEnter}, "   ", 2},
      {"extended keys are characters", "", 2, {kF1, kEnter}, "\xBB ", 0},
      {"lower case without UpperInput", "", 2, {'a', 0xA0, kEnter}, "a\xA0", 0, false},
      {"accented letters stay as typed", "", 1, {0xA0, kEnter}, "\xA0", 0},
      {"Esc ends too", "AB", 3, {'x', kEsc}, "XB ", 0},
  };
  // Ins in a full field pushes everything right and loses the last character, Ins with the cursor
  // at the width only beeps, and F1 is stored as a single byte.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // UpperInput is global and set for each case, since the last case turns it off.
    UpperInput = c.upper;
    term->Output.clear();
    Type(c.keys);
    std::string text = c.start;
    uint8_t key = 0;
    MaskedInput(text, c.width, 10, 5, Exits({kEnter, kEsc}), key);
    EXPECT_EQ(text, c.want);
    // The key that ended input is handed back, Enter or Esc alike.
    EXPECT_EQ(key, c.keys.back());
    EXPECT_EQ(Beeps(), c.beeps);
  }
}

TEST_F(PasswordTest, AskNewPassword) {
  FillPattern();
  const auto before = Screen();
  std::string password(6, ' ');
  Slowly({'u', 'j', '1', kEnter});
  // The six blanks set the field width; the answer comes back upper-cased and padded to 6.
  EXPECT_TRUE(AskNewPassword(0, 0, password));
  EXPECT_EQ(password, "UJ1   ");
  EXPECT_EQ(Screen(), before);
  // The box: columns 32 - 6 div 2 .. + 6 + 15, row 12; the label, a mask.
  const std::string& shown = screens.at(1);
  EXPECT_EQ(static_cast<uint8_t>(shown[11 * 81 + 28]), ui::FrameSetOf(ui::kSingleFrame)[0]);
  EXPECT_EQ(static_cast<uint8_t>(shown[11 * 81 + 28 + 21]), ui::FrameSetOf(ui::kSingleFrame)[2]);
  EXPECT_EQ(shown.substr(12 * 81 + 29, 18), "Uj jelsz\xA2 : .     ");
  EXPECT_FALSE(AnyScreenHolds("UJ1"));

  // Esc leaves the password as it was.
  Slowly({'x', kEsc});
  // Esc returns false and keeps the earlier value.
  EXPECT_FALSE(AskNewPassword(0, 0, password));
  EXPECT_EQ(password, "UJ1   ");
}

}  // namespace
}  // namespace maint
