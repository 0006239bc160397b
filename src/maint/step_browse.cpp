// Step-through browsing and the view of one record.
#include "maint/step_browse.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/screen.h"
#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/status.h"
#include "lists/line_menu.h"
#include "maint/field_input.h"
#include "maint/maint_screen.h"
#include "maint/record_forms.h"
#include "maint/record_search.h"
#include "maint/record_store.h"
#include "platform/screen.h"
#include "text/literal.h"
#include "ui/window.h"

namespace maint {

using namespace text::literals;
namespace keys = console::keys;

namespace {

// Byte 27 is the Esc key code, compared with the keys the menus and the field form return.
constexpr uint8_t kEsc = 27;

// A work record of WorkLen bytes (a negative length gives an empty one), cleared with the field
// list so each use starts blank.
std::vector<uint8_t> NewWork(const MaintContext& c) {
  std::vector<uint8_t> w(static_cast<size_t>(std::max<int>(c.WorkLen, 0)), 0);
  ClearWorkRecord(c.Fields, w);
  return w;
}

// The menu of the browsing: key bytes, then the caption. A form of more
// than one page also offers PgUp and PgDn, which turn its pages.
std::string StepMenuText(bool paged) {
  std::string s = "KkKeresés "_cp;
  // Every menu entry puts two key bytes before its caption, like K and k before Keresés; an arrow
  // key has one code, so it appears twice, followed by its glyph byte.
  s += std::string{static_cast<char>(keys::kUp), static_cast<char>(keys::kUp), '\x18'} + " ";
  s += std::string{static_cast<char>(keys::kDown), static_cast<char>(keys::kDown), '\x19'} + " ";
  s += std::string{static_cast<char>(keys::kHome), static_cast<char>(keys::kHome)} + "Home ";
  s += std::string{static_cast<char>(keys::kEnd), static_cast<char>(keys::kEnd)} + "End ";
  // PgUp and PgDn are offered only when FormPages found more than one page.
  if (paged) {
    s += std::string{static_cast<char>(keys::kPgUp), static_cast<char>(keys::kPgUp)} + "PgUp ";
    s += std::string{static_cast<char>(keys::kPgDn), static_cast<char>(keys::kPgDn)} + "PgDn ";
  }
  s += "JjJavitás TtTörlés UuUj VvVissza"_cp;
  return s;
}

// The number of pages the form's labels and fields take in the window.
int FormPages(std::vector<FieldDef>& fields) {
  // SetFieldPages gives each field its Page for the window height; the count is the highest Page,
  // at least 1 (fields on pages 1, 1, 2 give 2).
  SetFieldPages(fields, ui::WindowHeight());
  int pages = 1;
  for (const FieldDef& f : fields) pages = std::max<int>(pages, f.Page);
  return pages;
}

// Shows page of the form with the work record's values.
void ShowPage(MaintContext& c, int page, std::span<const uint8_t> work) {
  DrawPageLabels(c.Fields, page);
  DrawPageFields(c.Fields, page, work);
}

// Makes the entry under the index current: read, drawn on the page shown.
void TakeEntry(MaintContext& c, int32_t ref, const std::string& key, std::span<uint8_t> work,
               int page) {
  // RecordNo and LastKey are set before the read, so StayOnCurrent can later find this entry
  // again; only fields are redrawn, the page's labels stay.
  c.RecordNo = ref;
  c.LastKey = key;
  ReadCurrent(c.RecordNo, work);
  DrawPageFields(c.Fields, page, work);
}

// Puts the index back on the current record after a step that found none.
void StayOnCurrent(MaintContext& c, engine::IndexFile& index) {
  // Copies are passed so the lookup cannot change the context's RecordNo or LastKey; the index is
  // left on their entry, and the next step moves on from there.
  int32_t ref = c.RecordNo;
  std::string key = c.LastKey;
  engine::FindKeyForRecord(index, ref, key);
}

}  // namespace

void EnterSeries() {
  if (!CurrentContext) return;
  MaintContext& c = *CurrentContext;
  std::vector<uint8_t> work = NewWork(c);
  uint8_t key = 0;
  do {
    // F10 stores the record, so the series goes on; any other ending key stops it.
    EnterRecord(key, work, kStoreLegend, ui::KeySet(), ui::KeySet());
  } while (key == keys::kF10);
  DrawPageLabels(c.Fields, 1);
}

void StepBrowse() {
  if (!CurrentContext || !CurrentContext->DataOpen) return;
  MaintContext& c = *CurrentContext;
  // An empty data file gives nothing to search or step through.
  if (engine::UsedRecords(c.Data) == 0) {
    ui::Prompt("Nincs tárolt rekord"_cp, "");
    return;
  }
  std::vector<uint8_t> work = NewWork(c);
  const console::Rect r = console::WindowRect();
  // The menu row is two rows below the window's bottom, capped at 25: a bottom of 20 gives row 22.
  const int menuRow = std::min(r.Bottom + 2, 25);
  ui::SavedRowRef savedRow;
  // The row's contents are saved here and restored when browsing ends.
  ui::ClearRow(menuRow, savedRow, true);
  const int pages = FormPages(c.Fields);
  const std::string menu = StepMenuText(pages > 1);
  bool browsing = true;
  int page = 1;  // the page of the form shown
  // Each pass of this loop starts with a fresh key search; the Keresés key breaks only the inner
  // loop to come back here.
  while (browsing) {
    c.SearchOrder = 1;
    ClearWorkRecord(c.Fields, work);
    DrawPageLabels(c.Fields, 1);
    page = 1;
    // A search that yields no record ends browsing.
    if (!SearchByKey(work)) break;
    // The index is taken after the search, which decides the order of the steps.
    engine::IndexFile* index = CurrentIndex(c);
    if (!index) break;
    DrawPageFields(c.Fields, 1, work);
    // item lives outside the key loop so the menu keeps its highlighted choice between keys.
    int item = 1;
    for (;;) {
      const uint8_t key = lists::LineMenu(menu, item);
      int32_t ref = 0;
      std::string entry;
      if (key == 'K') break;
      if (key == 'V' || key == kEsc) {
        browsing = false;
        break;
      }
      switch (key) {
        case keys::kUp:
        case '8':
          engine::PrevKey(*index, ref, entry);
          // After a failed step the index is put back on the shown record; continue keeps browsing
          // and leaves the shown record as it is.
          if (!engine::OpOk) {
            StayOnCurrent(c, *index);
            ui::Prompt("Nincs elözö"_cp, "");
            continue;
          }
          TakeEntry(c, ref, entry, work, page);
          break;
        case keys::kDown:
        case '2':
          engine::NextKey(*index, ref, entry);
          if (!engine::OpOk) {
            StayOnCurrent(c, *index);
            ui::Prompt("Nincs következö !"_cp, "");
            continue;
          }
          TakeEntry(c, ref, entry, work, page);
          break;
        case keys::kHome:
        case '7':
        case keys::kEnd:
        case '1':
          // Clearing the key position makes NextKey give the first entry (Home) and PrevKey the
          // last (End).
          engine::ClearKey(*index);
          if (key == keys::kHome || key == '7') {
            engine::NextKey(*index, ref, entry);
          } else {
            engine::PrevKey(*index, ref, entry);
          }
          if (engine::OpOk) TakeEntry(c, ref, entry, work, page);
          break;
        case keys::kPgUp:
        case keys::kPgDn:
          // Turning past either end is ignored: on page 2 of 2 PgDn does nothing.
          if (key == keys::kPgDn && page < pages) ShowPage(c, ++page, work);
          if (key == keys::kPgUp && page > 1) ShowPage(c, --page, work);
          break;
        case 'J':
          CorrectRecord(work, kStoreLegend, ui::KeySet(), ui::KeySet(), false);
          // The form ends on the page it was left on: the browsing shows its own.
          ShowPage(c, page, work);
          break;
        case 'T':
          // A result of 1 is the first of the answer keys "IN".
          if (ui::Prompt("Biztosan törölni akar ? "_cp, "IN") == 1) {
            RemoveRecord(work, true);
            ShowStatusLine();
            // Deleting the last stored record leaves nothing to show, so browsing ends.
            if (engine::UsedRecords(c.Data) == 0) {
              browsing = false;
            } else {
              DrawPageFields(c.Fields, page, work);
            }
          }
          break;
        case 'U': {
          uint8_t ended = 0;
          // The new record is entered in the same work buffer, so the index is put back on the
          // shown record and that record is read again before page 1 is drawn.
          EnterRecord(ended, work, kStoreLegend, ui::KeySet(), ui::KeySet());
          StayOnCurrent(c, *index);
          ReadCurrent(c.RecordNo, work);
          page = 1;
          ShowPage(c, page, work);
          break;
        }
        default:
          break;
      }
      // Only a deletion that emptied the file gets here with browsing false.
      if (!browsing) break;
    }
  }
  ui::RestoreRow(savedRow, true);
}

// item keeps the highlighted choice between rounds; keys other than R, K, V and Esc just show the
// menu again.
void BrowseMenu() {
  int item = 1;
  for (;;) {
    const uint8_t key = lists::LineMenu("RrRögzités KkKeresés VvVége"_cp, item);
    if (key == 'V' || key == kEsc) return;
    if (key == 'R') EnterSeries();
    if (key == 'K') StepBrowse();
  }
}

uint8_t ViewRecord(std::span<const uint8_t> work, std::string_view caption, ui::KeySet accept) {
  // With no current context there is no form to show, so the view answers as if Esc were pressed.
  if (!CurrentContext) return kEsc;
  MaintContext& c = *CurrentContext;
  std::vector<uint8_t> copy(work.begin(), work.end());
  uint8_t key = 0;
  {
    PlacedForm form(FormPlace::kCorrection, "");
    ui::SavedRowRef captionRow;
    if (!caption.empty()) {
      const console::Rect r = console::WindowRect();
      // On the form's bottom frame line: the row below it carries the view's
      // menu.
      const int row = std::min(r.Bottom + 1, 25);
      ui::SaveRow(row, captionRow, true);
      ui::WriteCentred(r.Left - 1, r.Right + 1, row, caption, platform::GetTextAttr());
    }
    // F9 and Esc always end the view; the caller's accept set adds the other ending keys.
    ui::KeySet cancel;
    cancel.set(keys::kF9);
    cancel.set(kEsc);
    RunFieldForm(0, c.Fields, work, copy, accept, cancel, key, MaintFormHook);
    // The index goes back to the current record's key, so stepping after the view goes on from
    // there.
    if (engine::IndexFile* index = CurrentIndex(c)) StayOnCurrent(c, *index);
    ui::RestoreRow(captionRow, true);
  }
  return key;
}

}  // namespace maint
