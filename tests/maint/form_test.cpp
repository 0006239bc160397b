#include "maint/form.h"

#include <gtest/gtest.h>

#include "maint/form_fixture.h"
#include "support/headless_screen.h"
#include "text/literal.h"
#include "ui/events.h"

namespace maint {
namespace {

using namespace text::literals;
using namespace std::string_literals;
using testing::FormTest;
namespace k = console::keys;

// What the change procedure saw: the focused field's label at every
// code 99, and every call as "code:text".
struct Seen {
  std::vector<std::string> FocusAtExit;
  std::vector<std::string> Calls;
  int KeepOpen = 0;  // code 99 calls to answer with key 0
} seen;

void Record(Form& form, int code, std::string& t, uint8_t& key) {
  seen.Calls.push_back(std::to_string(code) + ":" + t);
  if (code == 99) {
    seen.FocusAtExit.push_back(form.CurrentField ? form.CurrentField->Label : "-");
    if (seen.KeepOpen > 0) {
      --seen.KeepOpen;
      key = 0;
    }
  }
}

bool ScreenHas(std::string_view s) { return testing_support::ScreenHolds(s); }

const ui::KeySet kNoKeys;
const std::vector<std::string> kNoChoices;

class FormRunTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    seen = Seen{};
  }
  // Inside of a form at (10, 5): a field's (1, 1) is the screen's (11, 6).
  static constexpr int kLeft = 11, kTop = 6;
};

// Three check boxes of group 5, a text field, then a check box of its own.
void GroupedForm(Form& f) {
  f.AddCheckBox("c1", 5, 0, 2, 1, "egy", 0);
  f.AddCheckBox("c2", 5, 0, 2, 2, "kettő"_cp, 0);
  f.AddCheckBox("c3", 5, 0, 2, 3, "három"_cp, 0);
  f.AddField("nev", 0, 0, 2, 4, 'C', 10, "", kNoChoices, false, kNoKeys, "Anna", 0);
  f.AddCheckBox("c4", 0, 0, 2, 5, "négy"_cp, 0);
}

TEST_F(FormRunTest, FocusMovesByTheRulesOfGroups) {
  struct Case {
    std::vector<uint8_t> Keys;
    std::string Focus;
  } cases[] = {
      {{}, "c1"},                                   // the first tab stop
      {{k::kTab}, "nev"},                           // a run of one group is one stop
      {{k::kTab, k::kTab}, "c4"},
      {{k::kTab, k::kTab, k::kTab}, "c1"},          // no default button: wraps
      {{k::kTab, k::kShiftTab}, "c3"},              // entered at the end one comes from
      {{k::kShiftTab}, "c4"},                       // backwards wraps to the last
      {{k::kDown, k::kDown}, "c3"},                 // arrows visit every field
      {{k::kUp}, "c4"},                             // and wrap once
      {{k::kDown, k::kDown, k::kDown, k::kDown, k::kDown}, "c1"},
      {{k::kEnter, k::kEnter}, "c3"},               // Enter walks every field
  };
  for (const Case& c : cases) {
    seen = Seen{};
    Form form("Teszt", 10, 5, 70, 20, "", Record);
    GroupedForm(form);
    for (uint8_t key : c.Keys) Keys({key});
    Keys({k::kF10});
    EXPECT_EQ(form.RunForm(), k::kF10);
    ASSERT_EQ(seen.FocusAtExit.size(), 1u);
    EXPECT_EQ(seen.FocusAtExit[0], c.Focus) << ::testing::PrintToString(c.Keys);
  }
}

