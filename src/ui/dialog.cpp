/*
 * Builds and runs the toolkit's modal prompts and its smaller notices on the 80 x 25 screen.
 * SplitPieces cuts a prompt text and a button string at byte 0 (or 10), and FillDialog turns the
 * pieces into a Dialog's lines and DialogButtons. Dialog::RunLoop lays them out with Layout, draws
 * them, then reads keys (or runs a countdown) until TakeButton accepts one or Enter or Esc ends
 * the loop, leaving the answer in Chosen. Each notice saves the screen state and the cells it
 * covers, draws in a temporary text window, waits, and restores both. DefaultFirst is shared state
 * that PromptDefaultFirst and PromptTimed set only for the length of one prompt.
 */
#include "ui/dialog.h"

#include <algorithm>
#include <cmath>

#include "console/key_codes.h"
#include "console/keyboard.h"
#include "platform/keyboard.h"
#include "text/literal.h"
#include "text/picture.h"
#include "text/strings.h"
#include "ui/events.h"

namespace ui {

using namespace text::literals;
namespace keys = console::keys;

// RunLoop reads this both to draw the first button pressed and to let Enter or Esc end a timed
// dialog; the prompt wrappers put the old value back after each call.
bool DefaultFirst = false;

namespace {

constexpr std::string_view kContinue = "Tovább"_cpv;
constexpr std::string_view kSecondsLeft = " másodperc van még/Esc-megszakít"_cpv;
constexpr std::string_view kSecondsOrKey =
    " másodperc elteltével, vagy bármely billentyű lenyomására tovább"_cpv;
constexpr std::string_view kPressAKey = "Vége, nyomjon le egy billentyüt ..."_cpv;

// Bytes above ASCII that InHotLetterSet also accepts; they are searched linearly with std::find,
// so their order does not matter.
constexpr uint8_t kHotAccented[] = {129, 130, 138, 139, 143, 144, 147, 148, 150, 153, 154,
                                    160, 161, 162, 163, 181, 214, 224, 233, 235, 245, 251};

int Len(std::string_view s) { return static_cast<int>(s.size()); }

// Splits a text at the byte 0, or where there is none at the byte 10. A text
// ending in a separator has no empty last piece; the empty text is one empty
// piece.
std::vector<std::string> SplitPieces(std::string_view text) {
  std::vector<std::string> out;
  if (text.empty()) {
    out.emplace_back();
    return out;
  }
  while (!text.empty()) {
    // The byte 0 is searched in the whole remaining text first, so the choice is made per piece:
    // "a\nb\0c" gives "a\nb" and "c", while "a\0b\nc" gives "a", "b" and "c".
    size_t sep = text.find('\0');
    if (sep == std::string_view::npos) sep = text.find('\n');
    if (sep == std::string_view::npos) {
      out.emplace_back(text);
      break;
    }
    out.emplace_back(text.substr(0, sep));
    // Drops the separator; when it was the last byte the loop ends, so "a\0" gives only "a".
    text.remove_prefix(sep + 1);
  }
  return out;
}

// Lengths are passed explicitly because a literal with an embedded 0 would otherwise end at it.
// "NI" is expanded only when withNI is set, which RunPrompt does for untimed prompts; the "INS"
// test cannot match an already expanded string.
std::string ApplyPresets(std::string_view buttons, bool withNI) {
  std::string b(buttons);
  if (b == "IN")
    b = std::string("Igen\0Nem", 8);
  else if (withNI && b == "NI")
    b = std::string("Nem\0Igen", 8);
  // 13 bytes: "Igen", 0, "Nem", 0, then the piece "\x1bESC", whose first byte is not a hot letter,
  // so FillDialog makes it a button captioned "ESC" with key 0x1B.
  if (b == "INS") b = std::string("Igen\0Nem\0\x1b" "ESC", 13);
  return b;
}

// Upper goes through text::UpCaseChar; UpperAscii changes only a to z.
uint8_t Upper(uint8_t c) { return static_cast<uint8_t>(text::UpCaseChar(static_cast<char>(c))); }
uint8_t UpperAscii(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

void FillDialog(Dialog& d, std::string_view text, std::string_view buttons) {
  for (const std::string& line : SplitPieces(text)) d.AddLine(line);
  for (const std::string& piece : SplitPieces(buttons)) {
    // The empty button string splits into one empty piece, so it adds no button and RunLoop later
    // adds the default one.
    if (piece.empty()) continue;
    const auto first = static_cast<uint8_t>(piece[0]);
    // A piece starting with a hot letter keeps its own ~ marker, and the byte after the first ~
    // becomes the key (0 when ~ ends the piece); without a marker the first letter is wrapped, so
    // "Ok" becomes "~O~k" with key Upper('O').
    if (InHotLetterSet(first)) {
      const size_t tilde = piece.find('~');
      if (tilde != std::string::npos) {
        const uint8_t hot = tilde + 1 < piece.size() ? static_cast<uint8_t>(piece[tilde + 1]) : 0;
        d.AddButton(piece, Upper(hot));
      } else {
        d.AddButton("~" + piece.substr(0, 1) + "~" + piece.substr(1), Upper(first));
      }
    } else {
      // Any other first byte is the key itself and is dropped from the caption.
      d.AddButton(std::string_view(piece).substr(1), first);
    }
  }
}

int RunPrompt(std::string_view text, std::string_view buttons, bool timed) {
  Dialog d;
  FillDialog(d, text, ApplyPresets(buttons, !timed));
  if (timed)
    d.RunTimed();
  else
    d.Run();
  // Chosen is read before Done, which clears the buttons; Done is virtual, so the call through
  // Window& still reaches Dialog::Done.
  const int chosen = d.Chosen;
  Window& w = d;
  w.Done();
  return chosen;
}

}  // namespace

bool InHotLetterSet(uint8_t ch) {
  if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return true;
  return std::find(std::begin(kHotAccented), std::end(kHotAccented), ch) != std::end(kHotAccented);
}

// --- Buttons ----------------------------------------------------------------------

void DialogButton::SetButton(std::string_view caption, uint8_t key) {
  // Width is the full caption length, ~ markers included, until Layout sets every shown button to
  // the widest caption.
  Caption = std::string(caption.substr(0, 30));
  Key = key;
  DrawnAs = 0;
  Focused = 0;
  Width = static_cast<int16_t>(Caption.size());
}

void DialogButton::PlaceButton(int x, int y) {
  SetRegion(x, y, x + Width - 1, y);
  // One row high: only a test that counts the border as inside can hit it.
  SetInclusive();
}

void DialogButton::DrawButton(bool down) {
  // DrawnAs caches the last drawing, so repeated calls while the pointer is tracked cost nothing;
  // SetFocus clears it to force a redraw.
  if ((!down && DrawnAs == 1) || (down && DrawnAs == 2)) return;
  PointerHidden ph;
  const uint8_t face = ResolveColour(ButtonColour);
  const uint8_t hotAttr = ResolveColour(ButtonHotColour);
  const uint8_t shadow = ResolveColour(ButtonShadowColour);
  const std::string raw = Caption.substr(0, static_cast<size_t>(std::max<int>(Width, 0)));
  std::string txt, attrs;
  bool hot = false;
  // Each ~ toggles hot mode and is not drawn; every drawn byte gets the hot attribute inside a ~
  // pair, or everywhere when focused, so "~O~k" draws "Ok" with only O hot.
  for (char c : raw) {
    if (c == '~') {
      hot = !hot;
      continue;
    }
    txt += c;
    attrs += static_cast<char>(Focused || hot ? hotAttr : face);
  }
  while (!txt.empty() && txt.back() == ' ') {
    txt.pop_back();
    attrs.pop_back();
  }
  // Centres in Width with the odd column at the back: "Ok" in 7 columns gives front 2 and back 3.
  const int front = std::max(0, (Width - Len(txt)) / 2);
  const int back = std::max(0, Width - Len(txt) - front);
  txt = std::string(front, ' ') + txt + std::string(back, ' ');
  attrs = std::string(front, static_cast<char>(face)) + attrs + std::string(back, static_cast<char>(face));
  // A focused button's outer padding cells, when blank, get the bytes 16 and 17.
  if (Focused && !txt.empty()) {
    if (txt.front() == ' ') txt.front() = 16;
    if (txt.back() == ' ') txt.back() = 17;
  }
  console::LockUpdates();
  // Raised: caption at X1, a shadow row below shifted one column right, and a shadow cell after
  // the last column. Pressed: caption one column right, the shadow row blanked, the first cell
  // painted in the dialog colour.
  if (!down) {
    WriteCharsAt(X1, Y1, txt);
    WriteAttrsAt(X1, Y1, attrs);
    WriteAtScreen(X1 + 1, Y1 + 1, std::string(std::max<int>(Width, 0), '\xdf'), shadow);
    WriteAtScreen(X1 + Width, Y1, "\xdc", shadow);
  } else {
    WriteCharsAt(X1 + 1, Y1, txt);
    WriteAttrsAt(X1 + 1, Y1, attrs);
    WriteAtScreen(X1 + 1, Y1 + 1, std::string(std::max<int>(Width, 0), ' '), shadow);
    WriteAtScreen(X1, Y1, " ", ResolveColour(DialogColour));
  }
  console::UnlockUpdates();
  console::RefreshScreen();
  DrawnAs = down ? 2 : 1;
}

void DialogButton::SetFocus(bool flag) {
  // An undrawn button only records the focus; a drawn one is redrawn in the same state.
  Focused = flag ? 1 : 0;
  const uint8_t as = DrawnAs;
  DrawnAs = 0;
  if (as != 0) DrawButton(as == 2);
}

// --- Dialog -------------------------------------------------------------------------

Dialog::Dialog() : Window(1, 1, 80, 25) {
  // The window covers the whole screen until Layout gives it its region.
  const uint8_t a = ResolveColour(DialogColour);
  SetBodyAttr(a);
  FrameAttr = a;
}

Dialog::~Dialog() {
  if (!closed_) Dialog::Done();
}

void Dialog::Done() {
  if (closed_) return;
  CloseWindow();
  Lines.clear();
  Buttons.clear();
}

void Dialog::AddLine(std::string_view text) {
  // Lines are cut to 255 bytes; LineCount is kept apart from Lines.size() because Layout may lower
  // it to fit the screen, and ButtonCount likewise.
  Lines.emplace_back(text.substr(0, 255));
  ++LineCount;
}

void Dialog::AddButton(std::string_view caption, uint8_t key) {
  auto b = std::make_unique<DialogButton>();
  b->SetButton(caption, key);
  Buttons.push_back(std::move(b));
  ++ButtonCount;
}

void Dialog::Layout() {
  int bw = 0, lw = 0;
  for (const auto& b : Buttons) bw = std::max(bw, Len(b->Caption));
  for (const auto& l : Lines) lw = std::max(lw, Len(l));
  int bt = ButtonCount * (bw + 3);
  while (bt > 78) {
    --ButtonCount;
    bt = ButtonCount * (bw + 3);
  }
  lw = std::min(lw, 78);
  const int w = std::max(bt, lw);
  int h = LineCount + 6;
  if (h > 25) {
    LineCount = static_cast<int16_t>(LineCount - (h - 25));
    h = LineCount + 6;
  }
  const int top = (25 - h) / 2 + 1, left = (80 - w) / 2;
  SetRegion(left, top, left + w + 1, top + h - 1);
  // left cancels out, leaving (w - bt) / 2 + 2: (40 - 27) / 2 + 2 = 8 columns from X1.
  ButtonOffset = static_cast<int16_t>(left + (w - bt) / 2 + 2 - left);
  for (int i = 0; i < ButtonCount; ++i) Buttons[i]->Width = static_cast<int16_t>(bw);
  PlaceButtons();
}

void Dialog::PlaceButtons() {
  for (int i = 0; i < ButtonCount; ++i) {
    DialogButton& b = *Buttons[i];
    // On row Y2 - 2, Width + 3 apart: offset 8 and width 6 put buttons at X1 + 8, X1 + 17 and X1 +
    // 26.
    b.PlaceButton(X1 + ButtonOffset + i * (b.Width + 3), Y2 - 2);
  }
}

bool Dialog::TakeButton(uint8_t& key) {
  for (int i = 0; i < ButtonCount; ++i) {
    DialogButton& b = *Buttons[i];
    // Any other key matches a button's Key; with AnyKey every non-mouse key takes the first
    // button, since the loop starts there.
    if (key != keys::kMouseLeftHeld && key != keys::kMouseLeftDown) {
      if (b.Key == key || (AnyKey && !keys::IsMouseCode(key))) {
        Chosen = static_cast<int16_t>(i + 1);
        return true;
      }
    } else if (!Dragging && b.MouseInside()) {
      // Follow the pointer until the button is let go: pressed while the
      // pointer is on the button, raised when it leaves.
      bool on = true;
      // Redraws the button pressed or raised at each poll until a poll returns no code; only then
      // does the pointer's position decide, and a release outside gives key 0 and no answer.
      for (;;) {
        on = b.MouseInside();
        b.DrawButton(on);
        if (ReadEvent() == 0) break;
      }
      on = b.MouseInside();
      if (on) {
        key = b.Key;
        Chosen = static_cast<int16_t>(i + 1);
        return true;
      }
      b.DrawButton(false);
      key = 0;
      return false;
    }
  }
  return false;
}

uint8_t Dialog::RunLoop(bool timed) {
  ScreenState snap;
  SaveScreenState(snap);
  SetCursorHidden();
  // A dialog without buttons gets one continue button with key 0 that any key answers through
  // AnyKey.
  if (Buttons.empty()) {
    AnyKey = 1;
    AddButton(kContinue, 0);
  }
  Layout();
  // The dialog appears in one refresh.
  console::LockUpdates();
  Draw();
  // With DefaultFirst an untimed dialog draws its first button pressed.
  for (int i = 0; i < ButtonCount; ++i) Buttons[i]->DrawButton(!timed && i == 0 && DefaultFirst);
  const uint8_t attr = ResolveColour(DialogColour);
  // Lines start at row Y1 + 2, each centred between X1 and X2 and cut to the inner width.
  for (int i = 0; i < LineCount; ++i)
    WriteCentred(X1, X2, Y1 + i + 2, Lines[i].substr(0, static_cast<size_t>(X2 - X1 - 1)), attr);
  console::UnlockUpdates();
  console::RefreshScreen();

  int countdown = timed ? 10 : 0;
  Timer start;
  StartTimer(start);
  bool countdownRan = false;
  uint8_t key = 0;
  bool taken = false;
  for (;;) {
    Chosen = 0;
    if (countdown >= 1) {
      countdownRan = true;
      const int row = Y2 - 1, col = X1 + 1;
      std::string savedChars;
      // Only the characters of the countdown row, from col to column 80, are saved and written
      // back after the countdown.
      for (int x = col; x <= 80; ++x) savedChars += static_cast<char>(platform::CellChar(platform::CellAt(row, x)));
      while (countdown >= 1) {
        WriteCharsAt(col, row, text::FormatNumber("###", countdown) + std::string(kSecondsLeft));
        Time().Sleep(100);
        // A key ends the countdown: a character key gives its upper-cased byte, any other key
        // gives 0, and TakeButton then tries it.
        if (platform::KeyStrokeReady()) {
          const platform::KeyStroke k = platform::TakeKeyStroke();
          const bool hasChar =
              platform::StrokeKind(k) != platform::kStrokeFunction && platform::StrokeChar(k) != 0;
          key = hasChar ? UpperAscii(platform::StrokeChar(k)) : 0;
          countdown = 0;
        } else if (ElapsedHundredths(start) > (10 - countdown + 1) * 100) {
          if (--countdown < 1) key = keys::kEnter;
        }
      }
      WriteCharsAt(col, row, savedChars);
    } else {
      // Once a countdown has run, the countdown row is blanked before each key read.
      if (countdownRan)
        WriteCharsAt(X1 + 1, Y2 - 1, std::string(static_cast<size_t>(std::max(X2 - X1 - 1, 0)), ' '));
      GetKey(key);
      key = Upper(key);
    }
    // GetKey can move the window, so the buttons are placed again relative to X1 before each key
    // is matched.
    PlaceButtons();
    taken = TakeButton(key);
    if (taken) break;
    // Enter or Esc end an untimed dialog, and a timed one only with DefaultFirst, which
    // PromptTimed always sets.
    if ((key == keys::kEnter || key == keys::kEsc) && (!timed || DefaultFirst)) break;
  }
  // Enter always answers 1; Esc answers 0 unless, with AnyKey off, a button with that key was
  // taken.
  if (key == keys::kEnter) Chosen = 1;
  if (key == keys::kEsc && (AnyKey || !taken)) Chosen = 0;
  RestoreScreenState(snap);
  return key;
}

uint8_t Dialog::Run() { return RunLoop(false); }
uint8_t Dialog::RunTimed() { return RunLoop(true); }

// --- Prompts ----------------------------------------------------------------------

int Prompt(std::string_view text, std::string_view buttons) {
  return RunPrompt(text, buttons, false);
}

int PromptDefaultFirst(std::string_view text, std::string_view buttons) {
  const bool old = DefaultFirst;
  DefaultFirst = true;
  const int r = RunPrompt(text, buttons, false);
  DefaultFirst = old;
  return r;
}

int PromptTimed(std::string_view text, std::string_view buttons) {
  const bool old = DefaultFirst;
  DefaultFirst = true;
  const int r = RunPrompt(text, buttons, true);
  DefaultFirst = old;
  return r;
}

// --- Notices ----------------------------------------------------------------------

void StatusMessage(bool show, std::string_view text, SavedRowRef& saved) {
  // Cut to 80 and padded with a space each side when at most 78; a 20-byte text starts at column
  // (79 - 20) / 2 + 1 = 30, and an 80-byte one at column 1.
  std::string t(text.substr(0, 80));
  ScreenState snap;
  SaveScreenState(snap);
  console::SetTextWindow(1, 25, 80, 25);
  if (show) {
    if (!t.empty() && t.size() <= 78) t = " " + t + " ";
    const int len = std::min(Len(t), 80);
    int column = (80 - 1 - len) / 2 + 1;
    column = std::clamp(column, 1, 81 - len);
    // The row is saved before the message covers it, so hiding can put it back.
    SaveRow(25, saved, true);
    WriteAtScreen(column, 25, t, console::GetTextAttr());
  } else {
    RestoreRow(saved, true);
  }
  RestoreScreenState(snap);
}

void TimedNotice(int seconds, std::string_view text) {
  ScreenState snap;
  SaveScreenState(snap);
  console::SetTextWindow(1, 22, 80, 25);
  console::CellBuffer cells;
  SaveWindowCells(cells);
  const uint8_t attr = console::GetTextAttr();
  // Double frame over rows 22..25 with the cells beneath saved; text at window column 5 of row 1,
  // the count on row 2.
  DrawWindowFrame("", FrameSetOf(kDoubleFrame), attr, attr);
  FillWindow(' ', attr);
  int remaining = seconds;
  Timer start;
  StartTimer(start);
  for (;;) {
    WriteAt(5, 1, text, attr);
    WriteAt(1, 2, text::FormatNumber("###", remaining) + std::string(kSecondsOrKey), attr);
    Time().Sleep(100);
    if (platform::KeyStrokeReady()) {
      platform::TakeKeyStroke();
      break;
    }
    // With seconds 3 the count drops at 100, 200 and 300 hundredths, ending the loop at 0.
    if (ElapsedHundredths(start) >= (seconds - remaining + 1) * 100) --remaining;
    if (remaining < 1) break;
  }
  // The window is set again so that the cells go back to the same rectangle.
  console::SetTextWindow(1, 22, 80, 25);
  RestoreWindowCells(cells);
  RestoreScreenState(snap);
}

namespace {

void Flash(std::string_view text, int waitMs, int waitSeconds) {
  std::string t(text);
  if (t.size() > 77) t.resize(78);
  const int len = Len(t);
  // Half the length rounded to the nearest integer, halves to even.
  const int x = 40 - static_cast<int>(std::nearbyint(len / 2.0));
  ScreenState snap;
  SaveScreenState(snap);
  console::SetTextWindow(x, 12, std::min(x + len, 80), 14);
  console::CellBuffer cells;
  SaveWindowCells(cells);
  const uint8_t a = console::GetTextAttr();
  // Background and foreground nibbles swapped with blink dropped: attribute 0x1F draws as 0x71.
  WriteAt(1, 1, t, static_cast<uint8_t>(((a << 4) & 0x7F) | ((a >> 4) & 0x0F)));
  // A negative waitSeconds sleeps waitMs; otherwise it polls each 100 ms until the rounded elapsed
  // seconds reach waitSeconds, or elapsed turns negative when the day's clock wraps.
  if (waitSeconds < 0) {
    Time().Sleep(waitMs);
  } else {
    Timer start;
    StartTimer(start);
    do Time().Sleep(100);
    while (std::lround(ElapsedHundredths(start) / 100.0) < waitSeconds &&
           ElapsedHundredths(start) >= 0);
  }
  RestoreWindowCells(cells);
  RestoreScreenState(snap);
}

// Draws the box of a choice; returns the saved cells of its rectangle.
struct ChoiceBoxArea {
  int Left, Top, Right, Bottom;
  console::CellBuffer Cells;
};

ChoiceBoxArea DrawChoiceBox(std::string_view text) {
  std::vector<std::string> lines;
  int w = 0;
  for (const std::string& l : SplitPieces(text)) {
    // Lines stop at the first empty piece.
    if (l.empty()) break;
    lines.push_back(l);
    w = std::max(w, Len(l));
  }
  const int n = static_cast<int>(lines.size());
  w = std::min(w, 77);
  // Kept on the screen for texts as wide or as tall as the screen.
  const int x = std::max((78 - w) / 2, 1), y = std::max((23 - (n + 1)) / 2, 1);
  const uint8_t attr = SwapColours(console::GetTextAttr());
  console::SetTextAttr(attr);
  ChoiceBoxArea area{x, y, std::min(x + w + 2, 80), std::min(y + n + 1, 25), {}};
  console::SetTextWindow(area.Left, area.Top, area.Right, area.Bottom);
  SaveWindowCells(area.Cells);
  DrawWindowFrame("", FrameSetOf(kSingleFrame), attr, attr);
  FillWindow(' ', attr);
  // Set again after the frame is drawn so the lines land inside the same window.
  console::SetTextWindow(area.Left, area.Top, area.Right, area.Bottom);
  for (int j = 0; j < n; ++j) WriteAt(2, j + 2, lines[j], attr);
  console::SetCursorPos(1, area.Bottom - area.Top + 1);
  console::RefreshScreen();
  return area;
}

void CloseChoiceBox(ChoiceBoxArea& area) {
  console::SetTextWindow(area.Left, area.Top, area.Right, area.Bottom);
  RestoreWindowCells(area.Cells);
}

}  // namespace

void FlashMessage(std::string_view text, unsigned milliseconds) {
  // The milliseconds are taken modulo 65536; -1 selects the fixed sleep.
  Flash(text, static_cast<int>(milliseconds % 65536), -1);
}

// Negative seconds become 0, which still sleeps one 100 ms step because the loop tests after
// sleeping.
void FlashMessageSeconds(std::string_view text, int seconds) { Flash(text, 0, std::max(seconds, 0)); }

int ChoiceBox(std::string_view text, std::string_view allowed) {
  ScreenState snap;
  SaveScreenState(snap);
  ChoiceBoxArea area = DrawChoiceBox(text);
  int result = 0;
  for (;;) {
    const uint8_t k = UpperAscii(console::ReadKeyCode());
    if (allowed.empty()) {
      result = k;
      break;
    }
    // The answer is the 1-based position of the first match: allowed "IN" and key 'n' give 2; keys
    // not in allowed are ignored.
    const size_t pos = allowed.find(static_cast<char>(k));
    if (pos != std::string_view::npos) {
      result = static_cast<int>(pos) + 1;
      break;
    }
  }
  CloseChoiceBox(area);
  RestoreScreenState(snap);
  return result;
}

uint8_t ChoiceBoxSet(std::string_view text, const KeySet& allowed) {
  ScreenState snap;
  SaveScreenState(snap);
  ChoiceBoxArea area = DrawChoiceBox(text);
  // Keys typed before the box appeared are dropped so they cannot answer it; an empty set returns
  // the first key without echo.
  FlushKeys();
  uint8_t k = 0;
  for (;;) {
    k = UpperAscii(ReadKey());
    if (allowed.none()) break;
    if (allowed.test(k)) {
      WriteFlow(std::string(1, static_cast<char>(k)));
      break;
    }
  }
  CloseChoiceBox(area);
  RestoreScreenState(snap);
  return k;
}

uint8_t WaitKeyLine(int x, int y) {
  WriteAt(x, y, kPressAKey, console::GetTextAttr());
  FlushKeys();
  // The cursor waits just after the text; earlier keys are flushed first.
  console::SetCursorPos(x + Len(kPressAKey), y);
  console::RefreshScreen();
  return ReadKey();
}

void ProgressLine(std::string_view text, long total, long done, int row) {
  const uint8_t attr = console::GetTextAttr();
  // With total 0 only the text is written, with the cursor after it.
  if (total == 0) {
    WriteAt(1, row, text, attr);
    console::SetCursorPos(1 + Len(text), row);
    console::RefreshScreen();
    return;
  }
  if (row < 1 || row > WindowHeight()) return;
  // Window width 80 and a 12-byte text give b = 60; done 30 of 120 fills 15 cells in swapped
  // colours and shows 25 percent; done at or above total fills all b.
  const int b = std::max(WindowWidth() - Len(text) - 8, 0);
  const double ratio = static_cast<double>(done) / static_cast<double>(total);
  const int f = done < total ? std::clamp(static_cast<int>(ratio * b), 0, b) : b;
  std::string line = std::string(text) + "\xb3" + std::string(b, '>') + "\xb3" +
                     text::FormatNumber("####", ratio * 100.0L) + "%";
  if (line.size() > 80) line.resize(80);
  std::string attrs(line.size(), static_cast<char>(attr));
  for (int i = 0; i < f && Len(text) + 1 + i < Len(attrs); ++i)
    attrs[Len(text) + 1 + i] = static_cast<char>(SwapColours(attr));
  const int x = console::ToScreenColumn(1), y = console::ToScreenRow(row);
  console::LockUpdates();
  WriteCharsAt(x, y, line);
  WriteAttrsAt(x, y, attrs);
  console::UnlockUpdates();
  // The cursor is left just after the filled part of the bar.
  console::SetCursorPos(Len(text) + 2 + f, row);
  console::RefreshScreen();
}

void ResetDialogs() { DefaultFirst = false; }

}  // namespace ui
