#include "maint/field_editor.h"

#include <algorithm>

#include "console/key_codes.h"
#include "console/screen.h"
#include "maint/clipboard.h"
#include "maint/edit_text.h"
#include "maint/editor_parts.h"
#include "text/dates.h"
#include "text/literal.h"
#include "text/picture.h"
#include "text/strings.h"
#include "ui/events.h"

namespace maint {

bool UpperInput = true;
bool LeaveAtEdges = false;
bool InsertDefault = false;
bool SwapFieldColours = true;

void ResetFieldEditor() {
  UpperInput = true;
  LeaveAtEdges = false;
  InsertDefault = false;
  SwapFieldColours = true;
}

namespace editor_parts {

using namespace text::literals;

bool IsDigitKey(uint8_t key) { return key >= '0' && key <= '9'; }

bool IsTextCharacter(uint8_t key) {
  if (key >= 32 && key < 127) return true;
  if (key < 128) return false;
  const char c = static_cast<char>(key);
  return ui::InHotLetterSet(key) || text::UpCaseChar(c) != c || text::LowCaseChar(c) != c;
}

bool StartsNewText(uint8_t key) { return ui::InHotLetterSet(key) || key == '/'; }

uint8_t BoxAttribute(uint8_t attr) { return SwapFieldColours ? ui::SwapColours(attr) : attr; }

void ShowCopied(std::string_view copied) {
  std::string message = "Vágólap tartalma:"_cp;
  message += '\0';
  message += copied;
  ui::Prompt(message, "");
}

void RestoreCursorShape(int16_t mode) {
  ui::CursorMode = mode;
  ui::ApplyCursorMode(mode);
}

}  // namespace editor_parts

namespace {

using namespace console::keys;
using namespace editor_parts;

bool HasFixedCharacters(std::string_view picture) {
  return std::any_of(picture.begin(), picture.end(), [](char c) { return !IsPicturePlace(c); });
}

int PlaceCount(std::string_view picture) {
  return static_cast<int>(std::count_if(picture.begin(), picture.end(), IsPicturePlace));
}

// The text of the clipboard as the field may take it: its first line, upper-
// cased with UpperInput, digits only for codes and dates. Empty when nothing
// of it fits the kind.
std::string PastedText(std::string clip, char kind) {
  clip = clip.substr(0, clip.find_first_of("\r\n"));
  for (char& c : clip)
    if (static_cast<uint8_t>(c) < 32) c = ' ';
  if (UpperInput) clip = text::UpperOem(clip);
  switch (kind) {
    case 'B': {
      const char first = text::UpCaseChar(clip.empty() ? ' ' : clip[0]);
      return first == 'I' ? "Igen" : first == 'N' ? "Nem " : "";
    }
    case 'O': {
      const char first = text::UpCaseChar(clip.empty() ? ' ' : clip[0]);
      return first == '?' || first == 'I' || first == 'N' ? std::string(1, first) : "";
    }
    case 'D':
    case 'N':
      return text::DigitsOnly(clip);
    default:
      return clip;
  }
}

class FieldEdit {
 public:
  FieldEdit(std::string& text, char kind, int width, int decimals, bool signFlag,
            std::string_view picture, int column, int row, const ui::KeySet& exitKeys,
            uint8_t& key)
      : text_(text), kind_(kind), width_(std::clamp(width, 0, 255)), decimals_(decimals),
        sign_(signFlag), picture_(picture), fieldPicture_(picture), column_(column), row_(row), exits_(exitKeys),
        key_(key) {}