TEST_F(FormRunTest, SwitchedOffFieldsAndUnselectedRadiosAreSkipped) {
  Form form("Teszt", 10, 5, 70, 20, "", Record);
  form.AddCheckBox("a", 0, 0, 2, 1, "a", 0);
  form.AddRadioButton("r1", 3, 0, 2, 2, "r1", 0);
  form.AddRadioButton("r2", 3, 0, 2, 3, "r2", 1);
  form.AddRadioButton("r3", 3, 0, 2, 4, "r3", 0);
  form.AddCheckBox("b", 0, 0, 2, 5, "b", 0);
  form.EnableField(false, "b", false);
  form.AddCheckBox("c", 0, 0, 2, 6, "c", 0);
  // Tab: the selected radio button only, then past the switched-off b.
  Keys({k::kTab, k::kF10});
  form.RunForm();
  Keys({k::kTab, k::kTab, k::kF10});
  form.RunForm();
  // Enter skips the radio buttons that are not selected too.
  Keys({k::kEnter, k::kEnter, k::kF10});
  form.RunForm();
  EXPECT_EQ(seen.FocusAtExit, (std::vector<std::string>{"r2", "c", "c"}));
}

TEST_F(FormRunTest, TabPastTheLastFieldReachesTheDefaultButtonAndEnterSaves) {
  {
    Form form("Teszt", 10, 5, 70, 20, "DEMO", Record);
    form.AddCheckBox("hang", 0, 1, 2, 1, "Hang", 0);
    form.AddField("nev", 0, 1, 2, 2, 'C', 10, "", kNoChoices, false, kNoKeys, "Anna", 0);
    form.AddFormButton(5, 14, " Mentés "_cp, k::kF10);
    form.AddFormButton(20, 14, " Mégse "_cp, k::kEsc);
    ASSERT_NE(form.DefaultButton, nullptr);
    // Space ticks the box; Tab, Tab reach the button, where Enter is F10.
    Keys({' ', k::kTab, k::kTab, k::kEnter});
    EXPECT_EQ(form.RunForm(), k::kF10);
    EXPECT_EQ(seen.FocusAtExit, (std::vector<std::string>{"-"}));
  }
  const std::string file = ReadHost("/PRG/prog.res");
  EXPECT_NE(file.find("*DEMO\r\nhang=1\r\nnev=Anna      \r\n"), std::string::npos) << file;
}

TEST_F(FormRunTest, EnterOnTheLastFieldEndsAFormWithoutDefaultButton) {
  Form form("Teszt", 10, 5, 70, 20, "", Record);
  form.AddCheckBox("a", 0, 0, 2, 1, "a", 0);
  form.AddCheckBox("b", 0, 0, 2, 2, "b", 0);
  Keys({k::kEnter, k::kEnter});
  EXPECT_EQ(form.RunForm(), k::kF10);
  EXPECT_EQ(seen.FocusAtExit, (std::vector<std::string>{"b"}));
}

TEST_F(FormRunTest, EscInAFieldRestoresItAndASecondEscWritesNothing) {
  WriteHost("/PRG/prog.res", "*DEMO\r\nnev=Béla\r\n"_cp);
  const std::string before = ReadHost("/PRG/prog.res");
  Form form("Teszt", 10, 5, 70, 20, "DEMO", Record);
  form.AddField("nev", 0, 1, 2, 1, 'C', 10, "", kNoChoices, false, kNoKeys, "", 0);
  form.AddFormButton(5, 14, " OK ", k::kF10);
  Type("Zoli");
  Keys({k::kEsc});
  // The form is still running: a Tab and the field still shows the old text.
  Keys({k::kEsc});
  EXPECT_EQ(form.RunForm(), k::kEsc);
  EXPECT_EQ(Row(kTop, kLeft + 1, kLeft + 10), "Béla      "_cp);
  EXPECT_EQ(form.FieldText("nev"), "Béla      "_cp);
  EXPECT_EQ(ReadHost("/PRG/prog.res"), before);
  EXPECT_TRUE(seen.FocusAtExit.empty());  // Esc does not ask the change procedure
}

