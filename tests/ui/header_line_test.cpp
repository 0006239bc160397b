/*
 * Checks the header row and desktop drawing. DrawHeader writes a fixed company name at the left,
 * the title with an optional parenthesised sub-title centred, and the date with its day name
 * ending at column 80. Desktop paints its rectangle with a fill character, and DrawDesktop draws
 * it all while giving back the console's text window, cursor and attribute. Ending a Desktop
 * restores the screen and text attribute. ChooseLine offers NUL-separated lines in a list and
 * returns the chosen line's number, or 0.
 */
#include "ui/header_line.h"

#include <gtest/gtest.h>

#include "text/dates.h"
#include "text/literal.h"
#include "support/ui_fixture.h"

namespace ui {
namespace {

using namespace text::literals;
using namespace std::string_literals;
using testing::UiTest;

class HeaderLineTest : public UiTest {
 protected:
  // Returns the last width columns of a row; width 20 gives columns 61..80.
  static std::string Right(int row, int width) { return Row(row, 81 - width, 80); }
};

struct DateCase {
  const char* Date;
  std::string Tail;  // the last 20 columns of the header row
};

TEST_F(HeaderLineTest, DateAndDayNameEndTheRowAtAFixedColumn) {
  // The date is written as YYYY.MM.DD. followed directly by the day name, right-aligned in 20
  // columns; the longest name fills them all.
  const DateCase cases[] = {
      {"20261206", " 2026.12.06."s + "Vasárnap"_cp},  // a Sunday
      {"20261208", "     2026.12.08.Kedd"},                // a Tuesday
      {"20261207", "    2026.12.07."s + "Hétfô"_cp},       // Monday keeps its ô
      {"20261210", "2026.12.10."s + "Csütörtök"_cp},       // the longest name
  };
  for (const DateCase& c : cases) {
    // Each case draws on its own desktop, which Done ends before the next.
    Desktop d(1, 1, 80, 25, 0xB0, "", "");
    DrawHeader(d, "Könyvelés"_cp, c.Date);
    EXPECT_EQ(Right(1, 20), c.Tail) << c.Date;
    d.Done();
  }
}

TEST_F(HeaderLineTest, CompanyTitleAndSubTitleWithTheirColours) {
  BaseColour = 0x17;  // the bar colour is the base: light grey on blue
  console::FillRect(1, 1, 80, 1, ' ', 0x17);
  Desktop d(1, 1, 80, 25, 0xB0, "", "Demo");
  DrawHeader(d, "Vantor"_cp, "20261208");
  // "Vantor (Demo)" is 13 characters: centred on 80 columns it starts at 34.
  EXPECT_EQ(Row(1, 1, 11), "Vantor Kft.");
  // The expected starts (34 here, 38 and 37 below) all fit (80 - length) / 2 + 1 with integer
  // division, e.g. (80 - 13) / 2 + 1 = 34.
  EXPECT_EQ(Row(1, 34, 46), "Vantor (Demo)");
  EXPECT_EQ(AttrAt(34, 1), 0x17);
  EXPECT_EQ(AttrAt(41, 1), 0x17);  // "("
  // Only the sub-title's letters take their own attribute; the parentheses keep the bar colour.
  for (int x = 42; x <= 45; ++x) EXPECT_EQ(AttrAt(x, 1), 0x14) << x;  // red on the bar's blue
  EXPECT_EQ(AttrAt(46, 1), 0x17);  // ")"
  EXPECT_EQ(AttrAt(80, 1), 0x17);
}

TEST_F(HeaderLineTest, SubTitleOnARedBarTurnsYellowOrLightGrey) {
  struct Case {
    uint8_t Base, Expected;
  } cases[] = {{0x47, 0x4E}, {0x4F, 0x47}, {0x41, 0x47}, {0x27, 0x24}};
  // The sub-title attribute depends on the bar colour as listed; BaseColour is set before each
  // desktop is drawn.
  for (const Case& c : cases) {
    BaseColour = c.Base;
    Desktop d(1, 1, 80, 25, ' ', "", "x");
    DrawHeader(d, "T", "20261208");
    // "T (x)": five characters centred from column 38; the sub-title is at 41.
    EXPECT_EQ(Row(1, 38, 42), "T (x)");
    EXPECT_EQ(AttrAt(41, 1), c.Expected) << std::hex << int(c.Base);
    d.Done();
  }
}

TEST_F(HeaderLineTest, EmptySubTitleShowsTheTitleAloneCentred) {
  Desktop d(1, 1, 80, 25, ' ', "", "");
  DrawHeader(d, "Főkönyv"_cp, "20261208");
  EXPECT_EQ(Row(1, 37, 43), "Főkönyv"_cp);  // 7 characters from column 37
  EXPECT_EQ(CharAt(36, 1), ' ');
  EXPECT_EQ(CharAt(44, 1), ' ');
}

TEST_F(HeaderLineTest, NotADateGivesNoDayNameAndNoCrash) {
  // For empty, short, out-of-range and non-digit dates, the first 9 of the last 20 columns stay
  // blank and the row still ends with a '.' at column 80.
  for (const char* date : {"", "2026", "20261332", "abcdefgh"}) {
    Desktop d(1, 1, 80, 25, ' ', "", "");
    DrawHeader(d, "T", date);
    const std::string tail = Right(1, 20);
    EXPECT_EQ(tail.substr(0, 9), std::string(9, ' ')) << date;
    EXPECT_EQ(tail[19], '.') << date;
    d.Done();
  }
}

TEST_F(HeaderLineTest, DrawDesktopPaintsBarAndFillAndKeepsTheConsoleState) {
  BaseColour = 0x1F;
  // Sets a text window, cursor and attribute that DrawDesktop must give back unchanged.
  console::SetTextWindow(10, 5, 40, 12);
  console::SetCursorPos(3, 4);
  console::SetTextAttr(0x2A);
  const uint16_t tl = platform::WindowTopLeft, br = platform::WindowBottomRight;
  Desktop d(1, 1, 80, 25, 0xB1, "Vantor", "");
  DrawDesktop(d);
  EXPECT_EQ(platform::WindowTopLeft, tl);
  EXPECT_EQ(platform::WindowBottomRight, br);
  EXPECT_EQ(console::CursorColumn(), 3);
  EXPECT_EQ(console::CursorRow(), 4);
  EXPECT_EQ(console::GetTextAttr(), 0x2A);

  EXPECT_EQ(Row(1, 1, 11), "Vantor Kft.");
  EXPECT_EQ(AttrAt(20, 1), 0x1F);
  EXPECT_EQ(Row(1, 38, 43), "Vantor");
  // Cells on the first, a middle and the last desktop row hold the fill character 0xB1 with
  // attribute 0x00.
  for (int y : {2, 13, 25})
    for (int x : {1, 40, 80}) {
      EXPECT_EQ(CharAt(x, y), 0xB1);
      EXPECT_EQ(AttrAt(x, y), 0x00);
    }
  // Today's date, whatever it is, in its fixed place.
  const std::string tail = Right(1, 20);
  const std::string today = TodayDate();
  // The 11-character date sits just before the day name, whichever name today has.
  EXPECT_EQ(tail.substr(tail.size() - 11 - DayName(text::DayOfWeek(today)).size(), 11),
            today.substr(0, 4) + "." + today.substr(4, 2) + "." + today.substr(6, 2) + ".");
}

TEST_F(HeaderLineTest, DoneGivesBackTheScreenAndTheState) {
  FillPattern();
  console::SetTextAttr(0x3B);
  const auto before = Screen();
  {
    // Leaving the scope ends the desktop, which restores the screen and the attribute set before
    // it, even though the attribute changed inside.
    Desktop d(1, 1, 80, 25, 0xB2, "Cím"_cp, "al");
    DrawDesktop(d);
    EXPECT_NE(Screen(), before);
    console::SetTextAttr(0x70);
  }
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(console::GetTextAttr(), 0x3B);
}

TEST_F(HeaderLineTest, DesktopOfPartOfTheScreen) {
  FillPattern();
  const auto before = Screen();
  Desktop d(1, 3, 80, 10, '.', "Rész"_cp, "");
  DrawDesktop(d);
  EXPECT_EQ(Row(3, 1, 11), "Vantor Kft.");
  EXPECT_EQ(CharAt(5, 4), '.');
  EXPECT_EQ(CharAt(5, 10), '.');
  // Rows outside the desktop are untouched.
  for (int x = 1; x <= 80; ++x) {
    // before holds the screen row by row, 80 cells each, so row r, column x is index (r - 1) * 80
    // + x - 1. Rows 2 and 11 lie just outside the desktop's rows 3..10.
    EXPECT_EQ(platform::CellAt(2, x), before[80 + x - 1]);
    EXPECT_EQ(platform::CellAt(11, x), before[10 * 80 + x - 1]);
  }
}

TEST_F(HeaderLineTest, TheDesktopsTitleIsTheTerminalWindowsTitle) {
  term->Output.clear();
  Desktop d(1, 1, 80, 25, 0xB1, "Vevő-nyilvántartás"_cp, "");
  // The title reaches the terminal as an OSC 2 set-title sequence.
  EXPECT_NE(term->Output.find("\x1b]2;Vevő-nyilvántartás\x07"), std::string::npos);
  EXPECT_EQ(term->WindowTitle(), "Vevő-nyilvántartás"_cp);
  d.Done();
  // A desktop without a title leaves the window's title.
  term->Output.clear();
  Desktop untitled(1, 1, 80, 25, 0xB1, "", "");
  EXPECT_EQ(term->Output.find("\x1b]2;"), std::string::npos);
  untitled.Done();
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

using namespace text::literals;
using namespace testing;

class ChooseLineTest : public UiTest {};

TEST_F(ChooseLineTest, OffersTheLinesPaddedAndGivesTheChosenNumber) {
  // Three lines separated by NUL bytes, built with an explicit length so the embedded zeros stay
  // in the string.
  const std::string text("alma\0k\xa3rte\0szilva", 17);
  // The list shows each line padded to the title's length + 5 (10 here).
  static std::string shownRow;
  // The list exists only while ChooseLine waits for keys, so the idle hook samples row 5, columns
  // 4..13, ten columns. shownRow is static so the capture-free lambda can reach it.
  SetIdleHook([] { shownRow = UiTest::Row(5, 4, 13); }, 5);
  time->At(100, Key(platform::scan::kDown));
  time->At(100, Char(13));
  EXPECT_EQ(ChooseLine("Gyümölcs"_cp.substr(0, 5), text), 2);
  EXPECT_EQ(shownRow, "k\xa3rte     ");
  SetIdleHook(nullptr, 0);

  time->At(100, Char(27));
  // Esc gives 0 and closes the list window.
  EXPECT_EQ(ChooseLine("Gyümölcs"_cp, text), 0);
  EXPECT_EQ(TopWindow, nullptr);

  // A 0 at the end closes the last line; there is no empty one after it.
  time->At(100, Key(platform::scan::kEnd));
  time->At(100, Char(13));
  EXPECT_EQ(ChooseLine("x", std::string("a\0b\0", 4)), 2);
  EXPECT_EQ(ChooseLine("x", ""), 0);
}

TEST_F(ChooseLineTest, TooManyBytesGiveANoticeAndZero) {
  std::string text;
  // 300 lines of 41 bytes, 12300 in all, are too many. ChooseLine shows a notice, which the idle
  // hook finds by scanning all 25 rows, and returns 0 once Enter arrives.
  for (int i = 0; i < 300; ++i) text += std::string(40, 'a' + i % 26) + '\0';
  static bool noticeShown = false;
  SetIdleHook(
      [] {
        for (int r = 1; r <= 25; ++r)
          if (UiTest::Row(r).find("T\xa3l nagy!") != std::string::npos) noticeShown = true;
      },
      5);
  time->At(200, Char(13));
  EXPECT_EQ(ChooseLine("Sorok", text), 0);
  EXPECT_TRUE(noticeShown);
  SetIdleHook(nullptr, 0);
}

}  // namespace
}  // namespace ui
