// The record browse and edit screen: the records of CurrentContext's data
// file in a scrolling list (lists/record_list.h) in the order of the current
// key, with a legend of what can be done with them; correcting the
// highlighted record, entering new ones, deleting, searching, correcting a
// whole group one after the other, and a filter over field values.
//
// A context is hidden until ShowMaintScreen and shown until HideMaintScreen;
// screens nest (showing a second context remembers the first in its
// PreviousContext). Changes go through record_store.h, which keeps the data
// file, the indexes and the search file in step and tells the host through
// the context's EventHook (event 100).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "maint/fields.h"
#include "ui/dialog.h"

namespace maint {

// The status of the current context is shown (on at start-up).
extern bool StatusShown;
// The legend of the main loop's list, and the legends of its forms.
extern const std::string kMaintLegend;
extern const std::string kStoreLegend;   // "F10-tárolás Esc-kilépés"
extern const std::string kAddLegend;     // "F10-tárolás Esc-rögzités_vége"
// The filter's key in the main loop (F7), among the list's end keys.
inline constexpr uint8_t kFilterKey = 193;
// A legend whose last byte is this asks CorrectRecord for no lock.
inline constexpr uint8_t kNoLockMark = 250;

// Makes the context current (remembering the previous one). With a list
// window: the window is made and drawn at the ListWindow corners (frame
// style FrameStyle, title FormTitle, frame and title in the low-intensity
// form of the current attribute, text in the current attribute), and
// ListFirstColumn, ListRow and FilterActive are cleared. Without one: the
// form window is opened at FormWindow and the status line shown (a filter
// left from the list is not in force there: FilterActive is cleared too).
void ShowMaintScreen(MaintContext& context);
// Disposes of the list window or closes the form window; PreviousContext
// becomes current (or none).
void HideMaintScreen();
// Makes the context current with the text window inside its list window
// (or its form window when it has no list window); SelectContextForm always
// takes the form window.
void SelectContext(MaintContext& context);
void SelectContextForm(MaintContext& context);

// The list of CurrentContext in its list window (see the file comment of
// lists/record_list.h): the current index between RangeFrom and RangeTo,
// starting at RecordNo / LastKey in row ListRow, shifted by ListFirstColumn.
// filter null: RecordPasses; formatter null: FormatListLine (the one used
// becomes the context's Formatter). Unless it ended with Esc or with no key
// (0, nothing to show), the highlighted record is read into the record
// buffer. Returns the key that ended it.
uint8_t ShowList(std::span<uint8_t> work, std::string_view legend, const ui::KeySet& endKeys,
                 bool (*filter)(void* item, int32_t itemNo), LineFormatter formatter);

// The main loop over CurrentContext (shown with ShowMaintScreen): the list
// with the legend kMaintLegend and the keys Enter, Esc, C, J, K, R, T, Ins,
// Del and F7; returns when the user leaves with Esc.
void MaintainRecords();

// Deletes the current record (RecordNo, image in work) after asking "Biztosan
// törölni akart? I/N : " on the row below the window; a record another
// station holds gives "Foglalt a rekord!" and is left alone. Afterwards the
// status line is shown again. Returns whether the record was removed.
bool DeleteCurrent(std::span<uint8_t> work);
// The same with the question "Biztosan törölni akar <I/N> ? ", asked only
// when ask is set.
bool DeleteAsked(std::span<uint8_t> work, bool ask);

// Whether the record passes the list's filter: record number 0 never does;
// with FilterActive every field with FilterOn must match its value in
// FilterRecord (texts upper-cased and trimmed; a filter text with "?" is
// compared position by position over its length, "?" matching anything,
// one without must occur anywhere in the record's text; a kind D filter of
// zeros matches an empty date; numbers of 'E', 'I', 'R' storage must be
// equal when the filter's is not 0); without a filter the record's key in
// the current order must lie in RangeFrom..RangeTo (each over its length).
// Under a free-text selection (order 999, record_search.h) the selected
// field's edit text must also contain FreeText.
bool RecordPasses(std::span<const uint8_t> work, int32_t recordNo);
// Whether the filter looks at a field the data file does not store (its
// value then comes only from the record converter's hook): FilterActive and
// some field with FilterOn and FilePos 0 has a value that is not empty; or
// a free-text selection is in force (its field is never stored).
bool FilterUsesUnstoredField();

// The default line of the record list (fields.h LineFormatter): -1 gives
// 255 blanks, lines 1..9 with a ListHeaders text that text, other lines the
// record's columns (ColumnTable), with the form's first label laid under it
// for a strip form, cut from firstColumn on (see the .cpp for the rules).
void FormatListLine(std::string& line, int lineNumber, int& firstColumn, const uint8_t* item,
                    int32_t itemNo);
// The record count (and "!" under a filter) and the data file's name on the
// top frame row of the current window.
void ShowStatusLine();
// Swaps the colours of the current record's row in the list window.
void MarkListRow();
// The list's record converter: the file record loaded into the work record
// with locking switched off, then the context's RecordHook.
void ListConverter(void* fileRecord, void* work);

// The name of the file the shown name of a data file is made from: the
// text written at the right of the status line ("" for files never shown).
std::string StatusFileName(std::string_view dataFileName);

// The module's globals back to their start-up values (tests).
void ResetMaintScreen();

}  // namespace maint
