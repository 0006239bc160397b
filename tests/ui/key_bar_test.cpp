#include "ui/key_bar.h"

#include <gtest/gtest.h>

#include "console/key_codes.h"
#include "text/literal.h"
#include "support/ui_fixture.h"

namespace ui {
namespace {

using namespace testing;
using namespace text::literals;
namespace keys = console::keys;

class KeyBarTest : public UiTest {
 protected:
  void TearDown() override {
    ResetKeyBars();
    UiTest::TearDown();
  }
  void Input(std::initializer_list<platform::InputEvent> events) {
    for (const auto& e : events) time->At(0, e);
  }
  int Beeps() const { return static_cast<int>(std::count(term->Output.begin(), term->Output.end(), '\a')); }
};

const platform::InputEvent kEnterKey = Char(keys::kEnter), kEscKey = Char(keys::kEsc);

TEST_F(KeyBarTest, ItemCaptionsMarkTheKeysLetter) {
  struct Case {
    std::string Caption;
    uint8_t Key;
    std::string Stored;
    int Width;
  } cases[] = {
      {"Kilép"_cp, 'K', " ~K~ilép"_cp, 6},
      {"  Tárolás "_cp, keys::kF10, " Tárolás"_cp, 8},          // a function key: unmarked
      {"mentés"_cp, 'M', " ~m~entés"_cp, 7},                    // found upper-cased
      {"Új tétel"_cp, static_cast<uint8_t>("ú"_cp[0]), " ~Ú~j tétel"_cp, 9},  // accented
      {"Ki~l~ép"_cp, 'K', " Ki~l~ép"_cp, 6},                   // a marked caption stays
      {std::string(40, 'x'), 'Q', " " + std::string(29, 'x'), 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Stored);
    KeyBar bar(25);
    bar.AddItem(c.Caption, c.Key, nullptr);
    EXPECT_EQ(bar.Items->Caption, c.Stored);
    EXPECT_EQ(bar.Items->Width, c.Width);
    EXPECT_EQ(bar.Items->X1, 1);
    EXPECT_EQ(bar.Items->X2, c.Width);
  }
}

TEST_F(KeyBarTest, ItemsFollowEachOtherAndDrawWithTheHotLetter) {
  KeyBar bar(25);
  bar.AddItem("Kilép"_cp, 'K', nullptr);
  bar.AddItem("F10 Tárol"_cp, keys::kF10, nullptr);
  EXPECT_EQ(bar.Item(2)->X1, 7);
  EXPECT_EQ(bar.Item(2)->Prev, bar.Items);
  EXPECT_TRUE(bar.ItemKeys.test('K'));
  EXPECT_TRUE(bar.ItemKeys.test(keys::kF10));
  FillPattern();
  ShowBar(&bar, true);
  EXPECT_EQ(ActiveBar, &bar);
  EXPECT_EQ(Row(25), " Kilép F10 Tárol"_cp + std::string(64, ' '));
  const uint8_t n = ResolveColour(BarColour), hot = ResolveColour(BarHotColour);
  EXPECT_EQ(AttrAt(1, 25), n);
  EXPECT_EQ(AttrAt(2, 25), hot);  // the K
  EXPECT_EQ(AttrAt(3, 25), n);
  EXPECT_EQ(AttrAt(80, 25), n);
}

TEST_F(KeyBarTest, CentreItems) {
  KeyBar bar(24);
  bar.AddItem("Egy"_cp, 'E', nullptr);   // width 4
  bar.AddItem("Kettő"_cp, 'K', nullptr); // width 6
  bar.CentreItems(1, 80);                // 1 + 40 - 5
  EXPECT_EQ(bar.Items->X1, 36);
  EXPECT_EQ(bar.Item(2)->X1, 40);
  EXPECT_EQ(bar.X1, 36);
  EXPECT_EQ(bar.X2, 45);
  bar.CentreItems(1, 80);  // again: the same place
  EXPECT_EQ(bar.Items->X1, 36);
  bar.CentreItems(1, 4);  // never left of column 1
  EXPECT_EQ(bar.Items->X1, 1);
  KeyBar empty(23);
  empty.CentreItems(10, 20);
  EXPECT_EQ(empty.X1, 1);
}

int firstCalls = 0, secondCalls = 0;
void FirstAction() { ++firstCalls; }
void SecondAction() { ++secondCalls; }

TEST_F(KeyBarTest, ANewBarReplacesTheHotKeysOfTheOldOne) {
  firstCalls = secondCalls = 0;
  KeyBar first(25);
  first.AddItem("Súgó"_cp, keys::kF1, FirstAction);
  KeyBar second(24);
  second.AddItem("Keres"_cp, keys::kF2, SecondAction);
  Input({Key(platform::scan::kF1), Key(platform::scan::kF1 + 1), Char('x')});
  // F1 has no callback any more and arrives; F2 runs its action and is
  // swallowed.
  EXPECT_EQ(ReadKey(), keys::kF1);
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_EQ(firstCalls, 0);
  EXPECT_EQ(secondCalls, 1);
}

TEST_F(KeyBarTest, ShowingABarAgainGivesItsActionsBack) {
  firstCalls = secondCalls = 0;
  KeyBar first(25);
  first.AddItem("Súgó"_cp, keys::kF1, FirstAction);
  ShowBar(&first, true);
  KeyBar* saved = nullptr;
  SuspendBar(saved);
  {
    KeyBar nested(24);  // a dialog's own bar takes the hot keys over
    nested.AddItem("Keres"_cp, keys::kF2, SecondAction);
    ShowBar(&nested, true);
  }
  ResumeBar(saved);
  time->At(0, Key(platform::scan::kF1));
  time->At(0, Key(platform::scan::kF1 + 1));
  time->At(0, Char('x'));
  EXPECT_EQ(ReadKey(), keys::kF2);  // the nested bar's key is gone
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 0);
}

TEST_F(KeyBarTest, ClickGivesTheItemsKeyOnReleaseOverIt) {
  WithMouse();
  KeyBar bar(25);
  bar.AddItem("Kilép"_cp, 'K', nullptr);          // columns 1..6
  bar.AddItem("Tárol"_cp, keys::kF10, nullptr);   // columns 7..12
  ShowBar(&bar, true);
  const uint8_t n = ResolveColour(BarColour);

  // Press on the second item: it shows pressed, nothing is delivered.
  time->At(0, Press(9, 25));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadEvent(), 0);
  EXPECT_EQ(bar.Pressed, bar.Item(2));
  EXPECT_EQ(AttrAt(8, 25), SwapColours(n));
  // Released over it: the key, once.
  time->At(10, Release(9, 25));
  time->At(10, Char('x'));
  EXPECT_EQ(ReadKey(), keys::kF10);
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_EQ(bar.Pressed, nullptr);
  EXPECT_EQ(AttrAt(8, 25), n);