  void Run() {
    Start();
    while (!done_) {
      const uint8_t raw = ui::ReadKey();
      uint8_t k = raw;
      if (Ends(k)) break;
      // Whether the key is a character, and whether it empties the text, is
      // decided on the key as typed: the capitals of some small letters
      // (0x93, 0x96) are no letters of the sets themselves.
      const bool character = IsTextCharacter(raw);
      if (UpperInput && character) {
        k = static_cast<uint8_t>(text::UpCaseChar(static_cast<char>(k)));
        if (Ends(k)) break;
      }
      if (first_) {
        first_ = false;
        const bool replaces = (kind_ == 'C' && StartsNewText(raw)) ||
                              ((kind_ == 'D' || kind_ == 'N') && IsDigitKey(raw));
        if (replaces) {
          edit_.clear();
          pos_ = scroll_ = 0;
        }
      }
      if (k == kNoKey) continue;
      Handle(k, character);
      // Drawn also when the key ended the edit (a field left by its last
      // character): without a final redraw the box would miss it.
      Draw();
    }
    Finish();
  }

 private:
  bool Texty() const { return kind_ == 'C' || kind_ == 'D' || kind_ == 'N'; }
  int Length() const { return static_cast<int>(edit_.size()); }

  void Start() {
    if (width_ < decimals_) decimals_ = 0;
    if (!Texty() && kind_ != 'B') picture_.clear();
    scrolling_ = kind_ == 'C' && decimals_ > 0 && picture_.empty();
    const bool pictured = Texty() && !picture_.empty();
    canInsert_ = kind_ == 'C' && !HasFixedCharacters(picture_) && InsertDefault;
    insert_ = canInsert_;
    switch (kind_) {
      case 'B':
        boxWidth_ = picture_.empty() ? 4 : static_cast<int>(picture_.size());
        break;
      case 'O':
        boxWidth_ = 1;
        break;
      default:
        boxWidth_ = scrolling_ ? decimals_ : pictured ? static_cast<int>(picture_.size()) : width_;
    }
    capacity_ = pictured ? std::min(width_, PlaceCount(picture_)) : width_;
    if (kind_ == 'B') picture_.clear();  // only its length counts, for the box
    edit_ = PrepareEditText(text_, kind_, width_, decimals_, sign_);
    if (Texty() && Length() > capacity_) edit_.resize(static_cast<size_t>(capacity_));
    attr_ = console::GetTextAttr();
    cursorMode_ = ui::CursorMode;
    ShowInsertState();
    left_ = console::ToScreenColumn(column_);
    top_ = console::ToScreenRow(row_);
    box_.SetRegion(left_, top_, left_ + std::max(boxWidth_, 1) - 1, top_);
    box_.SetInclusive();
    Draw();
  }

  // A key of the exit set ends the edit; the mouse codes 1, 5 and 7 only
  // where the mouse handling says so.
  bool Ends(uint8_t k) {
    if (!exits_[k] || k == kMouseLeftHeld || k == kMouseLeftDown || k == kMouseLeftUp)
      return false;
    key_ = k;
    return true;
  }

  void Leave(uint8_t k) {
    key_ = k;
    done_ = true;
  }

  void ShowInsertState() {
    if (insert_)
      ui::SetCursorBlock();
    else
      ui::SetCursorNormal();
  }

  void KeepCursorVisible() {
    if (!scrolling_) return;
    if (pos_ - scroll_ > boxWidth_) scroll_ = pos_ - boxWidth_;
    if (pos_ < scroll_) scroll_ = pos_;
  }

