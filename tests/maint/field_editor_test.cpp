/*
 * Drives EditField on the headless terminal with scripted keys and mouse events. It checks the
 * text handed back, the key that ended editing, the beeps and what the box showed. Switches sets
 * the globals UpperInput, LeaveAtEdges and InsertDefault before each table row, and FieldCase rows
 * are replayed through one loop. Idle hooks given to ui::SetIdleHook sample the box, its colour or
 * the cursor column while the editor waits. The hooks capture nothing, so they report through
 * static variables, and each test clears its hook with SetIdleHook(nullptr, 0). guard->At
 * schedules each event after a delay, so inputs arrive one at a time.
 */
#include "maint/field_editor.h"

#include <gtest/gtest.h>

#include "maint/editor_fixture.h"
#include "text/literal.h"

namespace maint {
namespace {

using namespace console::keys;
using namespace text::literals;
using testing::EditorTest;
using testing::EventOf;

// Every field box starts at column 10 of row 5, and the screen checks address cells relative to
// these two values.
constexpr int kColumn = 10, kRow = 5;

class FieldEditorTest : public EditorTest {
 protected:
  // Both ends are inclusive: a width of 5 from column 10 covers columns 10 to 14.
  std::string BoxText(int width, int from = kColumn) { return Row(kRow, from, from + width - 1); }
};

// The three editor settings a table row runs under; by default it upper-cases input, stays in the
// field at its edges and starts in overwrite state.
struct Switches {
  bool Upper = true, Leave = false, Insert = false;
};

// One scripted edit: kind letter, width, decimals, sign place and picture as passed to EditField,
// then the starting text, the keys typed, and the expected text, ending key and beep count.
struct FieldCase {
  const char* Name;
  char Kind;
  int Width;
  int Decimals;
  bool Sign;
  std::string Picture;
  std::string Start;
  std::vector<uint8_t> Keys;
  std::string Want;
  uint8_t WantKey;
  int Beeps = 0;
  Switches Editing = {};
};

TEST_F(FieldEditorTest, KeysByKind) {
  // leave lets the cursor leave the field at its edges, insert starts in insert state, and lower
  // keeps letters as typed; every other row uses the defaults of Switches.
  const Switches leave{true, true, false};
  const Switches insert{true, false, true};
  const Switches lower{false, false, false};
  const FieldCase cases[] = {
      // text fields
      {"a letter first replaces the text", 'C', 5, 0, false, "", "AB", {'x', kEnter}, "X    ", kEnter},
      {"Right first keeps it", 'C', 5, 0, false, "", "AB", {kRight, 'x', kEnter}, "AX   ", kEnter},
      {"a digit first replaces it too", 'C', 5, 0, false, "", "AB", {'7', kEnter}, "7    ", kEnter},
      {"a sign first does not", 'C', 5, 0, false, "", "AB", {'-', kEnter}, "-B   ", kEnter},
      {"typing past the width beeps", 'C', 3, 0, false, "", "", {'a', 'b', 'c', 'd', kEnter}, "ABC", kEnter, 1},
      {"Backspace at the start beeps", 'C', 5, 0, false, "", "AB", {kBackspace, kEnter}, "AB   ", kEnter, 1},
      {"Backspace removes the one before", 'C', 5, 0, false, "", "ABC", {kEnd, kBackspace, kBackspace, kEnter}, "A    ", kEnter},
      {"Del at the start", 'C', 5, 0, false, "", "ABC", {kDel, kEnter}, "BC   ", kEnter},
      {"Del at the end does nothing", 'C', 5, 0, false, "", "ABC", {kEnd, kDel, kEnter}, "ABC  ", kEnter},
      {"Ctrl+Y cuts to the end", 'C', 5, 0, false, "", "ABCD", {kRight, kCtrlY, kEnter}, "A    ", kEnter},
      {"Right at the end appends a blank", 'C', 5, 0, false, "", "AB", {kEnd, kRight, 'c', kEnter}, "AB C ", kEnter},
      {"Right at the full end beeps", 'C', 2, 0, false, "", "AB", {kEnd, kRight, kEnter}, "AB", kEnter, 1},
      {"Left at the start beeps", 'C', 5, 0, false, "", "AB", {kLeft, kEnter}, "AB   ", kEnter, 1},
      {"Home goes back", 'C', 5, 0, false, "", "ABC", {kEnd, kHome, 'x', kEnter}, "XBC  ", kEnter},
      {"Ins inserts a blank in overwrite state", 'C', 3, 0, false, "", "ABC", {kIns, kEnter}, " AB", kEnter},
      {"insert state, full text: the last character goes", 'C', 3, 0, false, "", "ABC", {kHome, 'x', kEnter}, "XAB", kEnter, 0, insert},
      {"Ins toggles the insert state", 'C', 3, 0, false, "", "ABC", {kIns, kHome, 'x', kEnter}, "XBC", kEnter, 0, insert},
      {"insert state, cursor at the width", 'C', 3, 0, false, "", "ABC", {kEnd, 'x', kEnter}, "ABC", kEnter, 1, insert},
      {"lower case stays with UpperInput off", 'C', 3, 0, false, "", "", {'a', 0xA0, kEnter}, "a\xA0 ", kEnter, 0, lower},
      {"accented letters are upper-cased", 'C', 3, 0, false, "", "", {0xA0, 0x82, kEnter}, "\xB5\x90 ", kEnter},
      {"0x93 and 0x96 first empty the text, upper-cased", 'C', 3, 0, false, "", "XYZ", {0x93, 0x96, kEnter}, "\xE2\x95 ", kEnter},
      {"0x96 inside a text", 'C', 3, 0, false, "", "AB", {kEnd, 0x96, kEnter}, "AB\x95", kEnter},
      {"a slash first begins a new text", 'C', 6, 0, false, "", "XYZW", {'/', 's', kEnter}, "/S    ", kEnter},
      {"a slash inside a text", 'C', 4, 0, false, "", "12", {kEnd, '/', 'a', kEnter}, "12/A", kEnter},
      {"Esc ends too (the text still normalised)", 'C', 4, 0, false, "", "AB", {kRight, 'x', kEsc}, "AX  ", kEsc},
      {"an exit key first keeps the text", 'C', 4, 0, false, "", "AB", {kTab}, "AB  ", kTab},
      // leaving at the edges
      {"Left at the start leaves with Up", 'C', 5, 0, false, "", "AB", {kLeft}, "AB   ", kUp, 0, leave},
      {"Right reaching the end leaves with Enter", 'C', 5, 0, false, "", "AB", {kRight, kRight}, "AB   ", kEnter, 0, leave},
      {"typing the last place leaves", 'C', 2, 0, false, "", "", {'a', 'b'}, "AB", kEnter, 0, leave},
      {"Left inside the text only moves", 'C', 5, 0, false, "", "AB", {kEnd, kLeft, 'x', kEnter}, "AX   ", kEnter, 0, leave},
      {"yes/no: Right moves within the answer", 'B', 1, 0, false, "", "N", {kRight, 'i', kEnter}, "I", kEnter, 0, leave},
      {"yes/no: Right past its end leaves", 'B', 1, 0, false, "", "N", {kRight, kRight, kRight, kRight}, "N", kEnter, 0, leave},
      {"yes/no: Left back to the start, then leaves", 'B', 1, 0, false, "", "I", {kRight, kLeft, kLeft}, "I", kUp, 0, leave},
      {"three-state: Right leaves", 'O', 1, 0, false, "", "?", {kRight}, "?", kEnter, 0, leave},
      {"yes/no without leaving: Right walks, then beeps", 'B', 1, 0, false, "", "I", {kRight, kRight, kRight, kRight, kRight, 'n', kEnter}, "N", kEnter, 1},
      // yes/no and three-state
      {"I answers yes", 'B', 1, 0, false, "", "N", {'i', kEnter}, "I", kEnter},
      {"N answers no", 'B', 1, 0, false, "", "I", {'N', kEnter}, "N", kEnter},
      {"other letters beep", 'B', 1, 0, false, "", "N", {'x', '1', kDel, kEnter}, "N", kEnter, 3},
      {"byte 1 is yes", 'B', 1, 0, false, "", "\x01", {kEnter}, "I", kEnter},
      {"three-state takes ?", 'O', 1, 0, false, "", "I", {'?', kEnter}, "?", kEnter},
      {"three-state takes n", 'O', 1, 0, false, "", "?", {'n', kEnter}, "N", kEnter},
      {"three-state refuses x", 'O', 1, 0, false, "", "?", {'x', kEnter}, "?", kEnter, 1},
      // dates and codes
      {"a date through its picture", 'D', 8, 0, false, "####.##.##", "", {'2', '0', '2', '6', '0', '1', '3', '1', kEnter}, "20260131", kEnter},
      {"a digit first replaces a date", 'D', 8, 0, false, "####.##.##", "20260131", {'1', kEnter}, "1       ", kEnter},
      {"a date refuses letters and signs", 'D', 8, 0, false, "####.##.##", "", {'2', 'x', '.', '/', kEnter}, "2       ", kEnter, 3},
      {"a date refuses a ninth digit", 'D', 8, 0, false, "####.##.##", "2026013", {kEnd, '1', '9', kEnter}, "20260131", kEnter, 1},
      {"Ins puts a 0 into a code", 'N', 5, 0, false, "", "123", {kIns, kEnter}, "01230", kEnter},
      {"a code is padded with zeros", 'N', 5, 0, false, "", "123", {kEnter}, "12300", kEnter},
      {"Del in a code", 'N', 4, 0, false, "@@-@@", "1234", {kRight, kRight, kDel, kEnter}, "1240", kEnter},
      // numbers
      {"a calculator entry with decimals", 'S', 5, 2, false, "###.##", "", {'1', '2', '3', ',', '4', '5', kEnter}, "12345", kEnter},
      {"the default picture", 'S', 5, 2, false, "", "00000", {'1', '2', '.', '5', kEnter}, "01250", kEnter},
      {"a sign place", 'S', 5, 2, true, "", "0000+", {'1', '2', '-', kEnter}, "1200-", kEnter},
      {"no sign place: minus beeps", 'S', 4, 0, false, "", "0000", {'7', '-', kEnter}, "0007", kEnter, 1},
      {"an unchanged value stays", 'S', 5, 2, true, "", "0123-", {kEnter}, "0123-", kEnter},
  };
  // Each row sets all three settings itself, so no row inherits another's state, and the output is
  // cleared so that Beeps() is compared per row.
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.Name);
    UpperInput = c.Editing.Upper;
    LeaveAtEdges = c.Editing.Leave;
    InsertDefault = c.Editing.Insert;
    term->Output.clear();
    Type(c.Keys);
    std::string text = c.Start;
    uint8_t key = 0;
    // key receives the key that ended editing; with leave on this can be kUp or kEnter even when
    // neither was typed, as in the edge rows.
    EditField(text, c.Kind, c.Width, c.Decimals, c.Sign, c.Picture, kColumn, kRow, StandardExits(), key);
    EXPECT_EQ(text, c.Want);
    EXPECT_EQ(key, c.WantKey);
    EXPECT_EQ(Beeps(), c.Beeps);
  }
}

