// EditNumber: a number typed as on a calculator, against a picture.
//
// The value is kept as one digit for every place of the picture (the integer
// places, then the decimal places) and a sign. In entry state digits shift in
// at the right of the integer part; in position state the cursor stands on
// one place and a digit replaces the one there.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/screen.h"
#include "maint/clipboard.h"
#include "maint/editor_parts.h"
#include "maint/edit_text.h"
#include "maint/field_editor.h"
#include "text/picture.h"
#include "ui/events.h"

namespace maint {
namespace {

using namespace console::keys;
using namespace editor_parts;

bool IsSeparator(uint8_t k) { return k == ',' || k == '.' || k == ':'; }

class NumberEdit {
 public:
  NumberEdit(long double& value, std::string_view picture, int column, int row,
             const ui::KeySet& exitKeys, uint8_t& key, bool noReset)
      : value_(value), picture_(picture), column_(column), row_(row), exits_(exitKeys),
        key_(key), noReset_(noReset) {}

  void Run() {
    Analyse();
    if (places_.empty()) {
      key_ = kEnter;
      return;
    }
    if (value_ < 0 && signPlace_ < 0) value_ = -value_;
    fits_ = SetDigits(value_);
    attr_ = console::GetTextAttr();
    left_ = console::ToScreenColumn(column_);
    top_ = console::ToScreenRow(row_);
    box_.SetRegion(left_, top_, left_ + static_cast<int>(picture_.size()) - 1, top_);
    box_.SetInclusive();
    Draw(BoxAttribute(attr_));
    // Until a key has acted, the first digit or sign starts a new value: a
    // refused key (a stray letter) does not make the digits after it add to
    // the old value.
    bool first = true;
    while (!done_) {
      const uint8_t k = ui::ReadKey();
      if (first) {
        if (exits_[k] && !console::keys::IsMouseCode(k)) {
          key_ = k;
          break;
        }
        const bool starts = IsDigitKey(k) || (signPlace_ >= 0 && (k == '+' || k == '-'));
        if (starts) {
          first = false;
          entry_ = true;
          if (!noReset_ || !fits_) Clear();
        }
      }
      refused_ = false;
      Handle(k);
      if (!refused_) first = false;
      if (!done_) Draw(BoxAttribute(attr_));
    }
    if (changed_) value_ = Value();
    Draw(attr_);
  }

 private:
  int Places() const { return static_cast<int>(places_.size()); }
  int IntPlaces() const { return Places() - decimals_; }
  int LastIntPlace() const { return std::max(IntPlaces() - 1, 0); }
  int Cursor() const { return entry_ ? LastIntPlace() : cursor_; }

  // Places, decimals and sign place of the picture, read as FormatNumber
  // reads it: the last separator is the decimal point when a place follows.
  void Analyse() {
    int lastSeparator = -1;
    for (int i = 0; i < static_cast<int>(picture_.size()); ++i) {
      const char c = picture_[static_cast<size_t>(i)];
      if (IsPicturePlace(c)) places_.push_back(i);
      if (IsSeparator(static_cast<uint8_t>(c))) lastSeparator = i;
    }
    for (int offset : places_)
      if (lastSeparator >= 0 && offset > lastSeparator) ++decimals_;
    signPlace_ = static_cast<int>(picture_.find('+'));
    if (signPlace_ < 0) signPlace_ = static_cast<int>(picture_.find('-'));
    cursor_ = LastIntPlace();
  }

  // The value's digits; false (digits 0) when it is not a finite number or
  // its integer part has more digits than the picture has places.
  bool SetDigits(long double v) {
    if (!std::isfinite(v)) {
      digits_.assign(static_cast<size_t>(Places()), '0');
      negative_ = false;
      return false;
    }
    negative_ = v < 0;
    std::string fixed = text::FixedText(std::fabs(v), decimals_);
    const size_t point = fixed.find('.');
    std::string whole = fixed.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : fixed.substr(point + 1);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (static_cast<int>(whole.size()) > IntPlaces()) {
      digits_.assign(static_cast<size_t>(Places()), '0');
      return false;
    }
    digits_ = std::string(static_cast<size_t>(IntPlaces()) - whole.size(), '0') + whole + fraction;
    digits_.resize(static_cast<size_t>(Places()), '0');
    return true;
  }

  long double Value() const {
    std::string t = digits_.substr(0, static_cast<size_t>(IntPlaces()));
    if (t.empty()) t = "0";
    if (decimals_ > 0) t += "." + digits_.substr(static_cast<size_t>(IntPlaces()));
    const long double v = text::TextToNumber(t);
    return negative_ ? -v : v;
  }

  void Clear() {
    digits_.assign(static_cast<size_t>(Places()), '0');
    negative_ = false;
    fits_ = true;
    changed_ = true;
  }

  // The value an edit starts from: an unfit value starts again from 0.
  void StartEdit() {
    if (!fits_) Clear();
    changed_ = true;
  }

  std::string Shown() const { return text::FormatNumber(picture_, changed_ ? Value() : value_); }

