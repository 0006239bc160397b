#include "ui/browse_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "console/key_codes.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/dialog.h"
#include "support/ui_fixture.h"

namespace ui {
namespace {

using namespace testing;
using namespace text::literals;
namespace keys = console::keys;

const platform::InputEvent kEnterKey = Char(keys::kEnter), kEscKey = Char(keys::kEsc),
                           kUpKey = Key(platform::scan::kUp), kDownKey = Key(platform::scan::kDown),
                           kPgUpKey = Key(platform::scan::kPgUp), kPgDnKey = Key(platform::scan::kPgDn),
                           kHomeKey = Key(platform::scan::kHome), kEndKey = Key(platform::scan::kEnd);

std::string Entry(int32_t i) {
  char t[32];
  std::snprintf(t, sizeof t, "Entry %07d", static_cast<int>(i));
  return t;
}

// The window (10, 5)-(50, 16): a page of 10 lines, 39 wide, on rows 6..15.
constexpr int kX1 = 10, kY1 = 5, kX2 = 50, kY2 = 16;

// What the list showed when it last waited: its first line and the line
// drawn selected.
std::string firstShown, selectedShown, bottomShown;
using testing_support::ScreenRow;
void NoteList() {
  firstShown = text::TrimRight(ScreenRow(kY1 + 1, kX1 + 1, kX2 - 1));
  selectedShown.clear();
  for (int y = kY1 + 1; y < kY2; ++y)
    if (platform::CellAttr(platform::CellAt(y, kX1 + 1)) != ResolveColour(ListColour))
      selectedShown = text::TrimRight(ScreenRow(y, kX1 + 1, kX2 - 1));
  bottomShown = ScreenRow(kY2, kX1, kX2);
}

class BrowseListTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    BeforeWaitHook = NoteList;
    console::SetTextAttr(0x1F);
    BaseColour = 0x1F;
  }
  void TearDown() override {
    BeforeWaitHook = nullptr;
    ResetBrowse();
    UiTest::TearDown();
  }
  void Input(const std::vector<platform::InputEvent>& events) {
    for (const auto& e : events) time->At(10, e);
  }
  int32_t Run(NumberedSource& source, int32_t key = 0, const BrowseSearch& search = nullptr) {
    BrowseList(kX1, kY1, kX2, kY2, "Lista", 2, 1, 15, std::ref(source), search, key);
    return key;
  }
  int Beeps() const { return static_cast<int>(std::count(term->Output.begin(), term->Output.end(), '\a')); }
};

TEST_F(BrowseListTest, PagingAndScrolling) {
  std::vector<platform::InputEvent> pgDn12(12, kPgDnKey);
  struct Case {
    int32_t Count, Start;
    std::vector<platform::InputEvent> Input;
    int32_t First, Chosen;
  } cases[] = {
      {100, 0, {kEnterKey}, 1, 1},
      {100, 0, {kPgDnKey, kEnterKey}, 11, 11},
      {100, 0, {kPgDnKey, kPgUpKey, kEnterKey}, 1, 1},
      {100, 0, {kPgDnKey, kDownKey, kPgUpKey, kEnterKey}, 1, 1},  // PgUp selects line 1
      {100, 0, {kPgUpKey, kEnterKey}, 1, 1},                       // nothing before the first
      {100, 0, {kUpKey, kEnterKey}, 1, 1},
      {100, 0, {kEndKey, kEnterKey}, 1, 10},
      {100, 0, {kEndKey, kHomeKey, kEnterKey}, 1, 1},
      {100, 0, {kEndKey, kDownKey, kEnterKey}, 2, 11},             // scrolls one line
      {100, 0, {kPgDnKey, kUpKey, kEnterKey}, 10, 10},             // scrolls back one line
      {100, 0, {kPgDnKey, kUpKey, kUpKey, kEnterKey}, 9, 9},
      {100, 50, {kEnterKey}, 50, 50},                              // starts at the caller's key
      {100, 5, {kPgUpKey, kEnterKey}, 1, 1},                       // 4 before: filled up after them
      {100, 5, {kPgUpKey, kEndKey, kEnterKey}, 1, 10},
      {100, 0, {}, 91, 100},                                       // see below: to the end
      {95, 0, {}, 91, 95},                                         // a short last page
      {5, 0, {kEndKey, kDownKey, kEnterKey}, 1, 5},                // the end is on the page
  };
  for (Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    if (c.Input.empty()) {
      c.Input = pgDn12;
      c.Input.insert(c.Input.end(), {kEndKey, kDownKey, kEnterKey});
    }
    NumberedSource source(c.Count, Entry);
    FillPattern();
    const auto before = Screen();
    Input(c.Input);
    EXPECT_EQ(Run(source, c.Start), c.Chosen);
    EXPECT_EQ(firstShown, Entry(c.First));
    EXPECT_EQ(selectedShown, Entry(c.Chosen));
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(TopWindow, nullptr);
  }
}