TEST_F(FieldEditorTest, BoxShowsTheEditAndThenTheStoredForm) {
  const struct {
    char kind;
    int width;
    int decimals;
    bool sign;
    std::string picture;
    std::string start;
    std::string during;  // after the first key (Right)
    std::string after;
  } cases[] = {
      {'B', 1, 0, false, "", "I", "Igen", "Igen"},
      {'B', 1, 0, false, "X", "N", "N", "N"},
      {'D', 8, 0, false, "####.##.##", "20260131", "2026.01.31", "2026.01.31"},
      {'D', 8, 0, false, "####.##.##", "2026", "2026.  .  ", "2026.  .  "},
      {'C', 6, 0, false, "", "AB", "AB    ", "AB    "},
      {'S', 5, 2, false, "###.##", "00123", "  1.23", "  1.23"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start + " " + c.picture);
    // The box is as wide as the displayed form, not the field: a yes/no field of width 1 shows
    // four characters, and an 8-digit date shows ten with its dots.
    const int box = static_cast<int>(c.during.size());
    ui::KeySet exits = Exits({kEsc});
    std::string text = c.start;
    uint8_t key = 0;
    // What the box shows while the editor waits, seen from the idle hook.
    static std::string seen;
    // These are static so the capture-free hook can write them; seen is cleared for each case
    // because it keeps its value across iterations.
    static int seenWidth;
    seen.clear();
    seenWidth = box;
    // The hook stores only the first row it sees, which is the box after the scripted Right.
    ui::SetIdleHook([] { if (seen.empty()) seen = Row(kRow, kColumn, kColumn + seenWidth - 1); }, 1);
    Type({kRight});
    // Esc comes 500 ms later, after the hook has sampled, and is the only exit in this case's set,
    // so it ends the edit.
    guard->At(500, EventOf(kEsc));
    // This is the attribute in force before editing, which the box must return to once editing
    // ends.
    const uint8_t attr = console::GetTextAttr();
    EditField(text, c.kind, c.width, c.decimals, c.sign, c.picture, kColumn, kRow, exits, key);
    ui::SetIdleHook(nullptr, 0);
    EXPECT_EQ(seen, c.during);
    EXPECT_EQ(BoxText(box), c.after);
    EXPECT_EQ(AttrAt(kColumn, kRow), attr);  // the final box is in the normal colour
  }
}

