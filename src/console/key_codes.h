// The system's one-byte key codes by name.
//
// Every screen receives a key as one byte: a key with a character gives its
// code page 852 byte (Enter 13, Esc 27, Ctrl+A..Ctrl+Z 1..26); a key without
// one gives 128 + its extended scan code; mouse clicks arrive in the same
// byte as 1..7 and 255. Code compares against these names, never against the
// bare numbers.
#pragma once

#include <cstdint>

namespace console::keys {

inline constexpr uint8_t kNoKey = 0;

// Keys with a character.
inline constexpr uint8_t kCtrlA = 1;
inline constexpr uint8_t kCtrlC = 3;
inline constexpr uint8_t kCtrlV = 22;
inline constexpr uint8_t kCtrlX = 24;
inline constexpr uint8_t kCtrlY = 25;
inline constexpr uint8_t kCtrlZ = 26;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;
inline constexpr uint8_t kSpace = 32;

// Ctrl+<letter>, letter 'A'..'Z' (or 'a'..'z').
constexpr uint8_t CtrlLetter(char letter) {
  return static_cast<uint8_t>((letter | 0x20) - 'a' + 1);
}

// Function keys: F1..F10 and their Shift, Ctrl and Alt forms, in runs.
inline constexpr uint8_t kF1 = 187;
inline constexpr uint8_t kF2 = 188;
inline constexpr uint8_t kF3 = 189;
inline constexpr uint8_t kF4 = 190;
inline constexpr uint8_t kF5 = 191;
inline constexpr uint8_t kF6 = 192;
inline constexpr uint8_t kF7 = 193;
inline constexpr uint8_t kF8 = 194;
inline constexpr uint8_t kF9 = 195;
inline constexpr uint8_t kF10 = 196;
inline constexpr uint8_t kShiftF1 = 212;
inline constexpr uint8_t kShiftF10 = 221;
inline constexpr uint8_t kCtrlF1 = 222;
inline constexpr uint8_t kCtrlF10 = 231;
inline constexpr uint8_t kAltF1 = 132;
inline constexpr uint8_t kAltF10 = 141;

// F<n>, Shift+F<n>, Ctrl+F<n>, Alt+F<n> for n 1..10.
constexpr uint8_t FunctionKey(int n) { return static_cast<uint8_t>(kF1 + n - 1); }
constexpr uint8_t ShiftFunctionKey(int n) { return static_cast<uint8_t>(kShiftF1 + n - 1); }
constexpr uint8_t CtrlFunctionKey(int n) { return static_cast<uint8_t>(kCtrlF1 + n - 1); }
constexpr uint8_t AltFunctionKey(int n) { return static_cast<uint8_t>(kAltF1 + n - 1); }

// Cursor and editing keys.
inline constexpr uint8_t kHome = 199;
inline constexpr uint8_t kUp = 200;
inline constexpr uint8_t kPgUp = 201;
inline constexpr uint8_t kLeft = 203;
inline constexpr uint8_t kRight = 205;
inline constexpr uint8_t kEnd = 207;
inline constexpr uint8_t kDown = 208;
inline constexpr uint8_t kPgDn = 209;
inline constexpr uint8_t kIns = 210;
inline constexpr uint8_t kDel = 211;
inline constexpr uint8_t kShiftTab = 143;
inline constexpr uint8_t kCtrlLeft = 243;
inline constexpr uint8_t kCtrlRight = 244;
inline constexpr uint8_t kCtrlPgDn = 246;
inline constexpr uint8_t kCtrlHome = 247;

// Ctrl+Ins, and the console's Ctrl+C (break) event.
inline constexpr uint8_t kCtrlIns = 241;
inline constexpr uint8_t kBreak = 241;
// Shift+Ins, and Ctrl+V as a paste.
inline constexpr uint8_t kShiftIns = 242;
inline constexpr uint8_t kPaste = 242;

// Alt+Up and Alt+Down: larger and smaller console font.
inline constexpr uint8_t kAltUp = 248;
inline constexpr uint8_t kAltDown = 249;

// Alt+1..Alt+5.
inline constexpr uint8_t kAlt1 = 250;
inline constexpr uint8_t kAlt5 = 254;
constexpr uint8_t AltDigit(int n) { return static_cast<uint8_t>(kAlt1 + n - 1); }

// Alt+letter: 128 + the letter key's scan code (Alt+Q 144 .. Alt+M 178).
constexpr uint8_t AltLetter(char letter) {
  // PC set-1 scan codes of the letter keys, 'a'..'z'.
  constexpr uint8_t kScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  return static_cast<uint8_t>(128 + kScan[(letter | 0x20) - 'a']);
}

// Mouse codes of the event reader, delivered in the key byte.
inline constexpr uint8_t kMouseLeftHeld = 1;          // left button still down
inline constexpr uint8_t kMouseRightHeld = 2;         // right button still down
inline constexpr uint8_t kMouseLeftDouble = 3;        // left released, second of a double click
inline constexpr uint8_t kMouseRightDouble = 4;       // right released after a double click
inline constexpr uint8_t kMouseLeftDown = 5;          // left button went down
inline constexpr uint8_t kMouseRightDown = 6;         // right button went down
inline constexpr uint8_t kMouseLeftUp = 7;            // left button released
inline constexpr uint8_t kMouseRightUp = 255;         // right button released
inline constexpr uint8_t kMouseFirst = kMouseLeftHeld;
inline constexpr uint8_t kMouseLast = kMouseLeftUp;
constexpr bool IsMouseCode(uint8_t key) {
  return (key >= kMouseFirst && key <= kMouseLast) || key == kMouseRightUp;
}

}  // namespace console::keys