  // Pressed, moved off, released: nothing.
  time->At(300, Press(2, 25));
  time->At(10, MoveHeld(20, 25));
  time->At(10, Release(20, 25));
  time->At(10, Char('y'));
  EXPECT_EQ(ReadKey(), 'y');
  EXPECT_EQ(AttrAt(2, 25), ResolveColour(BarHotColour));

  // A click elsewhere goes through as a click.
  time->At(300, Press(40, 10));
  time->At(10, Release(40, 10));
  EXPECT_EQ(ReadKey(), keys::kMouseLeftDown);
}

// Every column of an item, its first and its last, chooses it; the column
// after the last item chooses nothing.
TEST_F(KeyBarTest, EveryColumnOfAnItemChoosesIt) {
  WithMouse();
  KeyBar bar(25);
  bar.AddItem("Kilép"_cp, 'K', nullptr);          // columns 1..6
  bar.AddItem("Tárol"_cp, keys::kF10, nullptr);   // columns 7..12
  ShowBar(&bar, true);
  const struct {
    int Column;
    uint8_t Key;  // 0: none of the items
  } cases[] = {{1, 'K'}, {4, 'K'}, {6, 'K'}, {7, keys::kF10}, {12, keys::kF10}, {13, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Column);
    time->At(300, Press(c.Column, 25));
    time->At(10, Release(c.Column, 25));
    time->At(10, Char('z'));
    std::vector<uint8_t> got;
    for (uint8_t k = ReadKey(); k != 'z'; k = ReadKey()) got.push_back(k);
    if (c.Key != 0) {
      EXPECT_EQ(got, std::vector<uint8_t>{c.Key});
    } else {
      EXPECT_EQ(std::count(got.begin(), got.end(), 'K') + std::count(got.begin(), got.end(), keys::kF10), 0);
    }
  }
}

