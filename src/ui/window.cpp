/*
 * Keeps the toolkit's shared pointer, cursor and window-stack state, and builds windows and text
 * placement on top of the console layer. A Window pushes itself onto TopWindow and snapshots the
 * console state when it is constructed. Open saves the cells it covers into Background, Draw
 * paints the frame, bars and close box, and CloseWindow unlinks it, gives the cells back and
 * restores the snapshot. Most drawing is bracketed by PointerHidden, and where several writes
 * belong together by LockUpdates/UnlockUpdates and a RefreshScreen, so a change appears in one
 * refresh. Absolute helpers check their start cell against the screen, while window-relative ones
 * add WinLeft/WinTop to their coordinates.
 */
#include "ui/window.h"

#include <algorithm>

namespace ui {

bool MousePresent = false;
bool MouseVisible = false;
int16_t MouseX = 1;
int16_t MouseY = 1;
int16_t CursorMode = 1;
// Null means no window is open; each Window constructor makes itself the top and records the
// previous top in Below.
Window* TopWindow = nullptr;

namespace {

int ScreenW() { return console::ScreenColumns; }
int ScreenH() { return console::ScreenRows; }

using platform::WinBottom;
using platform::WinLeft;
using platform::WinRight;
using platform::WinTop;

// Passes the row first to platform::CellAt, so the code here can keep column-then-row order.
uint16_t& Cell(int x, int y) { return platform::CellAt(y, x); }
// Bounds come from the console's current dimensions, 1-based and inclusive.
bool OnScreen(int x, int y) { return x >= 1 && y >= 1 && x <= ScreenW() && y <= ScreenH(); }

}  // namespace

// --- Pointer and cursor -----------------------------------------------------

void HideMouse() {
  // Only the flag changes; nothing happens when no mouse is present.
  if (MousePresent && MouseVisible) MouseVisible = false;
}

void ShowMouse() {
  if (MousePresent) MouseVisible = true;
}

// Without a mouse the stored position is left untouched, so MouseX/MouseY keep their last values.
void SetMousePos(int x, int y) {
  if (!MousePresent) return;
  MouseX = static_cast<int16_t>(x);
  MouseY = static_cast<int16_t>(y);
}

// Only 0 and 2 are special: any other value, including negative ones, gives the normal shape. The
// refresh makes the shape show at once.
void ApplyCursorMode(int m) {
  if (m == 0)
    console::CursorHidden();
  else if (m == 2)
    console::CursorBlock();
  else
    console::CursorNormal();
  console::RefreshScreen();
}

void SetCursorNormal() {
  // The mode is recorded before it is shown, so a later SaveScreenState captures it.
  CursorMode = 1;
  ApplyCursorMode(1);
}
void SetCursorHidden() {
  CursorMode = 0;
  ApplyCursorMode(0);
}
void SetCursorBlock() {
  CursorMode = 2;
  ApplyCursorMode(2);
}

// --- Snapshot ---------------------------------------------------------------

void SaveScreenState(ScreenState& s) {
  // Both corners are copied in their packed 0-based form and unpacked only on restore.
  s.WindowTopLeft = platform::WindowTopLeft;
  s.WindowBottomRight = platform::WindowBottomRight;
  s.CursorColumn = static_cast<uint8_t>(console::CursorColumn());
  s.CursorRow = static_cast<uint8_t>(console::CursorRow());
  s.Attr = console::GetTextAttr();
  s.MouseX = MouseX;
  s.MouseY = MouseY;
  s.MouseVisible = MouseVisible;
  s.CursorMode = CursorMode;
}

void RestoreScreenState(const ScreenState& s) {
  platform::WindowTopLeft = s.WindowTopLeft;
  platform::WindowBottomRight = s.WindowBottomRight;
  // Unpacks each corner into 1-based column and row. For example, WindowTopLeft 0x0304 gives
  // column 4 + 1 = 5 and row 3 + 1 = 4.
  console::SetTextWindow((s.WindowTopLeft & 0xFF) + 1, (s.WindowTopLeft >> 8) + 1,
                         (s.WindowBottomRight & 0xFF) + 1, (s.WindowBottomRight >> 8) + 1);
  // The saved cursor position is window-relative, so it is set only after the text window it
  // belongs to is back.
  console::SetCursorPos(s.CursorColumn, s.CursorRow);
  console::SetTextAttr(s.Attr);
  // Without a mouse the pointer flags and position are left as they are rather than taken from the
  // snapshot.
  if (MousePresent) {
    SetMousePos(s.MouseX, s.MouseY);
    if (s.MouseVisible)
      ShowMouse();
    else
      HideMouse();
  }
  // The mode is copied back first, so ApplyCursorMode shows it and CursorMode stays in step with
  // the screen.
  CursorMode = s.CursorMode;
  ApplyCursorMode(CursorMode);
}

// --- Region -----------------------------------------------------------------

void Region::SetRegion(int left, int top, int right, int bottom) {
  X1 = static_cast<int16_t>(left);
  Y1 = static_cast<int16_t>(top);
  X2 = static_cast<int16_t>(right);
  Y2 = static_cast<int16_t>(bottom);
  // Every call resets Inclusive, so a region that should count its border must call SetInclusive
  // again after each SetRegion.
  Inclusive = false;
}

// The outputs come in a different order from SetRegion's parameters: both columns first, then both
// rows.
void Region::GetRegion(int& left, int& right, int& top, int& bottom) const {
  left = X1;
  right = X2;
  top = Y1;
  bottom = Y2;
}

bool Region::MouseInside() const {
  if (!MouseVisible) return false;
  // With X1 = 10 and X2 = 20, columns 10..20 count as inside here, while the strict test below
  // accepts only 11..19.
  if (Inclusive) return X1 <= MouseX && MouseX <= X2 && Y1 <= MouseY && MouseY <= Y2;
  return X1 < MouseX && MouseX < X2 && Y1 < MouseY && MouseY < Y2;
}

bool Region::MouseOutside() const {
  if (!MouseVisible) return false;
  // The test is strict against the border, so a non-inclusive region's border cells are neither
  // inside nor outside.
  return MouseX < X1 || MouseX > X2 || MouseY < Y1 || MouseY > Y2;
}

// True only on the exact top-left corner cell.
bool Region::MouseAtOrigin() const { return MouseVisible && MouseX == X1 && MouseY == Y1; }

// --- Window -----------------------------------------------------------------

Window::Window(int left, int top, int right, int bottom) {
  // The window is pushed onto the stack and the console state is snapshotted before any
  // coordinates are set; nothing is drawn yet.
  Below = TopWindow;
  TopWindow = this;
  SaveScreenState(Saved);
  SetRegion(left, top, right, bottom);
  FrameStyle = kDoubleFrame;
  BodyAttr = console::GetTextAttr();
  FrameAttr = ResolveColour(FrameColour);
  TitleAttr = ResolveColour(TitleColour);
  // The track characters come from the default style's set and stay as they are if SetFrameStyle
  // changes the style later.
  const FrameSet& set = FrameSetOf(FrameStyle);
  VTrackChar = set[6];
  HTrackChar = set[5];
}

Window::~Window() {
  // Only the base closing steps run here, through a non-virtual call. closed_ stops them from
  // running a second time after an earlier Done.
  if (!closed_) Window::CloseWindow();
}

void Window::Done() {
  // The guard makes repeated Done calls harmless; derived overrides can reuse CloseWindow without
  // it.
  if (!closed_) CloseWindow();
}

void Window::CloseWindow() {
  // Set first, so the destructor that follows skips the closing steps.
  closed_ = true;
  // Windows close in reverse order; should one be closed out of turn, the
  // stack must still not keep a pointer to it.
  if (TopWindow == this) {
    TopWindow = Below;
  } else {
    // Walks down the stack to find the window directly above this one and links it past this one.
    for (Window* w = TopWindow; w; w = w->Below)
      if (w->Below == this) {
        w->Below = Below;
        break;
      }
  }
  // The pointer stays hidden through the restore; RestoreScreenState then shows or hides it as it
  // was at creation.
  HideMouse();
  Title.reset();
  console::LockUpdates();  // the window goes in one refresh
  // A window that was never opened has no saved cells, so only the console state is restored.
  if (Background) {
    console::RestoreRect(X1, Y1, X2, Y2, true, *Background);
    Background.reset();
  }
  RestoreScreenState(Saved);
  console::UnlockUpdates();
  console::RefreshScreen();
}

void Window::SaveBackground() {
  // Each call replaces any earlier buffer with a fresh one.
  Background = std::make_unique<console::CellBuffer>();
  console::SaveRect(X1, Y1, X2, Y2, true, *Background);
}

void Window::Open() {
  PointerHidden ph;
  // The cells are saved and the text window is set only on the first Open. Later calls just clear
  // whatever text window is current, in BodyAttr.
  if (!Background) {
    SaveBackground();
    if (IsBlankStyle(FrameStyle))
      console::SetTextWindow(X1, Y1, X2, Y2);
    else
      console::SetTextWindow(X1 + 1, Y1 + 1, X2 - 1, Y2 - 1);
  }
  FillWindow(' ', BodyAttr);
}

void Window::Draw() {
  PointerHidden ph;
  console::LockUpdates();
  // Opening first saves the background before anything is painted over it.
  if (!Background) Open();
  console::SetTextWindow(X1, Y1, X2, Y2);
  // The whole rectangle, border included, is cleared in the current attribute before the frame
  // narrows the text window to the inside.
  FillWindow(' ', console::GetTextAttr());
  if (!IsBlankStyle(FrameStyle)) {
    DrawWindowFrame(Title ? std::string_view(*Title) : std::string_view(), FrameSetOf(FrameStyle),
                    TitleAttr, FrameAttr);
    if (VBar) {
      // The end characters sit on the right border, and the track fills the rows between them.
      // With Y1 = 5, Y2 = 15 and offset 0, the ends are on rows 5 and 14 and the track on rows
      // 6..13, that is 15 - 5 - 2 = 8 rows.
      WriteAtScreen(X2, Y1 + VBarOffset, "\x1e", FrameAttr);
      WriteAtScreen(X2, Y2 - 1, "\x1f", FrameAttr);
      for (int r = 0; r < Y2 - Y1 - 2 - VBarOffset; ++r)
        WriteAtScreen(X2, Y1 + VBarOffset + 1 + r, std::string(1, static_cast<char>(VTrackChar)),
                      FrameAttr);
    }
    if (HBar) {
      // On the bottom border, with X1 = 10, X2 = 30 and offset 0, the ends are at columns 10 and
      // 28 and the track covers n = 30 - 10 - 3 = 17 cells, columns 11..27.
      WriteAtScreen(X1 + HBarOffset, Y2, "\x11", FrameAttr);
      WriteAtScreen(X2 - 2, Y2, "\x10", FrameAttr);
      const int n = X2 - X1 - 3 - HBarOffset;
      if (n > 0)
        WriteAtScreen(X1 + HBarOffset + 1, Y2, std::string(n, static_cast<char>(HTrackChar)),
                      FrameAttr);
    }
  }
  // Forced, so the close box is repainted over the new frame even when its recorded state has not
  // changed.
  DrawCloseBox(0, true);
  console::UnlockUpdates();
  console::RefreshScreen();
}

void Window::SetTitle(std::string_view text) {
  // Titles are cut to 255 characters, and a new string replaces the previous one.
  Title = std::make_unique<std::string>(text.substr(0, 255));
}

void Window::ChangeTitle(std::string_view text) {
  SetTitle(text);
  PointerHidden ph;
  console::LockUpdates();
  const FrameSet& set = FrameSetOf(FrameStyle);
  // The guard keeps a one-column or inverted region from giving a negative width.
  const int inner = X2 > X1 ? X2 - X1 - 1 : 0;
  // The top border is rebuilt from the current style's frame set before the title is laid over it,
  // so a longer old title leaves nothing behind.
  WriteAtScreen(X1, Y1, std::string(1, static_cast<char>(set[0])), FrameAttr);
  if (inner > 0) WriteAtScreen(X1 + 1, Y1, std::string(inner, static_cast<char>(set[4])), FrameAttr);
  WriteAtScreen(X2, Y1, std::string(1, static_cast<char>(set[2])), FrameAttr);
  const std::string_view t = std::string_view(*Title).substr(0, std::max(inner, 0));
  if (!t.empty())
    WriteAtScreen(X1 + (inner - static_cast<int>(t.size())) / 2 + 1, Y1, t, TitleAttr);
  DrawCloseBox(0, true);
  console::UnlockUpdates();
  console::RefreshScreen();
}

void Window::SetBodyAttr(uint8_t a) {
  BodyAttr = a;
  console::SetTextAttr(a);
}

void Window::ShowHBar(int offset) {
  // Only recorded here; the bar appears at the next Draw.
  HBar = true;
  HBarOffset = static_cast<int16_t>(offset);
}

void Window::ShowVBar(int offset) {
  VBar = true;
  VBarOffset = static_cast<int16_t>(offset);
}

// The thumb index is kept on the track: a position beyond the total (or a
// negative one) would otherwise put the thumb over an arrow or the frame.
void Window::SetHThumb(int pos, int total) {
  // pos 0 and total 0 both return before anything is drawn, and returning on total 0 also avoids a
  // division by zero. len matches the track length that Draw uses.
  if (!HBar || pos == 0 || total == 0) return;
  const int len = X2 - X1 - HBarOffset - 3;
  if (len <= 0) return;
  // With X1 = 10, X2 = 30 and offset 0, len is 17. Position 5 of 10 gives 5 / 10 * 17 = 8.5,
  // truncated to 8, which puts the thumb at column 19. Position 10 of 10 gives 17, clamped to 16,
  // the last track cell, column 27.
  int t = static_cast<int>(static_cast<double>(std::min(pos, total)) / total * len);
  t = std::clamp(t, 0, len - 1);
  PointerHidden ph;
  console::LockUpdates();
  WriteAtScreen(X1 + HBarOffset + 1, Y2, std::string(len, static_cast<char>(HTrackChar)), FrameAttr);
  WriteAtScreen(X1 + HBarOffset + t + 1, Y2, "\xfe", FrameAttr);
  console::UnlockUpdates();
  console::RefreshScreen();
}

void Window::SetVThumb(int pos, int total) {
  if (!VBar || pos == 0 || total == 0) return;
  const int len = Y2 - Y1 - VBarOffset - 2;
  if (len <= 0) return;
  // The vertical thumb subtracts 1 from pos, so pos 1 lands on the first track row. With len 8,
  // position 10 of 10 gives 9 / 10 * 8 = 7.2, so 7, the last row.
  int t = static_cast<int>(static_cast<double>(std::min(pos, total) - 1) / total * len);
  t = std::clamp(t, 0, len - 1);
  PointerHidden ph;
  console::LockUpdates();
  for (int r = 0; r < len; ++r)
    WriteAtScreen(X2, Y1 + VBarOffset + 1 + r, std::string(1, static_cast<char>(VTrackChar)),
                  FrameAttr);
  WriteAtScreen(X2, Y1 + VBarOffset + t + 1, "\xfe", FrameAttr);
  console::UnlockUpdates();
  console::RefreshScreen();
}

void Window::DrawCloseBox(int state, bool force) {
  // Blank-styled windows never show a close box.
  if ((!force && state == CloseBoxState) || IsBlankStyle(FrameStyle)) return;
  PointerHidden ph;
  CloseBoxState = static_cast<uint8_t>(state);
  // States other than 0 and 1 are recorded but draw nothing. Only characters are written, so the
  // border's attributes stay on those three cells.
  if (state == 0)
    WriteCharsAt(X1 + 1, Y1, "[\xfe]");
  else if (state == 1)
    WriteCharsAt(X1 + 1, Y1, "[*]");
}

void Window::MoveTo(int x, int y) {
  // The new bottom-right corner keeps the size. Moving (10,5)-(30,15) to (50,5) gives
  // (50,5)-(70,15); a move to (70,5) would need column 90 and is refused on an 80-column screen.
  const int nx2 = X2 + x - X1, ny2 = Y2 + y - Y1;
  if (x <= 0 || y <= 0 || nx2 <= 0 || ny2 <= 0 || x > ScreenW() || nx2 > ScreenW() ||
      y > ScreenH() || ny2 > ScreenH())
    return;
  if (!Background) {  // never drawn: there is nothing on the screen to move
    SetRegion(x, y, nx2, ny2);
    return;
  }
  // The snapshot keeps the pointer and cursor state, which is put back after the move.
  ScreenState snap;
  SaveScreenState(snap);
  const bool wasVisible = MouseVisible != 0;
  HideMouse();
  console::LockUpdates();
  console::CellBuffer image;
  // The order matters. The window's own image is taken first and the old background is put back
  // before the new place is saved. Otherwise, where the old and new rectangles overlap, the new
  // background would capture the window itself.
  console::SaveRect(X1, Y1, X2, Y2, true, image);
  console::RestoreRect(X1, Y1, X2, Y2, true, *Background);
  SetRegion(x, y, nx2, ny2);
  console::SaveRect(X1, Y1, X2, Y2, true, *Background);
  console::RestoreRect(X1, Y1, X2, Y2, true, image);
  console::UnlockUpdates();
  if (wasVisible) ShowMouse();
  // The text window is set one cell in from the new border.
  console::SetTextWindow(X1 + 1, Y1 + 1, X2 - 1, Y2 - 1);
  SetMousePos(snap.MouseX, snap.MouseY);
  if (snap.MouseVisible)
    ShowMouse();
  else
    HideMouse();
  // The cursor is window-relative, so it keeps its place inside the moved window.
  console::SetCursorPos(snap.CursorColumn, snap.CursorRow);
  console::RefreshScreen();
}

// --- Text placement -----------------------------------------------------------

void WriteAt(int x, int y, std::string_view text, uint8_t attr) {
  const int width = WinRight() - WinLeft() + 1;
  // n is the room left to the right edge. In a 40-column window, x = 35 allows 6 characters, and
  // any x beyond 40 writes nothing.
  const int n = width - x + 1;
  if (n <= 0 || x < 1 || y < 1) return;
  PointerHidden ph;
  console::PutText(text.substr(0, static_cast<size_t>(n)), WinTop() + y - 1, WinLeft() + x - 1,
                   attr);
}

void WriteFlow(std::string_view text) {
  const int width = WinRight() - WinLeft() + 1;
  const int height = WinBottom() - WinTop() + 1;
  while (!text.empty()) {
    // Each pass writes as much as fits from the cursor; WriteAt cuts the rest at the edge.
    const int col = console::CursorColumn(), row = console::CursorRow();
    WriteAt(col, row, text, console::GetTextAttr());
    const int len = static_cast<int>(text.size());
    // With width 10 and the cursor at column 8, "abc" fills 8..10. But 8 + 3 = 11 exceeds 10, so
    // the cursor still moves to the next row, and the emptied text ends the loop. "abcdefg" would
    // write "abc", drop 3 bytes and go on with "defg" at column 1.
    if (col + len <= width) {
      console::SetCursorPos(col + len, row);
      break;
    }
    // On the window's last row, the window scrolls and the cursor stays on that row at column 1.
    if (row >= height) {
      console::ScrollWindowUp();
      console::SetCursorPos(1, row);
    } else {
      console::SetCursorPos(1, row + 1);
    }
    text.remove_prefix(static_cast<size_t>(width - col + 1));
  }
  console::RefreshScreen();
}

void WriteFlowLine(std::string_view text) {
  // If WriteFlow already wrapped because the text ended exactly at the right edge, the step below
  // moves down one more row.
  WriteFlow(text);
  const int height = WinBottom() - WinTop() + 1;
  const int row = console::CursorRow();
  if (row >= height) {
    console::ScrollWindowUp();
    console::SetCursorPos(1, row);
  } else {
    console::SetCursorPos(1, row + 1);
  }
  console::RefreshScreen();
}

void WriteDown(int x, int y, std::string_view text, uint8_t attr) {
  const int height = WinBottom() - WinTop() + 1;
  // The text is cut to the rows left. In a 10-row window, y = 8 takes at most 3 characters.
  if (x < 1 || y < 1 || x > WinRight() - WinLeft() + 1 || y > height) return;
  PointerHidden ph;
  console::PutTextDown(text.substr(0, static_cast<size_t>(height - y + 1)), WinTop() + y - 1,
                       WinLeft() + x - 1, attr);
}

void WriteAtScreen(int x, int y, std::string_view text, uint8_t attr) {
  // Only the starting cell is checked against the screen.
  if (!OnScreen(x, y)) return;
  PointerHidden ph;
  console::PutText(text, y, x, attr);
}

void WriteDownAtScreen(int x, int y, std::string_view text, uint8_t attr) {
  if (!OnScreen(x, y)) return;
  PointerHidden ph;
  console::PutTextDown(text, y, x, attr);
}

void WriteCentred(int x1, int x2, int y, std::string_view text, uint8_t attr) {
  ScreenState s;
  SaveScreenState(s);
  // Between x1 = 1 and x2 = 80, at most 78 characters are kept. A 10-character text starts at 1 +
  // (80 - 10) / 2 = 36.
  text = text.substr(0, static_cast<size_t>(std::max(x2 - x1 - 1, 0)));
  WriteAtScreen(x1 + (x2 - x1 + 1 - static_cast<int>(text.size())) / 2, y, text, attr);
  // The snapshot taken above is restored, so the console state is left as the caller had it.
  RestoreScreenState(s);
}

void WriteCharsAt(int x, int y, std::string_view text) {
  if (!OnScreen(x, y)) return;
  PointerHidden ph;
  // Writes characters only; each cell keeps its attribute.
  console::PutChars(text, y, x);
}

void WriteAttrsAt(int x, int y, std::string_view attrs) {
  if (!OnScreen(x, y)) return;
  PointerHidden ph;
  // Each byte of attrs becomes one cell's attribute, and the characters stay.
  console::PutAttributes(attrs, y, x);
}

void FillAt(int x, int y, int count, uint8_t ch, uint8_t attr) {
  // FillAt(0, 2, 10, ...) fills 9 cells starting at column 1 of row 2. Negative coordinates or a
  // count that ends up 0 or less write nothing.
  if (x == 0) {
    x = 1;
    --count;
  }
  if (y == 0) y = 1;
  if (count <= 0 || x < 0 || y < 0) return;
  PointerHidden ph;
  // The position is window-relative, made absolute with WinTop and WinLeft.
  console::FillCells(count, ch, WinTop() + y - 1, WinLeft() + x - 1, attr);
}

void FillWindow(uint8_t ch, uint8_t attr) {
  PointerHidden ph;
  console::FillRect(WinLeft(), WinTop(), WinRight(), WinBottom(), ch, attr);
}

void InvertArea(int x1, int y1, int x2, int y2) {
  PointerHidden ph;
  // Both loops are clipped to the screen, and the cells are changed in the platform buffer
  // directly, which is why the refresh below is needed.
  for (int y = std::max(y1, 1); y <= std::min(y2, ScreenH()); ++y)
    for (int x = std::max(x1, 1); x <= std::min(x2, ScreenW()); ++x)
      Cell(x, y) = platform::MakeCell(platform::CellChar(Cell(x, y)),
                                      SwapColours(platform::CellAttr(Cell(x, y))));
  console::RefreshScreen();
}

void ColourArea(int x1, int y1, int x2, int y2, uint8_t attr) {
  PointerHidden ph;
  for (int y = std::max(y1, 1); y <= std::min(y2, ScreenH()); ++y)
    for (int x = std::max(x1, 1); x <= std::min(x2, ScreenW()); ++x)
      Cell(x, y) = platform::MakeCell(platform::CellChar(Cell(x, y)), attr);
  console::RefreshScreen();
}

int WindowWidth() { return WinRight() - WinLeft() + 1; }
int WindowHeight() { return WinBottom() - WinTop() + 1; }
// Two bytes per cell, character and attribute; an 80 x 25 window needs 4000.
int WindowCellBytes() { return WindowWidth() * WindowHeight() * 2; }

void SaveWindowCells(console::CellBuffer& buffer) {
  // RestoreWindowCells uses whatever text window is current, so it must be called with the same
  // window set as here.
  console::SaveRect(WinLeft(), WinTop(), WinRight(), WinBottom(), false, buffer);
}

void RestoreWindowCells(console::CellBuffer& buffer) {
  PointerHidden ph;
  console::RestoreRect(WinLeft(), WinTop(), WinRight(), WinBottom(), false, buffer);
}

void GrowWindow() {
  // These are 0-based values. Left 10..30 and top 5..15 give l = 9, t = 4, r = 29, b = 14, and the
  // new window is columns 9..31, rows 4..16. l or t of 0 means the window already touches the
  // screen edge.
  const int l = WinLeft() - 1, t = WinTop() - 1, r = WinRight() - 1, b = WinBottom() - 1;
  if (l == 0 || t == 0 || r >= ScreenW() - 1 || b >= ScreenH() - 1) return;
  console::SetTextWindow(l, t, r + 2, b + 2);
}

void GrowWindowForShadow() {
  console::SetTextWindow(WinLeft(), WinTop(), std::min(WinRight() + 2, ScreenW()),
                         std::min(WinBottom() + 1, ScreenH()));
}

void DrawWindowFrame(std::string_view title, const FrameSet& frameSet, uint8_t titleAttr,
                     uint8_t frameAttr) {
  const int x1 = WinLeft(), y1 = WinTop(), x2 = WinRight(), y2 = WinBottom();
  // The frame is skipped for the blank set, but the text window below still shrinks by one cell.
  if (!IsBlankSet(frameSet)) {
    PointerHidden ph;
    const size_t inner = static_cast<size_t>(x2 > x1 ? x2 - x1 - 1 : 0);
    std::string titles;
    // Each part around the first byte 0 is cut to the inner width separately. With x1 = 10 and x2
    // = 29, each may keep 18 characters.
    if (const size_t zero = title.find('\0'); zero != std::string_view::npos) {
      titles = std::string(title.substr(0, zero).substr(0, inner));
      titles += '\0';
      titles += title.substr(zero + 1).substr(0, inner);
    } else {
      titles = std::string(title.substr(0, inner));
    }
    // FrameChars is shared console state; it stays set to this set after the call.
    console::FrameChars = frameSet;
    console::DrawFrame(x1, y1, x2, y2, frameAttr, titleAttr, titles);
  }
  console::SetTextWindow(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  console::SetCursorPos(1, 1);
}

namespace {

// Runs f on every cell of a rectangle's shadow.
template <typename F>
void ForShadowCells(int x1, int y1, int x2, int y2, F f) {
  // Shadows that would reach the last column or row are refused outright, and each cell is still
  // checked against the screen. For (10,5)-(30,15), columns 31..32 of rows 6..16 and row 16's
  // columns 12..30 are touched.
  if (x2 >= ScreenW() - 1 || y2 >= ScreenH() - 1) return;
  for (int y = y1 + 1; y <= y2 + 1; ++y)
    for (int x = x2 + 1; x <= x2 + 2; ++x)
      if (OnScreen(x, y)) f(Cell(x, y));
  for (int x = x1 + 2; x <= x2; ++x)
    if (OnScreen(x, y2 + 1)) f(Cell(x, y2 + 1));
  console::RefreshScreen();
}

}  // namespace

void DrawShadow(int x1, int y1, int x2, int y2) {
  PointerHidden ph;
  // Clears bit 0x0800 of every shadow cell.
  ForShadowCells(x1, y1, x2, y2, [](uint16_t& c) { c &= static_cast<uint16_t>(~0x0800); });
}

void UndoShadow(int x1, int y1, int x2, int y2) {
  PointerHidden ph;
  // Sets the bit whatever it was before the shadow was drawn.
  ForShadowCells(x1, y1, x2, y2, [](uint16_t& c) { c |= 0x0800; });
}

// --- Saved rows -----------------------------------------------------------------

void SaveRow(int row, SavedRowRef& saved, bool allocate) {
  // Without allocate, an existing record is overwritten in place, keeping its Column and Width.
  if (allocate || !saved) saved = std::make_unique<SavedRow>();
  row = std::clamp(row, 1, ScreenH());
  saved->Row = static_cast<uint8_t>(row);
  // Both strings always hold 80 entries. On a narrower screen the columns beyond it keep a blank
  // and 0x07.
  saved->Chars.assign(80, ' ');
  saved->Attrs.assign(80, 0x07);
  for (int x = 1; x <= std::min(80, ScreenW()); ++x) {
    saved->Chars[x - 1] = static_cast<char>(platform::CellChar(Cell(x, row)));
    saved->Attrs[x - 1] = static_cast<char>(platform::CellAttr(Cell(x, row)));
  }
}

void ShowRowMessage(int row, std::string_view text, uint8_t attr, SavedRowRef& saved) {
  const int len = std::min(static_cast<int>(text.size()), 80);
  // In a window spanning columns 1..80, a 20-character text starts at 1 + (79 - 20) / 2 = 30. An
  // 80-character one gives column 1, and 1 + 80 > 80 then pushes it to 0, which is raised back to
  // 1.
  int col = WinLeft() + (WinRight() - WinLeft() - len) / 2;
  if (col <= 0) col = 1;
  if (col + len > 80) col = 80 - len;
  if (col <= 0) col = 1;
  row = std::clamp(row, 1, ScreenH());
  // The row is saved before anything is written, so RestoreRow brings back the original cells.
  SaveRow(row, saved, true);
  saved->Column = static_cast<uint8_t>(col);
  saved->Width = static_cast<uint8_t>(len);
  if (len > 0) {
    PointerHidden ph;
    console::LockUpdates();
    WriteCharsAt(col, row, text.substr(0, static_cast<size_t>(len)));
    // Attributes are set separately because WriteCharsAt writes characters only.
    console::SetCellAttributes(len, row, col, attr);
    console::UnlockUpdates();
    console::RefreshScreen();
  }
}

void RestoreRow(SavedRowRef& saved, bool release) {
  if (!saved) return;
  {
    PointerHidden ph;
    console::LockUpdates();
    // The whole 80-column row is written back from column 1, regardless of the saved Column and
    // Width.
    console::PutChars(saved->Chars, saved->Row, 1);
    console::PutAttributes(saved->Attrs, saved->Row, 1);
    console::UnlockUpdates();
    console::RefreshScreen();
  }
  // Without release the record stays, so the same row can be restored again.
  if (release) saved.reset();
}

void ClearRow(int row, SavedRowRef& saved, bool save) {
  row = std::clamp(row, 1, ScreenH());
  if (save) SaveRow(row, saved, true);
  PointerHidden ph;
  // The row is absolute, but the columns are those of the current text window.
  console::FillCells(WinRight() - WinLeft() + 1, ' ', row, WinLeft(), console::GetTextAttr());
}

// --- Start-up -------------------------------------------------------------------

void StartToolkit() {
  BaseColour = console::GetTextAttr();
  // SetMousePos and ShowMouse do nothing unless MousePresent is already true, so it must be set
  // before start-up for the pointer to show.
  SetMousePos(1, 1);
  ShowMouse();
  SetCursorNormal();
  TopWindow = nullptr;
  // The text window is fixed at 80 x 25, whatever ScreenColumns and ScreenRows say.
  console::SetTextWindow(1, 1, 80, 25);
}

void ResetToolkit() {
  // Only the toolkit's own variables are reset; the console is not touched.
  BaseColour = 0x07;
  MousePresent = false;
  MouseVisible = false;
  MouseX = MouseY = 1;
  CursorMode = 1;
  TopWindow = nullptr;
}

}  // namespace ui
