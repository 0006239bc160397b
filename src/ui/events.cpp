/*
 * Turns terminal key strokes and mouse reports into the toolkit's one-byte codes, and supplies the
 * clock, waits, hot keys, idle hook and beeps around them. ReadEvent is the single poll: it runs
 * the resize hook, serves pending key text, folds the latest mouse report into press, held,
 * release and double-click codes through HeldButtons, LastReleased, PendingRelease, PendingDouble
 * and LastUpTime, and lets a key stroke override that. ReadKey and Window::GetKey loop over
 * ReadEvent, running the idle hook when due and sleeping in WaitIdle only when EventReaderIdle
 * finds nothing to read. All timing goes through Time(), which SetTimeSource can replace.
 */
#include "ui/events.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "console/key_codes.h"
#include "console/keyboard.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "ui/keycode.h"

namespace ui {

namespace keys = console::keys;

platform::MouseEvent LastMouseEvent;
uint16_t HeldButtons = 0;
uint16_t LastReleased = 0;
// Time of day, in hundredths, of the last release; a new press of the same button within
// kDoubleClickHundredths of it is a double click.
int32_t LastUpTime = 0;
// The double-click code, or the release code armed while a button is held, reported at the next
// release.
uint8_t PendingDouble = 0;
uint8_t PendingRelease = 0;
bool Dragging = false;
bool Moving = false;
bool FirstRepeat = false;
uint8_t LastBarCode = 0;
void (*FontStepHook)(int direction) = nullptr;
uint8_t (*KeyBarMouseHook)(uint8_t code) = nullptr;
void (*TerminalResizedHook)() = nullptr;
void (*BeforeWaitHook)() = nullptr;

namespace {

struct HotKeyEntry {
  HotKeyCallback Callback = nullptr;
  uint8_t Tag = 0;
};
// Indexed by key code; hotKeyRunning keeps a callback from being entered again for its own key.
HotKeyEntry hotKeys[256];
uint8_t hotKeyRunning[256];
int hotKeysHeld = 0;  // HotKeysHeld alive

void (*idleProcedure)() = nullptr;
int32_t idleInterval = 0;

// The local clock, and waits on the terminal.
class SystemTime : public TimeSource {
 public:
  // Local time of day, with hundredths from the fraction of the second clamped to 0..99; if
  // localtime fails the fields stay zero.
  Timer Now() override {
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    if (const std::tm* p = std::localtime(&secs)) local = *p;
    const auto sinceSecond = now - std::chrono::system_clock::from_time_t(secs);
    Timer t;
    t.Hour = static_cast<int16_t>(local.tm_hour);
    t.Minute = static_cast<int16_t>(local.tm_min);
    t.Second = static_cast<int16_t>(local.tm_sec);
    t.Hundredth = static_cast<int16_t>(std::clamp<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10, 0, 99));
    return t;
  }
  // Non-positive waits do nothing.
  void Sleep(int milliseconds) override {
    if (milliseconds > 0) console::Pause(static_cast<unsigned>(milliseconds));
  }
  bool WaitForInput(int milliseconds) override { return platform::WaitForInput(milliseconds); }
};

SystemTime systemTime;
TimeSource* timeSource = nullptr;

bool StrokeHasChar(platform::KeyStroke k) {
  return platform::StrokeKind(k) != platform::kStrokeFunction && platform::StrokeChar(k) != 0;
}

// Runs the idle hook once more than idleInterval hundredths have passed since timer and restarts
// timer, so it runs at most once per interval.
bool IdleCheck(Timer& timer) {
  if (idleProcedure && idleInterval > 0 && ElapsedHundredths(timer) > idleInterval) {
    idleProcedure();
    StartTimer(timer);
    return true;
  }
  return false;
}

// Sleeps until input or until the idle hook of timer falls due.
void WaitIdle(const Timer& timer) {
  // Never sleeps while input waits. Interval 50 with 20 elapsed sleeps (50 + 1 - 20) * 10 = 310
  // ms, held to 1..1000.
  if (!EventReaderIdle()) return;
  int ms = 1000;
  if (idleProcedure && idleInterval > 0)
    ms = std::clamp((idleInterval + 1 - ElapsedHundredths(timer)) * 10, 1, 1000);
  WaitForInput(ms);
}

void TakeMouseEvent() {
  platform::MouseEvent e;
  if (!platform::TakeMouseEvent(e)) return;
  LastMouseEvent = e;
  // A release stamps LastUpTime for double-click detection.
  if (e.Action & platform::kMouseUp) LastUpTime = HundredthsOfDay();
}

}  // namespace

