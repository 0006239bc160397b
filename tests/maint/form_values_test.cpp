// A form's values through real settings files.
#include <gtest/gtest.h>

#include "maint/form.h"
#include "platform/cp852.h"
#include "maint/form_fixture.h"
#include "settings/settings_files.h"
#include "text/literal.h"
#include "text/strings.h"

namespace maint {
namespace {

using namespace text::literals;
using testing::FormTest;

const ui::KeySet kNoKeys;
const std::vector<std::string> kNoChoices;
const std::vector<std::string> kColours = {"Piros", "Zöld"_cp, "Kék"_cp};

// Every kind of control; fields of store 1 (prog.res) and store 2 (user.res).
void Build(Form& f, const std::string& nameDefault = "") {
  // Each control's third argument picks its store: 1 writes to prog.res and 2 to user.res. The
  // checks below show that store 0 ("nincs") is written to neither file.
  f.AddCheckBox("hangerő"_cp, 0, 1, 2, 1, "Hang", 0);
  // Both buttons share group 3. SelectRadio(3, 2) later saves Méret=0 and Méret2=1, so each button
  // keeps its own 0/1 key.
  f.AddRadioButton("Méret"_cp, 3, 1, 2, 2, "Kicsi", 1);
  f.AddRadioButton("Méret2"_cp, 3, 1, 2, 3, "Nagy", 0);
  // The 'D' mask only shapes the shown Text: the edit text "20261208" is shown as "2026.12.08",
  // and the edit text is what gets saved.
  f.AddField("dátum"_cp, 0, 1, 2, 4, 'D', 0, "####.##.##", kNoChoices, false, kNoKeys, "", 0);
  // The 'S' edit text has two implied decimals. "123456" means 1234.56, is saved as "1234.56" and
  // is shown as "  1.234,56".
  f.AddField("összeg"_cp, 0, 1, 2, 5, 'S', 0, "###.###,##", kNoChoices, false, kNoKeys, "", 0);
  // The trailing minus in the mask puts the sign at the end. "-12,5" is saved as "-12.50" and
  // comes back as the edit text "  1250-".
  f.AddField("előjel"_cp, 0, 1, 2, 6, 'S', 0, "####,##-", kNoChoices, false, kNoKeys, "", 0);
  // An 'N' field of width 4 keeps its leading zeros: "0042" is saved and read back as text, not as
  // the number 42.
  f.AddField("kód"_cp, 0, 1, 2, 7, 'N', 4, "", kNoChoices, false, kNoKeys, "", 0);
  // The value of this drop-down is a 1-based choice number: 3 shows "Kék" and 2 shows "Zöld",
  // padded to width 6. Its starting value is 1.
  f.AddField("szín"_cp, 0, 2, 2, 8, 'C', 6, "", kColours, false, kNoKeys, "", 1);
  // The default comes from Build's argument, so a test can show that a loaded value replaces it
  // ("más" gives way to "Kovács").
  f.AddField("név"_cp, 0, 2, 2, 9, 'C', 10, "", kNoChoices, false, kNoKeys, nameDefault, 0);
  // Store 0 is neither saved nor loaded, so the field keeps its default "x" padded to width 5.
  f.AddField("nincs", 0, 0, 2, 10, 'C', 5, "", kNoChoices, false, kNoKeys, "x", 0);
}

class FormValuesTest : public FormTest {};

std::string Cp(const std::string& utf8) { return platform::Utf8ToCp852(utf8); }

// Each of the three settings files keeps the values of its own fields.
TEST_F(FormValuesTest, EachSettingsFileKeepsItsFields) {
  // Each row pairs a label with the store its field belongs to. Every store must end up holding
  // only its own row's key.
  const struct {
    const char* Label;
    int Store;
    const char* Value;
  } fields[] = {{"egy", settings::ProgramSettings, "első"},
                {"kettő", settings::UserSettings, "második"},
                {"három", settings::DataSettings, "harmadik"}};
  {
    Form a("Beállítás"_cp, 5, 3, 75, 22, "Tárolók"_cp, nullptr);
    int row = 1;
    for (const auto& f : fields)
      a.AddField(Cp(f.Label), 0, f.Store, 2, row++, 'C', 10, "", kNoChoices, false, kNoKeys, "", 0);
    // Cp converts at run time because the table holds plain UTF-8 strings rather than converted
    // literals.
    for (const auto& f : fields) a.SetFieldText(Cp(f.Label), Cp(f.Value));
    a.SaveFormValues();
  }
  for (const auto& f : fields) {
    SCOPED_TRACE(f.Label);
    // Each store is loaded, read and unloaded on its own, so a key found here can only have come
    // from that file.
    settings::LoadSettings(f.Store);
    // TrimRight is needed because a 'C' field of width 10 is saved padded, as the "név=Kovács    "
    // line below shows.
    EXPECT_EQ(text::TrimRight(settings::ReadSetting(f.Store, "Tárolók"_cp, Cp(f.Label))), Cp(f.Value));
    for (const auto& other : fields)  // and no other store's
      if (other.Store != f.Store) EXPECT_EQ(settings::ReadSetting(f.Store, "Tárolók"_cp, Cp(other.Label)), "");
    settings::UnloadSettings(f.Store);
  }
  Form b("Beállítás"_cp, 5, 3, 75, 22, "Tárolók"_cp, nullptr);
  int row = 1;
  for (const auto& f : fields)
    b.AddField(Cp(f.Label), 0, f.Store, 2, row++, 'C', 10, "", kNoChoices, false, kNoKeys, "", 0);
  // A fresh form loads each field from its own store only, so all three values must come back.
  b.LoadFormValues();
  for (const auto& f : fields) EXPECT_EQ(text::TrimRight(b.FieldText(Cp(f.Label))), Cp(f.Value)) << f.Label;
}

TEST_F(FormValuesTest, EveryKindSurvivesASaveAndALoad) {
  {
    Form a("Beállítás"_cp, 5, 3, 75, 22, "Beállítások"_cp, nullptr);
    Build(a);
    a.SetFieldText("hangerő"_cp, "1");
    a.SelectRadio(3, 2);
    a.SetFieldText("dátum"_cp, "20261208");
    a.SetFieldText("összeg"_cp, "123456");  // an edit text: 1234.56
    a.SetFieldText("előjel"_cp, "-12,5");
    a.SetFieldText("kód"_cp, "0042");
    a.SetFieldText("szín"_cp, "3");
    a.SetFieldText("név"_cp, "Kovács"_cp);
    // The implied decimals are applied as soon as the text is set, before any save.
    EXPECT_EQ(a.FieldValue("összeg"_cp), 1234.56);
    a.SaveFormValues();
  }
  // Store-1 keys appear in the order the controls were added, under a "User" line and the section
  // header. Lines end in CR LF, and numbers use a decimal point with two decimals.
  EXPECT_EQ(ReadHost("/PRG/prog.res"),
            "User\r\n*Beállítások\r\nhangerő=1\r\nMéret=0\r\nMéret2=1\r\ndátum=20261208\r\n"
            "összeg=1234.56\r\nelőjel=-12.50\r\nkód=0042\r\n"_cp);
  // Store 2 holds the choice number for szín and the padded name. The store-0 field appears in
  // neither file.
  EXPECT_EQ(ReadHost("/PRG/user.res"), "User\r\n*Beállítások\r\nszín=3\r\nnév=Kovács    \r\n"_cp);

  Form b("Beállítás"_cp, 5, 3, 75, 22, "Beállítások"_cp, nullptr);
  // A different default for név proves that the loaded "Kovács" wins over it.
  Build(b, "más"_cp);
  b.LoadFormValues();
  EXPECT_EQ(b.FieldValue("hangerő"_cp), 1);
  EXPECT_EQ(b.FieldValue("Méret"_cp), 0);
  EXPECT_EQ(b.FieldValue("Méret2"_cp), 1);
  EXPECT_EQ(b.FieldText("dátum"_cp), "20261208");
  // FieldText returns the raw edit text, while the Text member holds the masked display form.
  EXPECT_EQ(b.FindField("dátum"_cp)->Text, "2026.12.08");
  EXPECT_EQ(b.FieldValue("összeg"_cp), 1234.56);
  EXPECT_EQ(b.FindField("összeg"_cp)->Text, "  1.234,56");
  EXPECT_EQ(b.FieldValue("előjel"_cp), -12.5);
  EXPECT_EQ(b.FieldText("előjel"_cp), "  1250-");
  EXPECT_EQ(b.FieldText("kód"_cp), "0042");
  EXPECT_EQ(b.FieldValue("szín"_cp), 3);
  // The value 3 selects the third choice, so the display is "Kék" padded to the field width of 6.
  EXPECT_EQ(b.FindField("szín"_cp)->Text, "Kék   "_cp);
  EXPECT_EQ(b.FieldText("név"_cp), "Kovács    "_cp);
  EXPECT_EQ(b.FieldText("nincs"), "x    ");
}

// A number with decimals stays the same number however often it goes round.
TEST_F(FormValuesTest, NumbersWithDecimalsKeepTheirValue) {
  const double values[] = {0.01, 1234.56, 99999.99, 0.5, 7};
  for (double v : values) {
    Form a("x", 5, 3, 75, 22, "SZAM", nullptr);
    a.AddField("n", 0, 1, 2, 1, 'S', 0, "###.###,##", kNoChoices, false, kNoKeys, "", v);
    a.SaveFormValues();
    // Extra load and save rounds must not drift the value, for example through rounding 1234.56
    // into 1234.5599.
    for (int round = 0; round < 3; ++round) {
      a.LoadFormValues();
      a.SaveFormValues();
    }
    EXPECT_EQ(a.FieldValue("n"), v);
    // The edit text (decimals implied) gives the same number back.
    const std::string editText = a.FieldText("n");
    // Setting the field's own edit text back, for example "123456" for 1234.56, must reproduce the
    // same value.
    a.SetFieldText("n", editText);
    EXPECT_EQ(a.FieldValue("n"), v) << editText;
  }
}

TEST_F(FormValuesTest, FilesEditedByHandAndWrittenTheOldWayAreRead) {
  // Each case holds one key line as a person or an older writer might leave it. "-3" has implied
  // decimals and gives -0.03, while "99,5" and "99.5" both give 99.5. Text that is not a number
  // gives 0. A drop-down accepts its choice number or its choice text, and any other text is kept
  // with value 0. Over-long text is cut to the field width.
  struct Case {
    std::string Line;
    std::string Label;
    double Value;
    std::string Text;
  } cases[] = {
      {"összeg=  123456"_cp, "összeg"_cp, 1234.56, "  1.234,56"},  // decimals implied
      {"összeg=99,5"_cp, "összeg"_cp, 99.5, "     99,50"},
      {"összeg=99.5"_cp, "összeg"_cp, 99.5, "     99,50"},
      {"összeg=-3"_cp, "összeg"_cp, -0.03, "     -0,03"},
      {"összeg=abc"_cp, "összeg"_cp, 0, "      0,00"},
      {"előjel=  1250-"_cp, "előjel"_cp, -12.5, "  12,50-"},
      {"hangerő=1"_cp, "hangerő"_cp, 1, "Hang"},
      {"hangerő=igen"_cp, "hangerő"_cp, 0, "Hang"},          // not a number
      {"szín=2"_cp, "szín"_cp, 2, "Zöld  "_cp},
      {"szín=9"_cp, "szín"_cp, 9, "Piros "},                // no such choice
      {"szín=Kék"_cp, "szín"_cp, 3, "Kék   "_cp},          // its text
      {"szín=Lila"_cp, "szín"_cp, 0, "Lila  "},              // a text of its own
      {"név=Kiss Péter Pál"_cp, "név"_cp, 0, "Kiss Péter"_cp},
      {"NÉV=Nagy"_cp, "név"_cp, 0, "          "},           // keys match exactly
  };
  for (const Case& c : cases) {
    // The header "*BEállítások" differs in letter case from the form's section yet is read, while
    // key names must match exactly. The following *MÁS section must not leak its név. The same
    // file goes into both stores so every field finds its line.
    const std::string file = "*BEállítások\r\n"_cp + c.Line + "\r\n*MÁS\r\nnév=Másik\r\n"_cp;
    WriteHost("/PRG/prog.res", file);
    WriteHost("/PRG/user.res", file);
    Form f("x", 5, 3, 75, 22, "Beállítások"_cp, nullptr);
    Build(f);
    f.LoadFormValues();
    EXPECT_EQ(f.FieldValue(c.Label), c.Value) << c.Line;
    EXPECT_EQ(f.FindField(c.Label)->Text, c.Text) << c.Line;
  }
}

// Another program (or station) changes the settings file while the form is
// open: its changes outside the form's keys are kept when the form saves.
std::string otherChange;
// The callback acts only for code 99. It runs a full load/write/save/unload cycle, as another
// program would. The assertions show that both its key in another section and its "idegen" key in
// the form's section outlive the form's own save.
void ChangeFileBeforeSave(Form&, int code, std::string&, uint8_t&) {
  if (code != 99) return;
  settings::LoadSettings(settings::ProgramSettings);
  settings::WriteSetting(settings::ProgramSettings, "MÁS"_cp, "kulcs", otherChange);
  settings::WriteSetting(settings::ProgramSettings, "Beállítások"_cp, "idegen", "7");
  settings::SaveSettings(settings::ProgramSettings);
  settings::UnloadSettings(settings::ProgramSettings);
}

TEST_F(FormValuesTest, ChangesMadeWhileTheFormIsOpenAreKept) {
  otherChange = "közben"_cp;
  Form f("x", 5, 3, 75, 22, "Beállítások"_cp, ChangeFileBeforeSave);
  f.AddCheckBox("hangerő"_cp, 0, 1, 2, 1, "Hang", 0);
  // Both keys are queued for the same time: the space sets the check box (hangerő=1 below) and F10
  // ends the form, which RunForm then returns.
  ui_.time->At(60, testing::FormTest::KeyEvent(' '));
  ui_.time->At(60, testing::FormTest::KeyEvent(console::keys::kF10));
  EXPECT_EQ(f.RunForm(), console::keys::kF10);
  const std::string file = ReadHost("/PRG/prog.res");
  EXPECT_NE(file.find("hangerő=1\r\n"_cp), std::string::npos) << file;
  EXPECT_NE(file.find("idegen=7\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("*MÁS\r\nkulcs=közben\r\n"_cp), std::string::npos) << file;
}

TEST_F(FormValuesTest, ADropDownFieldKeepsATextOfItsOwn) {
  {
    Form a("x", 5, 3, 75, 22, "S", nullptr);
    Build(a);
    // "Lila" is none of the choices, so the value is 0, yet the text is saved padded to width 6
    // and loaded back unchanged.
    a.SetFieldText("szín"_cp, "Lila");
    EXPECT_EQ(a.FieldValue("szín"_cp), 0);
    a.SaveFormValues();
  }
  EXPECT_NE(ReadHost("/PRG/user.res").find("szín=Lila  \r\n"_cp), std::string::npos);
  Form b("x", 5, 3, 75, 22, "S", nullptr);
  Build(b);
  b.LoadFormValues();
  EXPECT_EQ(b.FindField("szín"_cp)->Text, "Lila  ");
}

TEST_F(FormValuesTest, AFieldOfAnotherStoreIgnoresTheKey) {
  // "név" lives in user.res: the same key in prog.res is not its value.
  WriteHost("/PRG/prog.res", "*S\r\nnév=Rossz\r\n"_cp);
  WriteHost("/PRG/user.res", "*S\r\nnév=Jó\r\n"_cp);
  Form f("x", 5, 3, 75, 22, "S", nullptr);
  Build(f);
  f.LoadFormValues();
  // The user.res value is padded to the field width of 10.
  EXPECT_EQ(f.FieldText("név"_cp), "Jó        "_cp);
}

TEST_F(FormValuesTest, WithoutASectionNoFileIsTouched) {
  // With an empty section name, both load and save do nothing, so no settings file is created.
  Form f("x", 5, 3, 75, 22, "", nullptr);
  Build(f);
  f.LoadFormValues();
  f.SaveFormValues();
  EXPECT_FALSE(ExistsHost("/PRG/prog.res"));
  EXPECT_FALSE(ExistsHost("/PRG/user.res"));
}

TEST_F(FormValuesTest, LookUpsOfMissingLabels) {
  Form f("x", 5, 3, 75, 22, "", nullptr);
  Build(f);
  // A plain label has an empty name and is not a field, so FindField("") finds nothing.
  f.AddLabel(30, 1, "felirat");
  EXPECT_EQ(f.FieldValue("nincs ilyen"), 0);
  EXPECT_EQ(f.FieldText("nincs ilyen"), "");
  // Setting an unknown label is ignored without error.
  f.SetFieldText("nincs ilyen", "1");
  EXPECT_EQ(f.FindField(""), nullptr);  // labels are never found
  EXPECT_EQ(f.FieldValue("Hangerő"_cp), 0);  // letter case counts
}

}  // namespace
}  // namespace maint