  void Handle(uint8_t k) {
    if (IsDigitKey(k)) return Digit(static_cast<char>(k));
    if (IsSeparator(k)) {
      if (decimals_ == 0) return Refuse();
      cursor_ = IntPlaces();
      entry_ = false;
      return;
    }
    switch (k) {
      case '+':
      case '-':
        if (signPlace_ < 0) return Refuse();
        StartEdit();
        negative_ = k == '-';
        return;
      case kBackspace:
      case kDel:
        return RemoveDigit();
      case kCtrlY:
        Clear();
        entry_ = true;
        return;
      case kLeft:
      case kRight: {
        // Position state starts even where the cursor cannot move on: the
        // next digit replaces the one under it.
        const int at = Cursor();
        cursor_ = at;
        entry_ = false;
        const int to = k == kLeft ? at - 1 : at + 1;
        if (to < 0 || to >= Places()) return ui::ErrorBeep();
        cursor_ = to;
        return;
      }
      case kIns:
        cursor_ = LastIntPlace();
        entry_ = !entry_;
        return;
      case kMouseLeftDouble:
      case kMouseRightDouble:
        return Step(k == kMouseLeftDouble ? 1 : -1);
      case kMouseLeftHeld:
      case kMouseLeftDown:
      case kMouseLeftUp:
        if (box_.MouseOutside()) {
          if (exits_[k]) return Leave(k);
          if (exits_[kEnter]) Leave(kEnter);
        }
        return;
      case kMouseRightHeld:
      case kMouseRightDown:
      case kMouseRightUp:
        return;
      case kCtrlIns: {
        const std::string copied = text::FixedText(changed_ ? Value() : value_, decimals_);
        if (PutClipboardText(copied)) ShowCopied(copied);
        return;
      }
      case kPaste:
        return Paste();
      default:
        if (exits_[k]) return Leave(k);
        Refuse();
    }
  }

  // A key that does nothing but beep.
  void Refuse() {
    refused_ = true;
    ui::ErrorBeep();
  }

  void Leave(uint8_t k) {
    key_ = k;
    done_ = true;
  }

  void Digit(char d) {
    if (entry_) {
      if (IntPlaces() == 0) return Refuse();
      StartEdit();
      if (digits_[0] != '0') return Refuse();
      digits_.erase(0, 1);
      digits_.insert(static_cast<size_t>(IntPlaces() - 1), 1, d);
      return;
    }
    StartEdit();
    digits_[static_cast<size_t>(cursor_)] = d;
    if (cursor_ < Places() - 1) ++cursor_;
  }

  void RemoveDigit() {
    const int c = Cursor();
    const std::string shown = Shown();
    const size_t at = static_cast<size_t>(places_[static_cast<size_t>(c)]);
    // The shown text may lack a separator that ends the picture (it has no
    // decimals after it); the places before it stand where they are.
    if (at >= shown.size() || shown[at] < '0' || shown[at] > '9')
      return Refuse();
    StartEdit();
    digits_.erase(static_cast<size_t>(c), 1);
    if (c < IntPlaces())
      digits_.insert(0, 1, '0');
    else
      digits_ += '0';
  }

  // A double click steps a whole number by one (or answers F1).
  void Step(int by) {
    if (!box_.MouseInside() || decimals_ > 0) return;
    if (exits_[kF1]) return Leave(kF1);
    const long double next = (changed_ ? Value() : value_) + by;
    if (next < 0 && signPlace_ < 0) return;
    TakeValue(next);
  }

  void Paste() {
    const std::string clip = GetClipboardText();
    if (clip.empty()) return;
    const long double v = NumberFromText(clip);
    TakeValue(signPlace_ < 0 ? std::fabs(v) : v);
  }

  // Makes v the value when the places can hold it; else a beep.
  void TakeValue(long double v) {
    const std::string before = digits_;
    const bool wasNegative = negative_;
    if (!SetDigits(v)) {
      digits_ = before;
      negative_ = wasNegative;
      return Refuse();
    }
    fits_ = true;
    changed_ = true;
  }

  void Draw(uint8_t attr) {
    ui::PointerHidden hidden;
    console::PutText(Shown(), top_, left_, attr);
    console::SetCursorPos(column_ + places_[static_cast<size_t>(Cursor())], row_);
  }

  long double& value_;
  std::string picture_;
  int column_, row_;
  const ui::KeySet& exits_;
  uint8_t& key_;
  bool noReset_;

  std::vector<int> places_;  // offsets of the places in the picture
  int decimals_ = 0;
  int signPlace_ = -1;
  std::string digits_;  // one digit a place
  bool negative_ = false;
  bool fits_ = true;      // the value's integer part fits the places
  bool changed_ = false;  // the digits, not the value passed in, are the value
  bool entry_ = true;
  bool done_ = false;
  bool refused_ = false;  // the last key only beeped
  int cursor_ = 0;  // the place of position state
  uint8_t attr_ = 0;
  int left_ = 1, top_ = 1;
  ui::Region box_;
};

}  // namespace

void EditNumber(long double& value, std::string_view picture, int column, int row,
                const ui::KeySet& exitKeys, uint8_t& key, bool noReset) {
  NumberEdit(value, picture, column, row, exitKeys, key, noReset).Run();
}

}  // namespace maint
