// Forms: a framed window of labels, box-drawing lines, check boxes, radio
// buttons, typed input fields (optionally with a drop-down list of allowed
// values) and push buttons.
//
// The user moves the focus with Tab, Shift+Tab, Enter, the arrow keys or the
// mouse, toggles check boxes and selects radio buttons with the space bar,
// edits typed fields with the field editor (EditField), and ends the form
// with F10, Esc or a button's key. A form with a section loads its values
// from that section of the settings files at every run and saves them there
// when it ends other than with Esc, keyed by each field's label, so a form
// doubles as a settings dialog.
//
// The form lives with the field editor it edits its typed fields with.
//
// Positions of fields, labels and lines are relative to the inside of the
// frame (column 1 is the first inside column); buttons are placed relative to
// the window's top-left frame corner (its (1, 1) is the corner itself).
//
// Values of kind "S" (signed numbers): Value is always the number itself
// (123.45), Text that number through the picture. The settings file holds it
// as a plain number with its decimals ("123.45"); a text without a decimal
// separator (the form settings files had before) counts its last Decimals
// digits as the decimals ("12345" is 123.45), and so do FieldText and
// SetFieldText, whose texts are edit texts (the picture's places only). A
// value written into the file by hand therefore needs its decimal separator
// when the picture has decimals ("99,5" or "99.5").
//
// A field with a drop-down list saves the position of its choice; a text
// typed into it that is none of the choices (where the field allows that) is
// saved as the text itself and read back as such.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog.h"
#include "ui/window.h"

namespace maint {

class Form;

// The change procedure of a form: code -1 when the form starts, 1 when a
// field changed (text: the field's text or the edited text), 99 when an exit
// key other than Esc is about to end the form. It may change key: for code 99
// a key that no longer ends the form keeps it running.
using FormChangeProc = void (*)(Form& form, int code, std::string& text, uint8_t& key);

// Group numbers of the label list.
inline constexpr int16_t kLabelGroup = -1;
inline constexpr int16_t kHLineGroup = -2;
inline constexpr int16_t kVLineGroup = -3;
inline constexpr int16_t kFieldLabelGroup = -4;

// One field, label or line of a form.
struct FormField : ui::Region {
  int16_t Column = 1, Row = 1;  // relative to the form's inside
  std::string Label;            // the settings key; empty for labels and lines
  std::string Text;             // the value as shown
  uint8_t Kind = ' ';           // ' ' check box, radio, label, line; C D N S typed
  uint8_t ShownWidth = 0;       // the picture's length
  uint8_t Width = 0;            // places of the picture (text length of a scrolling C)
  uint8_t Decimals = 0;         // decimals of an S picture; box width of a scrolling C
  uint8_t SignPlace = 0;
  ui::KeySet ExitKeys;          // the field's own action keys
  std::string Picture;
  std::vector<std::string> Choices;  // the drop-down list, each at most Width characters
  int16_t ChoiceCount = 0;
  uint8_t Must = 0;             // the text must be one of the choices
  int16_t Group = 0;            // >= 0 a group of fields; the k*Group constants for labels
  double Value = 0;             // 0/1, the choice's position, or the number
  uint8_t IsRadio = 0;
  uint8_t Enabled = 0;
  uint8_t ConfigFile = 0;       // settings store 1..3, 0 none

  bool IsLabel() const { return Group < 0; }
  bool IsTyped() const { return Kind != ' '; }
  bool IsCheckBox() const { return !IsTyped() && !IsLabel() && !IsRadio; }
  // A "C" field whose box (Decimals wide) scrolls over a longer text.
  bool Scrolls() const { return Kind == 'C' && Decimals != 0; }
  // Shows " [↓]" after its box.
  bool HasMarker() const;
};

class Form : public ui::Window {
 public:
  // A form over (x1, y1)-(x2, y2) with its title; its values live in section
  // (empty: they are not loaded or saved). Body FieldColour, frame and title
  // LabelColour. F10 and Esc end it.
  Form(std::string_view title, int x1, int y1, int x2, int y2, std::string_view section,
       FormChangeProc onChange);
  ~Form() override;

  // Releases the fields, labels and buttons and closes the window.
  void Done() override;
  // The window, then labels and vertical lines, horizontal lines (their
  // junctions with what they cross), fields and raised buttons.
  void Draw() override;
  // Moves the window; the fields and buttons go with it.
  void MoveTo(int x, int y) override;
  // The form's navigation: reads keys until one that the form itself does
  // not consume (see RunForm).
  void GetKey(uint8_t& key) override;

