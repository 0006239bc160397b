#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lists/list_fixture.h"
#include "lists/list_screen.h"
#include "lists/row_list.h"
#include "text/literal.h"

namespace lists {
namespace {

using namespace testing;
using namespace text::literals;

constexpr int kRowSize = 6;  // "07 row"

// What the caller's procedures see, and how they behave.
int formatCalls = 0;
int filterMode = 0;  // 0 every row, 2 only even rows, -1 none
std::string formatted;  // the line the formatter returns for row items, when set

void Format(std::string& line, int lineNo, int16_t& firstColumn, void* item, int32_t itemNo) {
  ++formatCalls;
  if (itemNo == 0) {
    line = "Head " + std::to_string(lineNo);
  } else if (!formatted.empty()) {
    line = formatted;
    return;
  } else {
    line.assign(static_cast<const char*>(item), kRowSize);
  }
  line.erase(0, std::min<size_t>(line.size(), static_cast<size_t>(firstColumn - 1)));
}

bool Filter(void*, int32_t itemNo) {
  if (filterMode == -1) return false;
  if (filterMode == 2) return itemNo % 2 == 0;
  return true;
}

std::string TrimmedRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class ListRowsTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    formatCalls = 0;
    filterMode = 0;
    formatted.clear();
  }
  void TearDown() override {
    ReleaseRows(rows);
    ListTest::TearDown();
  }
  void MakeRows(int count) {
    ReleaseRows(rows);
    PrepareRows(rows, count, kRowSize);
    for (int i = 1; i <= count; ++i) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02d row", i);
      PutRow(rows, i, buf);
    }
  }
  // One run with the given end keys; the item buffer receives the row.
  void Run(const ui::KeySet& endKeys, int h = 0, bool filter = true) {
    item.assign(kRowSize, '?');
    ListRows(rows, h, firstColumn, highRow, currentItem, item.data(), legend, endKeys, lastKey, frame,
             filter ? Filter : nullptr, Format);
  }

  RowList rows;
  std::string legend;
  int16_t firstColumn = 1, highRow = 1;
  int32_t currentItem = 0;
  uint8_t lastKey = 99;
  std::string item;
};

const ui::KeySet kEnterEsc = Keys({kEnter, kEsc});

