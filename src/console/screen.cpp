/*
 * Draws text, characters, attributes, frames and window line moves into platform::ScreenBuffer, a
 * flat row-major array of cells addressed by 1-based (row, column), and calls RefreshScreen after
 * most operations. Every position goes through IndexOf, so a write to an off-screen spot is
 * dropped rather than stored. Run writers continue from the end of one row into the next and stop
 * at the last cell of the screen. Window-relative operations take their edges from
 * platform::WinLeft/WinTop/WinRight/WinBottom. The screen size and frame characters are module
 * state that ResetScreenOutput restores.
 */
#include "console/screen.h"

#include <algorithm>

namespace console {

int16_t ScreenColumns = platform::kScreenColumns;
int16_t ScreenRows = platform::kScreenRows;
std::array<uint8_t, 8> FrameChars = kInitialFrameChars;

namespace {

using platform::CellAttr;
using platform::CellChar;
using platform::MakeCell;
using platform::ScreenBuffer;

// The buffer index of (row, column), or -1 when the position is off screen.
int IndexOf(int row, int column) {
  // With ScreenColumns 80, row 2 column 3 gives (2-1)*80 + 2 = 82.
  if (row < 1 || row > ScreenRows || column < 1 || column > ScreenColumns) return -1;
  return (row - 1) * ScreenColumns + (column - 1);
}

int Cells() { return ScreenColumns * ScreenRows; }

// Runs f(index) for count cells from (row, column) in reading order, stopping
// at the end of the screen.
template <typename F>
void ForRun(int count, int row, int column, F f) {
  int i = IndexOf(row, column);
  if (i < 0) return;
  // The index just advances, so a run that passes the right edge continues at column 1 of the next
  // row; f receives the buffer index and the run offset k.
  for (int k = 0; k < count && i < Cells(); ++k, ++i) f(i, k);
}

using platform::WinBottom;
using platform::WinLeft;
using platform::WinRight;
using platform::WinTop;

void SetCharAt(int row, int column, uint8_t ch, uint8_t attr) {
  const int i = IndexOf(row, column);
  if (i >= 0) ScreenBuffer[i] = MakeCell(ch, attr);
}

// Moves rows [from, to] of the window by delta rows (only the window's columns).
void MoveWindowRows(int from, int to, int delta) {
  const int left = WinLeft(), width = WinRight() - WinLeft() + 1;
  auto copyRow = [&](int r) {
    const int src = IndexOf(r, left), dst = IndexOf(r + delta, left);
    if (src < 0 || dst < 0) return;
    std::copy_n(ScreenBuffer + src, width, ScreenBuffer + dst);
  };
  // Moving up copies the top row first and moving down copies the bottom row first, so each source
  // row is read before an overlapping copy overwrites it.
  if (delta < 0)
    for (int r = from; r <= to; ++r) copyRow(r);
  else
    for (int r = to; r >= from; --r) copyRow(r);
}

void BlankWindowRowChars(int row) {
  for (int c = WinLeft(); c <= WinRight(); ++c) {
    const int i = IndexOf(row, c);
    // Only the character becomes a space; the cell keeps its attribute.
    if (i >= 0) ScreenBuffer[i] = MakeCell(' ', CellAttr(ScreenBuffer[i]));
  }
}

// Cuts text to the window's width.
std::string_view CutToWindow(std::string_view text) {
  const size_t width = static_cast<size_t>(WinRight() - WinLeft() + 1);
  return text.substr(0, std::min(text.size(), width));
}

}  // namespace

// Only the size and frame characters are restored; the cell buffer's contents are left as they
// are.
void ResetScreenOutput() {
  ScreenColumns = platform::kScreenColumns;
  ScreenRows = platform::kScreenRows;
  FrameChars = kInitialFrameChars;
}

void PutText(std::string_view text, int row, int column, uint8_t attr) {
  if (text.empty()) return;
  const int i = IndexOf(row, column);
  if (i >= 0) {
    // Clipped at the right screen edge without wrapping: with 80 columns, "hello" at column 78
    // writes 3 cells. An off-screen start writes nothing but still refreshes.
    const int n = std::min<int>(static_cast<int>(text.size()), ScreenColumns - column + 1);
    for (int k = 0; k < n; ++k) ScreenBuffer[i + k] = MakeCell(static_cast<uint8_t>(text[k]), attr);
  }
  RefreshScreen();
}

void PutChars(std::string_view text, int row, int column) {
  // Replaces characters only, keeps each cell's attribute, and wraps into following rows.
  ForRun(static_cast<int>(text.size()), row, column, [&](int i, int k) {
    ScreenBuffer[i] = MakeCell(static_cast<uint8_t>(text[k]), CellAttr(ScreenBuffer[i]));
  });
  RefreshScreen();
}

void PutTextDown(std::string_view text, int row, int column, uint8_t attr) {
  // One character per row downward, stopping after the bottom row; an off-screen column drops each
  // character.
  for (size_t k = 0; k < text.size() && row + static_cast<int>(k) <= ScreenRows; ++k)
    SetCharAt(row + static_cast<int>(k), column, static_cast<uint8_t>(text[k]), attr);
  RefreshScreen();
}

void FillCells(int count, uint8_t ch, int row, int column, uint8_t attr) {
  ForRun(count, row, column, [&](int i, int) { ScreenBuffer[i] = MakeCell(ch, attr); });
  RefreshScreen();
}

void FillCellsDown(int count, uint8_t ch, int row, int column, uint8_t attr) {
  if (IndexOf(row, column) >= 0) {
    // Runs down the column and continues at row 1 of the next column after the bottom row, ending
    // once the column passes the right edge.
    for (int k = 0; k < count && column <= ScreenColumns; ++k) {
      ScreenBuffer[IndexOf(row, column)] = MakeCell(ch, attr);
      if (++row > ScreenRows) {
        row = 1;
        ++column;
      }
    }
  }
  RefreshScreen();
}

void PutAttributes(std::string_view attrs, int row, int column) {
  ForRun(static_cast<int>(attrs.size()), row, column, [&](int i, int k) {
    ScreenBuffer[i] = MakeCell(CellChar(ScreenBuffer[i]), static_cast<uint8_t>(attrs[k]));
  });
  RefreshScreen();
}

void SetCellAttributes(int count, int row, int column, uint8_t attr) {
  ForRun(count, row, column,
         [&](int i, int) { ScreenBuffer[i] = MakeCell(CellChar(ScreenBuffer[i]), attr); });
  RefreshScreen();
}

void InvertCells(int count, int row, int column) {
  ForRun(count, row, column, [&](int i, int) {
    ScreenBuffer[i] = MakeCell(CellChar(ScreenBuffer[i]), SwapColours(CellAttr(ScreenBuffer[i])));
  });
  RefreshScreen();
}

// Returns the start column. The text is cut to the window first, so the offset is never negative:
// a 20-wide window and 6 characters start at WinLeft + 7.
int PutTextCentred(std::string_view text, int windowRow, uint8_t attr) {
  text = CutToWindow(text);
  const int width = WinRight() - WinLeft() + 1;
  const int column = WinLeft() + (width - static_cast<int>(text.size())) / 2;
  PutText(text, WinTop() + windowRow - 1, column, attr);
  return column;
}

void PutTextRight(std::string_view text, int windowRow, uint8_t attr) {
  text = CutToWindow(text);
  // The last character lands on WinRight: WinRight 60 and "abc" start at 58.
  PutText(text, WinTop() + windowRow - 1, WinRight() - static_cast<int>(text.size()) + 1, attr);
}

void FillRect(int left, int top, int right, int bottom, uint8_t ch, uint8_t attr) {
  if (bottom < top) return;
  // The per-row refreshes that FillCells makes are bracketed by the lock; a rectangle with right <
  // left gives a non-positive count and fills nothing.
  LockUpdates();
  for (int r = top; r <= bottom; ++r) FillCells(right - left + 1, ch, r, left, attr);
  UnlockUpdates();
  RefreshScreen();
}

// Cells are stored row by row, so cell (r, c) sits at (r-top)*width + (c-left); a 10x3 rectangle
// needs 30. Returns true on every path.
bool SaveRect(int left, int top, int right, int bottom, bool allocate, CellBuffer& buffer) {
  if (bottom < top || right < left) {
    if (allocate) buffer.clear();
    return true;
  }
  const size_t width = static_cast<size_t>(right - left + 1);
  const size_t need = width * static_cast<size_t>(bottom - top + 1);
  // A buffer too small for the rectangle is grown rather than overrun.
  if (allocate || buffer.size() < need) buffer.assign(need, MakeCell(' ', 0x07));
  size_t k = 0;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c, ++k) {
      const int i = IndexOf(r, c);
      if (i >= 0) buffer[k] = ScreenBuffer[i];
    }
  return true;
}

