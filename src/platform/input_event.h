// What the terminal's input decoder delivers: physical key strokes in the
// terms of a PC keyboard (character, scan code, shift state), mouse events,
// and the console's break event (Ctrl+C).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Shift state bits, as in the key stroke layout.
enum ShiftBits : uint8_t {
  kLeftShift = 1,
  kRightShift = 2,
  kCtrl = 4,
  kAlt = 8,
};

// PC keyboard (set 1) scan codes of the keys a terminal can send.
namespace scan {
inline constexpr uint8_t kEsc = 1, kDigit1 = 2, kDigit0 = 11, kMinus = 12, kEquals = 13,
    kBackspace = 14, kTab = 15, kEnter = 28, kSpace = 57, kF1 = 59, kF10 = 68, kHome = 71,
    kUp = 72, kPgUp = 73, kPadMinus = 74, kLeft = 75, kCentre = 76, kRight = 77, kPadPlus = 78,
    kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83, kF11 = 87, kF12 = 88,
    kPadSlash = 53, kPadStar = 55;
}  // namespace scan

// One key press as a PC keyboard would report it. Char is the code page 852
// character the key produced (0 for a key without one: function keys, cursor
// keys, and any key pressed with Alt). Scan is the unremapped scan code.
struct PhysicalKey {
  uint8_t Char = 0;
  uint8_t Scan = 0;
  uint8_t Shift = 0;        // ShiftBits
  bool Enhanced = false;    // grey cursor block / keypad Enter and slash
  bool Keypad = false;      // a key of the numeric keypad (digits, Enter, operators)
};

// Mouse action bits.
enum MouseAction : uint16_t { kMouseDown = 1, kMouseUp = 2, kMouseMove = 4 };

struct MouseEvent {
  uint16_t Buttons = 0;  // buttons held after the event: bit 0 left, bit 1 right
  uint16_t Column = 0;   // 0-based
  uint16_t Row = 0;      // 0-based
  uint16_t Action = 0;   // MouseAction
};

struct InputEvent {
  enum EventType : uint8_t { kKey, kMouse, kBreak, kResize } Type = kKey;
  PhysicalKey Key;
  MouseEvent Mouse;
  std::string Raw;  // the bytes the event was decoded from
};

}  // namespace platform
