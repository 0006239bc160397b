// The record screen's forms: showing and hiding a context, the placement of
// the correction, entry and filter forms over the list, correcting and
// entering records, the filter form, group correction, and the main loop.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/screen.h"
#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/locking.h"
#include "engine/status.h"
#include "lists/line_menu.h"
#include "maint/field_editor.h"
#include "maint/field_input.h"
#include "maint/maint_screen.h"
#include "maint/record_forms.h"
#include "maint/record_search.h"
#include "maint/record_store.h"
#include "platform/dos_dir.h"
#include "platform/screen.h"
#include "settings/registry_settings.h"
#include "text/literal.h"
#include "text/picture.h"
#include "ui/colours.h"
#include "ui/events.h"
#include "ui/key_bar.h"

namespace maint {

using namespace text::literals;
namespace keys = console::keys;

// A key legend on the row below the current text window's frame while it
// lives; the key bar that was active is put aside meanwhile.
class FormLegend {
 public:
  // Suspends the active key bar even when the legend is empty, so the destructor always has a bar
  // to resume. The legend goes on the row below the frame of the window current at construction.
  // For a window whose inner rows end at 10, the frame is on row 11 and the legend on row 12,
  // capped at row 25. It spans from the frame's left column to its right column.
  explicit FormLegend(std::string_view legend) {
    ui::SuspendBar(saved_);
    if (legend.empty()) return;
    const console::Rect r = console::WindowRect();
    bar_ = lists::KeyLegend(legend, std::min(r.Bottom + 2, 25), r.Left - 1, r.Right + 1);
  }
  // Hides and releases this object's own legend bar before resuming the saved one, so the bar that
  // was active before is the one left on screen.
  ~FormLegend() {
    if (bar_) {
      ui::HideBar(true);
      bar_.reset();
    }
    ui::ResumeBar(saved_);
  }
  // Copying is barred because each object resumes the saved bar exactly once and owns its legend
  // bar.
  FormLegend(const FormLegend&) = delete;
  FormLegend& operator=(const FormLegend&) = delete;

 private:
  ui::KeyBar* saved_ = nullptr;
  std::unique_ptr<ui::KeyBar> bar_;
};

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kEnter = 13;

// F10 always accepts and Esc always cancels, whatever the caller's key set holds.
bool Accepts(const ui::KeySet& accept, uint8_t key) { return key == keys::kF10 || accept[key]; }
bool Cancels(const ui::KeySet& cancel, uint8_t key) { return key == kEsc || cancel[key]; }

// Masks with 0x77, which clears bits 3 and 7; for example 0x1F becomes 0x17, undoing the 0x08 that
// PlacedForm ORs in to brighten a border.
uint8_t LowIntensityOf(uint8_t attr) { return attr & 0x77; }

// Whether forms open as a strip over the list rather than in their window.
bool StripPlace(const MaintContext& c) { return c.ListWindow[1] > 0 && c.FormWindow[1] == 0; }

// The row of the current record in the list window.
int CurrentListRow(const MaintContext& c) {
  // `inside` counts the list window's rows below its header lines. For a window from row 3 to row
  // 20 with 2 header lines, inside is 20 - 3 - 1 - 2 = 14. ListRow is clamped to 1..14, so ListRow
  // 26 (which the entry code sets) lands on row 3 + 2 + 14 = 19, the last inner row. max(inside,
  // 1) keeps the clamp range valid for very small windows.
  const int inside = c.ListWindow[3] - c.ListWindow[1] - 1 - c.ListHeaderCount;
  return c.ListWindow[1] + c.ListHeaderCount + std::clamp<int>(c.ListRow, 1, std::max(inside, 1));
}

// Sets the attribute of the cells of a rectangle's border (those on the
// screen).
void ColourBorder(const std::array<int, 4>& b, uint8_t attr) {
  // Clips to the 80x25 screen and returns when nothing is left. Each border side is coloured only
  // if its own row or column lies on the screen.
  const int left = std::max(b[0], 1), right = std::min(b[2], 80);
  const int top = std::max(b[1], 1), bottom = std::min(b[3], 25);
  if (left > right || top > bottom) return;
  if (b[1] >= 1) console::SetCellAttributes(right - left + 1, b[1], left, attr);
  if (b[3] <= 25) console::SetCellAttributes(right - left + 1, b[3], left, attr);
  for (int y = top; y <= bottom; ++y) {
    if (b[0] >= 1) console::SetCellAttributes(1, y, b[0], attr);
    if (b[2] <= 80) console::SetCellAttributes(1, y, b[2], attr);
  }
}

}  // namespace