// --- Time -----------------------------------------------------------------------

void SetTimeSource(TimeSource* source) { timeSource = source; }
// The system clock unless a source was set.
TimeSource& Time() { return timeSource ? *timeSource : systemTime; }

void StartTimer(Timer& timer) { timer = Time().Now(); }

// Counts within one day: a timer started just before midnight gives a negative elapsed time after
// it, which the polling loops use to stop.
int32_t HundredthsBetween(const Timer& a, const Timer& b) {
  auto h = [](const Timer& t) {
    return t.Hour * 360000 + t.Minute * 6000 + t.Second * 100 + t.Hundredth;
  };
  return h(a) - h(b);
}

int32_t ElapsedHundredths(const Timer& timer) { return HundredthsBetween(Time().Now(), timer); }

int32_t HundredthsOfDay() {
  const Timer t = Time().Now();
  return ((t.Hour * 60 + t.Minute) * 60 + t.Second) * 100 + t.Hundredth;
}

// --- Reading ----------------------------------------------------------------------

bool EventReaderIdle() {
  if (!console::PendingKeyText.empty() || platform::BreakFlag()) return false;
  if (platform::KeyStrokeReady()) return false;
  if (MousePresent) {
    if (platform::MouseEventWaiting()) return false;
    const uint16_t b = LastMouseEvent.Buttons;
    // A button still reported down, or still tracked as held, counts as input so waits do not
    // stall drags and releases.
    if (b == 1 || b == 2 || HeldButtons != 0) return false;
  }
  return true;
}

void WaitForInput(int milliseconds) {
  if (BeforeWaitHook) BeforeWaitHook();
  Time().WaitForInput(std::clamp(milliseconds, 0, 1000));
}