// With 0 in the exit set the text is handed back as edited and the editor
// draws nothing at its end: the box must already show the last character.
TEST_F(FieldEditorTest, FieldLeftByItsLastCharacterShowsIt) {
  LeaveAtEdges = true;
  Type({'a', 'b'});
  ui::KeySet exits = StandardExits();
  exits.set(kNoKey);
  std::string text;
  uint8_t key = 0;
  EditField(text, 'C', 2, 0, false, "", kColumn, kRow, exits, key);
  EXPECT_EQ(text, "AB");
  EXPECT_EQ(key, kEnter);
  // The screen is read after EditField returns, so this checks what was drawn when the second
  // character was typed.
  EXPECT_EQ(BoxText(2), "AB");
}

// In insert state a full text loses its last character to each one typed:
// it never grows past the field's width. With 0 in the exit set the text
// comes back as edited (not cut to the width), so a longer one would show.
TEST_F(FieldEditorTest, InsertStateNeverGrowsTheTextPastItsWidth) {
  InsertDefault = true;
  const struct {
    const char* Name;
    int Width;
    int Decimals;  // > 0: a box that narrow scrolling over the text
    std::string Start;
    std::vector<uint8_t> Keys;
    std::string Want;
  } cases[] = {
      {"at the start", 3, 0, "ABC", {kHome, 'x', kEnter}, "XAB"},
      {"two in the middle", 4, 0, "ABCD", {kHome, kRight, 'x', 'y', kEnter}, "AXYB"},
      {"not yet full", 4, 0, "AB", {kHome, 'x', 'y', 'z', kEnter}, "XYZA"},
      {"a scrolling text", 6, 3, "ABCDEF", {kHome, 'x', 'y', kEnter}, "XYABCD"},
  };
  // With kNoKey among the exits the text is not cut to the width, so any growth would show. For
  // example, in "not yet full" AB becomes XAB, then XYAB, and z pushes B off, giving XYZA.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Type(c.Keys);
    ui::KeySet exits = StandardExits();
    exits.set(kNoKey);
    std::string text = c.Start;
    uint8_t key = 0;
    EditField(text, 'C', c.Width, c.Decimals, false, "", kColumn, kRow, exits, key);
    EXPECT_EQ(text, c.Want);
    EXPECT_EQ(key, kEnter);
  }
}