  void Handle(uint8_t k, bool character) {
    switch (k) {
      case kMouseLeftHeld:
      case kMouseLeftDown:
      case kMouseLeftUp:
        return Click(k);
      case kMouseLeftDouble:
        return DoubleClick();
      case kMouseRightHeld:
      case kMouseRightDouble:
      case kMouseRightDown:
      case kMouseRightUp:
        return;
      case kBackspace:
        if (!Texty() || pos_ == 0) return ui::ErrorBeep();
        edit_.erase(static_cast<size_t>(pos_ - 1), 1);
        --pos_;
        if (scrolling_ && scroll_ > 0 && pos_ == scroll_) --scroll_;
        return;
      case kCtrlY:
        if (!Texty()) return ui::ErrorBeep();
        if (pos_ < Length()) edit_.erase(static_cast<size_t>(pos_));
        return;
      case kHome:
        pos_ = scroll_ = 0;
        return;
      case kLeft:
        return Left();
      case kRight:
        return Right();
      case kEnd:
        if (!Texty()) return;
        pos_ = std::min(static_cast<int>(text::TrimRight(edit_).size()), capacity_);
        KeepCursorVisible();
        return;
      case kIns:
        return Insert();
      case kDel:
        if (!Texty()) return ui::ErrorBeep();
        if (pos_ < Length()) edit_.erase(static_cast<size_t>(pos_), 1);
        return;
      case kCtrlIns: {
        const std::string copied = text::TrimRight(edit_);
        if (PutClipboardText(copied)) ShowCopied(copied);
        return;
      }
      case kPaste:
        return Paste();
      default:
        break;
    }
    const char upper = text::UpCaseChar(static_cast<char>(k));
    if (kind_ == 'B' && (upper == 'I' || upper == 'N')) {
      edit_ = upper == 'I' ? "Igen" : "Nem ";
    } else if (kind_ == 'O' && (upper == '?' || upper == 'I' || upper == 'N')) {
      edit_.assign(1, upper);
    } else if ((kind_ == 'C' && character) ||
               ((kind_ == 'D' || kind_ == 'N') && IsDigitKey(k))) {
      Put(static_cast<char>(k));
    } else {
      ui::ErrorBeep();
    }
  }

  void Put(char c) {
    if (pos_ >= capacity_) return ui::ErrorBeep();
    if (insert_) {
      if (Length() >= capacity_) edit_.pop_back();
      edit_.insert(static_cast<size_t>(pos_), 1, c);
    } else if (pos_ < Length()) {
      edit_[static_cast<size_t>(pos_)] = c;
    } else {
      edit_ += c;
    }
    ++pos_;
    KeepCursorVisible();
    if (LeaveAtEdges && pos_ >= capacity_) Leave(kEnter);
  }

  // The characters the cursor can stand on: a yes/no answer is walked
  // within the part of "Igen" / "Nem " its box shows.
  int CursorEnd() const {
    if (Texty()) return Length();
    return std::min(Length(), boxWidth_);
  }

  void Left() {
    if (pos_ == 0) {
      if (LeaveAtEdges) return Leave(kUp);
      return ui::ErrorBeep();
    }
    if (scrolling_ && pos_ == scroll_) --scroll_;
    --pos_;
  }

  void Right() {
    if (pos_ < CursorEnd()) {
      ++pos_;
      KeepCursorVisible();
      if (LeaveAtEdges && pos_ == CursorEnd()) Leave(kEnter);
      return;
    }
    if (LeaveAtEdges) return Leave(kEnter);
    if (kind_ != 'C' || pos_ >= capacity_) return ui::ErrorBeep();
    edit_ += ' ';
    ++pos_;
    KeepCursorVisible();
  }

  void Insert() {
    if (!Texty()) return ui::ErrorBeep();
    if (canInsert_) {
      insert_ = !insert_;
      ShowInsertState();
      return;
    }
    if (pos_ >= capacity_ || pos_ > Length()) return ui::ErrorBeep();
    edit_.insert(static_cast<size_t>(pos_), 1, kind_ == 'C' ? ' ' : '0');
    if (Length() > capacity_) edit_.pop_back();
  }

  void Click(uint8_t k) {
    if (box_.MouseInside()) {
      if (!Texty()) return;
      const int offset = ui::MouseX - left_;
      int place = offset;
      if (!picture_.empty()) {
        place = 0;
        for (int i = 0; i < offset && i < static_cast<int>(picture_.size()); ++i)
          if (IsPicturePlace(picture_[static_cast<size_t>(i)])) ++place;
      }
      pos_ = std::min({scroll_ + place, Length(), capacity_});
    } else if (box_.MouseOutside()) {
      if (exits_[k]) return Leave(k);
      if (exits_[kEnter]) Leave(kEnter);
    }
  }

