#include "ui/keycode.h"

#include "console/key_codes.h"

namespace ui {

namespace {

using namespace platform;
namespace keys = console::keys;

// The modifier combinations the key table knows. Shift means either Shift key
// or both; anything mixed is kOther and has no code.
enum class Mods : uint8_t { kNone, kShift, kCtrl, kAlt, kOther };

Mods ModsOf(uint8_t shift) {
  shift &= kLeftShift | kRightShift | kCtrl | kAlt;
  if (shift == 0) return Mods::kNone;
  if ((shift & (kCtrl | kAlt)) == 0) return Mods::kShift;
  if (shift == kCtrl) return Mods::kCtrl;
  if (shift == kAlt) return Mods::kAlt;
  return Mods::kOther;
}

// Stroke values first, first + step, ... last with these modifiers give
// code, code + 1, ...
struct CodeRow {
  Mods Modifiers;
  uint16_t First, Last, Step;
  uint8_t Code;
};
constexpr CodeRow kCodeRows[] = {
    {Mods::kNone, kFnF1, kFnF10, 1, keys::kF1},
    {Mods::kNone, kFnHome, kFnPgUp, 1, keys::kHome},  // Home, Up, PgUp
    {Mods::kNone, kFnLeft, kFnLeft, 1, keys::kLeft},
    {Mods::kNone, kFnRight, kFnRight, 1, keys::kRight},
    {Mods::kNone, kFnEnd, kFnDel, 1, keys::kEnd},  // End, Down, PgDn, Ins, Del
    {Mods::kShift, 0x0F00, 0x0F00, 1, keys::kShiftTab},
    {Mods::kShift, kFnF1, kFnF10, 1, keys::kShiftF1},
    {Mods::kShift, kFnIns, kFnIns, 1, keys::kShiftIns},
    {Mods::kCtrl, kFnF1, kFnF10, 1, keys::kCtrlF1},
    {Mods::kCtrl, kFnHome, kFnHome, 1, keys::kCtrlHome},
    {Mods::kCtrl, kFnLeft, kFnLeft, 1, keys::kCtrlLeft},
    {Mods::kCtrl, kFnRight, kFnRight, 1, keys::kCtrlRight},
    {Mods::kCtrl, kFnPgDn, kFnPgDn, 1, keys::kCtrlPgDn},
    {Mods::kCtrl, kFnIns, kFnIns, 1, keys::kCtrlIns},
    {Mods::kAlt, 0x1000, 0x3200, 0x100, keys::AltLetter('q')},  // Alt+letters: 128 + scan code
    {Mods::kAlt, 0x7800, 0x7C00, 0x100, keys::kAlt1},  // Alt+1..Alt+5
    {Mods::kAlt, kFnF1, kFnF10, 1, keys::kAltF1},
    {Mods::kAlt, kFnUp, kFnUp, 1, keys::kAltUp},
    {Mods::kAlt, kFnDown, kFnDown, 1, keys::kAltDown},
};

}  // namespace

uint8_t KeyCodeOf(console::KeyStroke stroke) {
  // A function key's low byte belongs to its function-key code.
  if (StrokeKind(stroke) != kStrokeFunction && StrokeChar(stroke) != 0) return StrokeChar(stroke);
  const Mods mods = ModsOf(StrokeShift(stroke));
  const uint16_t v = StrokeCode(stroke);
  for (const CodeRow& r : kCodeRows) {
    if (r.Modifiers != mods || v < r.First || v > r.Last || (v - r.First) % r.Step != 0) continue;
    return static_cast<uint8_t>(r.Code + (v - r.First) / r.Step);
  }
  return 0;
}

}  // namespace ui