uint8_t ReadEvent() {
  // A short sleep keeps loops that poll from spinning (while a button is held
  // every poll produces a code). It ends early on new input; longer waits
  // belong to the readers that know nothing can come without input.
  if (!platform::KeyStrokeReady()) Time().WaitForInput(1);

  // A resize is handled before any input is read.
  if (platform::TakeResize() && TerminalResizedHook) TerminalResizedHook();

  if (!console::PendingKeyText.empty()) {
    const uint8_t ch = static_cast<uint8_t>(console::PendingKeyText[0]);
    console::PendingKeyText.erase(0, 1);
    // When the pending text runs out, a key stroke still waiting is taken and dropped.
    if (console::PendingKeyText.empty() && platform::KeyStrokeReady()) platform::TakeKeyStroke();
    return ch;
  }

  uint8_t code = 0;
  if (!MousePresent) {
    // Reports of a mouse the program does not use are dropped, so that they
    // never count as input waiting to be read.
    platform::MouseEvent ignored;
    while (platform::TakeMouseEvent(ignored)) {
    }
  } else {
    Dragging = false;
    TakeMouseEvent();
    const platform::MouseEvent& e = LastMouseEvent;
    Moving = e.Action == platform::kMouseMove;
    MouseX = static_cast<int16_t>(e.Column + 1);
    MouseY = static_cast<int16_t>(e.Row + 1);
    // Buttons 1 gives left codes and 2 right codes; other values give none. A press while the
    // button was already held, or a release is armed, is a held code and arms the matching
    // release; a first press is a down code.
    if (e.Buttons == 1 || e.Buttons == 2) {
      const uint16_t b = e.Buttons;
      if (PendingRelease || HeldButtons) {
        code = b == 1 ? keys::kMouseLeftHeld : keys::kMouseRightHeld;
        PendingRelease = b == 1 ? keys::kMouseLeftUp : keys::kMouseRightUp;
      } else {
        code = b == 1 ? keys::kMouseLeftDown : keys::kMouseRightDown;
      }
      // Dragging only when the same button was held at the previous poll; the cursor mode is 0
      // while dragging.
      Dragging = HeldButtons == b;
      ApplyCursorMode(Dragging ? 0 : CursorMode);
      HeldButtons = b;
      // A second press soon after the release, with no newer report queued, reports nothing now,
      // clears the held state and stores the double code, which replaces the release once the
      // button has been seen held again and let go.
      if (LastReleased == b && std::abs(HundredthsOfDay() - LastUpTime) < kDoubleClickHundredths &&
          !platform::MouseEventWaiting()) {
        LastReleased = HeldButtons = 0;
        Dragging = false;
        code = 0;
        PendingDouble = b == 1 ? keys::kMouseLeftDouble : keys::kMouseRightDouble;
      }
    } else if (HeldButtons != 0) {
      Dragging = false;
      ApplyCursorMode(CursorMode);
      // A pending double takes precedence over the armed release.
      code = PendingDouble ? PendingDouble : PendingRelease;
      // A release seen at the poll right after the press has no release code
      // pending yet; it still ends a click of the held button.
      if (code == 0)
        code = HeldButtons == 1 ? keys::kMouseLeftUp : HeldButtons == 2 ? keys::kMouseRightUp : keys::kNoKey;
      PendingRelease = PendingDouble = 0;
      LastReleased = HeldButtons;
      HeldButtons = 0;
    } else {
      PendingRelease = 0;
    }
    // A move cancels any pending double and click state; moving with the left button down counts
    // as dragging.
    if (Moving) {
      PendingDouble = 0;
      LastReleased = HeldButtons = 0;
      Dragging = e.Buttons == 1;
    }
  }

  bool keyTaken = false;
  if (platform::KeyStrokeReady()) {
    keyTaken = true;
    // A key clears the click state, so a click interrupted by a key cannot make a double click.
    HeldButtons = LastReleased = 0;
    PendingDouble = PendingRelease = 0;
    const platform::KeyStroke k = platform::TakeKeyStroke();
    // Non-character strokes are mapped by KeyCodeOf and offered to HotKeyDispatch, which zeroes
    // the code when it handles it; Ctrl+V becomes the paste code.
    if (!StrokeHasChar(k)) {
      code = KeyCodeOf(k);
      HotKeyDispatch(code);
    } else if (platform::StrokeChar(k) == keys::kCtrlV) {
      code = keys::kPaste;
    } else {
      code = platform::StrokeChar(k);
    }
  } else if (KeyBarMouseHook) {
    // Only when no key was taken may the key-bar hook replace the mouse code.
    code = KeyBarMouseHook(code);
  }

  // A break that arrived together with keys is reported at the next poll,
  // so that the key taken now is not lost.
  if (platform::BreakFlag() && !(keyTaken && code != 0)) {
    code = keys::kBreak;
    platform::SetBreakFlag(false);
  }
  return code;
}

uint8_t ReadKey() {
  Timer timer;
  StartTimer(timer);
  uint8_t code = 0;
  do {
    // With a top window its GetKey does the waiting; otherwise ReadEvent is polled, running the
    // idle hook or sleeping until a code arrives.
    if (TopWindow) {
      TopWindow->GetKey(code);
    } else {
      code = ReadEvent();
      if (code == 0 && !IdleCheck(timer)) WaitIdle(timer);
    }
  } while (code == 0);
  return code;
}

