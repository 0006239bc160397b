// uidemo's settings form: check boxes, a radio group, a date, an amount with
// a picture, a colour from a drop-down list and two buttons. Its values live
// in the section "UIDEMO" of the user's settings file (user.res beside the
// program), so they are there again when the program starts next time.
//
// The check box "Kerekítés 5-re" rounds the amount to the nearest multiple
// of five when the form is saved.
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "demo.h"
#include "maint/form.h"
#include "settings/settings_files.h"
#include "text/literal.h"
#include "text/picture.h"
#include "ui/screen_utils.h"

using namespace text::literals;
namespace keys = console::keys;

namespace {

constexpr int kGroupDisplay = 1;
constexpr int kGroupOutput = 2;

// Rounds the amount before the form saves it, when asked to.
void OnSettingsChange(maint::Form& form, int code, std::string&, uint8_t&) {
  if (code != 99 || form.FieldValue("kerekit") == 0) return;
  double amount = form.FieldValue("keret");
  ui::RoundToFive(amount);
  // The field takes edit texts: the amount's digits with its two decimals.
  form.SetFieldText("keret", text::FixedText(amount * 100, 0));
}

void BuildSettingsForm(maint::Form& f) {
  const ui::KeySet none;
  const std::vector<std::string> noChoices;
  const std::vector<std::string> colours = {"Kék"_cp, "Zöld"_cp, "Piros", "Szürke"_cp};
  constexpr int store = settings::UserSettings;

  f.AddLabel(2, 1, "Kijelzés"_cp);
  f.AddCheckBox("hang", kGroupDisplay, store, 2, 2, "Hangjelzés"_cp, 1);
  f.AddCheckBox("eger", kGroupDisplay, store, 2, 3, "Egér"_cp, 1);
  f.AddCheckBox("kurzor", kGroupDisplay, store, 2, 4, "Villogó kurzor"_cp, 0);
  f.AddVLine(27, 1, 5);
  f.AddLabel(30, 1, "Kimenet");
  f.AddRadioButton("kepernyo", kGroupOutput, store, 30, 2, "Képernyő"_cp, 1);
  f.AddRadioButton("nyomtato", kGroupOutput, store, 30, 3, "Nyomtató"_cp, 0);
  f.AddRadioButton("fajl", kGroupOutput, store, 30, 4, "Fájl"_cp, 0);
  f.AddHLine(1, 6, 55);

  f.AddLabel(2, 7, "Kezdő dátum:"_cp);
  f.AddField("datum", 0, store, 20, 7, 'D', 0, "####.##.##", noChoices, false, none, "20260101",
             0);
  f.AddLabel(2, 8, "Hitelkeret:");
  f.AddField("keret", 0, store, 20, 8, 'S', 0, "###.###,##", noChoices, false, none, "", 1000);
  f.AddLabel(2, 9, "Szín:"_cp);
  f.AddField("szin", 0, store, 20, 9, 'C', 8, "", colours, true, none, "", 1);
  f.AddCheckBox("kerekit", 0, store, 2, 11, "Hitelkeret kerekítése 5-re"_cp, 0);
  f.AddHLine(1, 13, 55);

  f.AddFormButton(14, 16, " Mentés "_cp, keys::kF10);
  f.AddFormButton(34, 16, " Mégse "_cp, keys::kEsc);
}

}  // namespace

namespace demo {

// Runs the settings form; the result row tells whether it was saved, and the
// log gets "form KEY" with the values of the fields.
void SettingsDemo() {
  maint::Form form("Beállítások"_cp, 12, 3, 68, 21, "UIDEMO", OnSettingsChange);
  BuildSettingsForm(form);
  const uint8_t key = form.RunForm();
  std::string line = "form " + std::to_string(key);
  for (const char* label : {"hang", "eger", "kurzor", "kepernyo", "nyomtato", "fajl", "datum",
                            "keret", "szin", "kerekit"})
    line += std::string(" ") + label + "=" + text::NumberText(form.FieldValue(label));
  line += " datumtext=" + form.FieldText("datum");
  form.Done();
  ShowResult(key == keys::kEsc ? "beállítások elvetve"_cp : "beállítások mentve"_cp, line);
}

}  // namespace demo
