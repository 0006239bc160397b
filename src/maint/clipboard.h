// Clipboard text for the field editors, and the save and restore of the
// current text window's cells in a screen-sized buffer.
//
// The clipboard is the desktop's (platform/clipboard.h). A text goes out in
// the host's character set and comes back in code page 852: a character code
// page 852 lacks becomes the look-alike the ANSI conversion of the text
// utilities gives it (typographic quotes and dashes their ASCII forms), else
// "?".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace maint {

// The clipboard's text, at most 255 characters; the empty text when the
// clipboard cannot be read or holds no text.
std::string GetClipboardText();
// Puts the text on the clipboard (an empty text too). Returns whether it got
// there.
bool PutClipboardText(std::string_view text);

// The host's text (UTF-8) in code page 852, as described above; not cut.
std::string ClipboardToCp852(std::string_view utf8);

// Cells of the whole screen; a saved window keeps its cells at their own
// positions inside it.
using ScreenAreaBuffer = std::vector<uint16_t>;

// Reads the cells of the current text window into the buffer. With allocate
// (or when the buffer is not screen-sized) the buffer is made screen-sized
// first.
void SaveScreenArea(ScreenAreaBuffer& buffer, bool allocate);
// Writes the buffer's cells of the current text window back to the screen;
// with release the buffer is given back (emptied). A buffer that was never
// filled leaves the screen alone.
void RestoreScreenArea(ScreenAreaBuffer& buffer, bool release);

}  // namespace maint
