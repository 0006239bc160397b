/*
 * Checks the screen layer against a headless terminal: writers put characters and attributes into
 * the shared cell buffer read back through CellAt, CellChar and Row, and RefreshScreen sends only
 * changed cells to the terminal as escape sequences and UTF-8. The fixture resets the layers and
 * starts the terminal before each test, so every test begins from a blank screen whose first
 * refresh draws everything. Text windows, cursor placement, line operations and attribute setters
 * are tested through the same buffer, and the lock counter holds back output until updates are
 * unlocked.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "console/reset.h"
#include "platform/terminal.h"
#include "support/headless_screen.h"

namespace console {
namespace {

using platform::CellAttr;
using platform::CellAt;
using platform::CellChar;

class ScreenTest : public ::testing::Test {
 protected:
  // The layers are reset before the terminal starts, so no cells or window settings from an
  // earlier test are left in the buffer.
  void SetUp() override {
    term = terminal_.get();
    ResetLayers();
    term->Start();
  }

  // The characters of row r, columns from..to.
  static std::string Row(int r, int from = 1, int to = 80) {
    // Columns are 1-based and inclusive, so Row(3, 75, 80) returns six characters.
    return testing_support::ScreenRow(r, from, to);
  }


  // Owns the headless terminal for the test's lifetime; term is only a borrowed pointer to it.
  testing_support::TerminalScope<> terminal_;
  platform::HeadlessTerminal* term = nullptr;
};

TEST_F(ScreenTest, PutTextStopsAtRightEdgeAndEmptyTextDoesNotRefresh) {
  // Ten characters starting at column 75 fit only in columns 75..80, so six are written and the
  // rest are dropped, not wrapped.
  PutText("0123456789", 3, 75, 0x1E);
  EXPECT_EQ(Row(3, 75, 80), "012345");
  EXPECT_EQ(CellChar(CellAt(4, 1)), ' ');  // nothing wrapped
  EXPECT_EQ(CellAttr(CellAt(3, 80)), 0x1E);

  // WriteCalls counts terminal writes, so an unchanged count shows that empty text caused no
  // refresh.
  const uint64_t writes = term->WriteCalls;
  PutText("", 3, 1, 0x1E);
  EXPECT_EQ(term->WriteCalls, writes);
}

TEST_F(ScreenTest, RunsContinueOntoFollowingRowsAndStopAtScreenEnd) {
  // A run of 5 from row 1 column 78 fills columns 78, 79 and 80, then continues at row 2 columns 1
  // and 2.
  FillCells(5, 'x', 1, 78, 0x20);
  EXPECT_EQ(Row(1, 78, 80), "xxx");
  EXPECT_EQ(Row(2, 1, 3), "xx ");

  // From row 25 column 70 only 11 cells are left before the end of the screen, so the run stops
  // there however large the count is.
  FillCells(10000, '#', 25, 70, 0x07);  // larger than the rest of the screen
  EXPECT_EQ(Row(25, 70, 80), std::string(11, '#'));
  EXPECT_EQ(CellChar(CellAt(1, 1)), ' ');  // no wrap to the top

  PutChars("abc", 25, 79);  // keeps the attributes
  EXPECT_EQ(Row(25, 79, 80), "ab");
  EXPECT_EQ(CellAttr(CellAt(25, 79)), 0x07);

  // Attributes only: three cells from row 2 column 80 cover that cell and row 3 columns 1 and 2.
  SetCellAttributes(3, 2, 80, 0x4F);
  EXPECT_EQ(CellAttr(CellAt(2, 80)), 0x4F);
  EXPECT_EQ(CellAttr(CellAt(3, 2)), 0x4F);
  EXPECT_EQ(CellAttr(CellAt(3, 3)), 0x07);

  PutAttributes(std::string("\x11\x22", 2), 25, 80);
  EXPECT_EQ(CellAttr(CellAt(25, 80)), 0x11);
}

TEST_F(ScreenTest, FillCellsDownWrapsToNextColumn) {
  // Down-runs go along a column: after row 25 they continue at row 1 of the next column, so rows
  // 24 and 25 of column 10 and row 1 of column 11 are filled.
  FillCellsDown(3, '*', 24, 10, 0x07);
  EXPECT_EQ(CellChar(CellAt(24, 10)), '*');
  EXPECT_EQ(CellChar(CellAt(25, 10)), '*');
  EXPECT_EQ(CellChar(CellAt(1, 11)), '*');
  EXPECT_EQ(CellChar(CellAt(2, 11)), ' ');

  FillCellsDown(100, '+', 24, 80, 0x07);  // stops at the end of the screen
  EXPECT_EQ(CellChar(CellAt(25, 80)), '+');
  EXPECT_EQ(CellChar(CellAt(1, 1)), ' ');

  PutTextDown("abcd", 23, 5, 0x07);
  EXPECT_EQ(CellChar(CellAt(25, 5)), 'c');
  EXPECT_EQ(CellChar(CellAt(1, 6)), ' ');
}

TEST(SwapColours, Table) {
  struct Case { uint8_t In, Out; };
  // The cases fit a swap of the two nibbles with bit 3 cleared in each: 0x1E has foreground E and
  // background 1, so the foreground becomes 1 and the background E & 7 = 6, giving 0x61; 0xFF
  // gives 0x77.
  const Case cases[] = {{0x1E, 0x61}, {0x07, 0x70}, {0x70, 0x07}, {0xFF, 0x77}, {0x8F, 0x70}};
  for (const auto& c : cases) EXPECT_EQ(SwapColours(c.In), c.Out) << int(c.In);
}

TEST_F(ScreenTest, InvertCellsSwapsColours) {
  FillCells(2, 'a', 1, 1, 0x1E);
  InvertCells(1, 1, 1);
  EXPECT_EQ(CellAttr(CellAt(1, 1)), 0x61);
  EXPECT_EQ(CellAttr(CellAt(1, 2)), 0x1E);
  EXPECT_EQ(CellChar(CellAt(1, 1)), 'a');
}

TEST_F(ScreenTest, DrawFrameTitles) {
  struct Case {
    std::string Titles;
    std::string Top, Bottom;  // rows 1 and 5 of a frame from column 1 to 12
  };
  // These byte values are the cell codes of the frame corners and the horizontal line; DrawFrame
  // writes them into cells and the refresh turns them into glyphs.
  const std::string tl = "\xD5", tr = "\xB8", bl = "\xD4", br = "\xBE", h = "\xCD";
  auto line = [&](const std::string& l, const std::string& mid, const std::string& r) {
    return l + mid + r;
  };
  // Titles hold the top title and, after a NUL, the bottom one; each is centred in the inner width
  // of 10: "Cim" gets (10 - 3) / 2 = 3 line cells before it and 4 after, "Fent" 3 and 3, "Al" 4
  // and 4.
  const Case cases[] = {
      {"", line(tl, std::string(10, '\xCD'), tr), line(bl, std::string(10, '\xCD'), br)},
      {"Cim", line(tl, h + h + h + "Cim" + h + h + h + h, tr),
       line(bl, std::string(10, '\xCD'), br)},
      {std::string("Fent\0Lent", 9), line(tl, h + h + h + "Fent" + h + h + h, tr),
       line(bl, h + h + h + "Lent" + h + h + h, br)},
      {std::string("\0Al", 3), line(tl, std::string(10, '\xCD'), tr),
       line(bl, h + h + h + h + "Al" + h + h + h + h, br)},
      // A title longer than the inner width runs over the right corner.
      {"ABCDEFGHIJKLM", "\xD5" "ABCDEFGHIJKLM", line(bl, std::string(10, '\xCD'), br)},
  };
  for (const auto& c : cases) {
    platform::ResetScreen();
    DrawFrame(1, 1, 12, 5, 0x1F, 0x1E, c.Titles);
    EXPECT_EQ(Row(1, 1, static_cast<int>(c.Top.size())), c.Top);
    EXPECT_EQ(Row(5, 1, 12), c.Bottom);
    EXPECT_EQ(Row(3, 1, 1), "\xB3");
    EXPECT_EQ(Row(3, 12, 12), "\xB3");
    EXPECT_EQ(Row(3, 2, 11), std::string(10, ' '));  // the inside is not touched
  }
}

TEST_F(ScreenTest, DrawFrameWithLeftEqualRightHasNoInnerLine) {
  DrawFrame(5, 2, 5, 4, 0x07, 0x07, "");
  // Left equals right, so the top-left and top-right corners fall in the same cell and the later
  // one stays.
  EXPECT_EQ(CellChar(CellAt(2, 5)), 0xB8);  // the top-right corner is drawn last
  EXPECT_EQ(CellChar(CellAt(4, 5)), 0xBE);
  EXPECT_EQ(CellChar(CellAt(2, 6)), ' ');
  EXPECT_EQ(CellChar(CellAt(3, 5)), 0xB3);
}

TEST_F(ScreenTest, SaveAndRestoreRectRoundTrip) {
  for (int r = 1; r <= 25; ++r) FillCells(80, static_cast<uint8_t>('A' + r % 26), r, 1, 0x17);
  uint16_t before[platform::kScreenCells];
  std::copy(std::begin(platform::ScreenBuffer), std::end(platform::ScreenBuffer), before);

  CellBuffer saved;
  ASSERT_TRUE(SaveRect(70, 20, 80, 25, true, saved));
  // Columns 70..80 and rows 20..25 give 11 × 6 = 66 saved cells.
  EXPECT_EQ(saved.size(), 11u * 6u);
  FillRect(70, 20, 80, 25, ' ', 0x70);
  EXPECT_EQ(CellAttr(CellAt(25, 80)), 0x70);
  RestoreRect(70, 20, 80, 25, true, saved);
  // RestoreRect uses up the buffer, so it is empty afterwards.
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(std::equal(std::begin(platform::ScreenBuffer), std::end(platform::ScreenBuffer), before));

  CellBuffer none;
  EXPECT_TRUE(SaveRect(1, 5, 10, 4, true, none));  // bottom < top: nothing copied
  EXPECT_TRUE(none.empty());

  // A rectangle partly off the screen neither crashes nor writes outside it.
  CellBuffer edge;
  // Only the on-screen part is copied and restored, so the screen comes back byte for byte equal.
  EXPECT_TRUE(SaveRect(75, 24, 90, 30, true, edge));
  RestoreRect(75, 24, 90, 30, true, edge);
  EXPECT_TRUE(std::equal(std::begin(platform::ScreenBuffer), std::end(platform::ScreenBuffer), before));
}

TEST_F(ScreenTest, TextWindowPlacementHelpers) {
  SetTextWindow(11, 6, 30, 10);  // 20 wide
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorScreenColumn(), 11);
  // Centring in a 20-wide window starting at column 11: (20 - 4) / 2 = 8 cells of margin, so the
  // text starts at screen column 19, which is returned.
  EXPECT_EQ(PutTextCentred("abcd", 2, 0x07), 11 + 8);
  EXPECT_EQ(Row(7, 19, 22), "abcd");
  PutTextRight("xyz", 3, 0x07);
  EXPECT_EQ(Row(8, 28, 30), "xyz");
  EXPECT_EQ(PutTextCentred(std::string(30, 'q'), 1, 0x07), 11);  // cut to the width
  EXPECT_EQ(Row(6, 31, 31), " ");

  const Rect r = WindowRect();
  EXPECT_EQ(r.Left, 11);
  EXPECT_EQ(r.Bottom, 10);
  // Column 5 lies left of the window and comes out as 1; column 15 is 15 - 11 + 1 = 5.
  EXPECT_EQ(ToWindowColumn(5), 1);
  EXPECT_EQ(ToWindowColumn(15), 5);
  EXPECT_EQ(ToScreenRow(2), 7);

  // Ignored settings of the window and the cursor.
  SetTextWindow(10, 10, 5, 12);
  // Both settings are refused: right is less than left, and column 81 is beyond the screen, so the
  // earlier window stays.
  SetTextWindow(1, 1, 81, 25);
  EXPECT_EQ(WindowRect().Left, 11);
  SetCursorPos(3, 2);
  // Column 21 is beyond the 20-wide window and column 0 is below 1, so neither moves the cursor
  // from (3, 2).
  SetCursorPos(21, 1);
  SetCursorPos(0, 1);
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 2);
}

TEST_F(ScreenTest, LineOperations) {
  SetTextWindow(1, 1, 10, 4);
  for (int r = 1; r <= 4; ++r) FillCells(10, static_cast<uint8_t>('0' + r), r, 1, 0x07);
  SetTextAttr(0x1F);
  SetCursorPos(5, 2);
  // Inserting at cursor row 2 pushes rows 2 and 3 down and drops row 4; the new blank row takes
  // the current text attribute 0x1F, the cursor goes to column 1, and column 11 outside the window
  // is untouched.
  InsertWindowLine();
  EXPECT_EQ(Row(1, 1, 10), "1111111111");
  EXPECT_EQ(Row(2, 1, 10), "          ");
  EXPECT_EQ(CellAttr(CellAt(2, 1)), 0x1F);
  EXPECT_EQ(Row(3, 1, 10), "2222222222");
  EXPECT_EQ(Row(4, 1, 10), "3333333333");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(Row(1, 11, 11), " ");

  // Deleting row 2 pulls the rows below up and blanks the last window row with the attributes that
  // were already there.
  DeleteWindowLine();
  EXPECT_EQ(Row(2, 1, 10), "2222222222");
  EXPECT_EQ(Row(3, 1, 10), "3333333333");
  EXPECT_EQ(Row(4, 1, 10), "          ");
  EXPECT_EQ(CellAttr(CellAt(4, 1)), 0x07);  // attributes stay

  ScrollWindowUp();
  EXPECT_EQ(Row(1, 1, 10), "2222222222");
  EXPECT_EQ(Row(2, 1, 10), "3333333333");

  SetCursorPos(4, 1);
  ClearLineEnd();
  EXPECT_EQ(Row(1, 1, 10), "222       ");

  ClearWindow();
  EXPECT_EQ(Row(2, 1, 10), "          ");
  EXPECT_EQ(CellAttr(CellAt(2, 1)), 0x1F);
  EXPECT_EQ(CursorScreenRow(), 1);
}

TEST_F(ScreenTest, AttributeOperations) {
  SetTextAttr(0x17);
  // Only the foreground nibble and bit 7 come from the argument: 0x17 with foreground 0xC and bit
  // 7 set gives 0x9C.
  SetForeground(0x8C);
  EXPECT_EQ(GetTextAttr(), 0x9C);
  SetBackground(2);
  EXPECT_EQ(GetTextAttr(), 0xAC);
  // Low intensity clears bits 7 and 3 (0xAC to 0x24); high intensity sets bit 3 again (0x2C).
  LowIntensity();
  EXPECT_EQ(GetTextAttr(), 0x24);
  HighIntensity();
  EXPECT_EQ(GetTextAttr(), 0x2C);
}

TEST_F(ScreenTest, RefreshSendsOnlyChangesAndNothingWhenUnchanged) {
  RefreshScreen();
  const uint64_t full = term->Output.size();
  EXPECT_GT(full, 2000u);  // the first refresh draws everything

  term->Output.clear();
  RefreshScreen();
  EXPECT_TRUE(term->Output.empty());

  PutText("\x8B", 10, 40, 0x07);  // ő
  EXPECT_NE(term->Output.find("\x1b[10;40H"), std::string::npos);
  EXPECT_NE(term->Output.find("\xC5\x91"), std::string::npos);  // UTF-8 of ő
  // One cell change sends a cursor move and the UTF-8 bytes of that cell, well under 40 bytes in
  // all.
  EXPECT_LT(term->Output.size(), 40u);

  term->Output.clear();
  LockUpdates();
  PutText("zz", 1, 1, 0x07);
  EXPECT_TRUE(term->Output.empty());
  UnlockUpdates();
  // The lock count does not go below zero, so an extra unlock does no harm.
  UnlockUpdates();  // never below 0
  EXPECT_EQ(platform::UpdateLock, 0);
  RefreshScreen();
  EXPECT_NE(term->Output.find("zz"), std::string::npos);

  // A new start of the terminal (after a child program) repaints all.
  term->Stop();
  // Restarting the terminal forgets what was sent, so the next refresh repaints every cell.
  term->Start();
  term->Output.clear();
  RefreshScreen();
  EXPECT_GT(term->Output.size(), 2000u);
}

TEST_F(ScreenTest, ColoursAndGlyphsOnTheWire) {
  RefreshScreen();
  term->Output.clear();
  PutText(std::string("\x10\x1E\xC9", 3), 1, 1, 0x9E);  // bright yellow on blue... bright bg
  const std::string& o = term->Output;
  EXPECT_NE(o.find("\x1b[0;93;104m"), std::string::npos) << o;
  EXPECT_NE(o.find("\xE2\x96\xBA\xE2\x96\xB2\xE2\x95\x94"), std::string::npos);  // ► ▲ ╔
}

}  // namespace
}  // namespace console
