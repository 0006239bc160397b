/*
 * Exercises the dialog module on a fake terminal and clock: key and mouse events are queued with
 * time->At and delivered while the code under test waits. Prompt is checked for the answer each
 * key gives, for how its text and button spec split into lines and buttons, and for the window it
 * lays out and draws. Smaller helpers show messages, timed notices, choice boxes and a progress
 * line. Hooks that run before a wait, at idle or in Sleep copy the screen while a dialog is open,
 * since it is gone once the call returns. Most cases also require the screen restored and no
 * window left.
 */
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include "text/literal.h"
#include "support/ui_fixture.h"

namespace ui {
namespace {

using namespace testing;
using namespace text::literals;

class DialogTest : public UiTest {
 protected:
  // Input at once, one event after another.
  void Input(std::initializer_list<platform::InputEvent> events) {
    for (const auto& e : events) time->At(0, e);
    // Deliver makes the queued events ready now, so they are already waiting when the call under
    // test starts; ChoiceBoxSet and WaitKeyLine drop keys waiting at that point.
    time->Deliver();
  }
};

const platform::InputEvent kEnter = Char(13), kEsc = Char(27);

TEST_F(DialogTest, PromptAnswers) {
  struct Case {
    // Given with an explicit length because some specs hold 0 bytes: "Ok\0\x1b" "Vissza" is 10
    // bytes, and a plain C string would end at the first 0.
    const char* Buttons;
    size_t ButtonsLen;
    std::vector<platform::InputEvent> Keys;
    // The button number returned: Enter picks the first button, and Esc gives 0 unless a button
    // answers it, as the third button of "INS" does with 3.
    int Answer;
  } cases[] = {
      {"IN", 2, {Char('I')}, 1},
      {"IN", 2, {Char('i')}, 1},
      {"IN", 2, {Char('n')}, 2},
      {"IN", 2, {kEnter}, 1},
      {"IN", 2, {kEsc}, 0},
      {"IN", 2, {Char('x'), Key(platform::scan::kF1), Char('N')}, 2},  // others are ignored
      {"NI", 2, {Char('N')}, 1},
      {"NI", 2, {Char('i')}, 2},
      {"NI", 2, {kEnter}, 1},
      {"INS", 3, {kEsc}, 3},
      {"INS", 3, {Char('n')}, 2},
      {"", 0, {Char('x')}, 1},  // "Tovább": any key but Esc
      {"", 0, {kEnter}, 1},
      {"", 0, {kEsc}, 0},
      {"ab~c~d", 6, {Char('a'), Char('c')}, 1},  // the marked letter answers
      {"Ok\0\x1b" "Vissza", 10, {kEsc}, 2},      // a caption answering Esc keeps its number
      {"Ok\0\x1b" "Vissza", 10, {Char('V'), Char('O')}, 1},
      {"\xa0rva\0\x82rt", 8, {Char(0x90)}, 2},  // accented hot letters, upper-cased: é -> É
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Buttons, c.ButtonsLen) + " / " + std::to_string(&c - cases));
    FillPattern();
    const auto before = Screen();
    for (const auto& k : c.Keys) time->At(0, k);
    time->Deliver();
    // With "Ok\0\x1b" "Vissza", 'V' is not the Vissza button's key, which is Esc, so it is ignored
    // and 'O' answers 1.
    EXPECT_EQ(Prompt("K\x82rd\x82s?", std::string_view(c.Buttons, c.ButtonsLen)), c.Answer);
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(TopWindow, nullptr);
    // Every queued key must have been consumed: ignored keys are read and dropped, and the
    // answering key ends the prompt.
    EXPECT_FALSE(platform::KeyStrokeReady());
  }
}

// A literal with its 0 bytes.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
  // N counts the closing 0, so that one is dropped and inner zeros are kept: Bytes("a\0\0b") has N
  // 5 and gives 4 bytes.
  return std::string(s, N - 1);
}

