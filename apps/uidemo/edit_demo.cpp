// uidemo's field editor form: a text longer than its box, a date through a
// picture, an amount with groups and decimals, and a short note, each edited
// in place with the field editor; F10 then asks for the password "TITOK".
//
//   Enter, Tab, Down   next field        Up    previous field
//   Ctrl+C, Ctrl+Ins   copy the field    Ctrl+V, Shift+Ins   paste
//   F10                done: the password prompt
//   Esc                back without the prompt
//
// The log gets "edit KEY nev=... datum=... osszeg=... megj=... jelszo=..."
// with the stored form of each value (accented letters in UTF-8) and 1 or 0
// for the password (- when it was not asked).
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/screen.h"
#include "demo.h"
#include "maint/edit_text.h"
#include "maint/field_editor.h"
#include "maint/password.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/window.h"

using namespace text::literals;
namespace keys = console::keys;

namespace {

struct DemoField {
  const char* LogName;
  std::string Label;
  char Kind;
  int Width;
  int Decimals;
  std::string Picture;
  std::string Value;  // stored form
};

constexpr int kFieldColumn = 15;

std::vector<DemoField> MakeFields() {
  return {
      {"nev", "Név:"_cp, 'C', 40, 20, "", std::string(40, ' ')},
      {"datum", "Dátum:"_cp, 'D', 8, 0, "####.##.##", "20260101"},
      {"osszeg", "Összeg:"_cp, 'S', 8, 2, "###.###,##", "00000000"},
      {"megj", "Megjegyzés:"_cp, 'C', 20, 0, "", std::string(20, ' ')},
  };
}

void DrawField(const DemoField& f, int row) {
  ui::WriteAt(kFieldColumn, row,
              maint::DisplayText(f.Value, f.Kind, f.Width, f.Decimals, false, f.Picture),
              console::GetTextAttr());
}

}  // namespace

namespace demo {

void EditDemo() {
  console::SetTextAttr(0x1F);
  ui::Window window(8, 4, 72, 15);
  window.SetTitle("Mezőszerkesztő"_cp);
  window.Draw();
  std::vector<DemoField> fields = MakeFields();
  for (size_t i = 0; i < fields.size(); ++i) {
    ui::WriteAt(2, static_cast<int>(i) + 2, fields[i].Label, 0x1F);
    DrawField(fields[i], static_cast<int>(i) + 2);
  }
  ui::WriteAt(2, 7, "Enter, Tab, Le: következő   Fel: előző"_cp, 0x1B);
  ui::WriteAt(2, 8, "Ctrl+C: másolás   Ctrl+V: beillesztés"_cp, 0x1B);
  ui::WriteAt(2, 9, "F10: kész (jelszóval)   Esc: vissza"_cp, 0x1B);

  ui::KeySet exits;
  for (uint8_t k : {keys::kEnter, keys::kTab, keys::kDown, keys::kUp, keys::kEsc, keys::kF10})
    exits.set(k);
  const int count = static_cast<int>(fields.size());
  int current = 0;
  uint8_t key = 0;
  for (;;) {
    DemoField& f = fields[static_cast<size_t>(current)];
    maint::EditField(f.Value, f.Kind, f.Width, f.Decimals, false, f.Picture, kFieldColumn,
                     current + 2, exits, key);
    if (key == keys::kEsc || key == keys::kF10) break;
    current = (current + (key == keys::kUp ? count - 1 : 1)) % count;
  }

  std::string password = "-";
  if (key == keys::kF10) password = maint::AskPassword(0, 0, "TITOK") ? "1" : "0";
  std::string line = "edit " + std::to_string(key);
  for (const DemoField& f : fields)
    line += std::string(" ") + f.LogName + "=" + text::TrimRight(text::HungarianToUtf8(f.Value));
  line += " jelszo=" + password;
  window.Done();
  ShowResult(text::TrimRight(fields[0].Value).substr(0, 30) + " / jelszó: "_cp + password, line);
}

}  // namespace demo