TEST_F(FormRunTest, LettersAndDigitsStartEditingByKind) {
  struct Case {
    char Kind;
    std::string Typed;
    uint8_t Result;
    std::string Text;
  } cases[] = {
      {'C', "xy", k::kF10, "xy    "},    // a letter replaces the text, as typed
      {'C', "7", k::kF10, "7     "},
      {'N', "42", k::kF10, "420000"},    // digits edit a code (stored filled with 0)
      {'N', "q", 'Q', "123456"},         // a letter is no edit: it is a button's key
      {'D', "1", k::kF10, "1     "},
      {'C', "/a", k::kF10, "/a    "},   // a folder path: "/" replaces the text too
      {'C', "1/a", k::kF10, "1/a   "},
  };
  for (const Case& c : cases) {
    Form form("Teszt", 10, 5, 70, 20, "", nullptr);
    form.AddField("f", 0, 0, 2, 1, c.Kind, 6, "", kNoChoices, false, kNoKeys, "123456", 0);
    form.AddFormButton(5, 14, " Quit ", 'Q');
    Type(c.Typed);
    Keys({k::kEnter});
    Keys({k::kF10});
    EXPECT_EQ(form.RunForm(), c.Result) << c.Kind << c.Typed;
    EXPECT_EQ(form.FieldText("f"), c.Text) << c.Kind << c.Typed;
    ui_.time->Scheduled.clear();
    platform::ResetKeyboard();
  }
}

TEST_F(FormRunTest, SpaceTogglesCheckBoxesAndSelectsRadios) {
  Form form("Teszt", 10, 5, 70, 20, "", Record);
  form.AddCheckBox("cb", 0, 0, 2, 1, "Hang", 1);
  form.AddRadioButton("r1", 4, 0, 2, 2, "Egy", 1);
  form.AddRadioButton("r2", 4, 0, 2, 3, "Kettő"_cp, 0);
  form.AddRadioButton("r3", 4, 0, 2, 4, "Három"_cp, 0);
  Keys({' ', k::kDown, k::kDown, 'x', k::kF10});
  form.RunForm();
  EXPECT_EQ(form.FieldValue("cb"), 0);
  EXPECT_EQ(Row(kTop, kLeft + 1, kLeft + 8), "[ ] Hang");
  EXPECT_EQ(form.FieldValue("r1"), 0);
  EXPECT_EQ(form.FieldValue("r2"), 1);
  EXPECT_EQ(form.FieldValue("r3"), 0);
  EXPECT_EQ(Row(kTop + 1, kLeft + 1, kLeft + 3), "( )");
  EXPECT_EQ(Row(kTop + 2, kLeft + 1, kLeft + 3), "(X)");
  EXPECT_EQ(seen.Calls, (std::vector<std::string>{"-1:", "1:Hang", "1:"s + "Kettő"_cp, "99:"}));
}

TEST_F(FormRunTest, ChangeProcedureCanKeepTheFormOpen) {
  Form form("Teszt", 10, 5, 70, 20, "", Record);
  form.AddCheckBox("cb", 0, 0, 2, 1, "Hang", 0);
  seen.KeepOpen = 1;
  Keys({k::kF10, ' ', k::kF10});
  EXPECT_EQ(form.RunForm(), k::kF10);
  // The box was ticked between the two F10: the form ran on.
  EXPECT_EQ(form.FieldValue("cb"), 1);
  EXPECT_EQ(seen.FocusAtExit.size(), 2u);
}

TEST_F(FormRunTest, NothingToRun) {
  {
    Form form("Teszt", 10, 5, 70, 20, "DEMO", Record);
    form.AddLabel(2, 1, "Csak felirat");
    form.AddHLine(1, 2, 20);
    EXPECT_EQ(form.RunForm(), k::kEsc);
    EXPECT_TRUE(seen.Calls.empty());
    EXPECT_FALSE(form.IsOpen() && form.Background);  // never drawn
  }
  // Fields that are all switched off and no buttons: a notice, then Esc.
  static bool noticeShown = false;
  noticeShown = false;
  ui::SetIdleHook(
      [] {
        if (ScreenHas("Checkbox: hiba!")) noticeShown = true;
      },
      10);
  Form form("Teszt", 10, 5, 70, 20, "", Record);
  form.AddCheckBox("a", 7, 0, 2, 1, "a", 0);
  form.AddCheckBox("b", 7, 0, 2, 2, "b", 0);
  form.EnableGroup(false, 7, false);
  ui_.time->At(2000, ui::testing::Char(k::kEnter));
  EXPECT_EQ(form.RunForm(), k::kEsc);
  EXPECT_TRUE(noticeShown);
  ui::SetIdleHook(nullptr, 0);
}

}  // namespace
}  // namespace maint

