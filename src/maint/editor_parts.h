// Pieces the field editor and the number editor share (internal to maint).
#pragma once

#include <cstdint>
#include <string_view>

namespace maint::editor_parts {

bool IsDigitKey(uint8_t key);
// A key that puts a character into a text: ASCII 32..126, and the bytes from
// 128 on that are letters of code page 852.
bool IsTextCharacter(uint8_t key);
// A first key that empties a text field before it is put: the letters and
// digits of the hot-letter set, and "/" that begins a folder path.
bool StartsNewText(uint8_t key);
// The box's attribute for the current one (swapped with SwapFieldColours).
uint8_t BoxAttribute(uint8_t attr);
// "Vágólap tartalma:" and the copied text, after a successful copy.
void ShowCopied(std::string_view copied);
// Puts back the cursor shape an editor found (ui::CursorMode).
void RestoreCursorShape(int16_t mode);

}  // namespace maint::editor_parts
