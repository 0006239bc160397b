// The form window and the drawing of a form's pages.
#include <algorithm>
#include <cmath>

#include "maint/edit_text.h"
#include "maint/field_input.h"
#include "text/picture.h"
#include "text/strings.h"
#include "ui/colours.h"

namespace maint {

void OpenForm(std::vector<FieldDef>& fields, FormWindowState& state, std::string_view title,
              int x1, int y1, int x2, int y2, int frameStyle, uint8_t attr) {
  ui::SaveScreenState(state.Before);
  // Each corner is clamped into the screen, and x2 and y2 are kept no smaller than x1 and y1, so
  // the window is at least one cell.
  x1 = std::clamp(x1, 1, static_cast<int>(console::ScreenColumns));
  x2 = std::clamp(x2, x1, static_cast<int>(console::ScreenColumns));
  y1 = std::clamp(y1, 1, static_cast<int>(console::ScreenRows));
  y2 = std::clamp(y2, y1, static_cast<int>(console::ScreenRows));
  state.X1 = static_cast<int16_t>(x1);
  state.Y1 = static_cast<int16_t>(y1);
  state.X2 = static_cast<int16_t>(x2);
  state.Y2 = static_cast<int16_t>(y2);
  state.Attr = attr;
  ui::PointerHidden ph;
  console::SetTextWindow(x1, y1, x2, y2);
  // The cells are saved before the fill so that CloseForm can put back what the form covered.
  console::SaveRect(x1, y1, x2, y2, true, state.Saved);
  state.Open = true;
  console::SetTextAttr(attr);
  console::FillRect(x1, y1, x2, y2, ' ', attr);
  ui::DrawWindowFrame(title, ui::FrameSetOf(frameStyle), attr, attr);
  // Page heights are taken from the text window as it stands after the frame is drawn.
  SetFieldPages(fields, ui::WindowHeight());
  DrawPageLabels(fields, 1);
}

void CloseForm(FormWindowState& state) {
  // A closed state is left alone, so closing twice does nothing.
  if (!state.Open) return;
  ui::PointerHidden ph;
  console::RestoreRect(state.X1, state.Y1, state.X2, state.Y2, true, state.Saved);
  state.Open = false;
  ui::RestoreScreenState(state.Before);
}

void CloseFormKeepScreen(FormWindowState& state) {
  if (!state.Open) return;
  // Drops the saved cells and their memory instead of writing them back.
  state.Saved.clear();
  state.Saved.shrink_to_fit();
  state.Open = false;
  ui::RestoreScreenState(state.Before);
}

void EnterForm(const FormWindowState& state) {
  // The inside is one cell in from each corner, but only when the window spans at least three
  // cells each way; a smaller window is used whole.
  if (state.X2 - state.X1 >= 2 && state.Y2 - state.Y1 >= 2)
    console::SetTextWindow(state.X1 + 1, state.Y1 + 1, state.X2 - 1, state.Y2 - 1);
  else
    console::SetTextWindow(state.X1, state.Y1, state.X2, state.Y2);
  console::SetTextAttr(state.Attr);
}

bool HasPosition(const FieldDef& field) {
  return !field.IsLabel() && field.LabelEnd > 0 && field.PageRow > 0;
}

std::string FieldShownText(const FieldDef& f, std::span<const uint8_t> work) {
  if (f.Storage != 'E' && f.Storage != 'I' && f.Storage != 'R')
    return DisplayText(FieldEditText(f, work), f.Kind, f.Width, f.Decimals, f.SignFlag != 0,
                       f.Picture);
  const long double v = FieldNumericValue(f, work);
  if (!f.Picture.empty()) return text::FormatNumber(f.Picture, v);
  // Example: Width 8, Decimals 2, SignFlag set and v = -3.5 give width 8-1+1 = 8, the magnitude
  // right-aligned in 8 characters, then "-", for 9 characters in all.
  const int width = f.Width - (f.SignFlag ? 1 : 0) + (f.Decimals > 0 ? 1 : 0);
  std::string s = text::FixedText(std::fabs(v), std::max<int>(f.Decimals, 0));
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  if (f.SignFlag) s += v < 0 ? '-' : '+';
  return s;
}

void DrawField(const FieldDef& field, std::span<const uint8_t> work) {
  if (!HasPosition(field) || field.StoreLen <= 0) return;
  ui::PointerHidden ph;
  ui::WriteAt(field.LabelEnd, field.PageRow, FieldShownText(field, work), console::GetTextAttr());
}

void DrawPageFields(std::vector<FieldDef>& fields, int page, std::span<const uint8_t> work) {
  // Pages are recomputed so that Page matches the current window height before the filter by page.
  SetFieldPages(fields, ui::WindowHeight());
  for (const FieldDef& f : fields)
    if (f.Page == page) DrawField(f, work);
}

void DrawPageLabels(std::vector<FieldDef>& fields, int page) {
  SetFieldPages(fields, ui::WindowHeight());
  ui::PointerHidden ph;
  console::ClearWindow();
  for (const FieldDef& f : fields) {
    // A label is written only when it has text, lies on the page and has a column and row of at
    // least 1.
    if (f.LabelText.empty() || f.Page != page || f.Column < 1 || f.PageRow < 1) continue;
    ui::WriteAt(f.Column, f.PageRow, f.LabelText, console::GetTextAttr());
  }
}

}  // namespace maint