// What Prompt built, seen while it waits for the answer.
struct Built {
  // The line count, and each button's caption with its ~ marks and its answer key, as the dialog
  // held them.
  int Lines = 0;
  std::vector<std::string> Captions;
  std::vector<int> Keys;
};
Built built;
void NoteDialog() {
  // Only a Dialog on top is recorded; any other window leaves built as it was.
  auto* d = dynamic_cast<Dialog*>(TopWindow);
  if (!d) return;
  built.Lines = d->LineCount;
  built.Captions.clear();
  built.Keys.clear();
  for (int i = 0; i < d->ButtonCount; ++i) {
    built.Captions.push_back(d->Buttons[i]->Caption);
    built.Keys.push_back(d->Buttons[i]->Key);
  }
}

// Lines split at \n and at 0 bytes, a closing 0 adds no line and two zeros leave an empty one, so
// "a\0\0b" gives 3. Without ~ marks the first letter becomes the key, upper-cased ("ok" answers to
// 'O'), and "INS" adds a third button answering 27.
TEST_F(DialogTest, PromptSplitsLinesAndButtons) {
  struct Case {
    std::string Text, Buttons;
    int Lines;
    std::vector<std::string> Captions;
    std::vector<int> Keys;
  } cases[] = {
      {"Egy\nKett\x8b", "IN", 2, {"~I~gen", "~N~em"}, {'I', 'N'}},
      {Bytes("Egy\0Kett\x8b\0"), "NI", 2, {"~N~em", "~I~gen"}, {'N', 'I'}},
      {"", "INS", 1, {"~I~gen", "~N~em", "ESC"}, {'I', 'N', 27}},
      {Bytes("a\0\0b"), "", 3, {"Tov\xa0" "bb"}, {0}},
      {Bytes("a\0b\nc"), Bytes("ok\0\0*Csillag\0m~e~gse"), 3,
       {"~o~k", "Csillag", "m~e~gse"}, {'O', '*', 'E'}},
  };
  BeforeWaitHook = NoteDialog;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Buttons);
    // Reset so that a case where the hook saw no dialog cannot pass on the previous case's values.
    built = Built{};
    time->At(100, kEsc);  // after the dialog has started waiting
    Prompt(c.Text, c.Buttons);
    EXPECT_EQ(built.Lines, c.Lines);
    EXPECT_EQ(built.Captions, c.Captions);
    EXPECT_EQ(built.Keys, c.Keys);
  }
  // Cleared so no later test records into built.
  BeforeWaitHook = nullptr;
}

TEST_F(DialogTest, LayoutNumbers) {
  // One 20-character line and two buttons give a 22 by 7 window centred on the 80x25 screen: (80 -
  // 22) / 2 + 1 = 30 and (25 - 7) / 2 + 1 = 10. The buttons sit 9 columns apart on row Y2 - 2, the
  // first 3 columns right of X1.
  Dialog d;
  d.AddLine(std::string(20, 'x'));
  d.AddButton("~I~gen", 'I');
  d.AddButton("~N~em", 'N');
  d.Layout();
  EXPECT_EQ(d.X1, 30);
  EXPECT_EQ(d.X2, 51);
  EXPECT_EQ(d.Y1, 10);
  EXPECT_EQ(d.Y2, 16);
  EXPECT_EQ(d.ButtonOffset, 3);
  EXPECT_EQ(d.Buttons[0]->X1, 33);
  EXPECT_EQ(d.Buttons[1]->X1, 42);
  EXPECT_EQ(d.Buttons[1]->X2, 47);
  EXPECT_EQ(d.Buttons[1]->Y1, 14);
  EXPECT_EQ(d.Buttons[1]->Width, 6);

  // Too much content is cut: 30 buttons keep 19, and 25 lines keep 19, since a window has 6 rows
  // besides its lines (7 rows for one line above), which fills rows 1..25; the 100-column lines
  // widen it to all 80 columns.
  Dialog many;
  for (int i = 0; i < 30; ++i) many.AddButton("A", 'A');
  for (int i = 0; i < 25; ++i) many.AddLine(std::string(100, 'y'));
  many.Layout();
  EXPECT_EQ(many.ButtonCount, 19);  // 19 x 4 = 76
  EXPECT_EQ(many.LineCount, 19);
  EXPECT_EQ(many.X1, 1);
  EXPECT_EQ(many.X2, 80);
  EXPECT_EQ(many.Y1, 1);
  EXPECT_EQ(many.Y2, 25);
}