void RestoreRect(int left, int top, int right, int bottom, bool release, CellBuffer& buffer) {
  if (bottom >= top && right >= left) {
    size_t k = 0;
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c, ++k) {
        // A short buffer breaks only the inner loop; every later row breaks at once too, so cells
        // past the buffer's end are left unchanged.
        if (k >= buffer.size()) break;
        const int i = IndexOf(r, c);
        if (i >= 0) ScreenBuffer[i] = buffer[k];
      }
  }
  if (release) CellBuffer().swap(buffer);
  RefreshScreen();
}

// count cells must fit in both arrays; unlike the other writers this does not call RefreshScreen.
void CopyCells(const uint16_t* source, uint16_t* destination, int count) {
  if (count <= 0) return;
  LockUpdates();
  std::copy_n(source, count, destination);
  UnlockUpdates();
}

void DrawFrame(int left, int top, int right, int bottom, uint8_t frameAttr, uint8_t titleAttr,
               std::string_view titles) {
  // Text before the first NUL is the top title and the text after it is the bottom title; with no
  // NUL there is only a top title.
  std::string_view topTitle = titles, bottomTitle;
  if (const size_t zero = titles.find('\0'); zero != std::string_view::npos) {
    topTitle = titles.substr(0, zero);
    bottomTitle = titles.substr(zero + 1);
  }
  // FrameChars slots as used here: 0 top-left, 2 top-right, 1 bottom-left, 3 bottom-right, 4 top
  // edge, 5 bottom edge, 6 left side, 7 right side.
  const int inner = left < right ? right - left - 1 : 0;
  const auto& f = FrameChars;
  LockUpdates();
  SetCharAt(top, left, f[0], frameAttr);
  for (int c = left + 1; c <= left + inner; ++c) SetCharAt(top, c, f[4], frameAttr);
  SetCharAt(top, right, f[2], frameAttr);
  auto title = [&](std::string_view t, int row) {
    if (t.empty()) return;
    const int shown = std::min(static_cast<int>(t.size()), inner);
    // Centred on the inner width over the edge line: inner 10 and a 4-character title start at
    // left + 4.
    PutText(t, row, left + (inner - shown) / 2 + 1, titleAttr);
  };
  title(topTitle, top);
  for (int r = top + 1; r <= bottom - 1; ++r) {
    SetCharAt(r, left, f[6], frameAttr);
    SetCharAt(r, right, f[7], frameAttr);
  }
  SetCharAt(bottom, left, f[1], frameAttr);
  for (int c = left + 1; c <= left + inner; ++c) SetCharAt(bottom, c, f[5], frameAttr);
  SetCharAt(bottom, right, f[3], frameAttr);
  title(bottomTitle, bottom);
  UnlockUpdates();
  RefreshScreen();
}

