/*
 * Password dialogs built on one framed box and one masked entry loop. PasswordBox saves the screen
 * state and the cells under it, then draws the frame; its destructor puts both back. AskInBox
 * places a label and a MaskedInput field inside the box. AskPassword compares the typed text with
 * a given password, and AskStoredPassword compares it through PasswordFits with a stored hash or
 * plain text. AskNewPassword edits a password in place. StoredPasswordForm and PasswordFits trim
 * and upper-case the text the same way, so a hash made by one matches in the other; each text that
 * held a password is wiped before it goes.
 */
#include "maint/password.h"

#include <algorithm>

#include "console/key_codes.h"
#include "console/screen.h"
#include "maint/edit_text.h"
#include "maint/field_editor.h"
#include "platform/password_hash.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/events.h"
#include "ui/window.h"

namespace maint {
namespace {

using namespace console::keys;
using namespace text::literals;

// The framed box of a password dialog: three rows, the single-line frame in
// the current attribute. The console state and the cells under it come back
// when it goes.
class PasswordBox {
 public:
  // A box of width columns with its top-left corner at (x, y), moved as far
  // as needed to stay on the screen (and cut at its right edge when it is
  // wider than the screen).
  PasswordBox(int x, int y, int width) {
    // The box is pushed back onto the screen: width 30 at x 70 on 80 columns gives x1 51 and x2
    // 80.
    const int columns = console::ScreenColumns, rows = console::ScreenRows;
    x1_ = std::clamp(x, 1, std::max(1, columns - width + 1));
    y1_ = std::clamp(y, 1, std::max(1, rows - 2));
    x2_ = std::min(columns, x1_ + width - 1);
    y2_ = std::min(rows, y1_ + 2);
    // The state and cells are saved before the window and frame change; the destructor restores
    // the cells first, then the state.
    ui::SaveScreenState(state_);
    console::SaveRect(x1_, y1_, x2_, y2_, true, cells_);
    console::SetTextWindow(x1_, y1_, x2_, y2_);
    const uint8_t attr = console::GetTextAttr();
    // The frame has no title and uses the attribute that is current when the box is built.
    ui::DrawWindowFrame("", ui::FrameSetOf(ui::kSingleFrame), attr, attr);
    console::ClearWindow();
  }
  ~PasswordBox() {
    console::RestoreRect(x1_, y1_, x2_, y2_, true, cells_);
    ui::RestoreScreenState(state_);
  }
  PasswordBox(const PasswordBox&) = delete;
  PasswordBox& operator=(const PasswordBox&) = delete;

  // Columns inside the frame.
  int InsideWidth() const { return std::max(0, x2_ - x1_ - 1); }

