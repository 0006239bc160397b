#include "ui/menu.h"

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
const platform::InputEvent kUpKey = Key(platform::scan::kUp), kDownKey = Key(platform::scan::kDown);

// The menu's window as it was while the menu waited.
int winX1, winY1, winX2, winY2;
void NoteWindow() {
  if (!TopWindow) return;
  winX1 = TopWindow->X1;
  winY1 = TopWindow->Y1;
  winX2 = TopWindow->X2;
  winY2 = TopWindow->Y2;
}

class MenuTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    BeforeWaitHook = NoteWindow;
    exitKeys.set(keys::kEsc);
  }
  void TearDown() override {
    BeforeWaitHook = nullptr;
    UiTest::TearDown();
  }
  int Beeps() const { return static_cast<int>(std::count(term->Output.begin(), term->Output.end(), '\a')); }
  void Input(const std::vector<platform::InputEvent>& events) {
    for (const auto& e : events) time->At(10, e);
  }
  KeySet exitKeys;
};

const std::vector<std::string> kFruit = {"Aaalma", "Bbbarack", "Cccitrom"};

TEST_F(MenuTest, KeysChooseItems) {
  struct Case {
    std::vector<platform::InputEvent> Input;
    int Start;
    uint8_t Key;
    int Current;
    int Beeps;
  } cases[] = {
      {{Char('b')}, 1, 'b', 2, 0},              // either hot character
      {{Char('B')}, 3, 'B', 2, 0},
      {{kEnterKey}, 3, 'C', 3, 0},
      {{kUpKey, kEnterKey}, 1, 'C', 3, 0},      // from the first to the last
      {{kDownKey, kEnterKey}, 3, 'A', 1, 0},    // from the last to the first
      {{Key(platform::scan::kRight), kEnterKey}, 1, 'B', 2, 0},
      {{Key(platform::scan::kEnd), Key(platform::scan::kHome), kEnterKey}, 2, 'A', 1, 0},
      {{kDownKey, kEscKey}, 1, keys::kEsc, 2, 0},  // an exit key keeps the highlighted item
      {{kEscKey}, 7, keys::kEsc, 1, 0},            // out of range starts at 1
      {{Key(platform::scan::kF1 + 4), Char('x'), Char('c')}, 1, 'c', 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    FillPattern();
    const auto before = Screen();
    const int beeps = Beeps();
    Input(c.Input);
    int current = c.Start;
    EXPECT_EQ(Menu(3, 10, 5, false, "Gyümölcs"_cp, 1, 15, kFruit, exitKeys, current, true), c.Key);
    EXPECT_EQ(current, c.Current);
    EXPECT_EQ(Beeps() - beeps, c.Beeps);
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(TopWindow, nullptr);
  }
}

TEST_F(MenuTest, AnExitKeyComesBeforeTheHotCharacters) {
  exitKeys.set('b');
  Input({Char('b')});
  int current = 1;
  EXPECT_EQ(Menu(3, 10, 5, false, "", 1, 15, kFruit, exitKeys, current, true), 'b');
  EXPECT_EQ(current, 1);
}

TEST_F(MenuTest, AccentedHotCharacters) {
  const std::vector<std::string> items = {"ÁáÁrak"_cp, "ÉéÉrtékek"_cp, "ŐőŐrzés"_cp};
  const struct {
    std::string hot;
    int item;
  } cases[] = {{"á"_cp, 1}, {"Á"_cp, 1}, {"É"_cp, 2}, {"ő"_cp, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    const uint8_t hot = static_cast<uint8_t>(c.hot[0]);
    Input({Char(hot)});
    int current = 2;
    EXPECT_EQ(Menu(3, 10, 5, false, "", 1, 15, items, exitKeys, current, true), hot);
    EXPECT_EQ(current, c.item);
  }
}

TEST_F(MenuTest, VerticalGeometry) {
  // Title of 8: x2 = 10 + 8 + 3, then 3 more; captions of 4..6 centred as a
  // block from inside column (24 - 10 - 6) / 2 + 1 = 5.
  Input({kEscKey});
  int current = 2;
  Menu(3, 10, 5, false, "Gyümölcs"_cp, 1, 15, kFruit, exitKeys, current, false);
  EXPECT_EQ(winX1, 10);
  EXPECT_EQ(winY1, 5);
  EXPECT_EQ(winX2, 24);
  EXPECT_EQ(winY2, 10);
  // The menu stays on the screen: blank first row, items from row 7.
  EXPECT_EQ(Row(6, 11, 23), std::string(13, ' '));
  EXPECT_EQ(Row(7, 15, 20), "alma  ");
  EXPECT_EQ(Row(8, 15, 20), "barack");
  EXPECT_EQ(AttrAt(15, 7), MakeAttr(1, 15));
  EXPECT_EQ(AttrAt(15, 8), MakeAttr(15, 1));  // the highlight, 6 wide
  EXPECT_EQ(AttrAt(20, 8), MakeAttr(15, 1));
  EXPECT_EQ(AttrAt(21, 8), MakeAttr(1, 15));

  struct Case {
    int N, X, Y;
    size_t CaptionLength, TitleLength;
    int X1, Y1, X2, Y2;
  } cases[] = {
      {22, 10, 10, 4, 0, 10, 1, 17, 25},   // 22 items asked for at row 10: rows 1..25
      {3, 10, 23, 4, 0, 10, 20, 17, 25},   // moved up to end on row 25
      {3, 70, 5, 20, 0, 57, 5, 80, 10},    // a long caption: moved left
      {3, 5, 1, 4, 90, 1, 1, 80, 6},       // a long title: never left of column 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    std::vector<std::string> items;
    for (int i = 0; i < c.N; ++i) items.push_back("x" + std::to_string(i % 10) + std::string(c.CaptionLength, 'a'));
    Input({kEscKey});
    current = 1;
    Menu(c.N, c.X, c.Y, false, std::string(c.TitleLength, 'T'), 1, 15, items, exitKeys, current, true);
    EXPECT_EQ(winX1, c.X1);
    EXPECT_EQ(winY1, c.Y1);
    EXPECT_EQ(winX2, c.X2);
    EXPECT_EQ(winY2, c.Y2);
  }
}

TEST_F(MenuTest, Horizontal) {
  FillPattern();
  console::SetTextWindow(1, 1, 60, 25);
  const std::vector<std::string> items = {"AaAlma ", "BbBarack", "CcCitrom"};
  Input({Key(platform::scan::kRight), kEnterKey});
  int current = 1;
  EXPECT_EQ(Menu(3, 5, 3, true, "", 1, 15, items, exitKeys, current, false), 'B');
  EXPECT_EQ(current, 2);
  EXPECT_EQ(winX1, 5);
  EXPECT_EQ(winX2, 60);
  EXPECT_EQ(winY1, 3);
  EXPECT_EQ(winY2, 3);
  // Item i + 1 starts one column after item i ends; the row is the menu's.
  EXPECT_EQ(Row(3, 5, 27), "Alma  Barack Citrom    ");
  EXPECT_EQ(AttrAt(11, 3), MakeAttr(15, 1));  // Barack highlighted
  EXPECT_EQ(AttrAt(16, 3), MakeAttr(15, 1));
  EXPECT_EQ(AttrAt(17, 3), MakeAttr(1, 15));
  // The first item's highlight leaves out its trailing blank.
  Input({Key(platform::scan::kLeft), kEscKey});
  Menu(3, 5, 3, true, "", 1, 15, items, exitKeys, current, false);
  EXPECT_EQ(AttrAt(8, 3), MakeAttr(15, 1));
  EXPECT_EQ(AttrAt(9, 3), MakeAttr(1, 15));
}

TEST_F(MenuTest, MouseChoosesAnItemRow) {
  WithMouse();
  // Window (10, 5)-(24, 10): first inside row 6, items on rows 7..9.
  time->At(10, Press(15, 6));
  time->At(10, Release(15, 6));   // the blank first row: nothing
  time->At(300, Press(15, 9));
  time->At(10, Release(15, 9));   // item 3, chosen on the release
  int current = 1;
  const int beeps = Beeps();
  EXPECT_EQ(Menu(3, 10, 5, false, "Gyümölcs"_cp, 1, 15, kFruit, exitKeys, current, true), 'C');
  EXPECT_EQ(current, 3);
  EXPECT_EQ(Beeps(), beeps);

  // A press on a row, moved to another, released there: that one.
  time->At(300, Press(15, 7));
  time->At(10, MoveHeld(16, 8));
  time->At(10, Char(keys::kEnter));
  current = 1;
  EXPECT_EQ(Menu(3, 10, 5, false, "Gyümölcs"_cp, 1, 15, kFruit, exitKeys, current, true), 'B');
}

TEST_F(MenuTest, NoItems) {
  int current = 4;
  EXPECT_EQ(Menu(0, 10, 5, false, "", 1, 15, kFruit, exitKeys, current, true), keys::kEsc);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(TopWindow, nullptr);
}

}  // namespace
}  // namespace ui
