// The form loop of the entry form.
#include <algorithm>
#include <array>
#include <vector>

#include "console/key_codes.h"
#include "engine/data_file.h"
#include "lists/line_menu.h"
#include "maint/field_input.h"
#include "text/literal.h"
#include "text/picture.h"
#include "text/strings.h"
#include "ui/events.h"

namespace maint {

using namespace text::literals;
namespace keys = console::keys;

namespace {

// The set arrives by value, so the keys are added to a copy and the caller's set is left as it
// was.
ui::KeySet With(ui::KeySet set, std::initializer_list<uint8_t> more) {
  for (uint8_t k : more) set.set(k);
  return set;
}

// One run of the form: the field list, the records and the page shown.
class FormRun {
 public:
  // fields_ is held by reference and before_ and work_ are spans, so the caller's vector and both
  // records must outlive the run. The key sets are copies, and Run adds F10 and Esc to them.
  FormRun(uint8_t mode, std::vector<FieldDef>& fields, std::span<const uint8_t> before,
          std::span<uint8_t> work, const ui::KeySet& accept, const ui::KeySet& cancel,
          EventHook hook)
      : mode_(mode), fields_(fields), before_(before), work_(work), accept_(accept),
        cancel_(cancel), hook_(hook) {
    // The option members are the mouse's codes 1 to 3 as well: kept as
    // flags and taken out of the sets, so that a held button or a double
    // click never ends the form as if it were a key of either set.
    for (uint8_t o : {kOptionEditAll, kOptionNoMandatory, kOptionHookAll}) {
      // options_ has four slots so that the member numbers 1 to 3 index it directly; slot 0 is
      // unused.
      options_[o] = accept_.test(o) || cancel_.test(o);
      accept_.reset(o);
      cancel_.reset(o);
    }
  }

  uint8_t Run();

 private:
  int Count() const { return static_cast<int>(fields_.size()); }
  FieldDef& At(int i) { return fields_[static_cast<size_t>(i)]; }
  bool Option(uint8_t o) const { return options_[o]; }
  bool Ends(uint8_t key) const { return accept_.test(key) || cancel_.test(key); }
  bool Editable(const FieldDef& f) const;
  void ShowPage(int page);
  void ShowPageIndicator();
  void CallHook(int16_t event, const ui::KeySet& keys, uint8_t& key, bool& redraw);
  void EditCurrent(uint8_t& key, bool& redraw);
  void Move(uint8_t& key);
  void MoveShiftTab();
  void MoveToMouse(uint8_t& key);
  int FieldIndex(const FieldDef* f) const;
  uint8_t ViewOnly();
  uint8_t ShowOnly();