void Window::GetKey(uint8_t& key) {
  bool closing = false, dragging = false;
  Timer timer;
  StartTimer(timer);
  do {
    key = 0;
    OnScrollBar = false;
    key = ReadEvent();
    const bool idleRan = key == 0 && IdleCheck(timer);
    // While closing, the close box shows pressed as long as the pointer is on it; a poll with no
    // code on the box answers Esc, and off the box closing is cancelled.
    if (closing) {
      DrawCloseBox(key != 0 && MouseOnCloseBox() ? 1 : 0, false);
      if (key == 0) {
        if (MouseOnCloseBox())
          key = keys::kEsc;
        else
          closing = false;
      }
    }
    if (key == keys::kMouseLeftHeld || key == keys::kMouseLeftDown || key == keys::kMouseLeftUp) {
      // A new press on the close box arms closing; on the origin cell it starts moving when
      // Movable; inside, the cursor follows the pointer and the code passes on; elsewhere a down
      // code becomes a scroll-bar key.
      if (!Dragging) {
        dragging = false;
        FirstRepeat = true;
        if (MouseOnCloseBox()) {
          closing = true;
          key = 0;
        } else if (MouseAtOrigin() && key != keys::kMouseLeftUp) {
          if (Movable) dragging = true;
          key = 0;
        } else if (MouseInside()) {
          console::SetCursorPos(console::ToWindowColumn(MouseX), console::ToWindowRow(MouseY));
          console::RefreshScreen();
        } else if (key == keys::kMouseLeftDown) {
          key = ScrollBarHit();
          FirstRepeat = true;
        }
      } else if (dragging) {
        if (Moving) {
          MoveTo(MouseX, MouseY);
          SetMousePos(X1, Y1);
        }
        key = 0;
      } else if (closing) {
        key = 0;
      } else if (ScrollBarHit() != 0) {
        if (key == keys::kMouseLeftDown) {
          key = ScrollBarHit();
          FirstRepeat = true;
        } else {
          key = MouseRepeatDue() ? ScrollBarHit() : 0;
        }
      }
    }
    // Sleeps only when the idle hook did not just run.
    if (key == 0 && !idleRan) WaitIdle(timer);
  } while (key == 0);
}

bool Window::MouseOnCloseBox() const {
  // Columns X1 + 1..X1 + 3 of the top row, and only while the pointer is visible.
  return MouseVisible && MouseY == Y1 && MouseX >= X1 + 1 && MouseX <= X1 + 3;
}

uint8_t Window::ScrollBarHit() {
  const int mx = MouseX, my = MouseY;
  uint8_t r = 0;
  // On the bottom row the arrow cells are X1 + HBarOffset and X2 - 2, and the track between splits
  // at its middle: X1 1, X2 40, offset 1 give g 35, so columns 3..19 are Ctrl+Left and 20..37
  // Ctrl+Right. The vertical bar on column X2 works the same way with paging.
  if (HBar && my == Y2) {
    if (mx == X1 + HBarOffset) {
      r = keys::kLeft;
    } else if (mx == X2 - 2) {
      r = keys::kRight;
    } else {
      const int g = X2 - X1 - HBarOffset - 3;
      if (X1 + HBarOffset < mx && mx < X2 - 2) r = mx < X1 + HBarOffset + g / 2 + 1 ? keys::kCtrlLeft : keys::kCtrlRight;
    }
  } else if (VBar && mx == X2) {
    if (my == Y1 + VBarOffset) {
      r = keys::kUp;
    } else if (my == Y2 - 1) {
      r = keys::kDown;
    } else {
      const int h = Y2 - Y1 - VBarOffset - 2;
      if (Y1 + VBarOffset < my && my < Y2 - 1) r = my < Y1 + VBarOffset + 1 + h / 2 ? keys::kPgUp : keys::kPgDn;
    }
  }
  OnScrollBar = r != 0;
  // A new bar code restarts the longer first-repeat delay.
  if (r != 0 && r != LastBarCode) {
    FirstRepeat = true;
    LastBarCode = r;
  }
  return r;
}

// --- Hot keys ---------------------------------------------------------------------

void RegisterHotKey(uint8_t tag, uint8_t key, HotKeyCallback callback) {
  // Only codes above 128 can be hot keys.
  if (key <= 128) return;
  hotKeys[key] = HotKeyEntry{callback, tag};
}

void UnregisterHotKeys(uint8_t tag) {
  for (int k = 129; k < 256; ++k)
    if (hotKeys[k].Tag == tag) hotKeys[k] = HotKeyEntry{};
}

void ClearHotKeys() {
  for (auto& e : hotKeys) e = HotKeyEntry{};
  for (auto& r : hotKeyRunning) r = 0;
}

HotKeysHeld::HotKeysHeld() { ++hotKeysHeld; }
HotKeysHeld::~HotKeysHeld() { --hotKeysHeld; }