// (rows, filter, start item and row, keys) -> (shown rows, HighRow,
// CurrentItem, LastKey), on a list of 10 rows.
TEST_F(ListRowsTest, KeysMoveAndScroll) {
  struct Case {
    const char* Name;
    int Count, Filter;
    int32_t StartItem;
    int16_t StartRow;
    std::vector<uint8_t> Keys;
    std::vector<int> Shown;
    int16_t High;
    int32_t Current;
    uint8_t Last;
  };
  const std::vector<Case> cases = {
      {"start at the top", 30, 0, 0, 1, {kEsc}, Numbers(1, 10), 1, 1, kEsc},
      {"no current item, row 5", 30, 0, 0, 5, {kEnter}, Numbers(1, 10), 1, 1, kEnter},
      {"End", 30, 0, 0, 1, {kEnd, kEsc}, Numbers(21, 30), 10, 30, kEsc},
      {"End then Home", 30, 0, 0, 1, {kEnd, kHome, kEsc}, Numbers(1, 10), 1, 1, kEsc},
      {"PgUp at the start", 30, 0, 0, 1, {kPgUp, kEsc}, Numbers(1, 10), 1, 1, kEsc},
      {"PgDn", 30, 0, 0, 1, {kPgDn, kEsc}, Numbers(11, 20), 1, 11, kEsc},
      {"PgDn at the end", 30, 0, 30, 10, {kPgDn, kEsc}, Numbers(21, 30), 10, 30, kEsc},
      {"PgDn on a short last page", 25, 0, 0, 1, {kPgDn, kPgDn, kPgDn, kEsc}, Numbers(21, 25), 1,
       21, kEsc},
      {"Up on row 1 at the top", 30, 0, 1, 1, {kUp, kEsc}, Numbers(1, 10), 1, 1, kEsc},
      {"Up on row 1 scrolls", 30, 0, 5, 1, {kUp, kEsc}, Numbers(4, 13), 1, 4, kEsc},
      {"Up inside the page", 30, 0, 5, 5, {kUp, kUp, kEsc}, Numbers(1, 10), 3, 3, kEsc},
      {"Down on the last row scrolls", 30, 0, 10, 10, {kDown, kEsc}, Numbers(2, 11), 10, 11, kEsc},
      {"Down on the last row at the end", 30, 0, 30, 10, {kDown, kEsc}, Numbers(21, 30), 10, 30,
       kEsc},
      {"Down past a short list", 3, 0, 3, 3, {kDown, kEsc}, Numbers(1, 3), 3, 3, kEsc},
      {"row 26 is the last row", 30, 0, 15, 26, {kEsc}, Numbers(6, 15), 10, 15, kEsc},
      {"row 26 with three before", 30, 0, 4, 26, {kEsc}, Numbers(1, 10), 4, 4, kEsc},
      {"PgUp with three before", 30, 0, 4, 1, {kPgUp, kEsc}, Numbers(1, 10), 10, 10, kEsc},
      {"PgUp a whole page", 30, 0, 21, 1, {kPgUp, kEsc}, Numbers(11, 20), 10, 20, kEsc},
      {"an item past Count", 30, 0, 31, 4, {kEsc}, Numbers(1, 10), 1, 1, kEsc},
      {"every second hidden", 30, 2, 0, 1, {kDown, kEsc}, Numbers(2, 20, 2), 2, 4, kEsc},
      {"every second hidden, End", 30, 2, 0, 1, {kEnd, kEsc}, Numbers(12, 30, 2), 10, 30, kEsc},
      {"a hidden current item", 30, 2, 7, 3, {kEsc}, Numbers(2, 20, 2), 1, 2, kEsc},
      {"every second hidden, row 26", 30, 2, 16, 26, {kEsc}, Numbers(2, 20, 2), 8, 16, kEsc},
      {"nothing passes", 30, -1, 0, 1, {kEsc}, {}, 0, 0, kNoKey},
      {"empty list", 0, 0, 5, 3, {kEsc}, {}, 0, 0, kNoKey},
      {"a letter in capitals", 30, 0, 0, 1, {'c'}, Numbers(1, 10), 1, 1, 'C'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeRows(c.Count);
    filterMode = c.Filter;
    currentItem = c.StartItem;
    highRow = c.StartRow;
    firstColumn = 1;
    console::PendingKeyText.clear();
    for (uint8_t k : c.Keys) Type({k});
    Run(Keys({kEnter, kEsc, 'C'}));
    EXPECT_EQ(ShownNumbers(), c.Shown);
    EXPECT_EQ(highRow, c.High);
    EXPECT_EQ(currentItem, c.Current);
    EXPECT_EQ(lastKey, c.Last);
    EXPECT_TRUE(console::PendingKeyText.empty() || c.Last == kNoKey);
    if (c.Current != 0) {
      EXPECT_EQ(HighlightedRows(), std::vector<int>{c.High});
      char want[16];
      std::snprintf(want, sizeof want, "%02d row", c.Current);
      EXPECT_EQ(item, want);  // the item buffer holds the highlighted row
    }
  }
}

TEST_F(ListRowsTest, AnEmptyListDrawsHeadersAndBlankRowsAndReadsNoKey) {
  MakeRows(0);
  for (int y = 1; y <= kHeight; ++y) ui::WriteAt(1, y, "old text", kAttr);
  Type({kEsc});
  currentItem = 7;
  highRow = 4;
  firstColumn = 9;
  Run(kEnterEsc, 2);
  EXPECT_EQ(lastKey, kNoKey);
  EXPECT_EQ(highRow, 0);
  EXPECT_EQ(currentItem, 0);
  EXPECT_EQ(firstColumn, 1);
  EXPECT_EQ(Line(1), "Head 1");
  EXPECT_EQ(Line(2), "Head 2");
  for (int y = 3; y <= kHeight; ++y) EXPECT_EQ(Line(y), "") << y;
  EXPECT_EQ(console::PendingKeyText, "\x1b");
}

TEST_F(ListRowsTest, WithoutEndKeysTheListIsOnlyShown) {
  MakeRows(30);
  Type({kDown});
  currentItem = 4;
  highRow = 2;
  Run(ui::KeySet{});
  EXPECT_EQ(lastKey, 1);
  EXPECT_EQ(ShownNumbers(), Numbers(3, 12));
  EXPECT_TRUE(HighlightedRows().empty());
  EXPECT_EQ(console::PendingKeyText.size(), 1u);  // no key was read
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(ListRowsTest, HeaderLinesStandAboveTheRowsInHighIntensity) {
  MakeRows(30);
  Type({kEnd, kEsc});
  Run(kEnterEsc, 3);
  EXPECT_EQ(Line(1), "Head 1");
  EXPECT_EQ(Line(3), "Head 3");
  EXPECT_EQ(AttrAt(kWinLeft, kWinTop), kAttr);
  EXPECT_EQ(ShownNumbers(3), Numbers(24, 30));
  EXPECT_EQ(highRow, 7);
  EXPECT_EQ(HighlightedRows(3), std::vector<int>{7});
  EXPECT_EQ(AttrAt(kWinLeft, kWinTop + 3), kRowAttr);
}

TEST_F(ListRowsTest, EndKeyTwoAnswersWhenTheHighlightMovesToAnotherItem) {
  MakeRows(3);
  const ui::KeySet keys = Keys({kEnter, kEsc, 2});
  Type({kDown});
  Run(keys);
  EXPECT_EQ(lastKey, 2);
  EXPECT_EQ(highRow, 2);
  EXPECT_EQ(currentItem, 2);
  EXPECT_EQ(HighlightedRows(), std::vector<int>{2});
  // On the last item Down moves nothing: the next key is read.
  currentItem = 3;
  highRow = 3;
  Type({kDown, kEsc});
  Run(keys);
  EXPECT_EQ(lastKey, kEsc);
  EXPECT_EQ(currentItem, 3);
  // A key that beeps does not move the highlight either.
  Type({'x', kEsc});
  Run(keys);
  EXPECT_EQ(lastKey, kEsc);
}

TEST_F(ListRowsTest, OnlyKeysThatAreNeitherMovementsNorEndKeysBeep) {
  MakeRows(3);
  Type({kUp, kPgUp, kHome, kLeft, kEsc});
  Run(kEnterEsc);
  EXPECT_EQ(Beeps(), 0);
  Type({'x', kF5, kEsc});
  Run(kEnterEsc);
  EXPECT_EQ(Beeps(), 2);
}

// An end key is never taken as a movement.
TEST_F(ListRowsTest, AnEndKeyIsReturnedNotActedOn) {
  MakeRows(30);
  Type({kDown});
  Run(Keys({kDown, kEsc}));
  EXPECT_EQ(lastKey, kDown);
  EXPECT_EQ(highRow, 1);
  EXPECT_EQ(currentItem, 1);
}

TEST_F(ListRowsTest, TheShiftGoesToTheFormatter) {
  MakeRows(30);
  struct Case {
    std::vector<uint8_t> Keys;
    int16_t First;
    const char* Row1;
  };
  const std::vector<Case> cases = {
      {{kRight, kRight}, 3, " row"},
      {{kLeft}, 1, "01 row"},
      {{kRight, kLeft, kLeft}, 1, "01 row"},
      {{kCtrlRight}, 16, ""},
      {{kCtrlRight, kCtrlLeft}, 1, "01 row"},
      {{kRight, kCtrlLeft}, 1, "01 row"},
  };
  for (const Case& c : cases) {
    firstColumn = 1;
    for (uint8_t k : c.Keys) Type({k});
    Type({kEsc});
    Run(kEnterEsc);
    EXPECT_EQ(firstColumn, c.First);
    EXPECT_EQ(Line(1), c.Row1);
  }
}

TEST_F(ListRowsTest, MovingInsideThePageRedrawsOnlyTheHighlight) {
  MakeRows(30);
  Type({kDown});
  Run(Keys({kEsc, 2}));
  ASSERT_EQ(lastKey, 2);
  // Another run in the same place: the first drawing formats every row...
  formatCalls = 0;
  Type({kDown, kDown, kUp, kEsc});
  Run(Keys({kEsc}));
  EXPECT_EQ(highRow, 3);
  // ...ten rows once, and the ending reads nothing new to format.
  EXPECT_EQ(formatCalls, 10);
  EXPECT_EQ(HighlightedRows(), std::vector<int>{3});
  EXPECT_EQ(AttrAt(kWinLeft, kWinTop + 1), kRowAttr);
  EXPECT_EQ(AttrAt(kWinLeft, kWinTop + 3), kRowAttr);
}

TEST_F(ListRowsTest, ALineCarriesItsOwnAttributes) {
  MakeRows(2);
  // Characters, byte 255, one attribute per cell.
  formatted = "Név"_cp + "\xFF" + "abc";
  Type({kEsc});
  highRow = 2;
  currentItem = 2;
  Run(kEnterEsc);
  EXPECT_EQ(Line(1), "Név"_cp);
  EXPECT_EQ(AttrAt(kWinLeft, kWinTop), 0x61);
  EXPECT_EQ(AttrAt(kWinLeft + 1, kWinTop), 0x62);
  EXPECT_EQ(AttrAt(kWinLeft + 2, kWinTop), 0x63);
  for (int x = kWinLeft + 3; x <= kWinRight; ++x) ASSERT_EQ(AttrAt(x, kWinTop), kRowAttr / 16) << x;
  EXPECT_EQ(AttrAt(kWinRight + 1, kWinTop), 0x1F);  // the frame is untouched
  // The highlighted row is one colour.
  EXPECT_EQ(AttrAt(kWinLeft, kWinTop + 1), kHighAttr);
  EXPECT_EQ(AttrAt(kWinRight, kWinTop + 1), kHighAttr);
}

TEST_F(ListRowsTest, TheHighlightLeavingARowGivesBackItsAttributes) {
  MakeRows(2);
  formatted = "ab\xFF\x41\x42";
  Type({kDown, kUp, kEsc});
  Run(kEnterEsc);
  EXPECT_EQ(AttrAt(kWinLeft, kWinTop + 1), 0x41);
  EXPECT_EQ(AttrAt(kWinRight, kWinTop + 1), kRowAttr / 16);
  EXPECT_EQ(HighlightedRows(), std::vector<int>{1});
}

TEST_F(ListRowsTest, AByteOneMakesTheCharacterBeforeItTheLineAttribute) {
  MakeRows(2);
  struct Case {
    std::string Line;
    const char* Shown;
    uint8_t Attr;
  };
  const std::vector<Case> cases = {
      {"x\x01Otext", "x Otext", 'x'},
      {"ab\x01\x01", "ab \x01", 'b'},  // only the first byte 1 counts
      {"\x01" "abc", " abc", kRowAttr},  // nothing before it: the window's attribute
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shown);
    formatted = c.Line;
    currentItem = 2;
    highRow = 2;
    Type({kEsc});
    Run(kEnterEsc);
    EXPECT_EQ(Line(1), TrimmedRight(c.Shown));
    EXPECT_EQ(AttrAt(kWinLeft, kWinTop), c.Attr);
    EXPECT_EQ(AttrAt(kWinRight, kWinTop), c.Attr);
    EXPECT_EQ(AttrAt(kWinLeft, kWinTop + 1), console::SwapColours(c.Attr));
  }
}

// A line longer than the window is cut at the window's edge, also when it
// carries its own attributes.
TEST_F(ListRowsTest, LongLinesStayInsideTheWindow) {
  MakeRows(2);
  formatted = std::string(80, 'w') + "\xFF" + std::string(80, '\x5A');
  highRow = 2;
  currentItem = 2;
  Type({kEsc});
  Run(kEnterEsc);
  EXPECT_EQ(CharAt(kWinRight, kWinTop), 'w');
  EXPECT_EQ(CharAt(kWinRight + 1, kWinTop), CharAt(kWinRight + 1, kWinTop + 1));  // the frame
  EXPECT_NE(CharAt(kWinRight + 1, kWinTop), 'w');
  EXPECT_EQ(CharAt(kWinLeft, kWinTop + 2), ' ');
}

TEST_F(ListRowsTest, TheTextAttributeIsPutBack) {
  MakeRows(5);
  Type({kDown, kEsc});
  Run(kEnterEsc);
  EXPECT_EQ(console::GetTextAttr(), kAttr);
}


// Mouse input comes at moments of the test clock; the list reads it as it
// waits, so the guard against running out of keys is off here.
class ListRowsMouseTest : public ListRowsTest {
 protected:
  void SetUp() override {
    ListRowsTest::SetUp();
    ui::BeforeWaitHook = nullptr;
    WithMouse();
  }

 public:
  void Click(int x, int y, int after = 300) {
    time->At(after, ui::testing::Press(x, y));
    time->At(50, ui::testing::Release(x, y));
  }
  void DoubleClick(int x, int y) {
    Click(x, y);
    time->At(50, ui::testing::Press(x, y));
    time->At(50, ui::testing::Release(x, y));
  }
};

TEST_F(ListRowsMouseTest, APressOnARowWithAnItemHighlightsIt) {
  MakeRows(6);
  Click(kWinLeft + 5, kWinTop + 3);    // row 4
  Click(kWinLeft + 5, kWinTop + 7);    // row 8 holds no item
  Click(kWinLeft - 1, kWinTop + 1);    // left of the window
  Click(kWinRight + 1, kWinTop + 1);   // right of it
  time->At(300, ui::testing::Char(kEsc));
  Run(kEnterEsc);
  EXPECT_EQ(lastKey, kEsc);
  EXPECT_EQ(highRow, 4);
  EXPECT_EQ(currentItem, 4);
  EXPECT_EQ(HighlightedRows(), std::vector<int>{4});
}

TEST_F(ListRowsMouseTest, APressBelowTheHeaderLinesCountsFromTheFirstRow) {
  MakeRows(6);
  Click(kWinLeft, kWinTop + 1);  // a header line: nothing
  Click(kWinLeft, kWinTop + 3);  // list row 2
  time->At(300, ui::testing::Char(kEsc));
  Run(kEnterEsc, 2);
  EXPECT_EQ(highRow, 2);
  EXPECT_EQ(currentItem, 2);
}

// A double click chooses the row under it: Enter, or J where the list ends
// with J and not with Enter.
TEST_F(ListRowsMouseTest, ADoubleClickIsEnterOrJ) {
  struct Case {
    ui::KeySet EndKeys;
    uint8_t Last;
  };
  const std::vector<Case> cases = {
      {Keys({'J', kEsc}), 'J'},
      {Keys({kEnter, 'J'}), kEnter},
      {Keys({kEnter, kEsc}), kEnter},
  };
  for (const Case& c : cases) {
    MakeRows(6);
    highRow = 1;
    currentItem = 0;
    DoubleClick(kWinLeft + 2, kWinTop + 2);
    Run(c.EndKeys);
    EXPECT_EQ(lastKey, c.Last);
    EXPECT_EQ(currentItem, 3);
  }
}

// The legend stands on the row below the frame while the list runs (looked
// at by the idle hook while the list waits), a click on one of its keys
// gives that key, and the row is given back at the end.
TEST_F(ListRowsMouseTest, TheLegendStandsBelowTheFrameAndAClickOnItGivesItsKey) {
  MakeRows(6);
  const std::string before = Row(kWinBottom + 2);
  static std::string during;
  static ListRowsMouseTest* self;
  during.clear();
  self = this;
  ui::SetIdleHook(
      [] {
        if (!during.empty()) return;
        during = Row(kWinBottom + 2);
        self->Click(static_cast<int>(during.find("Esc")) + 1, kWinBottom + 2, 10);
      },
      10);
  legend = "F10-vége Esc-kilépés"_cp;
  Run(Keys({kEsc}));
  ui::SetIdleHook(nullptr, 0);
  EXPECT_EQ(lastKey, kEsc);
  EXPECT_NE(during.find("F10-vége Esc-kilépés"_cp), std::string::npos) << during;
  EXPECT_EQ(Row(kWinBottom + 2), before);
}

}  // namespace
}  // namespace lists