  uint8_t mode_;
  std::vector<FieldDef>& fields_;
  std::span<const uint8_t> before_;
  std::span<uint8_t> work_;
  ui::KeySet accept_, cancel_;
  EventHook hook_;
  std::array<bool, 4> options_{};
  // Index into fields_ of the field being edited. A hook can move it through the pointer it
  // receives, and CallHook maps that pointer back to an index.
  int current_ = 0;
  // Index of the last field that has a box, or -1 when none has one. Up on the first field, PgDn
  // on the last page and Shift+Tab reaching field 0 all wrap to it.
  int lastPositioned_ = -1;
  // Highest Page among labels with text and fields with Row above 0, never below 1.
  int pageCount_ = 1;
  // The page on the screen; it stays 0 until the first ShowPage.
  int shownPage_ = 0;
};

// Without storage a field is never editable. Options 1 and 3 accept any field with a box, whatever
// its InputMode. Otherwise InputMode 0 is typed input, 1 is shown only, and any other mode counts
// only when a hook exists to do the input.
bool FormRun::Editable(const FieldDef& f) const {
  if (f.StoreLen <= 0) return false;
  if (Option(kOptionEditAll) || Option(kOptionHookAll)) return HasPosition(f);
  if (f.InputMode == 1) return false;
  return f.InputMode == 0 || hook_ != nullptr;
}

// Turns the pointer a hook handed back into an index. Null, or a pointer that does not point into
// fields_ (for example into another list), gives -1.
int FormRun::FieldIndex(const FieldDef* f) const {
  if (f == nullptr || fields_.empty()) return -1;
  const FieldDef* first = fields_.data();
  if (f < first || f >= first + fields_.size()) return -1;
  return static_cast<int>(f - first);
}

// Writes on the row just above the text window, which is the form's top frame row, so a window
// starting on screen row 1 has nowhere to write. The record number appears only for the two named
// data files.
void FormRun::ShowPageIndicator() {
  const console::Rect win = console::WindowRect();
  if (win.Top < 2) return;
  std::string shown;
  const MaintContext* c = CurrentContext;
  if (c != nullptr && c->DataOpen) {
    const std::string name = text::UpperOem(engine::NameWithoutFolder(c->Data.Name));
    if (name.starts_with("ARU.DAT") || name.starts_with("PART.DAT"))
      shown = text::FormatNumber("########", c->RecordNo) + ".";
  }
  if (pageCount_ > 1) {
    // One digit each: a form has at most nine pages.
    auto digit = [](int n) { return n <= 9 ? std::string(1, static_cast<char>('0' + n)) : std::to_string(n); };
    shown += " " + digit(shownPage_) + "/" + digit(pageCount_) + " ";
  }
  if (shown.empty()) return;
  // Right-aligned to the window's right edge: with Right 78 and " 2/3 " (5 characters) the column
  // is 74. A text wider than the window starts at Left.
  const int column = std::max<int>(win.Right + 1 - static_cast<int>(shown.size()), win.Left);
  ui::PointerHidden ph;
  ui::WriteAtScreen(column, win.Top - 1, shown, console::GetTextAttr());
}

// A page of 0 (no field chose a page) is shown as page 1. Labels go first because DrawPageLabels
// clears the window.
void FormRun::ShowPage(int page) {
  shownPage_ = std::max(page, 1);
  DrawPageLabels(fields_, shownPage_);
  DrawPageFields(fields_, shownPage_, work_);
  ShowPageIndicator();
}

// redraw is cleared first so that only this call's request counts. When the list is empty the hook
// gets null and current_ ends at 0; a pointer outside the list also resets it to 0.
void FormRun::CallHook(int16_t event, const ui::KeySet& keys, uint8_t& key, bool& redraw) {
  if (hook_ == nullptr) return;
  FieldDef* cur = fields_.empty() ? nullptr : &At(current_);
  redraw = false;
  hook_(mode_, event, cur, keys, key, redraw, before_, work_);
  const int moved = FieldIndex(cur);
  current_ = moved >= 0 ? moved : 0;
  if (redraw) ShowPage(shownPage_);
}

// A field without storage returns with key unchanged, so the loop's Move applies the same key
// again and steps past the field in the same direction.
void FormRun::EditCurrent(uint8_t& key, bool& redraw) {
  FieldDef& f = At(current_);
  if (f.StoreLen <= 0) return;
  const bool opt1 = Option(kOptionEditAll), opt3 = Option(kOptionHookAll);
  // In normal mode a display-only field does not switch the page; with option 3 every field does.
  if (f.Page != shownPage_ && (f.InputMode != 1 || opt3)) ShowPage(f.Page);
  // The editor ends only on the keys it is given: besides the form's sets
  // and Tab, Shift+Tab, PgUp, PgDn, the keys that move between fields.
  const ui::KeySet inputKeys =
      With(accept_ | cancel_, {keys::kTab, keys::kShiftTab, keys::kPgUp, keys::kPgDn,
                               keys::kEnter, keys::kUp, keys::kDown, keys::kMouseLeftDown});
  // Normal mode: InputMode 1 fields are skipped with key untouched, and modes other than 0 and 1
  // go to the hook with the mode as the event code.
  if (!opt1 && !opt3) {
    if (f.InputMode == 0) {
      InputField(f, inputKeys, key, work_);
    } else if (f.InputMode != 1) {
      CallHook(f.InputMode, With(inputKeys, {keys::kEnter, keys::kUp, keys::kDown}), key, redraw);
    }
    return;
  }
  if (!HasPosition(f)) return;
  if (f.Page != shownPage_) ShowPage(f.Page);
  // Filter and search forms: any field as plain text, without help.
  const char kind = f.Kind;
  std::string help;
  // With either option the help text is taken out so that InputField shows none, and a 'C'-storage
  // field is edited as kind C, that is as plain text.
  help.swap(f.HelpText);
  if (f.Storage == 'C' && f.Kind != 'C') f.Kind = 'C';
  // The index is kept because the hook may move current_; kind and help are restored on the field
  // that was edited, not on the one the hook chose.
  const int index = current_;
  if (opt1)
    InputField(f, inputKeys, key, work_);
  else
    CallHook(f.InputMode, With(inputKeys, {keys::kEnter, keys::kUp, keys::kDown}), key, redraw);
  At(index).Kind = kind;
  At(index).HelpText.swap(help);
}

// Walks back over the run of fields sharing the current TabTarget, then over the run before it,
// and lands on that run's first field. With TabTargets [3,3,5,5,7] and current 4, r stops at 3, t2
// is 5 and the result is 2. From field 1 the walk reaches 0 and wraps to lastPositioned_.
void FormRun::MoveShiftTab() {
  const int t = At(current_).TabTarget;
  int r = current_;
  while (At(r).TabTarget == t && r > 0) --r;
  const int t2 = r > 0 ? At(r - 1).TabTarget : 0;
  while (r > 0 && At(r - 1).TabTarget == t2 && t2 > 0) --r;
  current_ = (r == 0 && lastPositioned_ >= 0) ? lastPositioned_ : r;
}

// Tests the click against each box on the shown page in screen coordinates: the window origin plus
// LabelEnd, for X2-X1 more columns, on the field's row. A click outside every box leaves current_
// as it was.
void FormRun::MoveToMouse(uint8_t& key) {
  const console::Rect win = console::WindowRect();
  for (int i = 0; i < Count(); ++i) {
    const FieldDef& f = At(i);
    if (f.InputMode == 1 || !HasPosition(f) || f.Page != shownPage_) continue;
    const int left = win.Left + f.LabelEnd - 1;
    const int right = left + std::max(f.X2 - f.X1, 0);
    const int row = win.Top + f.PageRow - 1;
    if (ui::MouseY == row && ui::MouseX >= left && ui::MouseX <= right) {
      current_ = i;
      break;
    }
  }
  // Key 88 reaches Move's default branch on the next pass only when it is not an exit key; here it
  // simply keeps the form going at the chosen field.
  key = kStayKey;
}

// Moves current_ for the key that ended the edit and rewrites the key: Down or Up tells
// EditCurrent's skip of a non-editable field which way to keep going.
void FormRun::Move(uint8_t& key) {
  const int last = Count() - 1;
  switch (key) {
    case keys::kEnter:
      // Enter on the last field becomes F10, which Run put in the accept set, so the record is
      // accepted.
      if (current_ < last)
        ++current_;
      else
        key = keys::kF10;
      return;
    case keys::kTab: {
      const int target = At(current_).TabTarget;
      // TabTarget is a 1-based field number and is clamped into the list; a target of 0 gives
      // field 0.
      current_ = std::clamp(target - 1, 0, last);
      key = keys::kDown;
      return;
    }
    case keys::kShiftTab:
      MoveShiftTab();
      key = keys::kDown;
      return;
    case keys::kUp:
      if (current_ > 0)
        --current_;
      else
        current_ = std::max(lastPositioned_, 0);
      return;
    case keys::kDown:
      current_ = current_ < last ? current_ + 1 : 0;
      return;
    case keys::kPgUp: {
      const int page = At(current_).Page;
      int i = current_;
      while (i >= 0 && At(i).Page >= page) --i;
      if (i >= 0) {
        current_ = i;
        key = keys::kUp;
      } else {
        current_ = 0;
        key = keys::kDown;
      }
      return;
    }
    case keys::kPgDn: {
      const int page = At(current_).Page;
      int i = current_;
      while (i <= last && At(i).Page <= page) ++i;
      current_ = i <= last ? i : std::max(lastPositioned_, 0);
      key = keys::kDown;
      return;
    }
    case keys::kMouseLeftDown:
      MoveToMouse(key);
      return;
    default:
      // Any other key, such as 88 or a mouse code 1 to 3, keeps the current field and becomes
      // Enter, so the same field is edited again.
      key = keys::kEnter;
      return;
  }
}

// View mode: the record is shown page by page under a one-line menu.
uint8_t FormRun::ViewOnly() {
  ShowPage(1);
  // With F4 in the cancel set as well, only the first page is shown and the form returns at once.
  if (cancel_.test(keys::kF4)) return keys::kEsc;
  const bool altN = pageCount_ == 1 && accept_.test(console::keys::AltLetter('N'));
  std::string menu = "\x1b\xc3Vissza(esc)";
  if (pageCount_ > 1) menu += " \xd1\xd1PgDn \xc9\xc9PgUp";
  if (altN) menu += " \xb1\xb1" "Altn";
  int item = 1;
  for (;;) {
    const uint8_t key = lists::LineMenu(menu, item);
    if (key == keys::kEsc || key == keys::kF9) break;
    // Page keys reuse Move's page scan on current_ and then show the page of the field reached.
    if (key == keys::kPgUp || key == keys::kPgDn) {
      uint8_t k = key;
      Move(k);
      ShowPage(At(current_).Page);
    } else if (altN && key == console::keys::AltLetter('N')) {
      ui::PointerHidden ph;
      // Draws the fields of page 1 again, last to first, then waits for any key with the message
      // on the bottom screen row before restoring that row and page 1.
      for (int i = Count() - 1; i >= 0; --i)
        if (At(i).Page == 1) DrawField(At(i), work_);
      ui::SavedRowRef saved;
      ui::ShowRowMessage(console::ScreenRows, "Bármely  billentyűvel vissza"_cp,
                         console::GetTextAttr(), saved);
      ui::ReadKey();
      ui::RestoreRow(saved, true);
      ShowPage(1);
    } else {
      ShowPage(At(current_).Page);
    }
  }
  // View mode always reports Esc, so the record is never stored from it.
  return keys::kEsc;
}

// A form without a field to edit: shown, PgDn and PgUp turn the pages, a
// key of either set leaves it.
uint8_t FormRun::ShowOnly() {
  for (;;) {
    const uint8_t key = ui::ReadKey();
    // Whichever set the key belongs to, the result is Esc; page changes stay within 1 to
    // pageCount_.
    if (Ends(key)) return keys::kEsc;
    if (key == keys::kPgDn && shownPage_ < pageCount_) ShowPage(shownPage_ + 1);
    if (key == keys::kPgUp && shownPage_ > 1) ShowPage(shownPage_ - 1);
  }
}

uint8_t FormRun::Run() {
  accept_.set(keys::kF10);
  cancel_.set(keys::kEsc);
  // Pages are computed first because the loop below reads each field's Page.
  SetFieldPages(fields_, ui::WindowHeight());
  int startPage = 0;
  bool anyEditable = false;
  for (int i = 0; i < Count(); ++i) {
    const FieldDef& f = At(i);
    if (HasPosition(f)) lastPositioned_ = i;
    // The first page shown is that of the first field that has storage and is not display-only.
    if (startPage == 0 && f.InputMode != 1 && f.StoreLen > 0) startPage = f.Page;
    if (!f.IsLabel() || !f.LabelText.empty())
      if (f.Row > 0) pageCount_ = std::max<int>(pageCount_, f.Page);
    anyEditable = anyEditable || Editable(f);
  }
  uint8_t key = keys::kEnter;
  ShowPage(std::max(startPage, 1));
  bool redraw = false;
  // Event -1 comes only after the first page is on the screen, and its key set includes Tab and
  // Shift+Tab.
  if (!fields_.empty())
    CallHook(-1, With(accept_ | cancel_, {keys::kTab, keys::kEnter, keys::kShiftTab, keys::kUp, keys::kDown}), key, redraw);
  // The snapshot is taken after event -1, so changes the hook made at start are the baseline both
  // for the change check and for the cancel restore.
  const std::vector<uint8_t> saved(work_.begin(), work_.end());
  // A form with no box anywhere is shown until any key and reports Esc.
  if (lastPositioned_ < 0) {
    ui::ReadKey();
    return keys::kEsc;
  }
  if (cancel_.test(keys::kF9)) return ViewOnly();
  if (!anyEditable) return ShowOnly();

  const bool noChecks = Option(kOptionEditAll) || Option(kOptionNoMandatory) || Option(kOptionHookAll);
  for (;;) {
    redraw = false;
    EditCurrent(key, redraw);
    // A cancel key after changes asks for confirmation; the second answer turns the key into 88,
    // which Move then treats as staying on the field.
    if (cancel_.test(key) && RecordChanged(saved, work_, work_.size())) {
      const std::string question =
          (mode_ == 0 ? "Esc -> A javítás érvénytelen!"_cp : "Esc -> A felvitel érvénytelen!"_cp) +
          '\0' + "Ezt akarta ? "_cp;
      if (ui::Prompt(question, "IN") == 2) key = kStayKey;
    }
    if (!Ends(key)) Move(key);
    if (accept_.test(key) && !noChecks) {
      // An empty mandatory field turns the key into Space, which normally belongs to neither set,
      // so the loop goes on at that field after the message names it.
      if (FieldDef* empty = FirstEmptyMandatory(fields_, work_)) {
        key = keys::kSpace;
        current_ = FieldIndex(empty);
        ui::Prompt("Hiányos!"_cp + '\0' + empty->Name, "");
      }
    }
    // Option 1 runs without store and cancel events. A hook can still turn the ending key into 88
    // so that the form continues.
    if (!Option(kOptionEditAll)) {
      if (accept_.test(key))
        CallHook(99, With(accept_ | cancel_, {keys::kMouseLeftDown, keys::kEnter, keys::kUp, keys::kDown}), key, redraw);
      else if (cancel_.test(key))
        CallHook(98, With(accept_ | cancel_, {keys::kMouseLeftDown, keys::kTab, keys::kEnter, keys::kShiftTab, keys::kUp, keys::kDown}), key, redraw);
    }
    if (Ends(key)) {
      // A cancel in mode 0 puts the snapshot back into work and redraws it. Otherwise the page is
      // redrawn only if the hook asked for it.
      if (redraw || (mode_ == 0 && cancel_.test(key))) {
        if (cancel_.test(key)) std::copy(saved.begin(), saved.end(), work_.begin());
        ShowPage(At(current_).Page);
      }
      return key;
    }
  }
}

}  // namespace

void RunFieldForm(uint8_t mode, std::vector<FieldDef>& fields, std::span<const uint8_t> before,
                  std::span<uint8_t> work, ui::KeySet accept, ui::KeySet cancel, uint8_t& key,
                  EventHook hook) {
  FormRun run(mode, fields, before, work, accept, cancel, hook);
  key = run.Run();
}

}  // namespace maint
