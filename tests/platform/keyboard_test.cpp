/*
 * Checks the keyboard layer by scripting raw terminal bytes and events into a headless terminal
 * and reading them back in two ways. The character-style path uses KeyWaiting and ReadKeyChar,
 * where a special key yields 0 and then a scan code. The event-style path uses KeyStrokeReady and
 * TakeKeyStroke, which return packed KeyStroke values. RemapScanCode and FunctionKeyOfScan are
 * pure mappings, tested directly from tables. Keyboard state is global, so the fixture resets it
 * around every test and table tests reset it again before each case. Mouse reports, break, resize
 * and Alt-keypad digit entry are checked as side channels of the same input stream.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include "platform/terminal.h"
#include "support/headless_screen.h"

namespace platform {
namespace {

// Most Shift cases use the left-Shift bit under this name; the remap table also passes kRightShift
// once and expects the same kind of shifted code.
constexpr uint8_t kShift = kLeftShift;

// Fixture around a headless terminal. Keyboard state is global, so it is reset on entry and on
// exit, which keeps pending keys, flags, placed strokes and Alt digits from one test out of the
// next.
class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    // A non-owning pointer used to script bytes and events; it stays valid as long as terminal_
    // does.
    term_ = terminal_.get();
    ResetKeyboard();
  }
  void TearDown() override {
    ResetKeyboard();
  }

  // Reads character-style while keys are waiting.
  std::vector<int> ReadAllChars() {
    std::vector<int> got;
    while (KeyWaiting()) got.push_back(ReadKeyChar());
    return got;
  }

  HeadlessTerminal* term_ = nullptr;
  testing_support::TerminalScope<> terminal_;
};

// Bytes a terminal sends -> the bytes ReadKeyChar delivers: the character, or
// 0 and the scan code remapped for the modifiers.
TEST_F(KeyboardTest, ReadKeyCharPairs) {
  // Expected lists every value ReadKeyChar returns for Bytes, so a special key takes two entries
  // and a plain character one.
  struct Case {
    const char* Name;
    std::string Bytes;
    std::vector<int> Expected;
  };
  // The number after ';' in the CSI forms is the xterm modifier code: 2 Shift, 3 Alt, 5 Ctrl, 6
  // Ctrl+Shift, 7 Ctrl+Alt. With several held, Alt's code wins over Ctrl's and Ctrl's over
  // Shift's: Ctrl+Alt+F1 gives 104 like Alt+F1, and Ctrl+Shift+F1 gives 94 like Ctrl+F1. F11 and
  // F12 get codes above 127 even alone, so F11 reads as 133.
  const Case cases[] = {
      {"a", "a", {'a'}},
      {"Enter", "\r", {13}},
      {"keypad Enter", "\x1bOM", {13}},
      {"o double acute", "\xc5\x91", {139}},
      {"Ctrl+V", "\x16", {22}},
      {"F1", "\x1bOP", {0, 59}},
      {"Shift+F1", "\x1b[1;2P", {0, 84}},
      {"Ctrl+F1", "\x1b[1;5P", {0, 94}},
      {"Alt+F1", "\x1b[1;3P", {0, 104}},
      {"Ctrl+Alt+F1: Alt first", "\x1b[1;7P", {0, 104}},
      {"Ctrl+Shift+F1: Ctrl before Shift", "\x1b[1;6P", {0, 94}},
      {"F10", "\x1b[21~", {0, 68}},
      {"Alt+F10", "\x1b[21;3~", {0, 113}},
      {"F11", "\x1b[23~", {0, 133}},
      {"Shift+F12", "\x1b[24;2~", {0, 136}},
      {"Ctrl+F11", "\x1b[23;5~", {0, 137}},
      {"Alt+F12", "\x1b[24;3~", {0, 140}},
      {"Alt+1", "\x1b" "1", {0, 120}},
      {"Alt+=", "\x1b=", {0, 131}},
      {"Alt+Q", "\x1bq", {0, 16}},
      {"Alt+Enter", "\x1b\r", {0, 166}},
      {"Alt+keypad /", "\x1bO3o", {0, 164}},
      {"Alt+Home", "\x1b[1;3H", {0, 151}},
      {"Alt+Up", "\x1b[1;3A", {0, 152}},
      {"Alt+Down", "\x1b[1;3B", {0, 160}},
      {"Alt+Del", "\x1b[3;3~", {0, 163}},
      {"Up", "\x1b[A", {0, 72}},
      {"Shift+Home keeps its code", "\x1b[1;2H", {0, 71}},
      {"Shift+Tab", "\x1b[Z", {0, 15}},
      {"Ctrl+Home", "\x1b[1;5H", {0, 119}},
      {"Ctrl+Up", "\x1b[1;5A", {0, 141}},
      {"Ctrl+PgUp", "\x1b[5;5~", {0, 132}},
      {"Ctrl+Left", "\x1b[1;5D", {0, 115}},
      {"Ctrl+keypad 5", "\x1b[1;5E", {0, 143}},
      {"Ctrl+Right", "\x1b[1;5C", {0, 116}},
      {"Ctrl+End", "\x1b[1;5F", {0, 117}},
      {"Ctrl+Down", "\x1b[1;5B", {0, 145}},
      {"Ctrl+PgDn", "\x1b[6;5~", {0, 118}},
      {"Ctrl+Ins", "\x1b[2;5~", {0, 146}},
      {"Ctrl+Del", "\x1b[3;5~", {0, 147}},
      {"Ctrl+keypad *", "\x1bO5j", {0, 150}},
      {"Ctrl+keypad /", "\x1bO5o", {0, 149}},
      {"keypad / is a grey key", "\x1bOo", {0, 53}},
      {"keypad digit", "\x1bOq", {'1'}},
      {"two keys", "\x1bOPx", {0, 59, 'x'}},
  };
  for (const Case& c : cases) {
    // Reset per case so that a half-read pair or collected Alt digits from one case cannot run
    // into the next.
    ResetKeyboard();
    term_->ScriptBytes(c.Bytes);
    EXPECT_EQ(ReadAllChars(), c.Expected) << c.Name;
  }
}

// ReadKeyChar hands back the 0 and keeps 59 for its next call. KeyWaiting must count that held
// code although the terminal has nothing left, or a caller that polls before reading would lose
// the second half.
TEST_F(KeyboardTest, ScanCodeFollowsWithoutWaiting) {
  term_->ScriptBytes("\x1bOP");
  EXPECT_EQ(ReadKeyChar(), 0);
  // Nothing is left at the terminal, yet the scan code is there.
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyChar(), 59);
  EXPECT_FALSE(KeyWaiting());
}

// The scan-code remapping, row by row; keys a row does not name keep their
// code, and a held Alt decides even when its row has no entry.
TEST(ScanRemap, Table) {
  struct Case {
    uint8_t Scan, Shift, Expected;
  };
  // Worked rows: scan 59 gives 84 with Shift, 94 with Ctrl and 104 with Alt. Scan 15 gives 148
  // with Ctrl but stays 15 with Alt, and also with Ctrl+Alt because Alt decides. Scans 87 and 88
  // move to 133 and 134 even with no modifier, while 59 alone and 72 with Shift keep their codes.
  const Case cases[] = {
      {2, kAlt, 120},   {11, kAlt, 129},   {13, kAlt, 131},  {59, kAlt, 104},  {68, kAlt, 113},
      {87, kAlt, 139},  {88, kAlt, 140},   {71, kAlt, 151},  {72, kAlt, 152},  {73, kAlt, 153},
      {75, kAlt, 155},  {77, kAlt, 157},   {79, kAlt, 159},  {83, kAlt, 163},  {28, kAlt, 166},
      {53, kAlt, 164},  {76, kAlt, 76},    {15, kAlt, 15},   {15, kAlt | kCtrl, 15},
      {15, kCtrl, 148}, {59, kCtrl, 94},   {68, kCtrl, 103}, {87, kCtrl, 137}, {88, kCtrl, 138},
      {53, kCtrl, 149}, {55, kCtrl, 150},  {71, kCtrl, 119}, {72, kCtrl, 141}, {73, kCtrl, 132},
      {74, kCtrl, 142}, {75, kCtrl, 115},  {76, kCtrl, 143}, {77, kCtrl, 116}, {78, kCtrl, 78},
      {79, kCtrl, 117}, {80, kCtrl, 145},  {81, kCtrl, 118}, {82, kCtrl, 146}, {83, kCtrl, 147},
      {59, kShift, 84}, {68, kRightShift, 93}, {87, kShift, 135}, {88, kShift, 136},
      {87, 0, 133},     {88, 0, 134},      {59, 0, 59},      {72, kShift, 72}, {30, kAlt, 30},
  };
  // The int casts make the uint8_t values print as numbers instead of characters.
  for (const Case& c : cases)
    EXPECT_EQ(RemapScanCode(c.Scan, c.Shift), c.Expected)
        << "scan " << int(c.Scan) << " shift " << int(c.Shift);
}

// FunctionKeyOfScan takes an already remapped code and folds every modifier variant onto one
// identity: 59, 84, 94 and 104 all give kFnF1. Codes of keys that are not function, cursor or
// editing keys give 0.
TEST(ScanRemap, FunctionKeyCodes) {
  struct Case {
    uint8_t Scan;
    uint16_t Expected;
  };
  const Case cases[] = {
      {59, kFnF1},   {68, kFnF10},  {84, kFnF1},  {93, kFnF10}, {94, kFnF1},   {103, kFnF10},
      {104, kFnF1},  {113, kFnF10}, {133, kFnF11}, {134, kFnF12}, {136, kFnF12}, {137, kFnF11},
      {140, kFnF12}, {71, kFnHome}, {72, kFnUp},  {73, kFnPgUp}, {75, kFnLeft}, {76, kFnCentre},
      {77, kFnRight}, {79, kFnEnd}, {80, kFnDown}, {81, kFnPgDn}, {82, kFnIns}, {83, kFnDel},
      {74, 0},       {78, 0},       {114, 0},     {15, 0},      {30, 0},
      // 87 is F11's own scan code but also Shift+F4 remapped: F11 has to be
      // remapped (to 133) before it gets its function-key code.
      {87, kFnF4},
  };
  for (const Case& c : cases) EXPECT_EQ(FunctionKeyOfScan(c.Scan), c.Expected) << int(c.Scan);
}

// Bytes -> the event-style stroke.
TEST_F(KeyboardTest, KeyStrokeKinds) {
  struct Case {
    const char* Name;
    std::string Bytes;
    KeyStroke Expected;
  };
  // A character stroke's code holds the character in its low byte and the scan code in its high
  // byte, so 'a' | 30 << 8 is 0x1E61. A physical stroke has a zero character and a scan code in
  // the high byte: Alt+Q is 0x1000, scan 16, and Alt+1 is 0x7800, the 120 that ReadKeyChar gave
  // above. Function strokes carry a kFn code with the modifiers in the shift field.
  const Case cases[] = {
      {"a", "a", MakeKeyStroke('a' | 30 << 8, 0, kStrokeChar)},
      {"Ctrl+A", "\x01", MakeKeyStroke(1 | 30 << 8, kCtrl, kStrokeChar)},
      {"o double acute", "\xc5\x91", MakeKeyStroke(139 | 26 << 8, 0, kStrokeChar)},
      {"F1", "\x1bOP", MakeKeyStroke(kFnF1, 0, kStrokeFunction)},
      {"Shift+F1", "\x1b[1;2P", MakeKeyStroke(kFnF1, kShift, kStrokeFunction)},
      {"Alt+F10", "\x1b[21;3~", MakeKeyStroke(kFnF10, kAlt, kStrokeFunction)},
      {"F11", "\x1b[23~", MakeKeyStroke(kFnF11, 0, kStrokeFunction)},
      {"Ctrl+F12", "\x1b[24;5~", MakeKeyStroke(kFnF12, kCtrl, kStrokeFunction)},
      {"Ctrl+Left", "\x1b[1;5D", MakeKeyStroke(kFnLeft, kCtrl, kStrokeFunction)},
      {"Ctrl+PgDn", "\x1b[6;5~", MakeKeyStroke(kFnPgDn, kCtrl, kStrokeFunction)},
      {"Alt+Up", "\x1b[1;3A", MakeKeyStroke(kFnUp, kAlt, kStrokeFunction)},
      {"Shift+Ins", "\x1b[2;2~", MakeKeyStroke(kFnIns, kShift, kStrokeFunction)},
      {"keypad 5", "\x1b[E", MakeKeyStroke(kFnCentre, 0, kStrokeFunction)},
      {"Del", "\x1b[3~", MakeKeyStroke(kFnDel, 0, kStrokeFunction)},
      {"Alt+Q", "\x1bq", MakeKeyStroke(0x1000, kAlt, kStrokePhysical)},
      {"Alt+M", "\x1bm", MakeKeyStroke(0x3200, kAlt, kStrokePhysical)},
      {"Alt+1", "\x1b" "1", MakeKeyStroke(0x7800, kAlt, kStrokePhysical)},
      {"Alt+5", "\x1b" "5", MakeKeyStroke(0x7C00, kAlt, kStrokePhysical)},
      {"Alt+0", "\x1b" "0", MakeKeyStroke(0x8100, kAlt, kStrokePhysical)},
      {"Shift+Tab", "\x1b[Z", MakeKeyStroke(0x0F00, kShift, kStrokePhysical)},
      {"Alt+Enter", "\x1b\r", MakeKeyStroke(0x1C00, kAlt, kStrokePhysical)},
      {"Ctrl+@", std::string(1, '\0'), MakeKeyStroke(0x0300, kCtrl, kStrokePhysical)},
  };
  for (const Case& c : cases) {
    ResetKeyboard();
    term_->ScriptBytes(c.Bytes);
    KeyStroke peeked = 0;
    // KeyStrokeReady with a pointer only peeks, so the same stroke must then come from
    // TakeKeyStroke, and after it nothing may be left. ASSERT ends the whole test at the first
    // case that has no stroke.
    ASSERT_TRUE(KeyStrokeReady(&peeked)) << c.Name;
    EXPECT_EQ(peeked, c.Expected) << c.Name;
    EXPECT_EQ(TakeKeyStroke(), c.Expected) << c.Name;
    EXPECT_FALSE(KeyStrokeReady()) << c.Name;
  }
}

// The packed value shows the layout: character 0x41 in the low byte, scan 0x1E above it, and shift
// state and kind together in the upper sixteen bits, 0x030C here.
TEST_F(KeyboardTest, StrokeFieldAccessors) {
  const KeyStroke k = MakeKeyStroke(0x1E41, kCtrl | kAlt, kStrokePhysical);
  EXPECT_EQ(StrokeChar(k), 0x41);
  EXPECT_EQ(StrokeScan(k), 0x1E);
  EXPECT_EQ(StrokeCode(k), 0x1E41);
  EXPECT_EQ(StrokeShift(k), kCtrl | kAlt);
  EXPECT_EQ(StrokeKind(k), kStrokePhysical);
  EXPECT_EQ(k, 0x030C1E41u);
}

// A placed stroke is served ahead of terminal input, and a second PlaceKeyStroke overwrites the
// first instead of queueing behind it. So F2 comes out, then the scripted 'x', and 'a' never does.
TEST_F(KeyboardTest, PlacedStrokeComesFirstAndIsReplaced) {
  term_->ScriptBytes("x");
  PlaceKeyStroke(MakeKeyStroke('a', 0, kStrokeChar));
  PlaceKeyStroke(MakeKeyStroke(kFnF2, 0, kStrokeFunction));  // replaces 'a'
  KeyStroke peeked = 0;
  ASSERT_TRUE(KeyStrokeReady(&peeked));
  EXPECT_EQ(peeked, MakeKeyStroke(kFnF2, 0, kStrokeFunction));
  EXPECT_EQ(TakeKeyStroke(), MakeKeyStroke(kFnF2, 0, kStrokeFunction));
  EXPECT_EQ(StrokeChar(TakeKeyStroke()), 'x');
  EXPECT_FALSE(KeyStrokeReady());
}

// Placed strokes exist only for the event-style reader; the character-style reader does not report
// them.
TEST_F(KeyboardTest, PlacedStrokeIsNotReadCharacterStyle) {
  PlaceKeyStroke(MakeKeyStroke('a', 0, kStrokeChar));
  EXPECT_FALSE(KeyWaiting());
  EXPECT_TRUE(KeyStrokeReady());
}

TEST_F(KeyboardTest, MouseEventsGoToTheirOwnQueue) {
  term_->ScriptBytes("\x1b[<0;10;5Mx\x1b[<0;10;5m");
  // The key reader sees only the key, the mouse reader both reports in order.
  EXPECT_EQ(ReadAllChars(), std::vector<int>{'x'});
  MouseEvent m;
  ASSERT_TRUE(MouseEventWaiting());
  ASSERT_TRUE(TakeMouseEvent(m));
  // The SGR report numbers columns and rows from 1 and the event numbers them from 0, so 10;5
  // gives Column 9 and Row 4. Button code 0 with a final 'M' becomes Buttons 1 and kMouseDown, and
  // the final 'm' becomes a release with no buttons.
  EXPECT_EQ(m.Buttons, 1);
  EXPECT_EQ(m.Column, 9);
  EXPECT_EQ(m.Row, 4);
  EXPECT_EQ(m.Action, kMouseDown);
  ASSERT_TRUE(TakeMouseEvent(m));
  EXPECT_EQ(m.Buttons, 0);
  EXPECT_EQ(m.Action, kMouseUp);
  EXPECT_FALSE(TakeMouseEvent(m));
  EXPECT_FALSE(MouseEventWaiting());
}

TEST_F(KeyboardTest, UnreadMouseEventsDoNotPileUp) {
  // Three hundred mouse moves, numbered by column, are queued ahead of one key and are not read
  // during the polling.
  for (int i = 0; i < 300; ++i) {
    InputEvent e;
    e.Type = InputEvent::kMouse;
    e.Mouse.Column = static_cast<uint16_t>(i);
    e.Mouse.Action = kMouseMove;
    term_->ScriptEvent(e);
  }
  term_->ScriptBytes("k");
  // Each look at the keys takes in what the terminal has ready, in bounded
  // portions.
  for (int polls = 0; polls < 10 && !KeyWaiting(); ++polls) {
  }
  ASSERT_TRUE(KeyWaiting());
  int count = 0;
  MouseEvent m;
  uint16_t first = 0, last = 0;
  while (TakeMouseEvent(m)) {
    if (count++ == 0) first = m.Column;
    last = m.Column;
  }
  // The mouse queue is capped below 300 and drops the oldest, so the kept run is contiguous and
  // ends at 299: if 100 were kept, the first would be column 200.
  EXPECT_LT(count, 300);
  EXPECT_EQ(last, 299);  // the newest are kept
  EXPECT_EQ(first, 300 - count);
}

// Byte 0x03 is taken as break: it sets the flag and yields nothing to either reader, unlike
// Ctrl+V's 0x16, which reads as 22.
TEST_F(KeyboardTest, BreakEventSetsTheFlagAndIsNoKey) {
  term_->ScriptBytes("\x03");
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(KeyStrokeReady());
  EXPECT_TRUE(BreakFlag());
  SetBreakFlag(false);
  EXPECT_FALSE(BreakFlag());
}

// Once InstallBreakSignal has run, SIGINT must only set the flag; reaching the EXPECT shows the
// process was not ended. TearDown's reset clears the flag again.
TEST_F(KeyboardTest, SigintSetsTheBreakFlagAndTheProgramGoesOn) {
  InstallBreakSignal();
  ASSERT_FALSE(BreakFlag());
  std::raise(SIGINT);
  EXPECT_TRUE(BreakFlag());
}

// A resize is latched as one flag: TakeResize reports it and clears it.
TEST_F(KeyboardTest, ResizeIsReportedOnce) {
  InputEvent e;
  e.Type = InputEvent::kResize;
  term_->ScriptEvent(e);
  EXPECT_TRUE(TakeResize());
  EXPECT_FALSE(TakeResize());
}

// Alt held while keypad digits are typed: the digits form one character,
// delivered when the next other key comes.
TEST_F(KeyboardTest, AltKeypadDigitsFormOneCharacter) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::vector<int> Expected;
  };
  // ESC ESC O x is Alt plus a keypad key, and ESC O 3 x is the modifier form of the same. Digits
  // add up in decimal and are taken modulo 256: 3, 0, 0 gives 300, delivered as 44, and a total of
  // 0 delivers nothing. The code comes out when a non-digit key arrives, ahead of that key.
  // Without Alt the keypad keys are ordinary characters; grey keys and Ctrl+Alt keypad keys are
  // read as Alt-remapped special keys instead.
  const Case cases[] = {
      {"Alt 1 3 0", "\x1b\x1bOq\x1b\x1bOs\x1b\x1bOpx", {130, 'x'}},
      {"modifier form", "\x1bO3q\x1bO3s\x1bO3px", {130, 'x'}},
      {"modulo 256", "\x1b\x1bOs\x1b\x1bOp\x1b\x1bOpx", {44, 'x'}},  // 300 - 256
      {"code 0 gives nothing", "\x1b\x1bOpx", {'x'}},
      {"two codes around a key", "\x1b\x1bOw\x1b\x1bOsx\x1b\x1bOu\x1b\x1bOpy", {73, 'x', 50, 'y'}},
      {"keypad centre with Alt is 5", "\x1b\x1bOr\x1b[1;3Ex", {25, 'x'}},
      {"without Alt the digits are keys", "\x1bOq\x1bOs", {'1', '3'}},
      {"grey cursor keys are no digits", "\x1b[1;3Hx", {0, 151, 'x'}},
      {"Ctrl+Alt digits are no digits", "\x1bO7qx", {0, 159, 'x'}},
  };
  for (const Case& c : cases) {
    ResetKeyboard();
    term_->ScriptBytes(c.Bytes);
    EXPECT_EQ(ReadAllChars(), c.Expected) << c.Name;
  }
}

// A mouse report also ends a run of digits: 40 is delivered as a key, and the report still reaches
// the mouse queue.
TEST_F(KeyboardTest, AltKeypadDigitsBeforeAMouseEvent) {
  term_->ScriptBytes("\x1b\x1bOt\x1b\x1bOp\x1b[<0;1;1M");
  EXPECT_EQ(ReadAllChars(), std::vector<int>{40});
  EXPECT_TRUE(MouseEventWaiting());
}

// With no key after the digits, the code is held while Alt may still be down and released once the
// pause has passed. The 60 ms sleep is twice the 30 ms pause to leave room for scheduling delay.
TEST_F(KeyboardTest, AltKeypadDigitsAfterAPause) {
  SetAltDigitsPauseMs(30);
  term_->ScriptBytes("\x1b\x1bOt\x1b\x1bOp");
  EXPECT_FALSE(KeyWaiting());  // Alt may still be held
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  ASSERT_TRUE(KeyWaiting());
  const KeyStroke k = TakeKeyStroke();
  EXPECT_EQ(StrokeChar(k), 40);
  // The released code is an ordinary character stroke, not a physical one.
  EXPECT_EQ(StrokeKind(k), kStrokeChar);
}

// Unlike KeyWaiting, ReadKeyChar blocks through the pause: digits 1 and 0 come back as 10 without
// any closing key.
TEST_F(KeyboardTest, ReadKeyCharWaitsOutTheAltPause) {
  SetAltDigitsPauseMs(30);
  term_->ScriptBytes("\x1b\x1bOq\x1b\x1bOp");
  // Nothing else comes: the read returns once the pause is over.
  EXPECT_EQ(ReadKeyChar(), 10);
}

TEST_F(KeyboardTest, ResetDropsEverything) {
  // Input of every kind is queued: a special key, two characters, a break byte and a mouse report.
  // Reading once leaves the F1 scan code held, and a placed stroke and a new pause are added
  // before the reset.
  term_->ScriptBytes("\x1bOPab\x03\x1b[<0;1;1M");
  EXPECT_EQ(ReadKeyChar(), 0);
  PlaceKeyStroke(1);
  SetAltDigitsPauseMs(5);
  ResetKeyboard();
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(KeyStrokeReady());
  EXPECT_FALSE(MouseEventWaiting());
  EXPECT_FALSE(BreakFlag());
}

}  // namespace
}  // namespace platform
