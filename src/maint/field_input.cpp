// Typed input of one field, the checks before a record is stored, and the
// hook of the maintenance screens.
#include "maint/field_input.h"

#include <algorithm>
#include <cmath>

#include "console/key_codes.h"
#include "engine/index_file.h"
#include "engine/status.h"
#include "maint/edit_text.h"
#include "maint/field_editor.h"
#include "maint/field_storage.h"
#include "text/dates.h"
#include "text/literal.h"
#include "text/strings.h"

namespace maint {

using namespace text::literals;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The help text of a field and the screen row it goes to (0: the row after
// the text window). "12&text" names row 12; "@12" anywhere names row 12 and
// is removed from the text.
void SplitHelp(std::string_view help, std::string& shown, int& row) {
  row = 0;
  size_t digits = 0;
  while (digits < help.size() && IsDigit(help[digits])) ++digits;
  // The digits must be followed by "&": "12&Enter the code" gives row 12 and "Enter the code".
  // Digits without "&" fall through to the "@" form.
  if (digits > 0 && digits < help.size() && help[digits] == '&') {
    row = text::TextToInt(help.substr(0, digits));
    shown = std::string(help.substr(digits + 1));
    return;
  }
  shown = std::string(help);
  const size_t at = shown.find('@');
  if (at == std::string::npos) return;
  size_t end = at + 1;
  while (end < shown.size() && IsDigit(shown[end])) ++end;
  // "Code @5 here" gives row 5 and "Code  here"; an "@" without digits is removed alone and the
  // row stays 0.
  if (end > at + 1) row = text::TextToInt(shown.substr(at + 1, end - at - 1));
  shown.erase(at, end - at);
}

}  // namespace

void InputField(FieldDef& field, const ui::KeySet& keys, uint8_t& key, std::span<uint8_t> work) {
  std::string help;
  int helpRow = 0;
  SplitHelp(field.HelpText, help, helpRow);
  // A missing or off-screen row falls back to the row under the text window, capped at the last
  // screen row.
  if (helpRow < 1 || helpRow > console::ScreenRows)
    helpRow = std::min<int>(console::WindowRect().Bottom + 1, console::ScreenRows);
  ui::SavedRowRef savedRow;
  if (!help.empty()) ui::ShowRowMessage(helpRow, help, console::GetTextAttr(), savedRow);

  do {
    // Each round starts again from the value stored in work, so a refused entry is edited again
    // from the previous value.
    std::string text = InputEditText(field, work);
    // UpperInput is saved and restored around the edit so that one field's Upper setting does not
    // carry over to the next field.
    const bool formerUpper = UpperInput;
    if (field.Upper) {
      UpperInput = true;
      if (field.Kind == 'C') text = text::UpperOem(text);
    }
    EditField(text, field.Kind, field.Width, field.Decimals, field.SignFlag != 0, field.Picture,
              field.LabelEnd, field.PageRow, keys, key);
    UpperInput = formerUpper;
    // 'I' storage is checked against 32767 in magnitude before storing. Space marks a refused
    // entry and repeats the loop.
    if (field.Storage == 'I' && std::fabs(EditTextValue(field, text)) > 32767) {
      ui::Prompt("Túl nagy szám!"_cp, "");
      key = console::keys::kSpace;
    } else if (field.Kind == 'D' && !text::TrimRight(text).empty() &&
               !text::IsValidDate(text::TrimRight(text))) {
      ui::Prompt("Hibás dátum!"_cp, "");
      key = console::keys::kSpace;
    }
    // A number wider than its field is refused, never cut.
    if (key != console::keys::kSpace && !StoreEditText(field, text, work)) {
      ui::Prompt("Túl nagy szám!"_cp, "");
      key = console::keys::kSpace;
    }
  } while (key == console::keys::kSpace);

  if (savedRow) ui::RestoreRow(savedRow, true);
}

std::string TrimmedByKind(const FieldDef& field, std::span<const uint8_t> work) {
  std::string text = FieldEditText(field, work);
  switch (field.Kind) {
    case 'B':
      return text;
    case 'N':
      while (!text.empty() && text.back() == '0') text.pop_back();
      return text;
    case 'S':
      return FieldNumericValue(field, work) == 0 ? std::string() : text;
    default:
      while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
      return text;
  }
}

FieldDef* FirstEmptyMandatory(std::vector<FieldDef>& fields, std::span<const uint8_t> work) {
  for (FieldDef& f : fields) {
    // Labels and kind B fields are never reported, whatever their Mandatory flag.
    if (!f.Mandatory || f.IsLabel() || f.Kind == 'B') continue;
    if (TrimmedByKind(f, work).empty()) return &f;
  }
  return nullptr;
}

bool RecordChanged(std::span<const uint8_t> a, std::span<const uint8_t> b, size_t length) {
  // With a of 10 bytes, b of 8 and length 10, position 8 exists only in a and gives true. A
  // position beyond both records ends the scan with false.
  for (size_t i = 0; i < length; ++i) {
    const bool inA = i < a.size(), inB = i < b.size();
    if (inA != inB) return true;
    if (!inA) return false;
    if (a[i] != b[i]) return true;
  }
  return false;
}

int HasDuplicateKey(uint8_t mode, std::span<const uint8_t> oldRecord,
                    std::span<const uint8_t> work, std::string& keyText) {
  MaintContext* c = CurrentContext;
  if (c == nullptr) return 0;
  for (int k = 1; k <= c->KeyCount && k <= kMaxKeys; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    // Keys that allow duplicates and indexes that are not open are never searched.
    if (c->Keys[i].Duplicates != 0 || !c->IndexOpen[i]) continue;
    std::string text = KeyValue(*c, k, work);
    // In mode 0 an unchanged key would find the record being corrected, so it is skipped.
    if (mode == 0 && text == KeyValue(*c, k, oldRecord)) continue;
    int32_t ref = 0;
    engine::FindKey(c->Indexes[i], ref, text);
    // The key counts as a duplicate when the lookup leaves OpOk set.
    if (engine::OpOk) {
      keyText = text;
      return k;
    }
  }
  return 0;
}

void MaintFormHook(uint8_t mode, int16_t event, FieldDef*& current, const ui::KeySet& keys,
                   uint8_t& key, bool& redraw, std::span<const uint8_t> before,
                   std::span<uint8_t> work) {
  MaintContext* c = CurrentContext;
  if (c == nullptr) return;
  if (event == 99) {
    std::string keyText;
    if (HasDuplicateKey(mode, before, work, keyText) > 0) {
      ui::Prompt(keyText.substr(0, 70) + '\0' + "Ismétlödö kulcs!"_cp, "");
      key = kStayKey;
      // The pointer points into the context's field list; the form maps a pointer outside its own
      // list to field 0.
      current = c->Fields.empty() ? nullptr : &c->Fields.front();
      return;
    }
    const int order = c->SearchOrder;
    if (order >= 1 && order <= c->KeyCount && order <= kMaxKeys &&
        c->IndexOpen[static_cast<size_t>(order - 1)]) {
      int32_t ref = c->RecordNo;
      std::string k = c->LastKey;
      // ref and k are locals, so the call matters only for where it leaves the index.
      engine::FindKeyForRecord(c->Indexes[static_cast<size_t>(order - 1)], ref, k);
    }
  }
  // The context's own hook runs for every event, including 99 when no duplicate was found.
  if (c->Event) c->Event(mode, event, current, keys, key, redraw, before, work);
}

}  // namespace maint