TEST_F(FieldEditorTest, BoxIsDrawnInSwappedColours) {
  console::SetTextAttr(0x1E);
  static uint8_t during = 0;
  // Samples the first cell's attribute while the editor waits; it must be the swapped form of
  // 0x1E, and the plain 0x1E must be back after the edit.
  ui::SetIdleHook([] { during = AttrAt(kColumn, kRow); }, 1);
  guard->At(500, EventOf(kEnter));
  std::string text = "AB";
  uint8_t key = 0;
  EditField(text, 'C', 4, 0, false, "", kColumn, kRow, StandardExits(), key);
  ui::SetIdleHook(nullptr, 0);
  EXPECT_EQ(during, ui::SwapColours(0x1E));
  EXPECT_EQ(AttrAt(kColumn, kRow), 0x1E);
}

TEST_F(FieldEditorTest, CursorStepsOverThePicturesFixedCharacters) {
  static std::vector<int> columns;
  columns.clear();
  // Records the cursor's screen column each time the editor waits for input.
  ui::SetIdleHook([] { columns.push_back(console::CursorScreenColumn()); }, 1);
  // One key at a time, so that the idle hook sees every cursor position.
  for (uint8_t k : {'2', '0', '2', '6', '0'}) guard->At(100, EventOf(k));
  guard->At(100, EventOf(kEnter));
  std::string text;
  uint8_t key = 0;
  EditField(text, 'D', 8, 0, false, "####.##.##", kColumn, kRow, StandardExits(), key);
  ui::SetIdleHook(nullptr, 0);
  // Consecutive duplicates are dropped, since the hook may run several times at one position.
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
  // After four digits the cursor skips kColumn + 4, the picture's first dot, and lands on kColumn
  // + 5. The fifth digit takes it to kColumn + 6.
  const std::vector<int> want = {kColumn, kColumn + 1, kColumn + 2, kColumn + 3,
                                 kColumn + 5,  // over the first dot
                                 kColumn + 6};
  EXPECT_EQ(columns, want);
  // The three unfilled places come back as blanks, and the picture's dots are not stored.
  EXPECT_EQ(text, "20260   ");
}

