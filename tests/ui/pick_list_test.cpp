/*
 * Tests PickFromArray, which opens a window over an array of fixed-size item slots and lets keys
 * or the mouse move the current item. It returns the chosen item number, or 0 on Esc or when there
 * is nothing to show, and each case checks that the window is gone and the screen is restored.
 * Events are queued before each call and read while the list waits. BeforeWaitHook runs at that
 * wait, so tests capture the window and screen cells then, through statics. The helpers that share
 * the slot layout are tested last.
 */
#include "ui/pick_list.h"

#include <gtest/gtest.h>

#include "console/key_codes.h"
#include "text/literal.h"
#include "support/ui_fixture.h"

namespace ui {
namespace {

using namespace testing;
using namespace text::literals;
namespace keys = console::keys;

const platform::InputEvent kEnterKey = Char(keys::kEnter), kEscKey = Char(keys::kEsc);

// The list's window as it was while the list waited.
struct Seen {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  bool Vbar = false, Hbar = false;
} seen;
// With no open window the snapshot keeps its old values, which is why Geometry clears seen before
// each case.
void NoteWindow() {
  if (!TopWindow) return;
  seen = {TopWindow->X1, TopWindow->Y1, TopWindow->X2, TopWindow->Y2, TopWindow->VBar != 0,
          TopWindow->HBar != 0};
}

// Each text is packed into a slot of itemSize. ItemHelpers shows a slot of 12 keeps 11 characters,
// so slots of 11 fill ten columns: the ten cells the tests read from column 11 to 20.
std::string Numbered(int n, int itemSize) {
  std::vector<std::string> texts;
  for (int i = 1; i <= n; ++i) texts.push_back("Tétel "_cp + std::to_string(i));
  return MakeItemArray(texts, itemSize);
}

class PickListTest : public UiTest {
 protected:
  // 0x1F is the colour the list's attributes are derived from; the display test expects 0x71 and
  // 0x17 from it.
  void SetUp() override {
    UiTest::SetUp();
    BeforeWaitHook = NoteWindow;
    console::SetTextAttr(0x1F);
  }
  // The hook is global. Clearing it stops a lambda that writes into one test's statics from
  // running in the next test.
  void TearDown() override {
    BeforeWaitHook = nullptr;
    UiTest::TearDown();
  }
  void Input(const std::vector<platform::InputEvent>& events) {
    for (const auto& e : events) time->At(10, e);
  }
};

// Traced from the first case: 3 slots of 11 at (10, 5) give inside columns 11..20, the slot size
// less one, and item rows 6..8, inside a frame on columns 10 and 21 and rows 5 and 9. A width of 1
// becomes 4 inside columns, 11..14. Seven items at row 22 are moved up so that rows 19..23 still
// show five items.
TEST_F(PickListTest, Geometry) {
  struct Case {
    int N, ItemSize, X, Y, Width;
    Seen Window;
  } cases[] = {
      {3, 11, 10, 5, 0, {10, 5, 21, 9, false, false}},
      {40, 11, 10, 3, 0, {10, 3, 21, 24, true, false}},    // taller than the screen
      {3, 11, 75, 5, 10, {68, 5, 79, 9, false, false}},    // past column 80: ends at 79
      {3, 100, 5, 5, 90, {2, 5, 79, 9, false, true}},      // never left of column 2 then
      {3, 100, 5, 5, 20, {5, 5, 26, 9, false, true}},      // narrower than the items
      {3, 11, 10, 5, 1, {10, 5, 15, 9, false, true}},      // at least 4 wide
      {2, 11, 10, 23, 0, {10, 21, 21, 24, false, false}},  // moved up: fits then
      {7, 11, 10, 22, 0, {10, 18, 21, 24, true, false}},   // at least 5 rows shown
      {1, 11, 10, 30, 0, {10, 22, 21, 24, false, false}},
      {3, 11, -4, -2, 0, {1, 1, 12, 5, false, false}},     // never off the screen's top left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    FillPattern();
    const auto before = Screen();
    // Cleared so that a case which opened no window cannot pass on the previous case's values.
    seen = {};
    Input({kEscKey});
    EXPECT_EQ(PickFromArray("", c.X, c.Y, c.Width, Numbered(c.N, c.ItemSize), c.ItemSize, 1), 0);
    EXPECT_EQ(seen.X1, c.Window.X1);
    EXPECT_EQ(seen.Y1, c.Window.Y1);
    EXPECT_EQ(seen.X2, c.Window.X2);
    EXPECT_EQ(seen.Y2, c.Window.Y2);
    EXPECT_EQ(seen.Vbar, c.Window.Vbar);
    EXPECT_EQ(seen.Hbar, c.Window.Hbar);
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(TopWindow, nullptr);
  }
}

TEST_F(PickListTest, ShowsItemsInInverseWithTheCurrentOneNormal) {
  // Seen while waiting: 3 items of size 11 at (10, 5), item 2 current.
  std::string rows[3];
  uint8_t attrs[3];
  // The hook is a lambda without captures, so it can reach only static storage. These pointers
  // lead to the local arrays, which live until the test returns.
  static std::string* rowsOut;
  static uint8_t* attrsOut;
  rowsOut = rows;
  attrsOut = attrs;
  BeforeWaitHook = [] {
    for (int r = 0; r < 3; ++r) {
      rowsOut[r] = Row(6 + r, 11, 20);
      attrsOut[r] = AttrAt(11, 6 + r);
    }
  };
  Input({kEnterKey});
  EXPECT_EQ(PickFromArray("Lista", 10, 5, 0, Numbered(3, 11), 11, 2), 2);
  EXPECT_EQ(rows[0], "Tétel 1   "_cp);
  EXPECT_EQ(rows[2], "Tétel 3   "_cp);
  // The list in 0x71 (0x1F swapped), the current item swapped back: 0x17.
  EXPECT_EQ(attrs[0], 0x71);
  EXPECT_EQ(attrs[1], 0x17);
  EXPECT_EQ(attrs[2], 0x71);
}

// Forty items at row 3 show on rows 4..23. Esc returns 0 whatever the current item is, and
// starting values 0 and 41 both begin at item 1.
TEST_F(PickListTest, Keys) {
  const platform::InputEvent down = Key(platform::scan::kDown), up = Key(platform::scan::kUp),
                             pgDn = Key(platform::scan::kPgDn), pgUp = Key(platform::scan::kPgUp),
                             home = Key(platform::scan::kHome), end = Key(platform::scan::kEnd);
  struct Case {
    int Initial;
    std::vector<platform::InputEvent> Input;
    int Result;
  } cases[] = {
      {1, {kEnterKey}, 1},
      {0, {kEnterKey}, 1},     // out of range: item 1
      {41, {kEnterKey}, 1},
      {1, {down, down, kEnterKey}, 3},
      {1, {up, kEnterKey}, 1},  // not past the first
      {40, {down, kEnterKey}, 40},
      {1, {pgDn, kEnterKey}, 20},         // the last row's item (20 rows)
      {1, {pgDn, pgDn, kEnterKey}, 40},   // on the last row: a page on
      {1, {pgDn, pgDn, pgDn, kEnterKey}, 40},
      {40, {pgUp, kEnterKey}, 21},        // the first row's item
      {40, {pgUp, pgUp, kEnterKey}, 1},
      {17, {end, kEnterKey}, 40},
      {17, {home, kEnterKey}, 1},
      {5, {kEscKey}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    Input(c.Input);
    EXPECT_EQ(PickFromArray("", 10, 3, 0, Numbered(40, 11), 11, c.Initial), c.Result);
  }
  // End shows the last 20 items, the last one current.
  Input({end});
  time->At(10, kEscKey);
  // Statics again, for the same captureless hook. After End, items 21..40 show on rows 4..23 and
  // the last one is current.
  static std::string first, last;
  static uint8_t lastAttr;
  BeforeWaitHook = [] {
    first = Row(4, 11, 20);
    last = Row(23, 11, 20);
    lastAttr = AttrAt(11, 23);
  };
  PickFromArray("", 10, 3, 0, Numbered(40, 11), 11, 1);
  EXPECT_EQ(first, "Tétel 21  "_cp);
  EXPECT_EQ(last, "Tétel 40  "_cp);
  EXPECT_EQ(lastAttr, 0x17);
}

// Ctrl+Right moves the first shown column by 5 and Right moves it by 1, held within 1..20. Four
// Ctrl+Right would reach 1 + 20 = 21, which is held at 20, where 't' is first; one more Right
// stays there.
TEST_F(PickListTest, SidewaysShift) {
  // Items of 29 characters in a list 10 wide: columns 1..20 can be first.
  std::vector<std::string> texts = {"abcdefghijklmnopqrstuvwxyz012"};
  const std::string items = MakeItemArray(texts, 30);
  static std::string shown;
  BeforeWaitHook = [] { shown = Row(6, 11, 20); };
  const platform::InputEvent left = Key(platform::scan::kLeft), right = Key(platform::scan::kRight),
                             ctrlLeft = Key(platform::scan::kLeft, platform::kCtrl),
                             ctrlRight = Key(platform::scan::kRight, platform::kCtrl);
  struct Case {
    std::vector<platform::InputEvent> Input;
    std::string Shown;
  } cases[] = {
      {{right, right}, "cdefghijkl"},
      {{right, left, left}, "abcdefghij"},
      {{ctrlRight}, "fghijklmno"},
      {{ctrlRight, ctrlRight, ctrlRight, ctrlRight, ctrlRight}, "tuvwxyz012"},
      {{ctrlRight, ctrlRight, ctrlRight, ctrlRight, right}, "tuvwxyz012"},
      {{ctrlRight, ctrlRight, ctrlLeft}, "fghijklmno"},
      {{ctrlRight, ctrlLeft, ctrlLeft}, "abcdefghij"},
      {{ctrlRight, Key(platform::scan::kHome)}, "abcdefghij"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shown);
    Input(c.Input);
    time->At(10, kEscKey);
    PickFromArray("", 10, 5, 10, items, 30, 1);
    EXPECT_EQ(shown, c.Shown);
  }
}

// Items sit on rows 6..8, so a press and release on row 7 choose item 2. In the second part no
// release comes: dragging moves the current item to row 6, and Enter accepts it.
TEST_F(PickListTest, MouseChoosesOnRelease) {
  WithMouse();
  BeforeWaitHook = nullptr;
  // Window (10, 5)-(21, 9): items on rows 6..8.
  time->At(10, Press(12, 7));
  time->At(10, Release(12, 7));
  EXPECT_EQ(PickFromArray("", 10, 5, 0, Numbered(3, 11), 11, 1), 2);
  // Pressed on item 3, dragged to item 1, released there.
  time->At(300, Press(12, 8));
  time->At(10, MoveHeld(12, 6));
  time->At(10, Char(keys::kEnter));
  EXPECT_EQ(PickFromArray("", 10, 5, 0, Numbered(3, 11), 11, 2), 1);
}

// Both an empty array and a slot size of 1 return 0 and leave no window open.
TEST_F(PickListTest, EmptyArray) {
  EXPECT_EQ(PickFromArray("", 10, 5, 0, "", 11, 1), 0);
  EXPECT_EQ(PickFromArray("", 10, 5, 0, Numbered(3, 11), 1, 1), 0);
  EXPECT_EQ(TopWindow, nullptr);
}

// Slots of 12 keep 11 characters, and item numbers outside 1..4 give 11 blanks. FindItem is
// case-sensitive, the first of several matches wins, and empty text finds item 1. ItemValue
// returns what follows the key and one blank, in 11 - key length - 1 characters: "1" gives 9, "01"
// gives 8, and a key longer than the slot gives an empty string.
TEST_F(PickListTest, ItemHelpers) {
  const std::string items = MakeItemArray({"01 Budapest", "02 Pécs"_cp, "1 Egy", "Hosszú szöveg itt"_cp}, 12);
  EXPECT_EQ(ItemCount(items, 12), 4);
  EXPECT_EQ(ItemText(2, items, 12), "02 Pécs    "_cp);
  EXPECT_EQ(ItemText(4, items, 12), "Hosszú szöv"_cp);  // cut to 11
  EXPECT_EQ(ItemText(5, items, 12), std::string(11, ' '));
  EXPECT_EQ(ItemText(0, items, 12), std::string(11, ' '));
  struct Find {
    std::string Text;
    int Number;
  } finds[] = {{"02", 2}, {"0", 1}, {"1", 3}, {"02 P", 2}, {"02 p", 0}, {"03", 0},
               {"", 1}, {"1 Egy  ", 0}, {"Hosszú szöveg"_cp, 0}};
  for (const Find& f : finds) EXPECT_EQ(FindItem(f.Text, items, 12), f.Number) << f.Text;
  EXPECT_EQ(ItemValue("01", items, 12), "Budapest");
  EXPECT_EQ(ItemValue("02", items, 12), "Pécs    "_cp);
  EXPECT_EQ(ItemValue("09", items, 12), std::string(8, ' '));
  EXPECT_EQ(ItemValue("1", items, 12), "Egy      ");
  EXPECT_EQ(ItemValue(std::string(20, 'x'), items, 12), "");
}

}  // namespace
}  // namespace ui
