// Building, drawing and placing a form.
#include "maint/form.h"

#include <algorithm>

#include "console/key_codes.h"
#include "text/picture.h"
#include "ui/colours.h"

namespace maint {

namespace keys = console::keys;

namespace {

constexpr uint8_t kHLineChar = 196;  // ─
constexpr uint8_t kVLineChar = 179;  // │
// Every label, text, picture, line and choice is cut to this many characters. FormExitKeys stops
// growing at this length.
constexpr int kMaxText = 255;

// Strokes that go down from the cell above a line / up from the cell below.
constexpr std::string_view kGoesDown = "\xb3\xc3\xc2\xb4\xc5\xda\xbf";  // │ ├ ┬ ┤ ┼ ┌ ┐
constexpr std::string_view kGoesUp = "\xb3\xc3\xc1\xb4\xc5\xc0\xd9";    // │ ├ ┴ ┤ ┼ └ ┘

// The junction for a sum of 8 (stroke above), 4 (line before), 2 (line
// after) and 1 (stroke below); 0 keeps the plain line.
uint8_t JunctionChar(int sum) {
  // A middle cell crossed only by a stroke from above sums 8+4+2 = 14. The first cell of a line
  // with a stroke below sums 2+1 = 3. Unlisted sums fall back to the plain line: 6 for an
  // uncrossed middle cell, or 9 for a one-cell line with strokes above and below.
  switch (sum) {
    case 3: return 218;   // ┌
    case 5: return 191;   // ┐
    case 7: return 194;   // ┬
    case 10: return 192;  // └
    case 11: return 195;  // ├
    case 12: return 217;  // ┘
    case 13: return 180;  // ┤
    case 14: return 193;  // ┴
    case 15: return 197;  // ┼
    default: return kHLineChar;
  }
}

// The character is read from the screen, so only what is already drawn counts. Cells outside the
// 1-based screen never match, so a line on the first or last screen row looks at no cell off
// screen.
bool ScreenCellIn(int x, int y, std::string_view set) {
  if (x < 1 || y < 1 || x > console::ScreenColumns || y > console::ScreenRows) return false;
  return set.find(static_cast<char>(platform::CellChar(platform::CellAt(y, x)))) !=
         std::string_view::npos;
}

// Texts shorter than kMaxText are kept whole.
std::string Cut(std::string_view s) { return std::string(s.substr(0, kMaxText)); }

}  // namespace

bool FormField::HasMarker() const {
  // Only typed fields get the marker. Either a choice list or F1 among the field's own exit keys
  // is enough, and AddField sets F1 whenever there are choices.
  return IsTyped() && (!Choices.empty() || ExitKeys.test(keys::kF1));
}

// --- Form ---------------------------------------------------------------------

Form::Form(std::string_view title, int left, int top, int right, int bottom,
           std::string_view section, FormChangeProc onChange)
    : ui::Window(left, top, right, bottom), Section(Cut(section)), OnChange(onChange) {
  SetTitle(title);
  SetBodyAttr(ui::ResolveColour(ui::FieldColour));
  // The frame and the title share the label colour, while the body keeps the field colour.
  FrameAttr = ui::ResolveColour(ui::LabelColour);
  TitleAttr = FrameAttr;
  // F10 and Esc always end the form. AddFormButton appends each button's key after them.
  FormExitKeys = {static_cast<char>(keys::kF10), static_cast<char>(keys::kEsc)};
}

Form::~Form() {
  // The qualified call runs this class's Done directly. It is skipped once closed_ is set.
  if (!closed_) Form::Done();
}

// CurrentField and DefaultButton point into Fields and Buttons, so they are reset together with
// the vectors that own their targets.
void Form::Done() {
  if (closed_) return;
  CloseWindow();
  CurrentField = nullptr;
  DefaultButton = nullptr;
  Fields.clear();
  Labels.clear();
  Buttons.clear();
}

// A blank frame style has no frame cell, so the inside starts at the window corner. Any other
// style starts one cell in.
int Form::InsideLeft() const { return ui::IsBlankStyle(FrameStyle) ? X1 : X1 + 1; }
int Form::InsideTop() const { return ui::IsBlankStyle(FrameStyle) ? Y1 : Y1 + 1; }

// --- Building -----------------------------------------------------------------

bool Form::AddToggle(std::string_view label, int group, int configFile, int column, int row,
                     std::string_view text, int value, bool radio) {
  auto f = std::make_unique<FormField>();
  f->Label = Cut(label);
  f->Text = Cut(text);
  // Negative groups mark labels and lines (IsLabel), so a field's group is raised to at least 0.
  f->Group = static_cast<int16_t>(std::max(group, 0));
  // A store outside 1..3 becomes 0, meaning the field is not loaded or saved.
  f->ConfigFile = static_cast<uint8_t>(configFile >= 1 && configFile <= 3 ? configFile : 0);
  f->Column = static_cast<int16_t>(column);
  f->Row = static_cast<int16_t>(row);
  f->Value = static_cast<int16_t>(value);
  f->IsRadio = radio ? 1 : 0;
  f->Enabled = 1;
  f->SetInclusive();
  // ConfigMask gets one bit per store in use; store 2 sets bit 2 (value 4), and bit 0 stays clear.
  if (f->ConfigFile) ConfigMask |= 1u << f->ConfigFile;
  // The newest field becomes the current one.
  CurrentField = f.get();
  Fields.push_back(std::move(f));
  return true;
}

bool Form::AddCheckBox(std::string_view label, int group, int configFile, int column, int row,
                       std::string_view text, int value) {
  return AddToggle(label, group, configFile, column, row, text, value, false);
}

bool Form::AddRadioButton(std::string_view label, int group, int configFile, int column, int row,
                          std::string_view text, int value) {
  return AddToggle(label, group, configFile, column, row, text, value, true);
}

bool Form::AddField(std::string_view label, int group, int configFile, int column, int row,
                    char kind, int width, std::string_view picture,
                    const std::vector<std::string>& choices, bool must,
                    const ui::KeySet& exitKeys, std::string_view text, double value) {
  // Without a width or a picture there is no box to draw.
  if (width <= 0 && picture.empty()) return false;
  if (kind != 'C' && kind != 'D' && kind != 'N' && kind != 'S') return false;
  // Capping the width here also caps the default picture built from it below.
  width = std::min(width, kMaxText);
  auto f = std::make_unique<FormField>();
  FormField& field = *f;
  field.Label = Cut(label);
  field.Group = static_cast<int16_t>(std::max(group, 0));
  field.ConfigFile = static_cast<uint8_t>(configFile >= 1 && configFile <= 3 ? configFile : 0);
  field.Column = static_cast<int16_t>(column);
  field.Row = static_cast<int16_t>(row);
  field.Kind = static_cast<uint8_t>(kind);
  // Width 5 without a picture gives "#####".
  field.Picture = picture.empty() ? std::string(static_cast<size_t>(width), '#') : Cut(picture);
  // ShownWidth is the whole picture on screen, fixed characters included; for "##.##" it is 5.
  field.ShownWidth = static_cast<uint8_t>(field.Picture.size());
  field.Must = must ? 1 : 0;
  field.ExitKeys = exitKeys;
  field.Enabled = 1;
  field.SetInclusive();

  // Places and decimals of the picture.
  if (kind == 'C' && static_cast<int>(field.Picture.size()) < width) {
    // A scrolling box: width 40 with picture "##########" gives Width 40 (the text length) and
    // Decimals 10 (the box), which makes Scrolls() true.
    field.Width = static_cast<uint8_t>(width);
    field.Decimals = static_cast<uint8_t>(field.Picture.size());
  } else {
    // Counts the editable places; each separator restarts the decimal count, so only places after
    // the last separator count. For "S", "#,###.##" gives 6 places and 2 decimals.
    int places = 0, decimals = 0;
    bool afterSeparator = false;
    for (char c : field.Picture) {
      if (c == '#' || c == '@') {
        ++places;
        if (afterSeparator) ++decimals;
      } else if (kind == 'S' && (c == '+' || c == '-')) {
        ++places;
        field.SignPlace = 1;
      } else if (c == ',' || c == '.' || c == ':') {
        decimals = 0;
        afterSeparator = true;
      }
    }
    field.Width = static_cast<uint8_t>(std::min(places, kMaxText));
    // Only a number counts decimals; for text kinds the separators of a
    // picture (a date's dots) are fixed characters.
    field.Decimals = static_cast<uint8_t>(kind == 'S' ? decimals : 0);
  }

  // Choices are cut to Width, which for a scrolling "C" is the text length, not the box.
  for (const std::string& c : choices) field.Choices.push_back(c.substr(0, field.Width));
  // The count is capped so that it fits in int16_t.
  field.ChoiceCount = static_cast<int16_t>(std::min<size_t>(field.Choices.size(), 32767));
  if (!field.Choices.empty()) field.ExitKeys.set(keys::kF1);

  // A nonzero value wins over text; a value of 0 takes the edit-text branch instead.
  if (value != 0) {
    field.Value = value;
    field.Text = text::FormatNumber(field.Picture, value);
  } else {
    field.Text = DisplayFromEdit(field, text);
    // A number shows what it holds: its value is the number shown.
    if (kind == 'S') field.Value = EditTextNumber(field, text);
  }
  // Value 2 on a drop-down shows the second choice padded to the width. A value outside
  // 1..ChoiceCount, such as the 0 a non-"S" text branch leaves, keeps the text built above.
  if (!field.Choices.empty() && field.Value >= 1 && field.Value <= field.ChoiceCount)
    field.Text = ChoiceText(field, static_cast<int>(field.Value));

  if (field.ConfigFile) ConfigMask |= 1u << field.ConfigFile;
  CurrentField = f.get();
  Fields.push_back(std::move(f));
  return true;
}

// Labels and lines keep Kind ' ' and a negative group, so IsLabel holds. They go to Labels, never
// Fields, so look-ups by label never find them.
bool Form::AddToLabels(int column, int row, std::string_view text, int16_t group) {
  auto f = std::make_unique<FormField>();
  f->Column = static_cast<int16_t>(column);
  f->Row = static_cast<int16_t>(row);
  f->Text = Cut(text);
  f->Group = group;
  f->SetInclusive();
  Labels.push_back(std::move(f));
  return true;
}

bool Form::AddLabel(int column, int row, std::string_view text) {
  return AddToLabels(column, row, text, kLabelGroup);
}

bool Form::AddFieldLabel(int column, int row, std::string_view text) {
  return AddToLabels(column, row, text, kFieldLabelGroup);
}

bool Form::AddHLine(int column, int row, int length) {
  // The length is clamped to 0..kMaxText; a negative length gives an empty line.
  return AddToLabels(column, row, std::string(static_cast<size_t>(std::clamp(length, 0, kMaxText)),
                                              static_cast<char>(kHLineChar)),
                     kHLineGroup);
}

bool Form::AddVLine(int column, int row, int length) {
  return AddToLabels(column, row, std::string(static_cast<size_t>(std::clamp(length, 0, kMaxText)),
                                              static_cast<char>(kVLineChar)),
                     kVLineGroup);
}

bool Form::AddFormButton(int column, int row, std::string_view caption, uint8_t key) {
  auto b = std::make_unique<ui::DialogButton>();
  b->SetButton(caption, key);
  // Buttons are placed from the window corner X1, Y1, not the inside: column 1, row 1 is the frame
  // corner itself.
  b->PlaceButton(X1 + column - 1, Y1 + row - 1);
  // The key joins the exit keys only while the list is shorter than kMaxText.
  if (FormExitKeys.size() < static_cast<size_t>(kMaxText)) FormExitKeys += static_cast<char>(key);
  // A later F10 button replaces an earlier one as the default.
  if (key == keys::kF10) DefaultButton = b.get();
  Buttons.push_back(std::move(b));
  return true;
}

// --- Placing and drawing ----------------------------------------------------------

void Form::PlaceField(FormField& f) const {
  // The region is computed afresh from the form's current corner, so MoveTo can reuse this for
  // every field.
  const int left = InsideLeft() + f.Column - 1;
  const int top = InsideTop() + f.Row - 1;
  int cells;
  // A 6-wide box with choices covers 6 + 4 = 10 cells for " [↓]". A check box with the text
  // "Print" covers 4 + 5 = 9 cells for "[ ] Print".
  if (f.IsTyped())
    cells = f.ShownWidth + (f.HasMarker() ? 4 : 0);
  else if (f.IsLabel())
    cells = static_cast<int>(f.Text.size());
  else
    cells = 4 + static_cast<int>(f.Text.size());  // "[ ] " and the text
  // A vertical line runs down from its cell, while everything else runs across. std::max keeps an
  // empty text at one cell.
  if (f.Group == kVLineGroup)
    f.SetRegion(left, top, left, top + std::max(cells, 1) - 1);
  else
    f.SetRegion(left, top, left + std::max(cells, 1) - 1, top);
  f.SetInclusive();
}

void Form::DrawFormField(FormField& f, bool focused) {
  ui::PointerHidden ph;
  // Placing again before each draw keeps the field on the window's current position.
  PlaceField(f);
  const uint8_t labelAttr = ui::ResolveColour(ui::LabelColour);
  if (f.Group == kHLineGroup) {
    DrawHLine(f);
    return;
  }
  if (f.Group == kVLineGroup) {
    ui::WriteDownAtScreen(f.X1, f.Y1, f.Text, labelAttr);
    return;
  }
  if (f.Group == kLabelGroup) {
    ui::WriteAtScreen(f.X1, f.Y1, f.Text, labelAttr);
    return;
  }
  if (f.Group == kFieldLabelGroup) {
    ui::WriteAtScreen(f.X1, f.Y1, f.Text, ui::ResolveColour(ui::FieldColour));
    return;
  }
  uint8_t attr = ui::ResolveColour(focused ? ui::FieldFocusColour : ui::FieldColour);
  // A switched-off field takes the off colour even when it has the focus.
  if (!f.Enabled) attr = ui::ResolveColour(ui::FieldOffColour);
  // Labels and lines return above before this lock, so every lock taken here meets its unlock
  // below.
  console::LockUpdates();
  if (f.IsTyped()) {
    // The box is always its full width, so that a short text does not leave
    // part of it in the background colour.
    std::string shown = f.Text.substr(0, f.ShownWidth);
    shown.resize(f.ShownWidth, ' ');
    if (f.HasMarker()) shown += " [\x19]";
    ui::WriteAtScreen(f.X1, f.Y1, shown, attr);
    // The cell after the box keeps neighbouring boxes apart.
    if (f.X1 + f.ShownWidth <= console::ScreenColumns)
      console::SetCellAttributes(1, f.Y1, f.X1 + f.ShownWidth, labelAttr);
  } else {
    std::string shown = f.IsRadio ? "( ) " : "[ ] ";
    // Any positive value marks the box, for radio buttons and check boxes alike.
    if (f.Value > 0) shown[1] = 'X';
    ui::WriteAtScreen(f.X1, f.Y1, shown + f.Text, attr);
  }
  console::UnlockUpdates();
  console::RefreshScreen();
}

void Form::DrawHLine(FormField& line) {
  // Inner cells always add 4 and 2; the first cell lacks 4 and the last lacks 2. The neighbours
  // above and below are read from the screen, which is why Draw leaves horizontal lines until
  // after the other labels.
  const int n = static_cast<int>(line.Text.size());
  std::string shown(line.Text);
  for (int i = 0; i < n; ++i) {
    const int x = line.X1 + i;
    int sum = 0;
    if (ScreenCellIn(x, line.Y1 - 1, kGoesDown)) sum += 8;
    if (i > 0) sum += 4;
    if (i + 1 < n) sum += 2;
    if (ScreenCellIn(x, line.Y1 + 1, kGoesUp)) sum += 1;
    shown[static_cast<size_t>(i)] = static_cast<char>(JunctionChar(sum));
  }
  ui::WriteAtScreen(line.X1, line.Y1, shown, ui::ResolveColour(ui::LabelColour));
}

void Form::Draw() {
  ui::PointerHidden ph;
  console::LockUpdates();
  Window::Draw();
  const uint8_t labelAttr = ui::ResolveColour(ui::LabelColour);
  // The inside is blanked in the label colour before labels, lines and fields are drawn over it.
  ui::FillWindow(' ', labelAttr);
  bool anyHLine = false;
  for (auto& l : Labels) {
    if (l->Group == kHLineGroup)
      anyHLine = true;
    else
      DrawFormField(*l, false);
  }
  // The second pass lets horizontal lines see the vertical lines drawn in the first pass when
  // choosing their junctions.
  if (anyHLine)
    for (auto& l : Labels)
      if (l->Group == kHLineGroup) DrawFormField(*l, false);
  for (auto& f : Fields) DrawFormField(*f, false);
  for (auto& b : Buttons) {
    b->DrawnAs = 0;
    b->DrawButton(false);
  }
  // Leaves the body colour as the current text attribute.
  console::SetTextAttr(BodyAttr);
  console::UnlockUpdates();
  console::RefreshScreen();
}

void Form::MoveTo(int x, int y) {
  // The offsets are taken before the move because Window::MoveTo changes X1 and Y1.
  const int dx = x - X1, dy = y - Y1;
  const int oldX = X1, oldY = Y1;
  Window::MoveTo(x, y);
  // When the window did not move, nothing is placed again.
  if (X1 == oldX && Y1 == oldY) return;  // refused
  // Fields and labels are placed again from the new corner. Buttons hold screen positions, so they
  // are shifted by the offset instead.
  for (auto& f : Fields) PlaceField(*f);
  for (auto& l : Labels) PlaceField(*l);
  for (auto& b : Buttons) b->PlaceButton(b->X1 + dx, b->Y1 + dy);
}

}  // namespace maint