  // --- Building ---------------------------------------------------------------
  // label: the settings key; group: fields of one group (radio groups, runs
  // of check boxes, switched on and off together); configFile: store 1..3 of
  // the settings files, 0 none. All return false when nothing was added.
  bool AddCheckBox(std::string_view label, int group, int configFile, int column, int row,
                   std::string_view text, int value);
  bool AddRadioButton(std::string_view label, int group, int configFile, int column, int row,
                      std::string_view text, int value);
  // A typed field of kind "C" (text), "D" (date), "N" (digit code) or "S"
  // (signed number). The picture defaults to width "#"; a "C" picture
  // shorter than width makes a box of the picture's length that scrolls over
  // width characters. text is an edit text (the picture's places only; for
  // "S" digits with implied decimals), used when value is 0; otherwise value
  // laid out through the picture. choices (each cut to the field's width)
  // make a drop-down list, value then being the chosen position; with must
  // the text has to be one of them. exitKeys are the field's own action
  // keys: they leave the user in the field and reach the change procedure.
  // False when width is 0 and the picture empty, or the kind is another.
  bool AddField(std::string_view label, int group, int configFile, int column, int row,
                char kind, int width, std::string_view picture,
                const std::vector<std::string>& choices, bool must, const ui::KeySet& exitKeys,
                std::string_view text, double value);
  bool AddLabel(int column, int row, std::string_view text);
  // A label in the field colour.
  bool AddFieldLabel(int column, int row, std::string_view text);
  // length "─", joined to the lines it meets when drawn / length "│".
  bool AddHLine(int column, int row, int length);
  bool AddVLine(int column, int row, int length);
  // A push button; its key ends the form. Key F10 makes it the default
  // button, which Tab past the last field and Enter on the last field reach.
  bool AddFormButton(int column, int row, std::string_view caption, uint8_t key);

  // --- Using ------------------------------------------------------------------
  // Selects the n-th radio button (1-based, creation order) of the group and
  // clears the others; n = 0 does nothing.
  void SelectRadio(int group, int n);
  // Switches every field of the group / the field with the label on or off.
  void EnableGroup(bool redraw, int group, bool on);
  void EnableField(bool redraw, std::string_view label, bool on);
  // Look-ups by label (exact, first in creation order; labels and lines are
  // never found).
  double FieldValue(std::string_view label) const;
  // The field's edit text (its shown text without the picture's fixed
  // characters); empty when there is none.
  std::string FieldText(std::string_view label) const;
  // Sets the field from a text (a whole number for check boxes, radio
  // buttons and drop-down positions; an edit text for typed fields) and
  // redraws it.
  void SetFieldText(std::string_view label, std::string_view text);
  FormField* FindField(std::string_view label);

  // Runs the form: loads its values, tells the change procedure (-1), gives
  // the focus to the first field and reads keys until one of FormExitKeys.
  // Saves the values unless that key is Esc; returns the key (Esc when
  // cancelled, at once when there is nothing to run).
  uint8_t RunForm();

  // --- State ------------------------------------------------------------------
  std::vector<std::unique_ptr<FormField>> Fields;   // creation order
  FormField* CurrentField = nullptr;
  std::vector<std::unique_ptr<FormField>> Labels;   // labels and lines
  std::vector<std::unique_ptr<ui::DialogButton>> Buttons;
  ui::DialogButton* DefaultButton = nullptr;
  std::string FormExitKeys;
  std::string Section;
  uint32_t ConfigMask = 0;
  FormChangeProc OnChange = nullptr;

  // --- Parts of the run (public for the form's own helpers and tests) --------
  void LoadFormValues();
  void SaveFormValues();
  void DrawFormField(FormField& field, bool focused);
  FormField* NextTabStop(bool forward) const;
  FormField* NextEnterField() const;
  FormField* NextEnabledField(bool forward) const;
  // The first switched-on field under the pointer; FieldAtMouse also pushes
  // F1 back when the pointer is on the field's drop-down marker.
  FormField* FieldUnderPointer();
  FormField* FieldAtMouse();
  // Toggles a check box or selects a radio button, then tells the change
  // procedure (code 1), which may change key.
  void Toggle(FormField& field, uint8_t& key);
  uint8_t EditFormField();

 private:
  bool AddToggle(std::string_view label, int group, int configFile, int column, int row,
                 std::string_view text, int value, bool radio);
  bool AddToLabels(int column, int row, std::string_view text, int16_t group);
  void PlaceField(FormField& field) const;
  void PlaceCursor();
  void FocusDefaultButton(bool on);
  // The focus from the current field (drawn without it) to next.
  void MoveFocus(FormField* next);
  bool IsFormExitKey(uint8_t key) const;
  // Redraws a field of a drawn form, focused when it has the focus.
  void RedrawField(FormField& field);
  void DrawHLine(FormField& line);
  void CallOnChange(int code, std::string text, uint8_t& key);
  // Inside of the frame: the position of a field's (1, 1).
  int InsideLeft() const;
  int InsideTop() const;
  bool IsDrawn() const { return Background != nullptr && IsOpen(); }
  // A button under the pointer follows it until released; the key of the
  // button released on, or 0.
  uint8_t FollowButtons();

  bool running_ = false;         // inside RunForm
  bool editing_ = false;         // inside EditFormField: keys go to the editor
  bool defaultFocused_ = false;  // the default button has the focus
};

// The text conversions of a field.
// The shown text without the characters at the picture's fixed places (the
// edit text); "S" with a sign place gets a "+" appended.
std::string StripPicture(const FormField& field, std::string_view text);
// The shown text of an edit text.
std::string DisplayFromEdit(const FormField& field, std::string_view text);
// Takes a value from a text (a settings value or SetFieldText).
void SetFromText(FormField& field, std::string_view text);
// The text a field's value is saved as.
std::string SavedText(const FormField& field);
// The n-th choice (1-based) padded to the field's width.
std::string ChoiceText(const FormField& field, int n);
// The position (1-based) of the choice that shows as shown; 0 when none does.
int ChoiceOf(const FormField& field, std::string_view shown);
// The number an edit text stands for: for "S" its last Decimals digits are
// the decimals; 0 for other kinds.
double EditTextNumber(const FormField& field, std::string_view text);

}  // namespace maint
