// Running a form: the focus rules, the form's key reading, check boxes and
// radio buttons, and the run itself.
#include <algorithm>

#include "console/key_codes.h"
#include "console/keyboard.h"
#include "maint/form.h"
#include "text/literal.h"
#include "ui/events.h"

namespace maint {

namespace keys = console::keys;
using namespace text::literals;

namespace {

// Only the ASCII digits 0 to 9 count.
bool IsDigit(uint8_t k) { return k >= '0' && k <= '9'; }

// A radio button counts where it is the selected one of its group, or where
// none of its group is selected.
bool RadioCounts(const std::vector<std::unique_ptr<FormField>>& fields, const FormField& radio) {
  // A selected radio button always counts. Otherwise it counts only while no member of its group
  // has a positive Value, so every member of a group with nothing selected is a stop.
  if (radio.Value > 0) return true;
  for (const auto& f : fields)
    if (f->IsRadio && f->Group == radio.Group && f->Value > 0) return false;
  return true;
}

// The key goes back into the console input through console::PushKeys, so the next key read, here
// usually the one EditFormField makes, receives it again.
void PushBack(uint8_t key) { console::PushKeys(std::string(1, static_cast<char>(key))); }

}  // namespace

// --- Focus rules --------------------------------------------------------------------

FormField* Form::NextTabStop(bool forward) const {
  const int n = static_cast<int>(Fields.size());
  const int step = forward ? 1 : -1;
  // With no current field the scan starts at the first field going forward or at the last going
  // backward. With one, it starts at its neighbour in the direction of travel.
  int i = forward ? 0 : n - 1;
  // The group of the field visited just before; none before the first.
  int previousGroup = -1000;
  if (CurrentField) {
    // A CurrentField that is not in Fields leaves i at the starting end, so the scan runs over the
    // whole list.
    for (int k = 0; k < n; ++k)
      if (Fields[static_cast<size_t>(k)].get() == CurrentField) i = k + step;
    previousGroup = CurrentField->Group;
  }
  for (; i >= 0 && i < n; i += step) {
    const FormField& f = *Fields[static_cast<size_t>(i)];
    bool stop = false;
    // Fields of group 0 are each a stop. A non-radio field in another group is passed when its
    // group equals that of the field visited just before, so groups 2, 2, 2, 0 give stops at the
    // first 2 and at the 0 only.
    if (f.Enabled && !f.IsLabel()) {
      if (f.IsRadio)
        stop = RadioCounts(Fields, f);
      else
        stop = f.Group == 0 || f.Group != previousGroup;
    }
    if (stop) return Fields[static_cast<size_t>(i)].get();
    // previousGroup follows every visited field, skipped ones included, so a field of another
    // group in between starts a new run.
    previousGroup = f.Group;
  }
  // nullptr means the end of the list was reached; GetKey decides whether to wrap or to move to
  // the default button.
  return nullptr;
}

FormField* Form::NextEnterField() const {
  // Enter only goes forward and ignores groups. With no current field it starts at the first
  // field; a CurrentField not in Fields finds nothing.
  bool after = CurrentField == nullptr;
  for (const auto& f : Fields) {
    if (!after) {
      // The current field itself is skipped, and the search begins with the one after it.
      after = f.get() == CurrentField;
      continue;
    }
    if (f->Enabled && !f->IsLabel() && (!f->IsRadio || RadioCounts(Fields, *f))) return f.get();
  }
  return nullptr;
}

// Up and Down move field by field. Groups and radio selection are ignored; only disabled fields
// and labels are skipped.
FormField* Form::NextEnabledField(bool forward) const {
  const int n = static_cast<int>(Fields.size());
  const int step = forward ? 1 : -1;
  int i = forward ? 0 : n - 1;
  if (CurrentField)
    for (int k = 0; k < n; ++k)
      if (Fields[static_cast<size_t>(k)].get() == CurrentField) i = k + step;
  for (; i >= 0 && i < n; i += step) {
    const FormField& f = *Fields[static_cast<size_t>(i)];
    if (f.Enabled && !f.IsLabel()) return Fields[static_cast<size_t>(i)].get();
  }
  return nullptr;
}

FormField* Form::FieldUnderPointer() {
  // While a drag is in progress no field is hit.
  if (ui::Dragging) return nullptr;
  for (auto& f : Fields) {
    if (!f->Enabled || f->IsLabel()) continue;
    PlaceField(*f);
    // Where fields overlap, the first one in Fields order wins.
    if (f->MouseInside()) return f.get();
  }
  return nullptr;
}

FormField* Form::FieldAtMouse() {
  FormField* f = FieldUnderPointer();
  // A click on the marker opens the list.
  if (f && f->HasMarker() && ui::MouseX > f->X2 - 4) PushBack(keys::kF1);
  // The field is returned whether or not F1 was queued. With X2 of 40, any MouseX from 37 up
  // counts as the marker.
  return f;
}

uint8_t Form::FollowButtons() {
  for (auto& b : Buttons) {
    if (ui::Dragging || !b->MouseInside()) continue;
    // Pressed while the pointer is on the button, raised when it leaves,
    // until the mouse button is let go.
    for (;;) {
      b->DrawButton(b->MouseInside());
      if (ui::ReadEvent() == 0) break;
    }
    // Letting go off the button gives 0, the same answer as when no button was under the pointer.
    const bool on = b->MouseInside();
    b->DrawButton(false);
    return on ? b->Key : 0;
  }
  return 0;
}

// --- Check boxes and radio buttons -------------------------------------------------------

void Form::Toggle(FormField& f, uint8_t& key) {
  // Selecting a radio clears every other member of its group that had a positive Value and redraws
  // it. Selecting one that is already set leaves it set.
  if (f.IsRadio) {
    f.Value = 1;
    for (auto& other : Fields) {
      if (other.get() == &f || other->Group != f.Group || other->Value <= 0) continue;
      other->Value = 0;
      RedrawField(*other);
    }
  } else {
    // A check box flips between 0 and 1, and any nonzero Value becomes 0.
    f.Value = f.Value == 0 ? 1 : 0;
  }
  RedrawField(f);
  // The change procedure gets code 1 and the field's Text, and may replace key, which the caller
  // then reads back.
  CallOnChange(1, f.Text, key);
}

void Form::CallOnChange(int code, std::string text, uint8_t& key) {
  // This file uses three codes: -1 before a run, 1 after a toggle, and 99 for an exit key other
  // than Esc. Without an OnChange procedure, key is left as it is.
  if (OnChange) OnChange(*this, code, text, key);
}

// --- Keys ---------------------------------------------------------------------------------

void Form::PlaceCursor() {
  int x = 0, y = 0;
  // When the default button has the focus it takes the cursor ahead of any current field. A typed
  // field's cursor goes on X1, and any other field's one column to the right.
  if (defaultFocused_ && DefaultButton) {
    x = DefaultButton->X1 + 1;
    y = DefaultButton->Y1;
  } else if (CurrentField) {
    PlaceField(*CurrentField);
    x = CurrentField->X1 + (CurrentField->IsTyped() ? 0 : 1);
    y = CurrentField->Y1;
  } else {
    // With neither a focused button nor a field, the cursor stays where it is and the screen is
    // not refreshed.
    return;
  }
  console::SetCursorPos(console::ToWindowColumn(x), console::ToWindowRow(y));
  console::RefreshScreen();
}

void Form::FocusDefaultButton(bool on) {
  defaultFocused_ = on;
  if (DefaultButton) DefaultButton->SetFocus(on);
}

void Form::MoveFocus(FormField* next) {
  // The old field is redrawn without focus before CurrentField changes, and then the new one is
  // drawn with it.
  if (CurrentField) DrawFormField(*CurrentField, false);
  CurrentField = next;
  if (CurrentField) DrawFormField(*CurrentField, true);
}

void Form::GetKey(uint8_t& key) {
  // While a field is edited the editor reads the keys: the window's own
  // reading, without the form's navigation.
  if (editing_) {
    Window::GetKey(key);
    return;
  }
  bool fromEditor = false;  // the key ended an edit and is handled without reading
  for (;;) {
    PlaceCursor();
    // A key returned by EditFormField is handled in the next pass instead of reading a new one, so
    // a Tab or Enter that ended an edit still moves the focus.
    if (!fromEditor) Window::GetKey(key);
    fromEditor = false;
    bool startEdit = false;

    // While the default button has the focus, only Tab, Shift-Tab, Up, Down, Enter, Esc and F10
    // survive, and Enter becomes F10. The four movement keys clear CurrentField, so the search
    // below starts from an end. Every other key becomes 0 and is read again.
    if (defaultFocused_) {
      if (key == keys::kTab || key == keys::kShiftTab || key == keys::kUp || key == keys::kDown) {
        FocusDefaultButton(false);
        CurrentField = nullptr;
      } else if (key == keys::kEnter) {
        FocusDefaultButton(false);
        key = keys::kF10;
      } else if (key == keys::kEsc || key == keys::kF10) {
        FocusDefaultButton(false);
      } else {
        key = 0;
      }
    }

    // f is the focus as it was before this key; the branches below change CurrentField.
    FormField* const f = CurrentField;
    if ((key == keys::kTab || key == keys::kShiftTab) && !Fields.empty()) {
      const bool forward = key == keys::kTab;
      if (f) DrawFormField(*f, false);
      FormField* next = NextTabStop(forward);
      // Running off the end with a default button moves the focus onto the button and consumes the
      // key. Without one the search restarts from the other end, and if that also finds nothing
      // CurrentField stays null.
      if (!next && DefaultButton) {
        CurrentField = nullptr;
        FocusDefaultButton(true);
        key = 0;
      } else {
        if (!next) {
          CurrentField = nullptr;  // wrap to the other end
          next = NextTabStop(forward);
        }
        CurrentField = next;
        if (CurrentField) DrawFormField(*CurrentField, true);
      }
    } else if (key == keys::kEnter && f) {
      // Enter on the last stop goes to the default button. Without one it becomes F10 and is
      // returned.
      FormField* next = NextEnterField();
      if (next) {
        MoveFocus(next);
      } else if (DefaultButton) {
        DrawFormField(*f, false);
        CurrentField = nullptr;
        FocusDefaultButton(true);
        key = 0;
      } else {
        key = keys::kF10;
      }
    } else if ((key == keys::kUp || key == keys::kDown) && !Fields.empty()) {
      const bool forward = key == keys::kDown;
      // Down on an enabled field with a marker opens its list: F1 is queued and the editor started
      // instead of moving on.
      if (forward && f && f->Enabled && f->HasMarker()) {
        PushBack(keys::kF1);
        startEdit = true;
      } else {
        FormField* next = NextEnabledField(forward);
        // At either end the search wraps. CurrentField is put back, so when even the wrapped
        // search finds nothing the focus stays where it was.
        if (!next) {
          FormField* const keep = CurrentField;
          CurrentField = nullptr;  // once more from the other end
          next = NextEnabledField(forward);
          CurrentField = keep;
        }
        if (next) MoveFocus(next);
      }
    } else if ((key == keys::kSpace || key == 'X' || key == 'x') && f) {
      // Space or X toggles an untyped field. On an enabled C or D field the same key starts an
      // edit instead.
      if (f->Enabled && !f->IsTyped()) {
        uint8_t k = key;
        Toggle(*f, k);
        // If the change procedure left k as the key it got, the key is consumed; if it set another
        // key, such as Esc, that key is passed on.
        key = k == key ? 0 : k;  // consumed unless the change procedure set another
        DrawFormField(*f, true);
      } else if (f->Enabled && (f->Kind == 'C' || f->Kind == 'D')) {
        PushBack(key);
        startEdit = true;
      }
    } else if (key == 5) {
      if (FormField* hit = FieldAtMouse()) {
        const bool wasCurrent = hit == CurrentField;
        if (CurrentField && !wasCurrent) DrawFormField(*CurrentField, false);
        if (defaultFocused_) FocusDefaultButton(false);
        CurrentField = hit;
        key = 0;
        // An untyped field toggles at once, and any key its change procedure sets is dropped. A
        // typed field that already had the focus starts an edit; a first hit on one only focuses
        // it.
        if (!hit->IsTyped()) {
          uint8_t k = keys::kSpace;
          Toggle(*hit, k);
          DrawFormField(*hit, true);
        } else if (wasCurrent) {
          startEdit = true;
        } else {
          DrawFormField(*hit, true);
        }
      } else {
        // With no field hit, a button under the pointer may give its Key. Otherwise key is 0 and
        // the loop reads again.
        key = FollowButtons();
      }
    } else if (f && f->Enabled && f->IsTyped() && key != 0) {
      const bool number = f->Kind == 'S';
      const bool text = f->Kind == 'C' || f->Kind == 'D';
      // "/" begins a folder path or stands in "12/A": a text field takes it
      // as its first key too.
      if (IsDigit(key) || (number && f->Decimals > 0 && (key == ',' || key == '.' || key == ':')) ||
          (number && f->SignPlace && (key == '+' || key == '-')) ||
          (f->Kind == 'C' && key == '/') ||
          (text && (ui::InHotLetterSet(key) || key == keys::kHome || key == keys::kLeft ||
                    key == keys::kRight || key == keys::kEnd || key == keys::kIns ||
                    key == keys::kDel)) ||
          (!f->Choices.empty() && key == keys::kF1) || f->ExitKeys.test(key)) {
        // The key is queued so the editor receives it as its first keystroke.
        PushBack(key);
        startEdit = true;
      }
    }

    if (startEdit && CurrentField) {
      key = EditFormField();
      fromEditor = true;
      continue;
    }
    // A nonzero key is returned unless the default button holds the focus; a key brought down to 0
    // makes the loop read again.
    if (key != 0 && !defaultFocused_) return;
  }
}

// --- The run ----------------------------------------------------------------------------

bool Form::IsFormExitKey(uint8_t key) const {
  // 0 never counts as an exit key.
  return key != 0 && FormExitKeys.find(static_cast<char>(key)) != std::string::npos;
}

uint8_t Form::RunForm() {
  // A form with neither fields nor buttons returns Esc without loading or saving any values.
  if (Fields.empty() && Buttons.empty()) return keys::kEsc;
  if (Fields.empty())
    ui::SetCursorHidden();
  else
    ui::SetCursorNormal();
  // Values are loaded before the change procedure gets code -1, so it sees the stored values.
  LoadFormValues();
  uint8_t key = 0;
  CallOnChange(-1, "", key);
  // CurrentField is cleared first so that NextTabStop starts at the first field.
  CurrentField = nullptr;
  defaultFocused_ = false;
  CurrentField = NextTabStop(true);
  // With no tab stop and no buttons the form cannot be used, so a prompt is shown and Esc
  // returned.
  if (!CurrentField && Buttons.empty()) {
    ui::Prompt("Checkbox: hiba!", "");
    ui::SetCursorNormal();
    return keys::kEsc;
  }
  running_ = true;
  Draw();
  if (CurrentField) DrawFormField(*CurrentField, true);
  for (;;) {
    GetKey(key);
    // Lower-case letters are raised to upper case before the exit test, so FormExitKeys needs
    // upper-case letters only.
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
    // The change procedure sees every exit key but Esc with code 99 and may replace it. The run
    // ends only if the key is still an exit key afterwards.
    if (IsFormExitKey(key) && key != keys::kEsc) CallOnChange(99, "", key);
    if (IsFormExitKey(key)) break;
  }
  if (defaultFocused_) FocusDefaultButton(false);
  running_ = false;
  // Esc leaves the settings files untouched; any other exit key saves the values.
  if (key != keys::kEsc) SaveFormValues();
  ui::SetCursorNormal();
  return key;
}

}  // namespace maint