TEST_F(BrowseListTest, APageReadsOnlyItsOwnEntries) {
  // The same walk over a small and a very large source costs the same
  // number of calls, and a few per line.
  std::vector<platform::InputEvent> walk;
  for (int i = 0; i < 5; ++i) walk.push_back(kPgDnKey);
  for (int i = 0; i < 15; ++i) walk.push_back(kDownKey);
  for (int i = 0; i < 25; ++i) walk.push_back(kUpKey);
  walk.push_back(kPgUpKey);
  walk.push_back(kEnterKey);
  int64_t calls[2];
  const int32_t sizes[2] = {1000, 1000000};
  for (int i = 0; i < 2; ++i) {
    NumberedSource source(sizes[i], Entry);
    Input(walk);
    // 51..60 after the PgDns, 57..66 after Down (66 selected), 41.. after
    // Up, 31..40 after PgUp.
    EXPECT_EQ(Run(source), 31);
    calls[i] = source.Calls;
  }
  EXPECT_EQ(calls[0], calls[1]);
  EXPECT_LT(calls[1], 200);
}

std::vector<std::string> words;
std::string Word(int32_t i) { return words[static_cast<size_t>(i - 1)]; }

TEST_F(BrowseListTest, TypingFindsEntries) {
  words = {"ablak", "alma", "bab", "egér"_cp, "zab", "őz"_cp, "ébred"_cp, "ég"_cp, "öröm"_cp, "ágy"_cp};
  // In the order of their capitals, as an index over them would keep them.
  std::sort(words.begin(), words.end(),
            [](const std::string& a, const std::string& b) { return text::UpperOem(a) < text::UpperOem(b); });
  ASSERT_EQ(words[6], "ébred"_cp);
  const auto ch = [](std::string_view s) { return Char(static_cast<uint8_t>(s[0])); };
  const platform::InputEvent backspace = Char(keys::kBackspace);
  struct Case {
    std::vector<platform::InputEvent> Input;
    std::string Chosen, ShownSearch;
    int Beeps;
  } cases[] = {
      {{ch("é"_cp), kEnterKey}, "ébred"_cp, "é"_cp, 0},
      {{ch("É"_cp), ch("g"), kEnterKey}, "ég"_cp, "Ég"_cp, 0},
      {{ch("é"_cp), ch("g"), backspace, kEnterKey}, "ébred"_cp, "é"_cp, 0},
      {{ch("e"), kEnterKey}, "egér"_cp, "e", 0},
      {{ch("a"), ch("l"), kEnterKey}, "alma", "al", 0},
      {{ch("ű"_cp), kEnterKey}, "ablak", "", 1},        // past every entry: a beep, no search
      {{ch("á"_cp), ch("ű"_cp), kEnterKey}, "ágy"_cp, "á"_cp, 1},
      {{ch("ö"_cp), kDownKey, kEnterKey}, "ágy"_cp, "", 0},  // Down empties the search
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Chosen);
    NumberedSource source(static_cast<int32_t>(words.size()), Word);
    const int beeps = Beeps();
    Input(c.Input);
    const int32_t key = Run(source);
    ASSERT_GE(key, 1);
    EXPECT_EQ(Word(key), c.Chosen);
    EXPECT_EQ(selectedShown, c.Chosen);
    EXPECT_EQ(Beeps() - beeps, c.Beeps);
    if (c.ShownSearch.empty()) {
      EXPECT_EQ(bottomShown.find_first_not_of("\xc8\xcd\xbc"), std::string::npos) << bottomShown;
    } else {
      // Centred on the bottom border in the frame's swapped colours.
      const size_t at = bottomShown.find(c.ShownSearch);
      ASSERT_NE(at, std::string::npos) << bottomShown;
      const int col = kX1 + static_cast<int>(at);
      EXPECT_EQ(col, kX1 + 1 + (kX2 - 1 - kX1 - 1 - static_cast<int>(c.ShownSearch.size())) / 2);
    }
    EXPECT_EQ(SearchText, c.ShownSearch);
  }
}