bool HotKeyDispatch(uint8_t& key) {
  // The key is swallowed even when its callback is skipped because it is already running or a
  // HotKeysHeld is alive.
  if (key > 128 && hotKeys[key].Callback) {
    if (!hotKeyRunning[key] && hotKeysHeld == 0) {
      hotKeyRunning[key] = 1;
      const uint8_t k = key;
      hotKeys[k].Callback();
      hotKeyRunning[k] = 0;
    }
    key = 0;
    return true;
  }
  // Alt+Up and Alt+Down go to the font-step hook, if any, and are always swallowed.
  if (key == keys::kAltUp || key == keys::kAltDown) {
    if (FontStepHook) FontStepHook(key == keys::kAltUp ? 1 : -1);
    key = 0;
    return true;
  }
  return false;
}

void SetIdleHook(void (*procedure)(), int32_t intervalHundredths) {
  // An interval of 0 or less disables the hook, since IdleCheck requires a positive interval.
  idleProcedure = procedure;
  idleInterval = intervalHundredths;
}

// --- Helpers ----------------------------------------------------------------------

bool MouseRepeatDue() {
  if (!MousePresent || !MouseVisible || !Dragging || platform::KeyStrokeReady()) return false;
  // Waits 48 hundredths before the first repeat and 8 before later ones, stopping early if the
  // clock wraps, then rereads the mouse; a repeat is due only if the same buttons are held, the
  // pointer did not move and no key arrived.
  const int32_t delay = FirstRepeat ? 48 : 8;
  Timer t;
  StartTimer(t);
  while (ElapsedHundredths(t) <= delay && ElapsedHundredths(t) >= 0) Time().Sleep(10);
  FirstRepeat = false;
  TakeMouseEvent();
  return !platform::KeyStrokeReady() && LastMouseEvent.Buttons == HeldButtons &&
         LastMouseEvent.Action != platform::kMouseMove;
}

void FlushKeys() {
  while (platform::KeyStrokeReady()) platform::TakeKeyStroke();
  while (platform::KeyWaiting()) platform::ReadKeyChar();
}

void ErrorBeep() {
  console::Beep();
  console::Pause(100);
  console::StopSound();
}

int ToneFrequency(int octave, int note) {
  // Octave 0, note 1 is 32.625 Hz, and each note step multiplies by about the twelfth root of two:
  // octave 2, note 1 gives 130.5, rounded to 131.
  double f = 32.625 * std::pow(2.0, octave);
  for (int i = 1; i < note; ++i) f *= 1.059463094;
  return static_cast<int>(std::lround(f));
}

void Tone(int octave, int note, unsigned duration) {
  (void)ToneFrequency(octave, note);  // a terminal bell has one pitch
  console::Beep();
  // A duration of 0 beeps without stopping the sound.
  if (duration != 0) {
    console::Pause(duration);
    console::StopSound();
  }
}

void StartEvents() {
  ClearHotKeys();
  idleProcedure = nullptr;
  idleInterval = 0;
  // A terminal reports the mouse once it is taken over; the headless twin
  // of the tests has a mouse only when a test says so.
  platform::Terminal& t = platform::CurrentTerminal();
  MousePresent = t.Started() && dynamic_cast<platform::HeadlessTerminal*>(&t) == nullptr;
  if (MousePresent) {
    SetMousePos(1, 1);
    ShowMouse();
  }
}

// Unlike StartEvents it also clears the mouse state, the hooks and the time source, and it leaves
// MousePresent as it is.
void ResetEvents() {
  ClearHotKeys();
  idleProcedure = nullptr;
  idleInterval = 0;
  LastMouseEvent = platform::MouseEvent{};
  HeldButtons = LastReleased = 0;
  LastUpTime = 0;
  PendingDouble = PendingRelease = 0;
  Dragging = Moving = FirstRepeat = false;
  LastBarCode = 0;
  FontStepHook = nullptr;
  KeyBarMouseHook = nullptr;
  TerminalResizedHook = nullptr;
  BeforeWaitHook = nullptr;
  timeSource = nullptr;
}

}  // namespace ui