// --- Placement -------------------------------------------------------------

PlacedForm::PlacedForm(FormPlace place, std::string_view legend) {
  // Needs CurrentContext set. There are three placements. Without a strip, the form opens in the
  // form window and the current window's border is brightened. A new record gets a three-row strip
  // just under the list window. A correction or filter gets a three-row strip centred on the
  // current list row, with frame style 4 for a correction and the context's style for the filter.
  MaintContext& c = *CurrentContext;
  context_ = &c;
  state_ = std::make_shared<FormWindowState>();
  const uint8_t attr = platform::GetTextAttr();
  const auto& fw = c.FormWindow;
  // Only acts in strip placement, where it scrolls the list back to its first column before the
  // entry strip opens.
  if (place == FormPlace::kNew) DrawListFirst();
  if (!StripPlace(c)) {
    // The window the form opens over shows its border bright meanwhile.
    const console::Rect r = console::WindowRect();
    border_ = {r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
    ColourBorder(border_, static_cast<uint8_t>(attr | 0x08));
    borderAttr_ = attr;
    const std::string title = place == FormPlace::kFilter ? " Szürö "_cp : c.FormTitle;
    OpenForm(c.Fields, *state_, title, fw[0], fw[1], fw[2], fw[3], c.FrameStyle, attr);
  } else if (place == FormPlace::kNew) {
    const int y = c.ListWindow[3];
    OpenForm(c.Fields, *state_, "", fw[0], y, fw[2], y + 2, c.FrameStyle, attr);
  } else {
    const int r = CurrentListRow(c);
    OpenForm(c.Fields, *state_, place == FormPlace::kFilter ? " Szürö "_cp : std::string(),
             fw[0], r - 1, fw[2], r + 1, place == FormPlace::kFilter ? c.FrameStyle : 4, attr);
  }
  // Points the context at this form's state while the form lives; the destructor clears it only if
  // it still points here.
  c.FormState = state_;
  // Created after OpenForm because FormLegend takes its row from the window current at that
  // moment.
  legend_ = std::make_unique<FormLegend>(legend);
}

PlacedForm::~PlacedForm() {
  // Done in reverse order of construction: the legend goes first, then the form closes.
  legend_.reset();
  CloseForm(*state_);
  // `border_` stays all zero in strip placement, so this only runs when a border was brightened.
  // It sets the border to the low-intensity form of the attribute read at opening.
  if (border_[0] != 0) ColourBorder(border_, LowIntensityOf(borderAttr_));
  if (context_->FormState == state_) context_->FormState.reset();
}

void DrawListFirst() {
  MaintContext& c = *CurrentContext;
  if (!StripPlace(c) || c.ListFirstColumn == 1) return;
  c.ListFirstColumn = 1;
  RedrawList();
}

// Does nothing when the context has no list window. Otherwise it shows the list with a zeroed work
// buffer, no legend and no end keys, and restores the saved screen state afterwards.
void RedrawList() {
  MaintContext& c = *CurrentContext;
  if (c.ListWindow[0] == 0) return;
  ui::ScreenState state;
  ui::SaveScreenState(state);
  SelectContext(c);
  std::vector<uint8_t> item(static_cast<size_t>(std::max<int>(c.WorkLen, 0)), 0);
  ShowList(item, "", ui::KeySet(), nullptr, c.Formatter);
  ui::RestoreScreenState(state);
}

// --- Showing a context -------------------------------------------------------

void ShowMaintScreen(MaintContext& context) {
  // Contexts form a chain through PreviousContext. HideMaintScreen goes back one step, so show and
  // hide calls must nest. With a list window, the window is drawn with a dimmed frame and title,
  // and the list's column, row and filter are reset.
  context.PreviousContext = CurrentContext;
  CurrentContext = &context;
  const uint8_t attr = platform::GetTextAttr();
  if (context.ListWindow[0] != 0) {
    const auto& w = context.ListWindow;
    context.ListWindowObject = std::make_unique<ui::Window>(w[0], w[1], w[2], w[3]);
    ui::Window& window = *context.ListWindowObject;
    window.SetFrameStyle(context.FrameStyle);
    window.SetTitle(context.FormTitle);
    window.SetFrameAttr(LowIntensityOf(attr));
    window.SetTitleAttr(LowIntensityOf(attr));
    window.SetBodyAttr(attr);
    window.Draw();
    context.ListFirstColumn = 0;
    context.ListRow = 0;
    context.FilterActive = 0;
    return;
  }
  // A filter narrows a list: a screen without one has none in force, and
  // its status line carries no filter mark left from the list.
  context.FilterActive = 0;
  context.FormState = std::make_shared<FormWindowState>();
  const auto& fw = context.FormWindow;
  OpenForm(context.Fields, *context.FormState, context.FormTitle, fw[0], fw[1], fw[2], fw[3],
           context.FrameStyle, attr);
  ShowStatusLine();
}

// With no current context this is a no-op. Otherwise it closes whichever of the list window or the
// form this context opened, then makes the previous context current.
void HideMaintScreen() {
  if (!CurrentContext) return;
  MaintContext& c = *CurrentContext;
  if (c.ListWindowObject) {
    c.ListWindowObject->Done();
    c.ListWindowObject.reset();
  } else if (c.FormState) {
    CloseForm(*c.FormState);
    c.FormState.reset();
  }
  CurrentContext = c.PreviousContext;
  c.PreviousContext = nullptr;
}

// --- Correcting ------------------------------------------------------------------

uint8_t CorrectRecord(std::span<uint8_t> work, std::string_view legend, ui::KeySet accept,
                      ui::KeySet cancel, bool noLock) {
  // Returns Esc without touching anything when there is no context, the data file is closed, or no
  // record is current. A legend ending in kNoLockMark switches locking off and drops the whole
  // legend, not just the mark.
  if (!CurrentContext || !CurrentContext->DataOpen || CurrentContext->RecordNo <= 0) return kEsc;
  MaintContext& c = *CurrentContext;
  if (!legend.empty() && static_cast<uint8_t>(legend.back()) == kNoLockMark) {
    noLock = true;
    legend = {};
  }
  // Kept so the record unlocked at the end is the one locked here, even though c.RecordNo may move
  // below.
  const int32_t number = c.RecordNo;
  if (!noLock) {
    // Prompt's answer 2 is the second choice of "IN", which declines to wait.
    if (engine::RecordLockedByOther(c.Data, number) &&
        ui::Prompt("Foglalt a rekord! Vár <I/N> ? "_cp, "IN") == 2) {
      return kEsc;
    }
    // The wait for the other station can be left with Esc: nothing is
    // corrected then.
    if (!engine::LockRecordUnlessEsc(c.Data, number)) {
      ui::Prompt("Foglalt a rekord! A javítás elmaradt."_cp, "");
      return kEsc;
    }
    engine::ReadRecordForUpdate(c.Data, number, c.Record.data());
  } else {
    engine::ReadRecord(c.Data, number, c.Record.data());
  }
  // The record was deleted meanwhile. The code unlocks, then moves the index to the entry at
  // LastKey, or to the first entry if that search fails. If that works, it reads the record and
  // redraws the open form. The result is Esc either way.
  if (!engine::RecordLive) {
    engine::UnlockRecord(c.Data, number);
    ui::Prompt("A rekordot idöközben törölték !"_cp, "");
    engine::IndexFile* index = CurrentIndex(c);
    if (index && engine::UsedRecords(c.Data) != 0) {
      // The entry after the deleted one's place (or the first).
      int32_t ref = 0;
      std::string key = c.LastKey;
      engine::SearchKey(*index, ref, key);
      if (!engine::OpOk) {
        engine::ClearKey(*index);
        engine::NextKey(*index, ref, key);
      }
      if (engine::OpOk) {
        c.RecordNo = ref;
        c.LastKey = key;
        if (ReadCurrent(c.RecordNo, work) && c.FormState && c.FormState->Open) {
          DrawPageFields(c.Fields, 1, work);
        }
      }
    }
    return kEsc;
  }
  ReadCurrent(c.RecordNo, work);
  // `copy` keeps the record before editing. The form compares against it, UpdateRecord stores the
  // difference on accept, and a cancel restores work from it.
  const std::vector<uint8_t> copy(work.begin(), work.end());
  uint8_t key = 0;
  {
    // The legend is shown only while the form runs, so the previous key bar is back before
    // storing.
    FormLegend shown(legend);
    RunFieldForm(0, c.Fields, copy, work, accept, cancel, key, MaintFormHook);
  }
  if (Accepts(accept, key)) {
    UpdateRecord(copy, work, true);
  } else {
    // On cancel, the index is set back on the current record's entry. It works on copies, so
    // RecordNo and LastKey stay unchanged.
    if (engine::IndexFile* index = CurrentIndex(c)) {
      int32_t ref = c.RecordNo;
      std::string last = c.LastKey;
      engine::FindKeyForRecord(*index, ref, last);
    }
    std::copy(copy.begin(), copy.end(), work.begin());
    DrawPageFields(c.Fields, 1, work);
  }
  // Unlocks only what this call locked, and only after the update is stored.
  if (!noLock) engine::UnlockRecord(c.Data, number);
  return key;
}

// --- Entering -------------------------------------------------------------------

void EnterRecord(uint8_t& key, std::span<uint8_t> work, std::string_view legend,
                 ui::KeySet accept, ui::KeySet cancel) {
  // Starts from a blank record. If the form is not accepted, nothing is stored and work is
  // untouched. The returned key tells the caller which case happened.
  MaintContext& c = *CurrentContext;
  std::vector<uint8_t> entry(static_cast<size_t>(std::max<int>(c.WorkLen, 0)), 0);
  ClearWorkRecord(c.Fields, entry);
  const std::vector<uint8_t> before = entry;
  {
    FormLegend shown(legend);
    RunFieldForm(1, c.Fields, before, entry, accept, cancel, key, MaintFormHook);
  }
  if (!Accepts(accept, key)) return;
  // Another station's change holds the header: the user may wait or leave
  // with Esc, and then the record is not stored.
  if (!engine::WaitForHeaderUnlessEsc(c.Data)) {
    ui::Prompt("Foglalt a file! Az új rekord nem került be."_cp, "");
    key = kEsc;
    return;
  }
  // Work receives the stored entry only after storing, copied up to the shorter of the two
  // lengths.
  StoreNewRecord(entry, true);
  ShowStatusLine();
  std::copy_n(entry.begin(), std::min(entry.size(), work.size()), work.begin());
}

uint8_t NewRecord(std::span<uint8_t> work, std::string_view legend, ui::KeySet accept,
                  ui::KeySet cancel) {
  MaintContext& c = *CurrentContext;
  uint8_t key = 0;
  // The status line is turned off while the entry strip is open and set back afterwards.
  const bool status = StatusShown;
  StatusShown = false;
  {
    PlacedForm form(FormPlace::kNew, "");
    EnterRecord(key, work, legend, accept, cancel);
    // Reads the record now at c.RecordNo, sets the index on its entry, and redraws it. ListRow 26
    // clamps to the list window's last row in CurrentListRow.
    if (Accepts(accept, key) && CurrentIndex(c)) {
      ReadCurrent(c.RecordNo, work);
      int32_t ref = c.RecordNo;
      std::string last = c.LastKey;
      engine::FindKeyForRecord(*CurrentIndex(c), ref, last);
      DrawPageFields(c.Fields, 1, work);
      c.ListRow = 26;
    }
  }
  StatusShown = status;
  return key;
}

uint8_t AddRecords(std::span<uint8_t> work, std::string_view legend, ui::KeySet accept,
                   ui::KeySet cancel) {
  MaintContext& c = *CurrentContext;
  // Keeps taking records until a key that cancels or does not accept. After each stored record,
  // the list is redrawn with the new one marked on its last row.
  for (;;) {
    const uint8_t key = NewRecord(work, legend, accept, cancel);
    if (Cancels(cancel, key) || !Accepts(accept, key)) return key;
    c.ListRow = 26;
    RedrawList();
    MarkListRow();
  }
}

// --- The filter ---------------------------------------------------------------------

void EditFilter(std::span<uint8_t> work) {
  MaintContext& c = *CurrentContext;
  // UpperInput is off while the filter is typed and restored afterwards.
  const bool upper = UpperInput;
  UpperInput = false;
  c.FilterRecord.assign(static_cast<size_t>(std::max<int>(c.WorkLen, 0)), 0);
  ClearWorkRecord(c.Fields, c.FilterRecord);
  // Yes/no fields ('B') become kind 'O' during editing and start as '?', meaning either value.
  // They are turned back after editing.
  for (FieldDef& f : c.Fields) {
    if (f.IsLabel() || f.Kind != 'B') continue;
    f.Kind = 'O';
    if (f.WorkPos >= 1 && f.WorkPos <= static_cast<int>(c.FilterRecord.size())) {
      c.FilterRecord[static_cast<size_t>(f.WorkPos - 1)] = '?';
    }
  }
  uint8_t key = 0;
  {
    PlacedForm form(FormPlace::kFilter, "");
    const std::vector<uint8_t> before = c.FilterRecord;
    ui::KeySet accept;
    accept.set(kOptionEditAll);
    RunFieldForm(0, c.Fields, before, c.FilterRecord, accept, ui::KeySet(), key, nullptr);
  }
  for (FieldDef& f : c.Fields) {
    if (f.Kind == 'O') f.Kind = 'B';
  }
  // Only F10 switches the filter on. Any other ending key, including kOptionEditAll, switches it
  // off and returns to the saved search order.
  c.FilterActive = key == keys::kF10;
  UpperInput = upper;
  if (c.FilterActive) {
    for (FieldDef& f : c.Fields) {
      if (f.IsLabel() || f.StoreLen <= 0) continue;
      const std::string value = FieldEditText(f, c.FilterRecord);
      // A field filters when it holds something. For a 'B' field that means anything but "?". For
      // a 'C' field it means trimmed text with a non-zero byte. For any other field it means a
      // non-zero stored byte.
      if (f.Kind == 'B') {
        f.FilterOn = value != "?";
      } else if (f.Storage == 'C') {
        f.FilterOn = !TrimmedByKind(f, c.FilterRecord).empty() &&
                     value.find_first_not_of('\0') != std::string::npos;
      } else {
        const auto* p = c.FilterRecord.data() + f.WorkPos - 1;
        f.FilterOn = std::any_of(p, p + f.StoreLen, [](uint8_t b) { return b != 0; });
      }
    }
  } else {
    c.SearchOrder = c.SavedOrder;
    c.LastKey = KeyValue(c, c.SearchOrder, work);
  }
}

// --- Group correction ---------------------------------------------------------------

std::string GroupWorkIndexName(int attempt) {
  // Built from the first four characters of the station id. Attempt 0 gives "r" + station +
  // "$.idx", and attempt 3 gives "r" + station + "$3.idx".
  const std::string station = settings::StationId().substr(0, 4);
  if (attempt == 0) return "r" + station + "$.idx";
  return "r" + station + "$" + std::to_string(attempt) + ".idx";
}

namespace {

// The work index of one group correction: a name no other program of this
// station is using (a name whose file exists is taken), made empty, and
// erased again at the end.
class GroupWorkIndex {
 public:
  // Stops at the first of 1000 names whose file is missing; if every file exists, the last name
  // tried is used. The key holds the order's key plus a six-place record number, capped at 246, so
  // a 20-character key gives 26.
  explicit GroupWorkIndex(int keyLength) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
      name_ = GroupWorkIndexName(attempt);
      if (!platform::FileExists(name_)) break;
    }
    engine::MakeIndex(index_, name_, std::min(keyLength + 6, 246), false);
    made_ = engine::OpOk;
  }
  ~GroupWorkIndex() {
    if (!made_) return;
    engine::CloseIndex(index_);
    platform::DeleteFile(name_);
  }
  bool Made() const { return made_; }
  // The six-place number after the key keeps one key under different records as distinct entries,
  // so Holds matches the exact key and record pair.
  void Add(const std::string& key, int32_t number) {
    std::string text = key + text::FormatNumber("######", number);
    engine::AddKey(index_, number, text);
  }
  bool Holds(const std::string& key, int32_t number) {
    int32_t ref = 0;
    std::string text = key + text::FormatNumber("######", number);
    engine::FindKey(index_, ref, text);
    return engine::OpOk;
  }

 private:
  engine::IndexFile index_;
  std::string name_;
  bool made_ = false;
};