TEST_F(BrowseListTest, EmptySourceGivesANotice) {
  NumberedSource source(0, Entry);
  FillPattern();
  const auto before = Screen();
  static bool noticeShown;
  noticeShown = false;
  BeforeWaitHook = [] {
    for (int y = 1; y <= 25; ++y)
      if (Row(y).find("Nincs!") != std::string::npos) noticeShown = true;
  };
  Input({kEnterKey});
  EXPECT_EQ(Run(source, 7), 0);
  EXPECT_TRUE(noticeShown);
  EXPECT_EQ(Screen(), before);
}

std::string Coloured(int32_t i) { return i == 2 ? "N\x01piros sor" : Entry(i); }

TEST_F(BrowseListTest, AByteOneColoursTheLine) {
  NumberedSource source(3, Coloured);
  static std::string row;
  static uint8_t first, last;
  BeforeWaitHook = [] {
    row = Row(kY1 + 2, kX1 + 1, kX1 + 12);
    first = AttrAt(kX1 + 1, kY1 + 2);
    last = AttrAt(kX2 - 1, kY1 + 2);
  };
  Input({kEnterKey});
  Run(source);
  EXPECT_EQ(row, "N piros sor ");
  EXPECT_EQ(first, 0x4E);
  EXPECT_EQ(last, 0x4E);
}

TEST_F(BrowseListTest, ShowHalf) {
  NumberedSource source(3, [](int32_t i) { return std::string(30, 'a') + std::string(20, 'b') + Entry(i); });
  Input({Key(platform::scan::kRight), kEnterKey});
  Run(source);
  // The last 39 characters.
  EXPECT_EQ(firstShown, std::string(6, 'a') + std::string(20, 'b') + Entry(1));
  EXPECT_EQ(ShowHalf, '2');
  Input({Key(platform::scan::kLeft), kEnterKey});
  Run(source);
  EXPECT_EQ(firstShown, std::string(30, 'a') + std::string(9, 'b'));
  EXPECT_EQ(ShowHalf, '1');
}

TEST_F(BrowseListTest, Marking) {
  MarkingOn = 1;
  NumberedSource source(20, Entry);
  static std::string rows[3];
  BeforeWaitHook = [] {
    NoteList();
    for (int i = 0; i < 3; ++i) rows[i] = Row(kY1 + 1 + i, kX1 + 1, kX2 - 1);
  };
  // j on line 1 and line 2 (the selection moves down after each), back up,
  // j again removes line 2's mark; Esc asks, "Vissza" keeps the list open.
  Input({Char('j'), Char('J'), kUpKey, Char('j'), kEscKey, Char('v'), kEnterKey});
  EXPECT_EQ(Run(source), 3);
  EXPECT_EQ(MarkedKeys, "00000001;");
  EXPECT_EQ(rows[0][29], '+');
  EXPECT_EQ(rows[1][29], ' ');
  EXPECT_NE(bottomShown.find("J-jelöl"_cp), std::string::npos);
  // "Tényleg" leaves and forgets the marks.
  Input({kEscKey, Char('t')});
  EXPECT_EQ(Run(source, 5), 0);
  EXPECT_EQ(MarkedKeys, "");
}

TEST_F(BrowseListTest, SearchDialogAndF9) {
  NumberedSource source(100, Entry);
  int asked = 0;
  const BrowseSearch search = [&](int32_t& key) {
    ++asked;
    key = 42;
    return asked == 1;  // found the first time only
  };
  static int32_t f9Key;
  f9Key = 0;
  BrowseF9 = [](int32_t key) { f9Key = key; };
  Input({Char('k'), kDownKey, Char('K'), Key(platform::scan::kF1 + 8), Char('x'), kEnterKey});
  EXPECT_EQ(Run(source, 0, search), 43);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(f9Key, 43);
  EXPECT_EQ(firstShown, Entry(42));
  EXPECT_NE(bottomShown.find("K-keresés"_cp), std::string::npos);
  EXPECT_TRUE(SearchText.empty());  // x is no search character with a search dialog
}

TEST_F(BrowseListTest, Mouse) {
  WithMouse();
  NumberedSource source(20, Entry);
  // A click on line 3 selects it; a double click on line 5 chooses it.
  time->At(10, Press(20, kY1 + 3));
  time->At(10, Release(20, kY1 + 3));
  time->At(10, Char(keys::kEnter));
  EXPECT_EQ(Run(source), 3);
  time->At(300, Press(20, kY1 + 5));
  time->At(10, Release(20, kY1 + 5));
  time->At(100, Press(20, kY1 + 5));
  time->At(10, Release(20, kY1 + 5));
  EXPECT_EQ(Run(source), 5);
}

}  // namespace
}  // namespace ui