TEST_F(DialogTest, DialogPicture) {
  time->At(0, Char('n'));
  Dialog d;
  d.AddLine("Els\x94 sor");
  d.AddLine("");
  d.AddButton("~I~gen", 'I');
  d.AddButton("~N~em", 'N');
  // Observe the screen while the dialog waits: the key arrives after a while.
  time->Scheduled.front().AtMs = time->NowMs + 500;
  // Static so the capture-less idle hook can reach them.
  static std::string shown;
  static std::string attrs;
  SetIdleHook(
      [] {
        // Only the first idle call copies the screen; the key ends the dialog before the test
        // reads it.
        if (!shown.empty()) return;
        for (int r = 9; r <= 17; ++r) {
          for (int c = 30; c <= 51; ++c) {
            shown += static_cast<char>(platform::CellChar(platform::CellAt(r, c)));
            attrs += static_cast<char>(platform::CellAttr(platform::CellAt(r, c)));
          }
          // shown gets a newline after each row, so a row takes 23 characters there and 22 in
          // attrs; the offsets below use those strides.
          shown += '\n';
        }
      },
      10);
  EXPECT_EQ(d.Run(), 'N');
  EXPECT_EQ(d.Chosen, 2);
  // Two lines: rows 9..16; inner width 18 (the buttons: 2 x 9): columns 31..50.
  const auto line = [&](int r) { return shown.substr(static_cast<size_t>((r - 9) * 23), 22); };
  EXPECT_EQ(line(9), " \xc9[\xfe]" + std::string(15, '\xcd') + "\xbb" + line(9).substr(21));
  EXPECT_EQ(line(16).substr(1, 20), "\xc8" + std::string(18, '\xcd') + "\xbc");
  // The first button starts at column 33 with a blank, 'Igen' follows, and its shadow end is at
  // 39; its bottom shadow runs 34..39 on row 15, one column right.
  EXPECT_EQ(line(14).substr(33 - 30, 7), " Igen \xdc");
  EXPECT_EQ(line(15).substr(34 - 30, 6), "\xdf\xdf\xdf\xdf\xdf\xdf");
  EXPECT_EQ(line(11).substr(37 - 30, 8), "Els\x94 sor");  // centred: 31 + (20 - 8) div 2
  // (14 - 9) * 22 + 4 is column 34, the marked 'I', and + 5 is column 35, the plain 'g'.
  EXPECT_EQ(static_cast<uint8_t>(attrs[(14 - 9) * 22 + 4]), ResolveColour(ButtonHotColour));  // I
  EXPECT_EQ(static_cast<uint8_t>(attrs[(14 - 9) * 22 + 5]), ResolveColour(ButtonColour));     // g
  // Column 37 on row 11 is the line's first letter, drawn in the dialog colour.
  EXPECT_EQ(static_cast<uint8_t>(attrs[(11 - 9) * 22 + 7]), ResolveColour(DialogColour));
}

TEST_F(DialogTest, DefaultFirstDrawsTheFirstButtonPressed) {
  time->At(0, kEnter);
  // Enter comes 300 ms later, so the idle hook sees the dialog with its first button drawn
  // pressed.
  time->Scheduled.front().AtMs = time->NowMs + 300;
  static std::string row;
  SetIdleHook(
      [] {
        if (row.empty())
          for (int c = 33; c <= 39; ++c) row += static_cast<char>(platform::CellChar(platform::CellAt(14, c)));
      },
      10);
  EXPECT_EQ(PromptDefaultFirst(std::string(20, 'x'), "IN"), 1);
  EXPECT_EQ(row, "  Igen ");  // moved one column right, no shadow end
  // The flag is back at 0 once PromptDefaultFirst returns.
  EXPECT_EQ(DefaultFirst, 0);
}

