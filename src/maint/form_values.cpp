// A form's values: the text conversions of a field, the look-ups by label,
// and loading and saving them in the settings files.
#include <algorithm>
#include <cmath>

#include "maint/edit_text.h"
#include "maint/form.h"
#include "settings/settings_files.h"
#include "text/picture.h"
#include "text/strings.h"
#include "ui/screen_utils.h"

namespace maint {

namespace {

bool HasDecimalSeparator(std::string_view s) {
  return s.find_first_of(",.:") != std::string_view::npos;
}

// A whole number that fits 16 bits, 0 for any other text.
int16_t SmallWholeNumber(std::string_view s) {
  int32_t n = 0;
  if (!text::IntValue(s, n) || n < -32768 || n > 32767) return 0;
  return static_cast<int16_t>(n);
}

// The number of a settings value or of SetFieldText for an "S" field: a text
// with a decimal separator is the number as written; one without is an edit
// text whose last Decimals digits are the decimals (the form settings files
// always had, and what FieldText gives).
double StoredNumber(const FormField& f, std::string_view s) {
  if (HasDecimalSeparator(s)) return static_cast<double>(text::RoundTo(NumberFromText(s), f.Decimals));
  return EditTextNumber(f, s);
}

}  // namespace

// --- Text conversions --------------------------------------------------------------

std::string StripPicture(const FormField& f, std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool place = i >= f.Picture.size() || f.Picture[i] == '#' || f.Picture[i] == '@';
    if (place) out += s[i];
  }
  if (f.Kind == 'S' && f.SignPlace) {
    // The edit text of a signed number ends in its sign: the sign shown,
    // wherever the picture put it.
    const bool negative = s.find('-') != std::string_view::npos;
    std::erase_if(out, [](char c) { return c == '+' || c == '-'; });
    out += negative ? '-' : '+';
  }
  return out;
}

double EditTextNumber(const FormField& f, std::string_view s) {
  if (f.Kind != 'S') return 0;
  return static_cast<double>(text::RoundTo(text::ScaleByTen(NumberFromText(s), -f.Decimals), f.Decimals));
}

std::string DisplayFromEdit(const FormField& f, std::string_view s) {
  if (f.Kind == 'S') return text::FormatNumber(f.Picture, EditTextNumber(f, s));
  if (f.Scrolls()) return s.empty() ? std::string(f.Width, ' ') : std::string(s.substr(0, 255));
  return text::FormatText(f.Picture, s);
}

std::string ChoiceText(const FormField& f, int n) {
  if (n < 1 || n > static_cast<int>(f.Choices.size())) return ui::PaddedToWidth("", f.Width);
  return ui::PaddedToWidth(f.Choices[static_cast<size_t>(n - 1)], f.Width);
}

int ChoiceOf(const FormField& f, std::string_view shown) {
  for (int n = 1; n <= f.ChoiceCount; ++n)
    if (ChoiceText(f, n) == shown) return n;
  return 0;
}

void SetFromText(FormField& f, std::string_view s) {
  int32_t whole = 0;
  if (!f.IsTyped()) {
    f.Value = SmallWholeNumber(s);
  } else if (!f.Choices.empty()) {
    if (text::IntValue(s, whole)) {
      f.Value = SmallWholeNumber(s);
    } else {
      // A text typed into the field rather than chosen from the list.
      f.Text = DisplayFromEdit(f, s);
      f.Value = ChoiceOf(f, f.Text);
    }
  } else if (f.Kind == 'S') {
    f.Value = StoredNumber(f, s);
    f.Text = text::FormatNumber(f.Picture, f.Value);
  } else {
    f.Value = 0;
    f.Text = DisplayFromEdit(f, s);
  }
  if (!f.Choices.empty() && f.Value >= 1 && f.Value <= f.ChoiceCount)
    f.Text = ChoiceText(f, static_cast<int>(f.Value));
}

std::string SavedText(const FormField& f) {
  if (!f.IsTyped()) return text::IntText(static_cast<long long>(f.Value));
  if (!f.Choices.empty()) {
    // A choice is saved as its position; a text typed into the field that is
    // none of the choices as the text itself.
    const std::string typed = StripPicture(f, f.Text);
    if (f.Value == 0 && !text::Trim(typed).empty()) return typed;
    return text::IntText(static_cast<long long>(f.Value));
  }
  if (f.Kind == 'S') return text::FixedText(f.Value, f.Decimals);
  return StripPicture(f, f.Text);
}

// --- Look-ups -----------------------------------------------------------------------

FormField* Form::FindField(std::string_view label) {
  for (auto& f : Fields)
    if (f->Label == label) return f.get();
  return nullptr;
}

double Form::FieldValue(std::string_view label) const {
  for (const auto& f : Fields)
    if (f->Label == label) return f->Value;
  return 0;
}

std::string Form::FieldText(std::string_view label) const {
  for (const auto& f : Fields)
    if (f->Label == label) return StripPicture(*f, f->Text);
  return {};
}

void Form::SetFieldText(std::string_view label, std::string_view s) {
  FormField* f = FindField(label);
  if (!f) return;
  SetFromText(*f, s);
  RedrawField(*f);
}

void Form::SelectRadio(int group, int n) {
  if (n == 0) return;
  int k = 0;
  for (auto& f : Fields) {
    if (!f->IsRadio || f->Group != group) continue;
    ++k;
    f->Value = k == n ? 1 : 0;
    RedrawField(*f);
  }
}

void Form::EnableGroup(bool redraw, int group, bool on) {
  for (auto& f : Fields) {
    if (f->Group != group) continue;
    f->Enabled = on ? 1 : 0;
    if (redraw) RedrawField(*f);
  }
}

void Form::EnableField(bool redraw, std::string_view label, bool on) {
  FormField* f = FindField(label);
  if (!f) return;
  f->Enabled = on ? 1 : 0;
  if (redraw) RedrawField(*f);
}

void Form::RedrawField(FormField& f) {
  if (IsDrawn()) DrawFormField(f, running_ && &f == CurrentField && !defaultFocused_);
}

// --- Settings -------------------------------------------------------------------------

void Form::LoadFormValues() {
  if (Fields.empty() || Section.empty()) return;
  for (int b = 1; b <= 3; ++b) {
    if (!(ConfigMask & (1u << b))) continue;
    settings::LoadSettings(b);
    int index = settings::FindSection(b, Section);
    if (index >= 0) {
      std::string key, value;
      while (settings::NextSetting(b, index, key, value)) {
        for (auto& f : Fields) {
          if (f->ConfigFile == b && f->Label == key) {
            SetFromText(*f, value);
            break;
          }
        }
      }
    }
    settings::UnloadSettings(b);
  }
}

void Form::SaveFormValues() {
  if (Fields.empty() || Section.empty()) return;
  for (int b = 1; b <= 3; ++b) {
    if (!(ConfigMask & (1u << b))) continue;
    settings::LoadSettings(b);
    for (const auto& f : Fields)
      if (f->ConfigFile == b && f->Group >= 0 && !f->Label.empty())
        settings::WriteSetting(b, Section, f->Label, SavedText(*f));
    settings::SaveSettings(b);
    settings::UnloadSettings(b);
  }
}

}  // namespace maint
