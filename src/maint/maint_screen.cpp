// The record screen's state and its list: which context is current, where
// its text window is, the list run over the current index, and deleting the
// highlighted record.
#include "maint/maint_screen.h"

#include <algorithm>
#include <string>

#include "console/screen.h"
#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/locking.h"
#include "engine/status.h"
#include "lists/line_menu.h"
#include "lists/record_list.h"
#include "maint/record_store.h"
#include "platform/screen.h"
#include "text/literal.h"
#include "ui/colours.h"

namespace maint {

using namespace text::literals;

bool StatusShown = true;
const std::string kMaintLegend = "Rögzit Javit Ins-új Töröl Keres Csop.jav F7-Szürö Esc-ki"_cp;
const std::string kStoreLegend = "F10-tárolás Esc-kilépés"_cp;
const std::string kAddLegend = "F10-tárolás Esc-rögzités_vége"_cp;

void ResetMaintScreen() {
  StatusShown = true;
  lists::ResetRecordLists();
}

namespace {

// A negative WorkLen counts as 0, so the spans built from it never get a huge size from the cast:
// WorkLen -5 gives 0 bytes.
size_t WorkSize(const MaintContext& c) { return static_cast<size_t>(std::max<int>(c.WorkLen, 0)); }

// The list engine's views of the context's procedures (one list runs at a
// time, always over CurrentContext).
void LoadItem(const void* fileRecord, void* item) {
  // The list engine hands over untyped buffers. Their sizes come from whichever context is
  // current: RecLen for the file record and WorkLen for the item. So CurrentContext must not
  // change while a list runs.
  const MaintContext& c = *CurrentContext;
  LoadFromFileRecord(c.Fields,
                     std::span(static_cast<const uint8_t*>(fileRecord), static_cast<size_t>(c.RecLen)),
                     std::span(static_cast<uint8_t*>(item), WorkSize(c)));
}
void StoreItem(const void* item, void* fileRecord) {
  const MaintContext& c = *CurrentContext;
  StoreToFileRecord(c.Fields, std::span(static_cast<const uint8_t*>(item), WorkSize(c)),
                    std::span(static_cast<uint8_t*>(fileRecord), static_cast<size_t>(c.RecLen)));
}
// The key an index of CurrentContext holds for a list item (a work record).
bool ItemKey(const void* item, const engine::IndexFile& index, std::string& key) {
  // The index is matched by address among the context's first KeyCount indexes, with k counted
  // from 1. The normalised key is cut to that key's Length, so a Length of 8 keeps 8 characters.
  // An index of another context gives false and leaves key untouched.
  if (!CurrentContext) return false;
  const MaintContext& c = *CurrentContext;
  for (int k = 1; k <= c.KeyCount; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    if (&c.Indexes[i] != &index) continue;
    const std::span work(static_cast<const uint8_t*>(item), WorkSize(c));
    key = engine::NormaliseKey(KeyValue(c, k, work)).substr(0, static_cast<size_t>(c.Keys[i].Length));
    return true;
  }
  return false;
}
bool PassesItem(void* item, int32_t itemNo) {
  return RecordPasses(std::span(static_cast<const uint8_t*>(item), WorkSize(*CurrentContext)),
                      itemNo);
}
// The formatter works on an int column, but the list keeps an int16_t. The result is clamped so it
// cannot wrap: -3 becomes 0 and 40000 becomes 32767. A null Formatter falls back to
// FormatListLine.
void FormatItem(std::string& line, int lineNo, int16_t& firstColumn, void* item, int32_t itemNo) {
  int first = firstColumn;
  const LineFormatter f = CurrentContext->Formatter ? CurrentContext->Formatter : FormatListLine;
  f(line, lineNo, first, static_cast<const uint8_t*>(item), itemNo);
  firstColumn = static_cast<int16_t>(std::clamp(first, 0, 32767));
}

// A record held by another station is refused with a prompt before any question is asked.
// Otherwise only the first of the answers "IN" counts as yes.
bool AskDelete(std::string_view question, MaintContext& c) {
  if (engine::RecordLockedByOther(c.Data, c.RecordNo)) {
    ui::Prompt("Foglalt a rekord!"_cp, "");
    return false;
  }
  return lists::AskOnRow(question, "IN") == 1;
}

// Before a deletion: waits while another station's change holds the
// header; left with Esc, nothing is deleted and the user is told so.
bool HeaderFreeForDelete(MaintContext& c) {
  if (engine::WaitForHeaderUnlessEsc(c.Data)) return true;
  ui::Prompt("Foglalt a file! A törlés elmaradt."_cp, "");
  return false;
}

}  // namespace

// A ListWindow[0] of 0 means there is no list window. The text window lies one cell inside the
// frame corners: corners (10,5,50,20) give (11,6,49,19).
void SelectContext(MaintContext& context) {
  CurrentContext = &context;
  if (context.ListWindow[0] == 0) {
    SelectContextForm(context);
    return;
  }
  const auto& w = context.ListWindow;
  console::SetTextWindow(w[0] + 1, w[1] + 1, w[2] - 1, w[3] - 1);
}

// Each side is kept at 1 or more, so an all-zero FormWindow still gives a valid window (1,1,1,1).
void SelectContextForm(MaintContext& context) {
  CurrentContext = &context;
  const auto& w = context.FormWindow;
  console::SetTextWindow(std::max(w[0] + 1, 1), std::max(w[1] + 1, 1), std::max(w[2] - 1, 1),
                         std::max(w[3] - 1, 1));
}

uint8_t ShowList(std::span<uint8_t> work, std::string_view legend, const ui::KeySet& endKeys,
                 bool (*filter)(void* item, int32_t itemNo), LineFormatter formatter) {
  // Returns 0 without drawing when there is no context or its data file is closed. Formatter is
  // set before the size check, so a buffer that is too small still changes it.
  if (!CurrentContext || !CurrentContext->DataOpen) return 0;
  MaintContext& c = *CurrentContext;
  c.Formatter = formatter ? formatter : FormatListLine;
  if (work.size() < WorkSize(c)) return 0;
  // Both hooks read CurrentContext, so they must be installed before ListRecords calls them.
  lists::SetFileRecordForms(LoadItem, StoreItem);
  lists::SetItemKeyReader(ItemKey);
  // current and key go in as the starting point and come back as the highlighted record. They are
  // written back so the next ShowList starts where this one ended.
  int32_t current = c.RecordNo;
  std::string key = c.LastKey;
  uint8_t last = 0;
  lists::ListRecords(c.Data, CurrentIndex(c), c.RangeFrom, c.RangeTo, c.ListHeaderCount,
                     c.ListFirstColumn, c.ListRow, current, key, work.data(), legend, endKeys,
                     last, ui::FrameSetOf(c.FrameStyle), filter ? filter : PassesItem, FormatItem,
                     ListConverter, FilterUsesUnstoredField);
  c.RecordNo = current;
  c.LastKey = key;
  // Esc (27) and 0 leave work as it was. Any other end key reloads work with the highlighted
  // record.
  if (last != 27 && last != 0 && c.RecordNo > 0) ReadCurrent(c.RecordNo, work);
  return last;
}

// Steps in order: a current record must exist, then the question (with the lock check), then the
// header wait, then removal. The status line is redrawn only when removal was attempted.
bool DeleteCurrent(std::span<uint8_t> work) {
  if (!CurrentContext || CurrentContext->RecordNo <= 0) return false;
  MaintContext& c = *CurrentContext;
  if (!AskDelete("Biztosan törölni akart? I/N : "_cp, c)) return false;
  if (!HeaderFreeForDelete(c)) return false;
  const bool removed = RemoveRecord(work, true);
  ShowStatusLine();
  return removed;
}

bool DeleteAsked(std::span<uint8_t> work, bool ask) {
  if (!CurrentContext || CurrentContext->RecordNo <= 0) return false;
  MaintContext& c = *CurrentContext;
  if (ask) {
    if (!AskDelete("Biztosan törölni akar <I/N> ? "_cp, c)) return false;
  } else if (engine::RecordLockedByOther(c.Data, c.RecordNo)) {
    ui::Prompt("Foglalt a rekord!"_cp, "");
    return false;
  }
  if (!HeaderFreeForDelete(c)) return false;
  const bool removed = RemoveRecord(work, true);
  ShowStatusLine();
  return removed;
}

}  // namespace maint