TEST_F(DialogTest, ButtonFaces) {
  console::FillRect(1, 1, 80, 25, ' ', ResolveColour(DialogColour));
  DialogButton b;
  b.SetButton("~O~k", 'O');
  b.Width = 8;  // as the layout makes it: "Ok" centred in 8 columns
  b.PlaceButton(10, 5);
  b.DrawButton(false);
  // Drawn raised: the face fills columns 10..17 with the shadow end at 18 and the bottom shadow on
  // row 6 from 11 to 18; 'O' at 13 is in the hot colour, 'k' at 14 is not.
  EXPECT_EQ(Row(5, 10, 18), "   Ok   \xdc");
  EXPECT_EQ(Row(6, 11, 18), std::string(8, '\xdf'));
  EXPECT_EQ(AttrAt(13, 5), ResolveColour(ButtonHotColour));
  EXPECT_EQ(AttrAt(14, 5), ResolveColour(ButtonColour));
  EXPECT_EQ(AttrAt(18, 5), ResolveColour(ButtonShadowColour));
  b.DrawButton(false);  // already so: nothing drawn
  b.SetFocus(true);     // every letter bright, arrows in the blank ends
  EXPECT_EQ(Row(5, 10, 17), "\x10  Ok  \x11");
  EXPECT_EQ(AttrAt(14, 5), ResolveColour(ButtonHotColour));
  b.DrawButton(true);  // pressed: one column right, the shadow gone
  EXPECT_EQ(Row(5, 10, 18), " \x10  Ok  \x11");
  // Column 10, left behind by the shifted face, is repainted in the dialog colour.
  EXPECT_EQ(AttrAt(10, 5), ResolveColour(DialogColour));
  EXPECT_EQ(Row(6, 11, 18), std::string(8, ' '));
  EXPECT_EQ(b.DrawnAs, 2);
}

TEST_F(DialogTest, FlashMessage) {
  FillPattern();
  const auto before = Screen();
  console::SetTextAttr(0x1E);
  static std::string seen;
  struct Watch : FakeTime {
    using FakeTime::FakeTime;
    // The first Sleep, taken while the message is shown, copies row 12, columns 36..42.
    void Sleep(int ms) override {
      if (seen.empty()) seen = Row(12, 36, 42);
      FakeTime::Sleep(ms);
    }
  } watch(term);
  SetTimeSource(&watch);
  seen.clear();
  const long long t0 = watch.NowMs;
  FlashMessage("abc", 500);  // 40 - round(1.5) = 38
  EXPECT_EQ(seen.substr(2, 3), "abc");
  // The wait is exactly the 500 ms asked, counted on the fake clock.
  EXPECT_EQ(watch.NowMs - t0, 500);
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(console::GetTextAttr(), 0x1E);

  seen.clear();
  FlashMessage("abcd", 10);  // 40 - 2
  EXPECT_EQ(seen.substr(2, 4), "abcd");
  const long long t1 = watch.NowMs;
  FlashMessageSeconds("x", 2);
  EXPECT_GE(watch.NowMs - t1, 1500);
  EXPECT_LE(watch.NowMs - t1, 2000);
  EXPECT_EQ(Screen(), before);
  // watch is a local, so the fixture's clock is set back before it goes out of scope.
  SetTimeSource(time.get());
}