// Whether the list shows the record of an index entry. Under a filter, a
// free-text selection or a key range the record is read (locking off) and
// tested as the list tests it; a record deleted meanwhile is not shown.
bool ListShowsEntry(MaintContext& c, int32_t ref) {
  // With nothing narrowing the list, every entry shows. Otherwise the record is read with locking
  // switched off so the test neither waits nor locks. It is then converted into a cleared work
  // record and judged by RecordPasses.
  if (!c.FilterActive && c.SearchOrder != kFreeTextOrder && c.RangeFrom.empty() &&
      c.RangeTo.empty())
    return true;
  std::vector<uint8_t> record(static_cast<size_t>(std::max<int32_t>(c.RecLen, 0)));
  std::vector<uint8_t> scratch(static_cast<size_t>(std::max<int>(c.WorkLen, 0)), 0);
  const bool locking = engine::LockingEnabled;
  engine::LockingEnabled = false;
  engine::ReadRecord(c.Data, ref, record.data());
  engine::LockingEnabled = locking;
  if (!engine::RecordLive) return false;
  ClearWorkRecord(c.Fields, scratch);
  ListConverter(record.data(), scratch.data());
  return RecordPasses(scratch, ref);
}

}  // namespace

// Corrects records one after another in the current index order, starting at the current one. It
// needs an index and a current record. Records whose correction gave them a new key are noted in
// the work index, so they are not corrected again when that key places them further on.
void GroupCorrect(std::span<uint8_t> work) {
  MaintContext& c = *CurrentContext;
  engine::IndexFile* index = CurrentIndex(c);
  if (!index || c.RecordNo <= 0) return;
  GroupWorkIndex visited(c.Keys[static_cast<size_t>(c.SearchOrder - 1)].Length);
  if (!visited.Made()) return;
  ReadCurrent(c.RecordNo, work);
  for (;;) {
    const std::string savedKey = c.LastKey;
    const int32_t savedNo = c.RecordNo;
    uint8_t key = 0;
    // With a list, the form opens as a correction strip with the store legend; without one, the
    // context's own form is used with no legend.
    if (c.ListWindow[0] != 0) {
      DrawListFirst();
      PlacedForm form(FormPlace::kCorrection, "");
      key = CorrectRecord(work, kStoreLegend, ui::KeySet(), ui::KeySet(), false);
    } else {
      key = CorrectRecord(work, "", ui::KeySet(), ui::KeySet(), false);
    }
    // CorrectRecord also returns Esc on a lock refusal or a deleted record, so those end the group
    // as well.
    if (key == kEsc) break;
    if (c.LastKey != savedKey) visited.Add(c.LastKey, c.RecordNo);
    // The next record in the order that was not corrected under a new key.
    c.LastKey = savedKey;
    c.RecordNo = savedNo;
    int32_t ref = savedNo;
    std::string entry = savedKey;
    // If the record's old entry is gone because its key changed, the search from the old key lands
    // on the next entry at or after it.
    engine::FindKeyForRecord(*index, ref, entry);
    if (engine::OpOk) {
      engine::NextKey(*index, ref, entry);
    } else {
      entry = savedKey;
      engine::SearchKey(*index, ref, entry);
    }
    // Records the list does not show (a filter is in force) are passed over
    // as well as those corrected under a new key.
    bool found = engine::OpOk;
    while (found && (visited.Holds(entry, ref) || !ListShowsEntry(c, ref))) {
      engine::NextKey(*index, ref, entry);
      found = engine::OpOk;
    }
    // Nothing is left, so the index steps back one entry before the message is shown.
    if (!found) {
      engine::PrevKey(*index, ref, entry);
      ui::Prompt("Nincs következö !"_cp, "");
      break;
    }
    c.RecordNo = ref;
    c.LastKey = entry;
    ReadCurrent(c.RecordNo, work);
    // The list marks the next row down, and a rising run of five tones signals each step.
    if (c.ListWindow[0] != 0) {
      ++c.ListRow;
      RedrawList();
      MarkListRow();
      for (int octave = 1; octave <= 5; ++octave) ui::Tone(octave, 1, 20);
    }
  }
}