TEST_F(FieldEditorTest, LongTextScrollsThroughANarrowerBox) {
  // 40 characters seen through a box of 20.
  std::vector<uint8_t> keys;
  // Types the 21 letters A to U, one more than the 20-cell box holds, so the last letter forces a
  // scroll.
  for (int i = 0; i < 21; ++i) keys.push_back(static_cast<uint8_t>('A' + i));
  Type(keys);
  // Home and Enter come 500 ms after the typing, so the hook records the scrolled window before
  // Home.
  guard->At(500, EventOf(kHome));
  guard->At(500, EventOf(kEnter));
  std::string text;
  uint8_t key = 0;
  // The marker left of the box, the box, and the marker right of it, each
  // time they changed while the editor waited.
  static std::vector<std::string> seen;
  seen.clear();
  ui::SetIdleHook([] {
    // Reads from one column left of the box to one right of it, 22 cells, so both markers are
    // included.
    const std::string now = Row(kRow, kColumn - 1, kColumn + 20);
    if (seen.empty() || seen.back() != now) seen.push_back(now);
  }, 1);
  // Width 40 with Decimals 20: for a text field the decimals give the box width, so 40 characters
  // are edited through 20 cells.
  EditField(text, 'C', 40, 20, false, "", kColumn, kRow, StandardExits(), key);
  ui::SetIdleHook(nullptr, 0);
  // Typing the 21st character moved the window by one; Home went back.
  const std::vector<std::string> want = {"\x11" "BCDEFGHIJKLMNOPQRSTU ",
                                         " ABCDEFGHIJKLMNOPQRST\x10"};
  EXPECT_EQ(seen, want);
  // The returned text is padded to the full width: 21 letters plus 19 blanks make 40.
  EXPECT_EQ(text, "ABCDEFGHIJKLMNOPQRSTU" + std::string(19, ' '));
  // At the end the box shows the first 20 characters and the markers are gone.
  EXPECT_EQ(BoxText(20), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(Row(kRow, kColumn - 1, kColumn - 1), " ");
  EXPECT_EQ(Row(kRow, kColumn + 20, kColumn + 20), " ");
}

TEST_F(FieldEditorTest, ScrolledWindowFollowsTheCursorBack) {
  // Ten characters through a box of five: End scrolls to the last five;
  // Backspace and Left at the box's left edge scroll back by one.
  for (uint8_t k : {kEnd, kBackspace, kBackspace, kBackspace, kBackspace, kBackspace, kBackspace,
                    kLeft, kLeft, kHome})
    guard->At(100, EventOf(k));
  guard->At(100, EventOf(kEnter));
  static std::vector<std::string> seen;
  seen.clear();
  ui::SetIdleHook([] {
    const std::string now = Row(kRow, kColumn - 1, kColumn + 5) + "@" +
                            std::to_string(console::CursorScreenColumn() - kColumn);
    if (seen.empty() || seen.back() != now) seen.push_back(now);
  }, 1);
  std::string text = "ABCDEFGHIJ";
  uint8_t key = 0;
  // Ten characters are edited in a field of width 40 through a box of five cells.
  EditField(text, 'C', 40, 5, false, "", kColumn, kRow, StandardExits(), key);
  ui::SetIdleHook(nullptr, 0);
  // marker, box, marker @ the cursor's offset in the box
  const std::vector<std::string> want = {
      " ABCDE\x10@0",                    // the start
      "\x11" "FGHIJ @5",                 // End
      "\x11" "FGHI  @4", "\x11" "FGH   @3", "\x11" "FG    @2", "\x11" "F     @1",
      "\x11" "E     @1",                 // Backspace at the edge: back by one
      "\x11" "D     @1",
      "\x11" "D     @0",                 // Left to the edge
      "\x11" "CD    @0",                 // Left at the edge: back by one
      " ABCD  @0",                        // Home
  };
  EXPECT_EQ(seen, want);
  // Six Backspaces from the end removed J down to E, leaving ABCD padded with blanks to 40.
  EXPECT_EQ(text, "ABCD" + std::string(36, ' '));
}

TEST_F(FieldEditorTest, ExitMemberZeroKeepsTheEditForm) {
  const struct {
    char kind;
    int width;
    std::string start, withZero, without;
  } cases[] = {
      {'B', 1, "I", "Igen", "I"},
      {'C', 5, "AB   ", "AB", "AB   "},
      {'N', 5, "12", "12", "12000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    uint8_t key = 0;
    std::string text = c.start;
    Type({kEnter});
    // With kNoKey among the exits the text comes back in edit form: a yes/no field's display word,
    // a text without trailing blanks, a code without zero padding.
    EditField(text, c.kind, c.width, 0, false, "", kColumn, kRow, Exits({kNoKey, kEnter}), key);
    EXPECT_EQ(text, c.withZero);
    text = c.start;
    Type({kEnter});
    // Without kNoKey the text comes back in stored form: the single answer letter, the text padded
    // to its width, or the code filled with zeros to 5 places.
    EditField(text, c.kind, c.width, 0, false, "", kColumn, kRow, Exits({kEnter}), key);
    EXPECT_EQ(text, c.without);
  }
}

TEST_F(FieldEditorTest, MouseClicks) {
  WithMouse();
  using ui::testing::Press;
  using ui::testing::Release;
  struct {
    const char* name;
    char kind;
    std::string picture;
    std::string start;
    std::vector<platform::InputEvent> input;
    std::string want;
    uint8_t wantKey;
  } cases[] = {
      {"a click places the cursor", 'C', "", "ABCDEF",
       {Press(kColumn + 3, kRow), Release(kColumn + 3, kRow), EventOf('x'), EventOf(kEnter)},
       "ABCXEF    ", kEnter},
      {"a click past the text goes to its end", 'C', "", "AB",
       {Press(kColumn + 7, kRow), Release(kColumn + 7, kRow), EventOf('x'), EventOf(kEnter)},
       "ABX       ", kEnter},
      {"a click on a fixed character goes to the next place", 'D', "####.##.##", "20260131",
       {Press(kColumn + 4, kRow), Release(kColumn + 4, kRow), EventOf('1'), EventOf(kEnter)},
       "20261131", kEnter},
      {"a double click toggles yes/no", 'B', "", "N",
       {Press(kColumn + 1, kRow), Release(kColumn + 1, kRow), Press(kColumn + 1, kRow),
        Release(kColumn + 1, kRow), EventOf(kEnter)},
       "I", kEnter},
      // (last: the editor ends at the press, and its release is left over)
      {"a click outside is Enter", 'C', "", "AB",
       {Press(kColumn + 30, kRow), Release(kColumn + 30, kRow)}, "AB        ", kEnter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Apart from the previous case's clicks, so that none makes a double click.
    guard->At(500, c.input.front());
    // The rest of a case's events follow 10 ms apart, close enough for the repeated press in the
    // yes/no case to count as a double click.
    for (size_t i = 1; i < c.input.size(); ++i) guard->At(10, c.input[i]);
    std::string text = c.start;
    uint8_t key = 0;
    // Width 1 for yes/no, 8 with the date picture and 10 otherwise. In the date case a click on
    // offset 4, the dot, moves to the fifth digit, so typing 1 gives 20261131.
    EditField(text, c.kind, c.kind == 'B' ? 1 : c.picture.empty() ? 10 : 8, 0, false, c.picture,
              kColumn, kRow, StandardExits(), key);
    EXPECT_EQ(text, c.want);
    EXPECT_EQ(key, c.wantKey);
  }
}

TEST_F(FieldEditorTest, DoubleClickAnswersF1WhenItIsAnExitKey) {
  WithMouse();
  using ui::testing::Press;
  using ui::testing::Release;
  for (const auto& e : {Press(kColumn, kRow), Release(kColumn, kRow), Press(kColumn, kRow),
                        Release(kColumn, kRow)})
    guard->At(10, e);
  std::string text = "N";
  uint8_t key = 0;
  // The double click ends the field with F1 instead of toggling the answer, so the text stays N.
  EditField(text, 'B', 1, 0, false, "", kColumn, kRow, Exits({kEnter, kF1}), key);
  EXPECT_EQ(key, kF1);
  EXPECT_EQ(text, "N");
}

TEST_F(FieldEditorTest, CopyShowsTheTextOnlyWhenTheClipboardTookIt) {
  // Success: the notice takes the first Enter, the field the second.
  guard->At(1, EventOf(kCtrlIns));
  guard->At(500, EventOf(kEnter));
  guard->At(500, EventOf(kEnter));
  std::string text = "\xB5RV\xD6Z  ";  // ÁRVÍZ
  uint8_t key = 0;
  static std::string notice;
  // Scans every row for the notice's word and keeps that row with the next, so both the heading
  // and the copied text can be checked.
  ui::SetIdleHook([] {
    for (int r = 1; r <= 25; ++r)
      if (Row(r).find("tartalma") != std::string::npos) notice = Row(r) + Row(r + 1);
  }, 1);
  EditField(text, 'C', 7, 0, false, "", kColumn, kRow, StandardExits(), key);
  // The field holds code-page bytes while the clipboard holds UTF-8; the trailing blanks are not
  // copied.
  EXPECT_EQ(clipboard->Text, "ÁRVÍZ");
  EXPECT_NE(notice.find("V\xA0g\xA2lap tartalma:"), std::string::npos) << notice;
  EXPECT_NE(notice.find("\xB5RV\xD6Z"), std::string::npos) << notice;
  // Reported stays false, so the editor never waited for more keys than were scripted.
  EXPECT_FALSE(guard->Reported);

  // Failure: no notice, so the first Enter already ends the field.
  clipboard->Fail = true;
  notice.clear();
  guard->At(1, EventOf(kCtrlIns));
  guard->At(500, EventOf(kEnter));
  EditField(text, 'C', 7, 0, false, "", kColumn, kRow, StandardExits(), key);
  ui::SetIdleHook(nullptr, 0);
  EXPECT_EQ(key, kEnter);
  EXPECT_EQ(notice.find("tartalma"), std::string::npos);
  // Puts counts both copy attempts, the failed one included.
  EXPECT_EQ(clipboard->Puts, 2);
}

TEST_F(FieldEditorTest, PasteReplacesTheTextByKind) {
  const struct {
    char kind;
    int width;
    std::string picture;
    std::string clip;
    std::string want;
    int beeps;
  } cases[] = {
      {'C', 8, "", "tükör", "T\x9AK\x99R   ", 0},           // upper-cased, code page 852
      {'C', 4, "", "first line\nsecond", "FIRS", 0},       // one line, cut to the width
      {'C', 4, "", "a\tb", "A B ", 0},                     // control characters become blanks
      {'D', 8, "####.##.##", "2026.01.31", "20260131", 0},  // digits only
      {'D', 8, "####.##.##", "tomorrow", "        ", 1},    // nothing of it fits
      {'B', 1, "", "igen", "I", 0},
      {'C', 4, "", "", "AB  ", 0},                          // an empty clipboard changes nothing
      {'C', 5, "", "\xE2\x82\xAC\xE2\x80\x9C" "x", "?\"X  ", 0},  // euro sign, typographic quote
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip);
    clipboard->Text = c.clip;
    term->Output.clear();
    // Paste is followed at once by Enter, so the text is checked exactly as the paste left it.
    Type({kPaste, kEnter});
    // Each kind starts from its own text, which the empty-clipboard row shows is kept when nothing
    // is pasted.
    std::string text = c.kind == 'B' ? "N" : c.kind == 'D' ? "" : "AB";
    uint8_t key = 0;
    EditField(text, c.kind, c.width, 0, false, c.picture, kColumn, kRow, StandardExits(), key);
    EXPECT_EQ(text, c.want);
    EXPECT_EQ(Beeps(), c.beeps);
  }
}

TEST_F(FieldEditorTest, PasteThenTypingStartsAtTheFront) {
  clipboard->Text = "abc";
  Type({kPaste, 'x', kEnter});
  std::string text;
  uint8_t key = 0;
  EditField(text, 'C', 5, 0, false, "", kColumn, kRow, StandardExits(), key);
  // After a paste the cursor is at the front in overwrite state, so x replaces the first pasted
  // letter: abc becomes XBC, padded to 5.
  EXPECT_EQ(text, "XBC  ");
}

}  // namespace
}  // namespace maint