TEST_F(KeyBarTest, ClickRunsTheItemsActionAsTheKeyWould) {
  WithMouse();
  firstCalls = 0;
  KeyBar bar(25);
  bar.AddItem("Súgó"_cp, keys::kF1, FirstAction);
  bar.AddItem("Nincs"_cp, kNoItemKey, nullptr);
  ShowBar(&bar, true);
  time->At(0, Press(2, 25));
  time->At(10, Release(2, 25));
  // An item no key chooses gives nothing either.
  time->At(300, Press(8, 25));
  time->At(10, Release(8, 25));
  time->At(10, Char('z'));
  EXPECT_EQ(ReadKey(), 'z');
  EXPECT_EQ(firstCalls, 1);
}

TEST_F(KeyBarTest, ChooseItem) {
  struct Case {
    std::vector<platform::InputEvent> Keys;
    int Start;
    uint8_t Result;
    int Number;
  } cases[] = {
      {{kEnterKey}, 2, 'B', 2},
      {{Key(platform::scan::kRight), kEnterKey}, 4, 'A', 1},  // from the last to the first
      {{Key(platform::scan::kLeft), kEnterKey}, 1, keys::FunctionKey(5), 4},  // first to last
      {{kEscKey}, 3, keys::kEsc, 1},
      {{Char('c')}, 1, 'C', 3},      // an item's key, either case
      {{Char('x'), Char('b')}, 9, 'B', 2},  // out of range starts at 1; others ignored
      {{Key(platform::scan::kF1 + 4)}, 1, keys::FunctionKey(5), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    KeyBar bar(25);
    bar.AddItem("Alma"_cp, 'A', nullptr);
    bar.AddItem("Barack"_cp, 'B', nullptr);
    bar.AddItem("Cseresznye"_cp, 'C', nullptr);
    bar.AddItem("Dinnye"_cp, keys::FunctionKey(5), nullptr);
    ShowBar(&bar, true);
    for (const auto& k : c.Keys) time->At(0, k);
    int number = c.Start;
    EXPECT_EQ(ChooseItem(bar, number), c.Result);
    EXPECT_EQ(number, c.Number);
    // Every item is shown normal afterwards.
    for (BarItem* item = bar.Items; item; item = item->Next) EXPECT_EQ(item->DrawnAs, 1);
    bar.Done();
    EXPECT_EQ(ActiveBar, nullptr);
  }
  KeyBar empty(25);
  int number = 3;
  EXPECT_EQ(ChooseItem(empty, number), keys::kEsc);
  EXPECT_EQ(number, 1);
}

TEST_F(KeyBarTest, HidingAndShowingPutRowsBack) {
  FillPattern();
  const std::string before = Row(25);
  KeyBar bar(25);
  bar.AddItem("Kilép"_cp, 'K', nullptr);
  ShowBar(&bar, true);
  const auto withBar = Screen();

  // Hidden keeping the bar's picture: the row before; shown again without
  // redrawing: the bar's row exactly.
  HideBar(false);
  EXPECT_EQ(ActiveBar, nullptr);
  EXPECT_EQ(Row(25), before);
  bar.Items->DrawnAs = 0;  // a redraw would draw the item again; this one must not
  ShowBar(&bar, false);
  EXPECT_EQ(Screen(), withBar);
  EXPECT_EQ(bar.Items->DrawnAs, 0);
  EXPECT_EQ(bar.WithBar, nullptr);

  // Suspended and resumed around a dialog.
  KeyBar* saved = nullptr;
  SuspendBar(saved);
  EXPECT_EQ(saved, &bar);
  EXPECT_EQ(Row(25), before);
  ResumeBar(saved);
  EXPECT_EQ(ActiveBar, &bar);
  EXPECT_EQ(Screen(), withBar);

  // Done puts the row back and deactivates the bar.
  bar.Done();
  EXPECT_EQ(Row(25), before);
  EXPECT_EQ(ActiveBar, nullptr);
  EXPECT_EQ(KeyBarMouseHook, nullptr);
}

}  // namespace
}  // namespace ui