namespace maint {
namespace {

class FormDrawTest : public FormRunTest {};

TEST_F(FormDrawTest, LinesJoinWhatTheyCross) {
  Form form("Vonalak", 10, 5, 70, 20, "", nullptr);
  form.AddVLine(10, 1, 7);   // column 10 of the inside, rows 1..7
  form.AddHLine(1, 1, 20);   // starts the vertical line from above: ┬
  form.AddHLine(5, 2, 6);    // ends on it from the left: ┤
  form.AddHLine(5, 4, 11);   // crosses it: ┼
  form.AddHLine(10, 6, 5);   // starts at it, the line going on up and down: ├
  form.AddHLine(3, 7, 8);    // ends at its foot, from the left: ┘
  form.AddLabel(12, 2, "felirat");
  form.Draw();
  const int x = kLeft + 9;
  EXPECT_EQ(CharAt(x, kTop), 194);          // ┬
  EXPECT_EQ(CharAt(x, kTop + 1), 180);      // ┤
  EXPECT_EQ(CharAt(x - 1, kTop + 1), 196);  // ─ before it
  EXPECT_EQ(CharAt(x, kTop + 2), 179);      // │ untouched
  EXPECT_EQ(CharAt(x, kTop + 3), 197);      // ┼
  EXPECT_EQ(CharAt(x, kTop + 5), 195);      // ├
  EXPECT_EQ(CharAt(x + 1, kTop + 5), 196);
  EXPECT_EQ(CharAt(x, kTop + 6), 217);      // ┘
  EXPECT_EQ(Row(kTop + 1, kLeft + 11, kLeft + 17), "felirat");
  EXPECT_EQ(AttrAt(kLeft + 11, kTop + 1), ui::ResolveColour(ui::LabelColour));
}

TEST_F(FormDrawTest, FieldsShowTheirStateInTheirColours) {
  const std::vector<std::string> colours = {"Piros", "Zöld"_cp, "Kék"_cp};
  Form form("Mezők"_cp, 10, 5, 70, 20, "", nullptr);
  form.AddCheckBox("cb", 0, 0, 2, 1, "Hang", 1);
  form.AddRadioButton("r", 1, 0, 2, 2, "Egy", 0);
  form.AddField("szin", 0, 0, 2, 3, 'C', 6, "", colours, true, kNoKeys, "", 2);
  form.AddField("off", 0, 0, 2, 4, 'N', 3, "", kNoChoices, false, kNoKeys, "12", 0);
  form.AddFieldLabel(20, 1, "mező"_cp);
  form.EnableField(false, "off", false);
  form.Draw();
  EXPECT_EQ(Row(kTop, kLeft + 1, kLeft + 8), "[X] Hang");
  EXPECT_EQ(Row(kTop + 1, kLeft + 1, kLeft + 7), "( ) Egy");
  // The choice's text in a box of the width, then the marker.
  EXPECT_EQ(Row(kTop + 2, kLeft + 1, kLeft + 10), "Zöld   [\x19]"_cp);
  EXPECT_EQ(Row(kTop + 3, kLeft + 1, kLeft + 3), "12 ");
  const uint8_t field = ui::ResolveColour(ui::FieldColour);
  const uint8_t label = ui::ResolveColour(ui::LabelColour);
  EXPECT_EQ(AttrAt(kLeft + 1, kTop), field);
  EXPECT_EQ(AttrAt(kLeft + 7, kTop + 2), label);  // the cell after the box
  EXPECT_EQ(AttrAt(kLeft + 8, kTop + 2), field);  // the marker
  EXPECT_EQ(AttrAt(kLeft + 1, kTop + 3), ui::ResolveColour(ui::FieldOffColour));
  EXPECT_EQ(AttrAt(kLeft + 19, kTop), field);     // a field label
  EXPECT_EQ(AttrAt(kLeft + 30, kTop + 5), label); // the inside
  EXPECT_EQ(form.FieldValue("szin"), 2);
}

TEST_F(FormDrawTest, AddFieldRefusesWhatItCannotShow) {
  Form form("x", 10, 5, 70, 20, "", nullptr);
  EXPECT_FALSE(form.AddField("a", 0, 0, 1, 1, 'C', 0, "", kNoChoices, false, kNoKeys, "", 0));
  EXPECT_FALSE(form.AddField("a", 0, 0, 1, 1, 'X', 5, "", kNoChoices, false, kNoKeys, "", 0));
  EXPECT_FALSE(form.AddField("a", 0, 0, 1, 1, 'B', 5, "", kNoChoices, false, kNoKeys, "", 0));
  EXPECT_TRUE(form.Fields.empty());
  EXPECT_TRUE(form.AddField("a", 0, 0, 1, 1, 'D', 0, "####.##.##", kNoChoices, false, kNoKeys,
                            "20261208", 0));
  const FormField& d = *form.Fields.back();
  EXPECT_EQ(d.Width, 8);
  EXPECT_EQ(d.ShownWidth, 10);
  EXPECT_EQ(d.Text, "2026.12.08");
  EXPECT_EQ(form.FieldText("a"), "20261208");
  EXPECT_TRUE(form.AddField("s", 0, 0, 1, 2, 'S', 0, "-###.###,##", kNoChoices, false, kNoKeys,
                            "", -1234.5));
  const FormField& s = *form.Fields.back();
  EXPECT_EQ(s.Width, 9);
  EXPECT_EQ(s.Decimals, 2);
  EXPECT_EQ(s.SignPlace, 1);
  EXPECT_EQ(s.Value, -1234.5);
  // A scrolling text: a box of 5 over 20 characters.
  EXPECT_TRUE(form.AddField("c", 0, 0, 1, 3, 'C', 20, "#####", kNoChoices, false, kNoKeys, "", 0));
  EXPECT_EQ(form.Fields.back()->Width, 20);
  EXPECT_EQ(form.Fields.back()->Decimals, 5);
}

TEST_F(FormDrawTest, DropDownOpensByDownAndByAClickOnItsMarker) {
  const std::vector<std::string> colours = {"Piros", "Zöld"_cp, "Kék"_cp};
  for (bool byMouse : {false, true}) {
    Form form("Szín"_cp, 10, 5, 70, 20, "", Record);
    form.AddCheckBox("cb", 0, 0, 2, 1, "Hang", 0);
    form.AddField("szin", 0, 0, 2, 3, 'C', 6, "", colours, true, kNoKeys, "", 1);
    form.AddCheckBox("cb2", 0, 0, 2, 4, "Fény"_cp, 0);
    ui_.WithMouse();
    if (byMouse) {
      // The marker " [↓]" follows the box of 6 at inside columns 2..7.
      Click(kLeft + 9, kTop + 2);
    } else {
      Keys({k::kDown, k::kDown});
    }
    // The list opened on the current choice: Down and Enter choose Kék.
    Keys({k::kDown, k::kDown, k::kEnter, k::kF10});
    EXPECT_EQ(form.RunForm(), k::kF10);
    EXPECT_EQ(form.FieldValue("szin"), 3) << byMouse;
    EXPECT_EQ(Row(kTop + 2, kLeft + 1, kLeft + 6), "Kék   "_cp) << byMouse;
    EXPECT_EQ(seen.FocusAtExit.back(), "cb2");  // Enter after the choice went on
  }
}

TEST_F(FormDrawTest, AClickFocusesAFieldAndTicksABox) {
  Form form("Egér"_cp, 10, 5, 70, 20, "", Record);
  form.AddCheckBox("a", 0, 0, 2, 1, "Első"_cp, 0);
  form.AddCheckBox("b", 0, 0, 2, 2, "Második"_cp, 0);
  form.AddField("nev", 0, 0, 2, 3, 'C', 8, "", kNoChoices, false, kNoKeys, "", 0);
  form.AddFormButton(5, 12, " OK ", k::kF10);
  ui_.WithMouse();
  Click(kLeft + 8, kTop + 1);  // on the caption of b
  Click(kLeft + 3, kTop + 2);  // focuses the text field
  Events({});
  Keys({k::kF10});
  EXPECT_EQ(form.RunForm(), k::kF10);
  EXPECT_EQ(form.FieldValue("a"), 0);
  EXPECT_EQ(form.FieldValue("b"), 1);
  EXPECT_EQ(seen.FocusAtExit, (std::vector<std::string>{"nev"}));
}

TEST_F(FormDrawTest, AClickOnAButtonEndsTheFormWithItsKey) {
  Form form("Egér"_cp, 10, 5, 70, 20, "", Record);
  form.AddCheckBox("a", 0, 0, 2, 1, "Első"_cp, 0);
  form.AddFormButton(5, 12, " OK ", k::kF10);
  form.AddFormButton(15, 12, " Mégse "_cp, k::kEsc);
  ui_.WithMouse();
  Click(10 + 15 + 1, 5 + 12 - 1);
  EXPECT_EQ(form.RunForm(), k::kEsc);
}

TEST_F(FormDrawTest, MovingTheFormTakesFieldsAndButtonsAlong) {
  Form form("Mozgó"_cp, 10, 5, 50, 15, "", nullptr);
  form.AddCheckBox("a", 0, 0, 2, 1, "Első"_cp, 1);
  form.AddFormButton(5, 8, " OK ", k::kF10);
  form.Draw();
  form.MoveTo(20, 8);
  EXPECT_EQ(Row(9, 22, 29), "[X] Első"_cp);
  EXPECT_EQ(form.Buttons[0]->X1, 24);
  EXPECT_EQ(form.Buttons[0]->Y1, 15);
  EXPECT_EQ(form.Fields[0]->X1, 22);
}

}  // namespace
}  // namespace maint