TEST_F(DialogTest, MouseOnButtonsAndCloseBox) {
  WithMouse();
  // Text of 20 characters with "IN": window 30..51 x 10..16, buttons on row
  // 14 at 33..38 and 42..47, close box at 31..33 of row 10.
  const std::string text(20, 'x');
  FillPattern();
  const auto before = Screen();
  // Column 44 lies in the second button, 42..47, so a press and release there answer 2.
  time->At(0, Press(44, 14));
  time->At(80, Release(44, 14));
  EXPECT_EQ(Prompt(text, "IN"), 2);
  EXPECT_EQ(Screen(), before);

  // Pressed on "Igen", released off it: nothing is chosen.
  time->At(300, Press(34, 14));
  time->At(50, MoveHeld(34, 12));
  time->At(50, Release(34, 12));
  // The mouse chose nothing, so this key gives the answer.
  time->At(300, Char('n'));
  EXPECT_EQ(Prompt(text, "IN"), 2);

  // Column 32 of row 10 is on the close box; a click there closes with 0, as Esc does.
  time->At(300, Press(32, 10));
  time->At(80, Release(32, 10));
  EXPECT_EQ(Prompt(text, "IN"), 0);
  EXPECT_EQ(Screen(), before);

  // A click exactly as tmux sends it: press and release at once.
  time->At(300, Press(35, 14));
  // Both events at the same moment still count as a click on the first button at column 35.
  time->At(0, Release(35, 14));
  EXPECT_EQ(Prompt(text, "IN"), 1);
}

TEST_F(DialogTest, TimedPrompt) {
  const long long t0 = time->NowMs;
  // With no input the prompt ends by itself after about 10 s with the first button, 1.
  EXPECT_EQ(PromptTimed("Mehet?", "IN"), 1);
  EXPECT_GE(time->NowMs - t0, 10000);
  EXPECT_LE(time->NowMs - t0, 10300);

  time->At(2000, Char('n'));
  EXPECT_EQ(PromptTimed("Mehet?", "IN"), 2);
  // "NI" is no preset here: its first letter makes one button "NI".
  time->At(500, Char('i'));
  // 'i' does not answer the single button, so 'n' ends the prompt with 1.
  time->At(500, Char('n'));
  EXPECT_EQ(PromptTimed("Mehet?", "NI"), 1);
  EXPECT_EQ(DefaultFirst, 0);
}

TEST_F(DialogTest, StatusMessage) {
  FillPattern();
  const auto before = Screen();
  console::SetTextAttr(0x1E);
  SavedRowRef saved;
  StatusMessage(true, "Let\x94lt\x82s", saved);  // 8 + 2 blanks: column (79 - 10) / 2 + 1 = 35
  EXPECT_EQ(Row(25, 35, 44), " Let\x94lt\x82s ");
  // The message uses the current text attribute, which stays set afterwards.
  EXPECT_EQ(AttrAt(35, 25), 0x1E);
  EXPECT_EQ(console::GetTextAttr(), 0x1E);
  // Hiding restores row 25 and empties saved.
  StatusMessage(false, "", saved);
  EXPECT_FALSE(saved);
  EXPECT_EQ(Screen(), before);

  // From 79 characters on, the text and two blanks no longer fit in 80 columns; the text then
  // starts at column 1 and is cut at column 80.
  for (int len : {79, 80, 90}) {
    StatusMessage(true, std::string(len, 'm'), saved);
    EXPECT_EQ(Row(25, 1, std::min(len, 80)), std::string(std::min(len, 80), 'm')) << len;
    StatusMessage(false, "", saved);
  }
  EXPECT_EQ(Screen(), before);
}

