// Editing a form's typed field with the field editor, and its drop-down list.
#include "console/key_codes.h"
#include "maint/field_editor.h"
#include "maint/form.h"
#include "ui/colours.h"
#include "ui/pick_list.h"

namespace maint {

namespace keys = console::keys;

namespace {

// The keys on which the editor hands a form's field back: the mouse codes,
// Tab, Enter, Esc, Shift+Tab, F10, Up and Down.
ui::KeySet FormNavKeys() {
  ui::KeySet s;
  for (uint8_t k = keys::kMouseFirst; k <= keys::kMouseLast; ++k) s.set(k);
  for (uint8_t k : {keys::kMouseRightUp, keys::kTab, keys::kEnter, keys::kEsc, keys::kShiftTab, keys::kF10,
                    keys::kUp, keys::kDown})
    s.set(k);
  return s;
}

}  // namespace

uint8_t Form::EditFormField() {
  FormField& f = *CurrentField;
  ui::KeySet exits = FormNavKeys() | f.ExitKeys;
  if (!f.Choices.empty()) exits.set(keys::kF1);
  const bool upperInput = UpperInput;
  UpperInput = false;
  const uint8_t attr = console::GetTextAttr();
  // The editor places the box by the field's position inside the frame.
  console::SetTextWindow(InsideLeft(), InsideTop(), ui::IsBlankStyle(FrameStyle) ? X2 : X2 - 1,
                         ui::IsBlankStyle(FrameStyle) ? Y2 : Y2 - 1);
  editing_ = true;

  std::string edit = StripPicture(f, f.Text);
  uint8_t key = 0;
  bool clickOnField = false;
  do {
    const std::string before = edit;
    clickOnField = false;
    SwapFieldColours = false;
    console::SetTextAttr(ui::ResolveColour(ui::FieldFocusColour));
    // A scrolling text's picture is only its box: the editor scrolls a text
    // given without one.
    EditField(edit, static_cast<char>(f.Kind), f.Width, f.Decimals, f.SignPlace != 0,
              f.Scrolls() ? std::string_view() : std::string_view(f.Picture), f.Column, f.Row,
              exits, key);
    SwapFieldColours = true;

    // A click ends the edit: on the default button it is F10, on a button of
    // Esc it is Esc, anywhere else Enter. A press on another field keeps the
    // text like Enter and is then handled as a click on that field.
    if (keys::IsMouseCode(key)) {
      const FormField* other = key == 5 ? FieldUnderPointer() : nullptr;
      clickOnField = other != nullptr && other != &f;
      const uint8_t button = clickOnField ? 0 : FollowButtons();
      key = button == keys::kF10 || button == keys::kEsc ? button : keys::kEnter;
    }
    const bool changed = edit != before;

    // A text that must be one of the choices opens the list when it is none.
    if (f.Must && !f.Choices.empty() && changed && key != keys::kEsc && key != keys::kF1 &&
        key != keys::kDown) {
      const int n = ChoiceOf(f, DisplayFromEdit(f, edit));
      if (n > 0)
        f.Value = n;
      else
        key = keys::kF1;
    }
    if (!f.Choices.empty() && (key == keys::kF1 || key == keys::kDown)) {
      PlaceField(f);
      console::SetTextAttr(ui::SwapColours(ui::ResolveColour(ui::FieldColour)));
      const int itemSize = f.Width + 1;
      const int n = ui::PickFromArray("", f.X1, f.Y1 + 1, f.Decimals,
                                      ui::MakeItemArray(f.Choices, itemSize), itemSize,
                                      static_cast<int>(f.Value));
      if (n > 0) {
        f.Value = n;
        edit = StripPicture(f, ChoiceText(f, n));
        key = keys::kEnter;
      } else {
        key = keys::kEsc;
      }
    }
    if ((edit != before && key != keys::kEsc) || f.ExitKeys.test(key)) CallOnChange(1, edit, key);
  } while (f.ExitKeys.test(key));

  editing_ = false;
  console::SetTextAttr(attr);
  UpperInput = upperInput;
  if (key != keys::kEsc) {
    f.Text = DisplayFromEdit(f, edit);
    // A number's value is the number shown, its decimals included.
    if (f.Kind == 'S') f.Value = EditTextNumber(f, edit);
    // A typed choice is known by its position; a free text has none.
    if (!f.Choices.empty()) f.Value = ChoiceOf(f, f.Text);
  }
  DrawFormField(f, true);
  if (key == keys::kEnter && clickOnField) return 5;
  return key == keys::kEsc ? 0 : key;
}

}  // namespace maint