void ScrollWindowUp() {
  if (WinBottom() < 2 || WinTop() > 24) return;
  MoveWindowRows(WinTop() + 1, WinBottom(), -1);
  // The bottom row's characters are blanked with their attributes kept, and the cursor goes to
  // column 1 of its window row.
  BlankWindowRowChars(WinBottom());
  SetCursorPos(1, CursorRow());
  RefreshScreen();
}

void InsertWindowLine() {
  const int row = platform::CursorScreenRow();
  // Rows from the cursor row down to one above the bottom shift down, the bottom row is lost, and
  // the cursor row is blanked with TextAttribute.
  MoveWindowRows(row, WinBottom() - 1, 1);
  for (int c = WinLeft(); c <= WinRight(); ++c) SetCharAt(row, c, ' ', platform::TextAttribute);
  SetCursorPos(1, CursorRow());
  RefreshScreen();
}

void DeleteWindowLine() {
  const int row = platform::CursorScreenRow();
  MoveWindowRows(row + 1, WinBottom(), -1);
  BlankWindowRowChars(WinBottom());
  SetCursorPos(1, CursorRow());
  RefreshScreen();
}

void ClearWindow() {
  // After ClearWindowDirect, every window cell of the buffer is also set to a space with the
  // current TextAttribute.
  ClearWindowDirect();
  for (int r = WinTop(); r <= WinBottom(); ++r)
    for (int c = WinLeft(); c <= WinRight(); ++c) SetCharAt(r, c, ' ', platform::TextAttribute);
  SetCursorPos(1, 1);
  RefreshScreen();
}

void ClearLineEnd() {
  const int row = platform::CursorScreenRow();
  // Clears from the cursor column to the window's right edge, keeping attributes.
  for (int c = platform::CursorScreenColumn(); c <= WinRight(); ++c) {
    const int i = IndexOf(row, c);
    if (i >= 0) ScreenBuffer[i] = MakeCell(' ', CellAttr(ScreenBuffer[i]));
  }
  RefreshScreen();
}

void SetCursorPosShifted(int column, int row) {
  SetCursorPos(column + WinLeft() - 1, row + WinTop() - 1);
}

Rect WindowRect() {
  return Rect{static_cast<uint8_t>(WinLeft()), static_cast<uint8_t>(WinTop()),
              static_cast<uint8_t>(WinRight()), static_cast<uint8_t>(WinBottom())};
}

// Positions before the window clamp to 1 but positions past it are not clamped: with WinLeft 10,
// column 12 gives 3 and column 5 gives 1.
int ToWindowColumn(int column) { return column < WinLeft() ? 1 : column - WinLeft() + 1; }
int ToWindowRow(int row) { return row < WinTop() ? 1 : row - WinTop() + 1; }
int ToScreenColumn(int column) { return column + WinLeft() - 1; }
int ToScreenRow(int row) { return row + WinTop() - 1; }

}  // namespace console