TEST_F(DialogTest, TimedNoticeCountsDownOrEndsOnAKey) {
  FillPattern();
  const auto before = Screen();
  const long long t0 = time->NowMs;
  static std::vector<std::string> seen;
  seen.clear();
  struct Watch : FakeTime {
    using FakeTime::FakeTime;
    void Sleep(int ms) override {
      // Each wait step records row 24, columns 2..4, where the count is shown.
      seen.push_back(Row(24, 2, 4));
      FakeTime::Sleep(ms);
    }
  } watch(term);
  watch.NowMs = t0;
  SetTimeSource(&watch);
  TimedNotice(3, "Figyelem");
  EXPECT_GE(watch.NowMs - t0, 3000);
  EXPECT_LE(watch.NowMs - t0, 3200);
  // The count starts at 3 and is last seen at 1 before the notice ends after about 3 s.
  EXPECT_EQ(seen.front(), "  3");
  EXPECT_EQ(seen.back(), "  1");
  EXPECT_EQ(Screen(), before);

  // A key after 400 ms ends the notice early.
  watch.At(400, Char('x'));
  const long long t1 = watch.NowMs;
  TimedNotice(3, "Figyelem");
  EXPECT_LE(watch.NowMs - t1, 600);
  EXPECT_FALSE(platform::KeyStrokeReady());  // the key was consumed
  EXPECT_EQ(Screen(), before);
  SetTimeSource(time.get());
}

TEST_F(DialogTest, ChoiceBoxes) {
  FillPattern();
  const auto before = Screen();
  Input({Char('x'), Char('b')});
  // The text holds a 0 byte, so its length 13 is given; 'x' is not in "AB" and is ignored, and 'b'
  // answers 2.
  EXPECT_EQ(ChoiceBox(std::string("Mit?\0A vagy B", 13), "AB"), 2);
  EXPECT_EQ(Screen(), before);
  Input({Key(platform::scan::kF1)});
  // An extended key comes back as 128 plus its scan code, 59 for F1.
  EXPECT_EQ(ChoiceBox("Mit?", ""), 128 + 59);
  KeySet yn;
  yn.set('I');
  yn.set('N');
  Input({Char('z')});  // waiting keys are dropped first
  time->At(100, Char('q'));
  time->At(0, Char('i'));
  // 'q' is outside the set and ignored; 'i' is answered in upper case.
  EXPECT_EQ(ChoiceBoxSet("Igen vagy nem?", yn), 'I');
  EXPECT_EQ(Screen(), before);
}

TEST_F(DialogTest, ProgressLineAndWaitKeyLine) {
  console::SetTextAttr(0x07);
  ProgressLine("T\x94lt\x82s", 10, 5, 3);
  // 80 - 6 - 8 = 66 bar cells, 33 of them filled.
  EXPECT_EQ(Row(3, 1, 8), "T\x94lt\x82s\xb3>");
  EXPECT_EQ(Row(3, 74, 79), "\xb3  50%");
  // Column 7, after the 6-byte label, keeps the normal attribute; the filled cells run 8..40 in
  // 0x70, and 41, the first unfilled cell, is where the cursor is left.
  EXPECT_EQ(AttrAt(7, 3), 0x07);
  EXPECT_EQ(AttrAt(8, 3), 0x70);
  EXPECT_EQ(AttrAt(40, 3), 0x70);
  EXPECT_EQ(AttrAt(41, 3), 0x07);
  EXPECT_EQ(console::CursorColumn(), 41);
  ProgressLine("x", 10, 20, 4);  // done beyond total: full bar
  // With a 1-character label the bar has 80 - 1 - 8 = 71 cells, 3..73, so column 73 is its last
  // cell and is filled.
  EXPECT_EQ(AttrAt(3 + 70, 4), 0x70);
  ProgressLine("x", 10, 5, 40);  // outside the window: nothing
  // Row 40 lies outside the screen, so nothing is drawn and the cursor stays on row 4.
  EXPECT_EQ(console::CursorRow(), 4);

  Input({Char('z')});  // dropped
  time->At(100, Char('k'));
  // The waiting 'z' is dropped and 'k', arriving later, is returned.
  EXPECT_EQ(WaitKeyLine(5, 10), 'k');
  EXPECT_EQ(Row(10, 5, 9), "V\x82ge,");
  // The cursor is left 35 columns right of the text's start at column 5.
  EXPECT_EQ(console::CursorColumn(), 5 + 35);
}

}  // namespace
}  // namespace ui