namespace maint {
namespace {

class FormEditTest : public FormRunTest {};

// The amount typed as on a calculator keeps its decimals in the value, the
// shown text and the saved text alike.
TEST_F(FormEditTest, ANumberWithDecimalsTypedIsTheNumberShownAndSaved) {
  {
    Form form("Összeg"_cp, 10, 5, 70, 20, "DEMO", Record);
    form.AddField("keret", 0, 1, 2, 1, 'S', 0, "###.###,##", kNoChoices, false, kNoKeys, "", 0);
    form.AddCheckBox("cb", 0, 1, 2, 2, "Hang", 0);
    Type("1234,56");
    Keys({k::kEnter, k::kF10});
    EXPECT_EQ(form.RunForm(), k::kF10);
    EXPECT_EQ(form.FieldValue("keret"), 1234.56);
    EXPECT_EQ(Row(kTop, kLeft + 1, kLeft + 10), "  1.234,56");
    EXPECT_EQ(seen.Calls[1], "1:00123456");  // the change procedure sees the edit text
  }
  EXPECT_NE(ReadHost("/PRG/prog.res").find("keret=1234.56\r\n"), std::string::npos);
  Form again("Összeg"_cp, 10, 5, 70, 20, "DEMO", nullptr);
  again.AddField("keret", 0, 1, 2, 1, 'S', 0, "###.###,##", kNoChoices, false, kNoKeys, "", 0);
  again.LoadFormValues();
  EXPECT_EQ(again.FieldValue("keret"), 1234.56);
}

TEST_F(FormEditTest, SignedNumbersAndScrollingTexts) {
  Form form("Mezők"_cp, 10, 5, 70, 20, "", nullptr);
  form.AddField("s", 0, 0, 2, 1, 'S', 0, "####,##-", kNoChoices, false, kNoKeys, "", 5);
  form.AddField("c", 0, 0, 2, 2, 'C', 20, "#####", kNoChoices, false, kNoKeys, "", 0);
  form.AddCheckBox("cb", 0, 0, 2, 3, "Hang", 0);
  Type("12,5-");
  Keys({k::kEnter});
  Type("abcdefghijkl");
  Keys({k::kEnter, k::kF10});
  EXPECT_EQ(form.RunForm(), k::kF10);
  EXPECT_EQ(form.FieldValue("s"), -12.5);
  EXPECT_EQ(Row(kTop, kLeft + 1, kLeft + 8), "  12,50-");
  // The whole text is kept; the box shows its first five characters.
  EXPECT_EQ(form.FieldText("c").substr(0, 12), "abcdefghijkl");
  EXPECT_EQ(Row(kTop + 1, kLeft + 1, kLeft + 5), "abcde");
}

// A field whose text must be one of its choices opens the list for any other
// text; leaving the list gives the field back.
TEST_F(FormEditTest, AChoiceThatMustBeOneOfTheList) {
  const std::vector<std::string> colours = {"Piros", "Zöld"_cp, "Kék"_cp};
  Form form("Szín"_cp, 10, 5, 70, 20, "", Record);
  form.AddField("szin", 0, 0, 2, 1, 'C', 6, "", colours, true, kNoKeys, "", 2);
  form.AddCheckBox("cb", 0, 0, 2, 3, "Hang", 0);
  static bool listShown = false;
  listShown = false;
  ui::SetIdleHook([] { listShown = listShown || ScreenHas("Piros "); }, 5);
  Type("Lila");
  Keys({k::kEnter});  // no such choice: the list opens
  ui_.time->At(500, KeyEvent(k::kEsc));  // and Esc leaves it
  Type("Kék"_cp);
  Keys({k::kEnter, k::kF10});  // a choice: taken, on to the next field
  EXPECT_EQ(form.RunForm(), k::kF10);
  ui::SetIdleHook(nullptr, 0);
  EXPECT_TRUE(listShown);
  EXPECT_EQ(form.FieldValue("szin"), 3);
  EXPECT_EQ(seen.FocusAtExit, (std::vector<std::string>{"cb"}));
}

// A click on another field while a text is edited keeps the text and goes to
// that field.
TEST_F(FormEditTest, AClickOutOfAnEditKeepsTheTextAndTakesTheClickedField) {
  Form form("Egér"_cp, 10, 5, 70, 20, "", Record);
  form.AddField("nev", 0, 0, 2, 1, 'C', 8, "", kNoChoices, false, kNoKeys, "", 0);
  form.AddCheckBox("cb", 0, 0, 2, 3, "Hang", 0);
  form.AddCheckBox("cb2", 0, 0, 2, 4, "Fény"_cp, 0);
  ui_.WithMouse();
  Type("abc");
  Click(kLeft + 3, kTop + 2);
  Keys({k::kF10});
  EXPECT_EQ(form.RunForm(), k::kF10);
  EXPECT_EQ(form.FieldText("nev"), "abc     ");
  EXPECT_EQ(form.FieldValue("cb"), 1);
  EXPECT_EQ(seen.FocusAtExit, (std::vector<std::string>{"cb"}));
}

// Action keys of a field reach the change procedure and leave the user in
// the field.
TEST_F(FormEditTest, ActionKeysStayInTheField) {
  ui::KeySet actions;
  actions.set(k::kF1);
  Form form("Akció"_cp, 10, 5, 70, 20, "", Record);
  form.AddField("kod", 0, 0, 2, 1, 'N', 4, "", kNoChoices, false, actions, "", 0);
  form.AddCheckBox("cb", 0, 0, 2, 3, "Hang", 0);
  Keys({k::kF1});
  Type("12");
  Keys({k::kTab, k::kF10});
  EXPECT_EQ(form.RunForm(), k::kF10);
  // F1 was told to the change procedure, then the typing went on in the field.
  ASSERT_GE(seen.Calls.size(), 2u);
  EXPECT_EQ(seen.Calls[1].substr(0, 2), "1:");
  EXPECT_EQ(form.FieldText("kod").substr(0, 2), "12");
  EXPECT_EQ(seen.FocusAtExit, (std::vector<std::string>{"cb"}));
  // The field shows its marker: F1 is among its keys.
  EXPECT_EQ(Row(kTop, kLeft + 5, kLeft + 8), " [\x19]");
}

}  // namespace
}  // namespace maint
