/*
 * Builds key rows and messages on the row just under the current text window. LineMenu and
 * KeyLegend turn blank-separated words into ui::KeyBar items with a "~"-marked hot letter and show
 * the bar. NoteBelowWindow saves that row into a caller-held record and writes centred text over
 * it. AskOnRow combines a note with a one-row text window and a key loop, then puts everything
 * back. Every row position is derived from console::WindowRect at call time.
 */
#include "lists/line_menu.h"

#include <algorithm>
#include <string>

#include "console/key_codes.h"
#include "console/screen.h"
#include "text/strings.h"
#include "ui/events.h"

namespace lists {

namespace keys = console::keys;

namespace {

// The byte of "┘" in code page 852, and of "◄".
constexpr char kCornerUpLeft = '\xd9';
constexpr char kLeftPointer = '\x11';

// Only a..z are raised; accented code page 852 bytes stay unchanged.
uint8_t UpperAscii(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// Puts "~" around the character at p: ("Vége", 0) gives "~V~ége"; p must lie inside s.
std::string MarkHot(std::string_view s, size_t p) {
  return std::string(s.substr(0, p)) + "~" + std::string(s.substr(p, 1)) + "~" +
         std::string(s.substr(p + 1));
}

// The row below the current text window.
int RowBelowWindow() { return console::WindowRect().Bottom + 2; }

}  // namespace

uint8_t LineMenu(std::string_view text, int& item) {
  const console::Rect win = console::WindowRect();
  const int row = std::min<int>(RowBelowWindow(), console::ScreenRows);
  const int n = text::WordCount(text);
  // Runs before the empty check, so item is 1 even when there are no words.
  if (item < 1 || item > n) item = 1;
  if (n == 0) return keys::kEsc;
  ui::KeyBar bar(row);
  for (int i = 1; i <= n; ++i) {
    const std::string w = text::WordOf(text, i);
    // For "RrRögzités": caption "Rögzités", 'R' found at 0, shown as "~R~ögzités" with key 'R'.
    // The search is case-sensitive, and a word of one or two bytes gets an empty caption.
    const std::string caption = w.size() > 2 ? w.substr(2) : std::string();
    size_t p = caption.find(w[0]);
    if (p == std::string::npos && w.size() > 1) p = caption.find(w[1]);
    bar.AddItem(p == std::string::npos ? caption : MarkHot(caption, p),
                UpperAscii(static_cast<uint8_t>(w[0])), nullptr);
  }
  bar.CentreItems(win.Left, win.Right);
  ui::ShowBar(&bar, true);
  const uint8_t key = ui::ChooseItem(bar, item);
  bar.Done();
  return key;
}

uint8_t LegendKeyCode(std::string_view name) {
  struct Named {
    std::string_view Name;
    uint8_t Key;
  };
  static constexpr Named kNames[] = {
      {"ESC", keys::kEsc},   {"ENTER", keys::kEnter}, {"DEL", keys::kDel},   {"INS", keys::kIns},
      {"PGUP", keys::kPgUp}, {"PGDN", keys::kPgDn},   {"HOME", keys::kHome}, {"END", keys::kEnd},
      {"TAB", keys::kTab},   {"F10", keys::kF10},
  };
  for (const Named& k : kNames)
    if (name == k.Name) return k.Key;
  // Two-byte names "<┘" or "◄┘" map to Enter after the table lookup fails.
  if (name.size() == 2 && (name[0] == '<' || name[0] == kLeftPointer) && name[1] == kCornerUpLeft)
    return keys::kEnter;
  // Single-digit F1..F9 only; F10 comes from the table, and "F0" is unknown.
  if (name.size() == 2 && name[0] == 'F' && name[1] >= '1' && name[1] <= '9')
    return keys::FunctionKey(name[1] - '0');
  return ui::kNoItemKey;
}

std::unique_ptr<ui::KeyBar> KeyLegend(std::string_view text, int row, int left, int right) {
  if (text.empty()) return nullptr;
  auto bar = std::make_unique<ui::KeyBar>(std::min(row, 25));
  const int n = text::WordCount(text);
  for (int i = 1; i <= n; ++i) {
    const std::string w = text::WordOf(text, i);
    std::string caption;
    uint8_t key;
    // The first byte is the key; the rest, tildes included, is the caption unchanged.
    if (w.find('~') != std::string::npos) {
      key = static_cast<uint8_t>(w[0]);
      caption = w.substr(1);
    } else if (const size_t dash = w.find('-'); dash != std::string::npos) {
      // Only the lookup name is upper-cased and cut to 10; the caption keeps the typed case, so
      // "f10-tárolás" shows "~f10~-tárolás" with key F10.
      const std::string name = text::UpperOem(w.substr(0, dash)).substr(0, 10);
      key = LegendKeyCode(name);
      caption = "~" + w.substr(0, dash) + "~" + w.substr(dash);
    } else {
      size_t k = 0;
      while (k < w.size() && UpperAscii(static_cast<uint8_t>(w[k])) != static_cast<uint8_t>(w[k])) ++k;
      if (k == w.size()) k = 0;
      key = UpperAscii(static_cast<uint8_t>(w[k]));
      caption = MarkHot(w, k);
    }
    bar->AddItem(caption, key, nullptr);
  }
  // Without both bounds the items keep the positions AddItem gave them.
  if (left > 0 && right > 0) bar->CentreItems(left, right);
  ui::ShowBar(bar.get(), true);
  return bar;
}

void NoteBelowWindow(std::string_view text, ui::SavedRowRef& saved, bool swap) {
  const console::Rect win = console::WindowRect();
  std::string t(text.substr(0, 80));
  // "Kész" becomes " Kész " with length 6; a text of 79 or 80 characters gets no padding.
  if (!t.empty() && t.size() <= 78) t = " " + t + " ";
  const int len = std::min<int>(static_cast<int>(t.size()), 80);
  // With Left 1, Right 80 and len 6: 1 + 73/2 = 37, then clamped to 1..81-len so the text fits on
  // the screen.
  int column = win.Left + (win.Right - win.Left - len) / 2;
  column = std::min(std::max(column, 1), 81 - len);
  // B of 23 gives 25 as well, through the min.
  const int row = win.Bottom >= 24 ? 25 : std::min(win.Bottom + 2, 25);
  ui::SaveRow(row, saved, true);
  saved->Column = static_cast<uint8_t>(column);
  saved->Width = static_cast<uint8_t>(len);
  // The row is saved even for empty text, so RemoveNote still works.
  if (len == 0) return;
  const uint8_t current = console::GetTextAttr();
  const uint8_t attr = swap ? ui::SwapColours(current) : current;
  // Characters and attributes are written while updates are locked, then shown by one refresh.
  ui::PointerHidden ph;
  console::LockUpdates();
  ui::WriteCharsAt(column, row, t.substr(0, static_cast<size_t>(len)));
  ui::WriteAttrsAt(column, row, std::string(static_cast<size_t>(len), static_cast<char>(attr)));
  console::UnlockUpdates();
  console::RefreshScreen();
}

void RemoveNote(ui::SavedRowRef& saved, bool release) { ui::RestoreRow(saved, release); }

int AskOnRow(std::string_view message, std::string_view allowed) {
  allowed = allowed.substr(0, 80);
  ui::ScreenState state;
  ui::SaveScreenState(state);
  ui::SavedRowRef saved;
  NoteBelowWindow(message, saved, true);
  // The text window shrinks to the note's row; the cursor goes to Column + Width - 2, the last
  // character before the trailing blank.
  console::SetTextWindow(1, saved->Row, 80, saved->Row);
  ui::SetCursorNormal();
  console::SetCursorPos(std::max(saved->Column + saved->Width - 2, 1), 1);
  console::RefreshScreen();
  int answer = 0;
  for (;;) {
    // The key is upper-cased before lookup; with no allowed keys, any key ends the wait with 0.
    const uint8_t key = UpperAscii(ui::ReadKey());
    if (allowed.empty()) break;
    const size_t p = allowed.find(static_cast<char>(key));
    if (p != std::string_view::npos) {
      answer = static_cast<int>(p) + 1;
      break;
    }
    ui::ErrorBeep();
  }
  // The note is removed and its record freed before the saved console state is restored.
  RemoveNote(saved, true);
  ui::RestoreScreenState(state);
  return answer;
}

}  // namespace lists
