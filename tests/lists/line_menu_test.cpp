/*
 * Tests the one-row menu, the key legend bar, the note under a text window and the row question on
 * the headless terminal. Each test queues input events on the fake clock, calls the function under
 * test, and checks what it returned, the screen, and the global UI state it must leave. While a
 * menu waits for input, NoteBar copies the active bar's captions, keys and row, so a test can
 * check a bar that is gone once the call returns. TearDown clears the key bars and the wait hook,
 * which are global, so nothing carries into the next test.
 */
#include "lists/line_menu.h"

#include <gtest/gtest.h>

#include "console/key_codes.h"
#include "text/literal.h"
#include "support/ui_fixture.h"

namespace lists {
namespace {

using namespace ui::testing;
using namespace text::literals;
namespace keys = console::keys;

class LineMenuTest : public UiTest {
 protected:
  // Key bars and the wait hook are shared across tests; they are cleared before the base teardown
  // so that a bar or hook from this test never reaches the next one.
  void TearDown() override {
    ui::ResetKeyBars();
    ui::BeforeWaitHook = nullptr;
    UiTest::TearDown();
  }
  // Counts bells over all terminal output so far; callers take the difference between a count
  // before and a count after.
  int Beeps() const { return static_cast<int>(std::count(term->Output.begin(), term->Output.end(), '\a')); }
};

const platform::InputEvent kEnterKey = Char(keys::kEnter), kEscKey = Char(keys::kEsc);

// The captions and keys of the active bar, noted while a screen waits.
std::vector<std::string> captions;
std::vector<int> itemKeys;
int barRow = 0;
// Runs as BeforeWaitHook while a screen waits; with no active bar it returns at once and the
// values from the last bar stay.
void NoteBar() {
  if (!ui::ActiveBar) return;
  captions.clear();
  itemKeys.clear();
  barRow = ui::ActiveBar->Y1;
  for (ui::BarItem* item = ui::ActiveBar->Items; item; item = item->Next) {
    captions.push_back(item->Caption);
    itemKeys.push_back(item->Key);
  }
}

TEST_F(LineMenuTest, LineMenuChoices) {
  const std::string arrow = "\xc8\xc8\x18";  // key bytes 200 200, caption an arrow glyph
  // Text holds the items, Start is the item passed in, Key and Item are the expected return value
  // and the item after the call, and an empty Captions skips the caption check.
  struct Case {
    std::string Text;
    std::vector<platform::InputEvent> Input;
    int Start;
    uint8_t Key;
    int Item;
    std::vector<std::string> Captions;
  } cases[] = {
      {"RrRögzités VvVége"_cp, {Char('v')}, 1, 'V', 2, {" ~R~ögzités"_cp, " ~V~ége"_cp}},
      {"RrRögzités VvVége"_cp, {Char('V')}, 1, 'V', 2, {}},
      {"RrRögzités VvVége"_cp, {kEscKey}, 2, keys::kEsc, 1, {}},
      {"RrRögzités VvVége"_cp, {kEnterKey}, 7, 'R', 1, {}},
      {"RrRögzités VvVége"_cp, {Key(platform::scan::kRight), kEnterKey}, 1, 'V', 2, {}},
      {"KkKeresés xXAbc"_cp, {Char('x')}, 1, 'X', 2, {" ~K~eresés"_cp, " Abc"}},
      {"kKkeres"_cp, {kEnterKey}, 1, 'K', 1, {" ~k~eres"}},
      {"ZzAzt"_cp, {kEnterKey}, 1, 'Z', 1, {" A~z~t"}},  // the first key byte found
      {"Ab" + arrow.substr(2) + " " + arrow, {Key(platform::scan::kUp)}, 1, keys::kUp, 2, {}},
  };
  ui::BeforeWaitHook = NoteBar;
  for (const Case& c : cases) {
    // Traces by the case's index in the array.
    SCOPED_TRACE(&c - cases);
    FillPattern();
    const auto before = Screen();
    // Every event is queued before the menu runs, so the menu reads them in order.
    for (const auto& k : c.Input) time->At(10, k);
    int item = c.Start;
    EXPECT_EQ(LineMenu(c.Text, item), c.Key);
    EXPECT_EQ(item, c.Item);
    if (!c.Captions.empty()) {
      EXPECT_EQ(captions, c.Captions);
    }
    // The menu must restore the screen it covered and leave no active bar behind, whatever key
    // ended it.
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(ui::ActiveBar, nullptr);
  }
  int item = 5;
  // Empty text offers nothing: the result is Esc, and item goes from 5 back to 1.
  EXPECT_EQ(LineMenu("", item), keys::kEsc);
  EXPECT_EQ(item, 1);
}

TEST_F(LineMenuTest, LineMenuStandsBelowTheWindowCentred) {
  ui::BeforeWaitHook = NoteBar;
  console::SetTextWindow(11, 5, 30, 10);  // the inside of a window framed at 10..31, 4..11
  time->At(10, kEscKey);
  int item = 1;
  LineMenu("AaAb"_cp, item);  // one item " ~A~b", width 3
  // The frame's bottom line is row 11, so the bar stands one row below it.
  EXPECT_EQ(barRow, 12);
  console::SetTextWindow(1, 1, 80, 24);
  time->At(10, kEscKey);
  LineMenu("AaAb"_cp, item);
  EXPECT_EQ(barRow, 25);  // never below the screen
}

TEST_F(LineMenuTest, LegendWordsGiveKeysAndCaptions) {
  struct Case {
    std::string Word;
    int Key;
    std::string Caption;
  } cases[] = {
      {"Esc-kilépés"_cp, keys::kEsc, " ~Esc~-kilépés"_cp},
      {"F10-tárolás"_cp, keys::kF10, " ~F10~-tárolás"_cp},
      {"F5-nyomtat", keys::kF5, " ~F5~-nyomtat"},
      {"f1-súgó"_cp, keys::kF1, " ~f1~-súgó"_cp},
      {"F11-x", ui::kNoItemKey, " ~F11~-x"},
      {"Fx-x", ui::kNoItemKey, " ~Fx~-x"},
      {"enter-ok", keys::kEnter, " ~enter~-ok"},
      {"<┘-választ"_cp, keys::kEnter, " ~<┘~-választ"_cp},
      {"◄┘-választ"_cp, keys::kEnter, " ~◄┘~-választ"_cp},
      {"Del-törlés"_cp, keys::kDel, " ~Del~-törlés"_cp},
      {"Ins-új"_cp, keys::kIns, " ~Ins~-új"_cp},
      {"PgDn-lapoz", keys::kPgDn, " ~PgDn~-lapoz"},
      {"PgUp-vissza", keys::kPgUp, " ~PgUp~-vissza"},
      {"-semmi", ui::kNoItemKey, " ~~-semmi"},
      {"Keresés"_cp, 'K', " ~K~eresés"_cp},
      {"vissza", 'V', " ~v~issza"},
      {"nagyÍtás"_cp, static_cast<uint8_t>("Í"_cp[0]), " nagy~Í~tás"_cp},  // an accented capital
      {"X~E~xit", 'X', " ~E~xit"},
  };
  ui::BeforeWaitHook = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Word);
    // Row 25 with 0, 0 as the column range; each case is a single word, so the bar has exactly one
    // item.
    auto bar = KeyLegend(c.Word, 25, 0, 0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(ui::ActiveBar, bar.get());
    ASSERT_EQ(bar->ItemCount(), 1);
    EXPECT_EQ(bar->Items->Key, c.Key);
    EXPECT_EQ(bar->Items->Caption, c.Caption);
    // The bar is closed before the next case builds its own.
    bar->Done();
  }
  // An empty legend builds no bar, and only the listed key names are recognised, so a longer
  // spelling such as "ESCAPE" gets no key.
  EXPECT_EQ(KeyLegend("", 25, 1, 80), nullptr);
  EXPECT_EQ(LegendKeyCode("ESCAPE"), ui::kNoItemKey);
}

TEST_F(LineMenuTest, LegendIsCentredAndClickable) {
  WithMouse();
  FillPattern();
  const std::string before = Row(25);
  auto bar = KeyLegend("F10-tárolás Esc-kilépés"_cp, 40, 1, 80);
  ASSERT_NE(bar, nullptr);
  // Row 40 was asked for, yet the bar sits on row 25, the last screen row.
  EXPECT_EQ(bar->Y1, 25);
  // " F10-tárolás" is 12 wide, " Esc-kilépés" 12: 24 in all, from column 29.
  EXPECT_EQ(bar->Items->X1, 29);
  EXPECT_EQ(Row(25, 29, 52), " F10-tárolás Esc-kilépés"_cp);
  // Column 32 falls inside the first item (columns 29..40) and column 45 inside the second
  // (41..52); each press and release is read as that item's key.
  time->At(0, Press(32, 25));
  time->At(10, Release(32, 25));
  EXPECT_EQ(ui::ReadKey(), keys::kF10);
  time->At(300, Press(45, 25));
  time->At(10, Release(45, 25));
  EXPECT_EQ(ui::ReadKey(), keys::kEsc);
  bar.reset();
  // Dropping the bar puts back the row it covered and clears ActiveBar.
  EXPECT_EQ(Row(25), before);
  EXPECT_EQ(ui::ActiveBar, nullptr);
}

TEST_F(LineMenuTest, NoteBelowWindow) {
  struct Case {
    int Left, Top, Right, Bottom;
    std::string Text;
    int Column, Row, Width;
  } cases[] = {
      {11, 5, 30, 22, "Kész"_cp, 17, 24, 6},        // 11 + (19 - 6) / 2
      {11, 5, 30, 23, "Kész"_cp, 17, 25, 6},
      {11, 5, 30, 24, "Kész"_cp, 17, 25, 6},
      {1, 1, 80, 25, "Kész"_cp, 37, 25, 6},
      {2, 2, 5, 10, "Hosszabb szöveg"_cp, 1, 12, 17},  // never left of column 1
      {70, 2, 79, 10, "Hosszabb szöveg"_cp, 64, 12, 17},  // nor past column 80
      {1, 1, 80, 10, std::string(79, 'x'), 1, 12, 79},  // 79 and more: no blanks
      {1, 1, 80, 10, std::string(90, 'x'), 1, 12, 80},
      {1, 1, 80, 10, "", 40, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    FillPattern();
    const auto before = Screen();
    console::SetTextWindow(c.Left, c.Top, c.Right, c.Bottom);
    console::SetTextAttr(0x1E);
    ui::SavedRowRef saved;
    // Width is the text plus a blank on each side, "Kész" giving 6; the row is the window's bottom
    // plus 2, held at 25 at most.
    NoteBelowWindow(c.Text, saved, true);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Column, c.Column);
    EXPECT_EQ(saved->Row, c.Row);
    EXPECT_EQ(saved->Width, c.Width);
    // Widths of 0 and of 79 or more have no surrounding blanks, so the text and colour checks are
    // skipped for them.
    if (c.Width > 0 && c.Width < 79) {
      EXPECT_EQ(Row(c.Row, c.Column, c.Column + c.Width - 1), " " + c.Text + " ");
      EXPECT_EQ(AttrAt(c.Column, c.Row), ui::SwapColours(0x1E));
      EXPECT_EQ(AttrAt(c.Column + c.Width - 1, c.Row), ui::SwapColours(0x1E));
    }
    EXPECT_EQ(console::GetTextAttr(), 0x1E);
    // With false the screen is restored but the saved row is kept; with true it is also released
    // and the reference becomes null.
    RemoveNote(saved, false);
    EXPECT_NE(saved, nullptr);
    EXPECT_EQ(Screen(), before);
    RemoveNote(saved, true);
    EXPECT_EQ(saved, nullptr);
  }
  ui::SavedRowRef none;
  // An empty reference is a no-op.
  RemoveNote(none, true);  // nothing to put back
  // Without swap the text takes the current attribute.
  console::SetTextWindow(1, 1, 80, 10);
  console::SetTextAttr(0x2F);
  ui::SavedRowRef saved;
  NoteBelowWindow("Kész"_cp, saved, false);
  // Column 40 is where the empty-width case also placed the note on an 80-column window.
  EXPECT_EQ(AttrAt(40, 12), 0x2F);
}

TEST_F(LineMenuTest, AskOnRow) {
  struct Case {
    std::string Keys;
    std::vector<platform::InputEvent> Input;
    int Answer;
    int Beeps;
  } cases[] = {
      {"IN", {Char('i')}, 1, 0},
      {"IN", {Char('I')}, 1, 0},
      {"IN", {Char('n')}, 2, 0},
      {"IN", {Char('x'), kEnterKey, Key(platform::scan::kF1), Char('N')}, 2, 3},
      {"", {Char('x')}, 0, 0},
      {"", {Key(platform::scan::kF1)}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    FillPattern();
    console::SetTextWindow(5, 5, 60, 15);
    console::SetCursorPos(3, 4);
    const auto before = Screen();
    const int beeps = Beeps();
    for (const auto& k : c.Input) time->At(10, k);
    // The answer is the 1-based position of the typed key in Keys, in either case; each other key
    // beeps, so x, Enter and F1 give three beeps before N. With no keys, the first key of any kind
    // returns 0 without a beep.
    EXPECT_EQ(AskOnRow("Biztosan? I/N : ", c.Keys), c.Answer);
    EXPECT_EQ(Beeps() - beeps, c.Beeps);
    EXPECT_EQ(Screen(), before);
    // The question must leave the window's bottom and the cursor where they were before it was
    // asked.
    EXPECT_EQ(console::WindowRect().Bottom, 15);
    EXPECT_EQ(console::CursorColumn(), 3);
    EXPECT_EQ(console::CursorRow(), 4);
  }
}

}  // namespace
}  // namespace lists
