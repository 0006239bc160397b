#include "maint/clipboard.h"

#include "console/screen.h"
#include "platform/clipboard.h"
#include "platform/cp1250.h"
#include "platform/cp852.h"
#include "text/strings.h"

namespace maint {

std::string ClipboardToCp852(std::string_view utf8) {
  std::string out;
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t c = 0;
    const int n = platform::DecodeUtf8(utf8, pos, c);
    if (n <= 0) {  // not UTF-8: the byte is dropped
      ++pos;
      continue;
    }
    pos += static_cast<size_t>(n);
    if (const int own = platform::GlyphToCp852(c); own >= 0) {
      out += static_cast<char>(own);
    } else if (const int ansi = platform::UnicodeToCp1250(c); ansi >= 0) {
      out += text::OemFromAnsi(std::string(1, static_cast<char>(ansi)));
    } else {
      out += '?';
    }
  }
  return out;
}

std::string GetClipboardText() {
  return text::CutToCapacity(ClipboardToCp852(platform::CurrentClipboard().Get()));
}

bool PutClipboardText(std::string_view text) {
  return platform::CurrentClipboard().Put(platform::Cp852ToUtf8(text));
}

namespace {

size_t ScreenCells() {
  return static_cast<size_t>(console::ScreenColumns) * static_cast<size_t>(console::ScreenRows);
}

}  // namespace

void SaveScreenArea(ScreenAreaBuffer& buffer, bool allocate) {
  if (allocate || buffer.size() != ScreenCells()) buffer.assign(ScreenCells(), 0);
  const console::Rect r = console::WindowRect();
  console::CellBuffer cells;
  console::SaveRect(r.Left, r.Top, r.Right, r.Bottom, true, cells);
  size_t i = 0;
  for (int row = r.Top; row <= r.Bottom; ++row)
    for (int col = r.Left; col <= r.Right && i < cells.size(); ++col)
      buffer[static_cast<size_t>(row - 1) * console::ScreenColumns + (col - 1)] = cells[i++];
}

void RestoreScreenArea(ScreenAreaBuffer& buffer, bool release) {
  if (buffer.size() == ScreenCells()) {
    const console::Rect r = console::WindowRect();
    console::CellBuffer cells;
    for (int row = r.Top; row <= r.Bottom; ++row)
      for (int col = r.Left; col <= r.Right; ++col)
        cells.push_back(buffer[static_cast<size_t>(row - 1) * console::ScreenColumns + (col - 1)]);
    console::RestoreRect(r.Left, r.Top, r.Right, r.Bottom, false, cells);
  }
  if (release) ScreenAreaBuffer().swap(buffer);
}

}  // namespace maint