 private:
  int x1_, y1_, x2_, y2_;
  ui::ScreenState state_;
  console::CellBuffer cells_;
};

// Only Enter and Esc end a dialog's input.
ui::KeySet EnterOrEsc() {
  ui::KeySet keys;
  keys.set(kEnter);
  keys.set(kEsc);
  return keys;
}

// Overwrites a text that held a password before it is given back.
void Wipe(std::string& s) {
  // The characters are zeroed before clear so they are not left in the string's buffer.
  std::fill(s.begin(), s.end(), '\0');
  s.clear();
}

// Asks for a text in a password box after a label; the entry field is as
// wide as the box allows, at most width.
uint8_t AskInBox(int x, int y, int boxWidth, std::string_view label, int width,
                 std::string& text) {
  PasswordBox box(x, y, boxWidth);
  ui::WriteAt(1, 1, label, console::GetTextAttr());
  const int labelWidth = static_cast<int>(label.size());
  // A box 21 wide has 19 inside columns; after a 9-character label the field gets 10 columns, or
  // fewer when width is smaller.
  const int fieldWidth = std::clamp(box.InsideWidth() - labelWidth, 0, width);
  uint8_t key = 0;
  MaskedInput(text, fieldWidth, labelWidth + 1, 1, EnterOrEsc(), key);
  return key;
}

}  // namespace

void MaskedInput(std::string& text, int width, int column, int row, const ui::KeySet& exitKeys,
                 uint8_t& key) {
  width = std::clamp(width, 0, 255);
  // The text is prepared as a C field and cut to width, so a longer initial text loses its tail.
  std::string t = PrepareEditText(text, 'C', width, 0, false);
  if (static_cast<int>(t.size()) > width) t.resize(static_cast<size_t>(width));
  int p = 0;
  const int left = console::ToScreenColumn(column), top = console::ToScreenRow(row);
  const uint8_t attr = console::GetTextAttr();
  const auto draw = [&](bool ended) {
    ui::PointerHidden hidden;
    std::string mask(static_cast<size_t>(width), ' ');
    // While editing, dots show the typed length; on exit the whole field is dotted.
    std::fill_n(mask.begin(), ended ? mask.size() : t.size(), '.');
    console::PutText(mask, top, left, attr);
    // The cursor sits at p but never beyond the field's last column.
    console::SetCursorPos(column + std::min(p, std::max(width - 1, 0)), row);
  };
  draw(false);
  for (;;) {
    uint8_t k = ui::ReadKey();
    // Any exit key, Esc included, replaces the caller's text with the normalised typed text, so
    // callers wipe it themselves when the key is not Enter.
    if (exitKeys[k]) {
      key = k;
      Wipe(text);
      text = NormaliseText(t, 'C', width, 0, false);
      Wipe(t);
      draw(true);
      return;
    }
    // Only ASCII letters are upper-cased here.
    if (UpperInput && k >= 'a' && k <= 'z') k = static_cast<uint8_t>(k - 'a' + 'A');
    const int length = static_cast<int>(t.size());
    switch (k) {
      case kBackspace:
        if (p == 0) {
          ui::ErrorBeep();
        } else {
          t.erase(static_cast<size_t>(--p), 1);
        }
        break;
      case kCtrlY:
        if (p < length) t.erase(static_cast<size_t>(p));
        break;
      case kHome:
        p = 0;
        break;
      case kEnd:
        p = length;
        break;
      case kLeft:
        if (p == 0)
          ui::ErrorBeep();
        else
          --p;
        break;
      case kRight:
        if (p < length)
          ++p;
        else
          ui::ErrorBeep();
        break;
      case kIns:
        // Ins opens a blank at the cursor; when that makes the text longer than width, the last
        // character is dropped.
        if (p >= width) {
          ui::ErrorBeep();
        } else {
          t.insert(static_cast<size_t>(p), 1, ' ');
          if (static_cast<int>(t.size()) > width) t.pop_back();
        }
        break;
      case kDel:
        if (p < length) t.erase(static_cast<size_t>(p), 1);
        break;
      default:
        // Clicks are not characters: the right button's release (255) would
        // otherwise become part of the password.
        if (IsMouseCode(k)) break;
        // Typing overwrites at the cursor and appends only at the end; control codes and input
        // past width beep.
        if (k < 32 || p >= width) {
          ui::ErrorBeep();
        } else if (p < length) {
          t[static_cast<size_t>(p++)] = static_cast<char>(k);
        } else {
          t += static_cast<char>(k);
          ++p;
        }
    }
    draw(false);
  }
}

bool AskPassword(int column, int row, std::string_view expected) {
  const int length = static_cast<int>(std::min(expected.size(), text::kMaxText));
  // The box is centred by default: a length of 8 gives x = 39 - 19 / 2 = 30.
  const int x = column != 0 ? column : 39 - (length + 11) / 2;
  const int y = row != 0 ? row : 12;
  std::string typed;
  {
    const uint8_t key = AskInBox(x, y, length + 13, "Jelszó : "_cpv, length, typed);
    if (key != kEnter) {
      Wipe(typed);
      return false;
    }
  }
  std::string wanted(expected.substr(0, static_cast<size_t>(length)));
  // The typed text is padded to the expected length, so trailing blanks match; both sides are
  // compared after UpperOem.
  typed.resize(static_cast<size_t>(length), ' ');
  const bool same = text::UpperOem(typed) == text::UpperOem(wanted);
  Wipe(typed);
  Wipe(wanted);
  if (!same) ui::Prompt("Hibás jelszó!"_cpv, "");
  return same;
}

std::string StoredPasswordForm(std::string_view password) {
  // Trimmed and upper-cased before hashing, as PasswordFits does, so case and trailing blanks
  // never matter; a blank password gives an empty string.
  std::string text = text::UpperOem(text::TrimRight(std::string(password)));
  if (text.empty()) return std::string();
  std::string hash = platform::HashPassword(text);
  Wipe(text);
  return hash;
}

bool PasswordFits(std::string_view typed, std::string_view stored) {
  std::string text = text::UpperOem(text::TrimRight(std::string(typed)));
  bool fits;
  // A stored value that is not a hash is compared as plain text, and an empty plain value never
  // fits.
  if (platform::IsPasswordHash(stored)) {
    fits = platform::PasswordMatches(text, stored);
  } else {
    std::string plain = text::UpperOem(text::TrimRight(std::string(stored)));
    fits = !plain.empty() && text == plain;
    Wipe(plain);
  }
  Wipe(text);
  return fits;
}

bool AskStoredPassword(int column, int row, std::string_view stored) {
  // "Jelszó : " and the field, inside the frame.
  constexpr int kBoxWidth = kLogInWidth + 12;
  // Without a column, the box is centred on column 40.
  const int x = column != 0 ? column : 40 - kBoxWidth / 2;
  const int y = row != 0 ? row : 12;
  std::string typed;
  const uint8_t key = AskInBox(x, y, kBoxWidth, "Jelszó : "_cpv, kLogInWidth, typed);
  if (key != kEnter) {
    Wipe(typed);
    return false;
  }
  const bool fits = PasswordFits(typed, stored);
  Wipe(typed);
  if (!fits) ui::Prompt("Hibás jelszó!"_cpv, "");
  return fits;
}

bool AskNewPassword(int column, int row, std::string& password) {
  const int length = static_cast<int>(std::min(password.size(), text::kMaxText));
  const int x = column != 0 ? column : 32 - length / 2;
  const int y = row != 0 ? row : 12;
  // The current password is the starting text, and the result is padded back to its length.
  std::string typed = password;
  const uint8_t key = AskInBox(x, y, length + 16, "Uj jelszó : "_cpv, length, typed);
  if (key != kEnter) {
    Wipe(typed);
    return false;
  }
  typed.resize(static_cast<size_t>(length), ' ');
  password = typed;
  Wipe(typed);
  return true;
}

}  // namespace maint