  void DoubleClick() {
    if (!box_.MouseInside()) return;
    if (exits_[kF1]) return Leave(kF1);
    if (kind_ == 'B') edit_ = edit_ == "Igen" ? "Nem " : "Igen";
    if (kind_ == 'O' && edit_ != "I" && edit_ != "N") edit_ = "?";
  }

  void Paste() {
    const std::string clip = GetClipboardText();
    if (clip.empty()) return;
    std::string taken = PastedText(clip, kind_);
    if (taken.empty()) return ui::ErrorBeep();
    if (Texty() && static_cast<int>(taken.size()) > capacity_)
      taken.resize(static_cast<size_t>(capacity_));
    edit_ = taken;
    pos_ = scroll_ = 0;
  }

  void Draw() {
    ui::PointerHidden hidden;
    std::string shown;
    if (Texty() && !picture_.empty())
      shown = text::FormatText(picture_, edit_);
    else
      shown = edit_.substr(std::min(static_cast<size_t>(scroll_), edit_.size()));
    shown.resize(static_cast<size_t>(std::max(boxWidth_, 0)), ' ');
    console::PutText(shown, top_, left_, BoxAttribute(attr_));
    if (scrolling_) DrawMarkers(scroll_ > 0, Length() > scroll_ + boxWidth_);
    console::SetCursorPos(column_ + CursorOffset(picture_, pos_ - scroll_), row_);
  }

  void DrawMarkers(bool leftMarker, bool rightMarker) {
    if (left_ > 1) console::PutText(leftMarker ? "\x11" : " ", top_, left_ - 1, attr_);
    console::PutText(rightMarker ? "\x10" : " ", top_, left_ + boxWidth_, attr_);
  }

  void Finish() {
    if (!exits_[kNoKey]) {
      text_ = NormaliseText(edit_, kind_, width_, decimals_, sign_);
      ui::PointerHidden hidden;
      console::PutText(DisplayText(text_, kind_, width_, decimals_, sign_, fieldPicture_), top_,
                       left_, attr_);
    } else {
      text_ = edit_;
    }
    if (scrolling_) DrawMarkers(false, false);
    RestoreCursorShape(cursorMode_);
  }

  std::string& text_;
  char kind_;
  int width_;
  int decimals_;
  bool sign_;
  std::string picture_;             // the places the text is shown through
  const std::string fieldPicture_;  // as the caller gave it
  int column_, row_;
  const ui::KeySet& exits_;
  uint8_t& key_;

  std::string edit_;
  int boxWidth_ = 0;
  int capacity_ = 0;
  bool scrolling_ = false;
  bool canInsert_ = false;
  bool insert_ = false;
  bool first_ = true;
  bool done_ = false;
  int pos_ = 0;     // the cursor's index in the text
  int scroll_ = 0;  // the index of the text's first character in the box
  uint8_t attr_ = 0;
  int16_t cursorMode_ = 1;
  int left_ = 1, top_ = 1;
  ui::Region box_;
};

}  // namespace

void EditField(std::string& text, char kind, int width, int decimals, bool signFlag,
               std::string_view picture, int column, int row, const ui::KeySet& exitKeys,
               uint8_t& key) {
  if (kind == 'S') {
    long double value = text::ScaleByTen(NumberFromText(text), -decimals);
    const std::string numberPicture =
        picture.empty() ? DefaultNumberPicture(width, decimals, signFlag) : std::string(picture);
    EditNumber(value, numberPicture, column, row, exitKeys, key, false);
    text = StoredNumber(value, width, decimals, signFlag);
    return;
  }
  FieldEdit(text, kind, width, decimals, signFlag, picture, column, row, exitKeys, key).Run();
}

std::string DefaultNumberPicture(int width, int decimals, bool signFlag) {
  std::string picture(static_cast<size_t>(std::max(width, 0)), '#');
  if (decimals > 0 && decimals <= width)
    picture.insert(static_cast<size_t>(width - decimals), 1, '.');
  if (signFlag) {
    if (const size_t first = picture.find('#'); first != std::string::npos) picture.erase(first, 1);
    picture += '+';
  }
  return picture;
}

}  // namespace maint
