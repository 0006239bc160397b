// Small helpers the screens share: texts brought to a fixed width, texts in
// fixed-width byte fields, the folder part of a path, upper case without
// accents, and amounts rounded to the nearest multiple of five.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ui {

// The text cut, or padded with blanks at the end, to exactly n characters
// (0 for n < 0, at most 255: the capacity of a text).
void PadToWidth(std::string& text, int n);
std::string PaddedToWidth(std::string_view text, int n);

// Fills the first n bytes of buffer with fill, then copies the text's first
// min(length, n) characters to its start. n is limited to 10000 and to the
// buffer's size; nothing happens for n < 1.
void TextToField(std::string_view text, std::span<char> buffer, int n, char fill);

// A text made of the first count bytes (count limited to 256 and to the
// bytes given); a text holds at most 255 of them.
std::string BytesToText(std::span<const char> bytes, int count);

// The folder part of a DOS path: the path without its last component (after
// the last "\", "/" or ":"), with a trailing "\" or "/" removed, so that
// "C:\DATA\VEVO.DAT" gives "C:\DATA" and the root "C:\" gives the drive
// "C:" alone. A name without a folder gives the empty text.
std::string FolderOf(std::string_view path);

// Upper case without accents: a..z become A..Z and the Hungarian accented
// letters of code page 852 (Á É Í Ó Ö Ő Ú Ü Ű and their small forms) become
// A E I O O O U U U; every other byte stays as it is.
uint8_t UpperPlain(uint8_t ch);
std::string UpperPlainText(std::string_view text);

// Brings an amount to the nearest multiple of 5 by the last decade's
// remainder d (with the sign of x): |d| below 2.5 goes down to the decade,
// below 7.5 to its middle, else up to the next decade, all away from or
// towards zero as the sign says (12.4 -> 10, 12.5 -> 15, -12.5 -> -15).
// The double form returns the adjustment that was added to x.
double RoundToFive(double& x);
void RoundToFive(long double& x);

}  // namespace ui