// --- The main loop -----------------------------------------------------------------

void MaintainRecords() {
  if (!CurrentContext) return;
  MaintContext& c = *CurrentContext;
  // One work record serves every action of the loop, which returns only on Esc or the menu's end
  // choice.
  std::vector<uint8_t> work(static_cast<size_t>(std::max<int>(c.WorkLen, 0)), 0);
  ClearWorkRecord(c.Fields, work);
  ui::KeySet endKeys;
  for (uint8_t k : {kEnter, kEsc, uint8_t('C'), uint8_t('J'), uint8_t('K'), uint8_t('R'),
                    uint8_t('T'), keys::kIns, keys::kDel, kFilterKey}) {
    endKeys.set(k);
  }
  for (;;) {
    SelectContext(c);
    ShowStatusLine();
    uint8_t key = ShowList(work, kMaintLegend, endKeys, nullptr, c.Formatter);
    if (key == 0) {
      // A filter or a free-text selection that nothing passes is switched
      // off, and the whole list comes back.
      if (c.FilterActive || c.SearchOrder == kFreeTextOrder) {
        // LastKey is recomputed under the saved order before SearchOrder changes back to it.
        if (c.SearchOrder == kFreeTextOrder) c.LastKey = KeyValue(c, c.SavedOrder, work);
        c.FilterActive = 0;
        c.ListRow = 0;
        c.SearchOrder = c.SavedOrder;
        lists::AskOnRow("Nincs megfelelö tétel!..."_cp, "");
        continue;
      }
      // The list is empty with nothing narrowing it, so a line menu offers adding records or
      // leaving; any other answer shows the list again.
      int item = 1;
      const uint8_t answer = lists::LineMenu("RrRögzités VvVége"_cp, item);
      if (answer == 'V') return;
      if (answer != 'R') continue;
      key = 'R';
    }
    switch (key) {
      case kEnter:
      case 'J': {
        if (c.ListFirstColumn != 1) {
          c.ListFirstColumn = 1;
          RedrawList();
        }
        // The correction form lives until the end of this case, so it closes before the list is
        // shown again.
        PlacedForm form(FormPlace::kCorrection, "");
        CorrectRecord(work, kStoreLegend, ui::KeySet(), ui::KeySet(), false);
        break;
      }
      case 'C':
        GroupCorrect(work);
        break;
      case 'K':
        SearchByKey(work);
        break;
      case 'R':
        AddRecords(work, kAddLegend, ui::KeySet(), ui::KeySet());
        break;
      case 'T':
      case keys::kDel:
        DeleteCurrent(work);
        break;
      case keys::kIns:
        NewRecord(work, kStoreLegend, ui::KeySet(), ui::KeySet());
        break;
      case kFilterKey:
        EditFilter(work);
        break;
      // Returns with the context still shown.
      case kEsc:
        return;
      default:
        break;
    }
  }
}

}  // namespace maint
