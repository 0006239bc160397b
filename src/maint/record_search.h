// Finding a record of CurrentContext: by a search order (a key, or a field
// searched by scanning), by record number, or by a pattern matched against
// one field of every record (record_scan.h).
//
// Search orders: order k = 1 .. KeyCount searches key k's index; order
// KeyCount + j scans the field ScanOrder[j - 1]. The words of OrderNames
// name the orders in order number. Order 999 marks a free-text selection:
// a scan field that the data file does not store cannot be scanned, and
// the typed text is left in LastKey (and FreeText, with the field in
// FreeTextField) for the record list to select by: while order 999 is
// current the list shows the records whose field's edit text contains it
// (RecordPasses, compared folded as a pattern is), in record-number order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "maint/fields.h"

namespace maint {

// The order of a free-text selection.
inline constexpr int16_t kFreeTextOrder = 999;

// With OrderNames set, offers its words as a one-line menu (each word's
// keys its first letter as written and upper-cased) with the current order
// preselected, and makes the chosen one current; false on Esc. Without
// OrderNames the current order stays and the answer is true.
bool ChooseSearchOrder();

// The search form of the current order: one box for each part field of
// the key (or for the scan field), labelled with the field names (or the
// order's name), in a window of frame style 2 across the bottom rows of the
// list window (or of the form window). Alt+M starts the form again from
// the values it began with. On Esc the work record is put back as it was
// and the answer is false. A key order sets LastKey from the typed values
// (found: true). A scan order scans for the typed value and offers the hits
// (the search file when it holds the field, else the data file); a chosen
// hit becomes the current record, loaded into the work record, and the
// order returns to 1. A scan field that is not stored selects order 999
// with the typed text in LastKey.
bool SearchForm(std::span<uint8_t> work);

// Search by key: when the file has records and the order was chosen, the
// search form; then the current index is positioned on LastKey (on the
// record itself when the search chose one). A key that is not there shows
// "Nincs ilyen kulcs!" and lands on the next higher key (the first one
// when none is higher). The record reached is read (ReadCurrent) and the
// order becomes the saved order. true when a record was reached.
bool SearchByKey(std::span<uint8_t> work);

// Search by record number: a one-field form "Sorszám"; a number outside
// 1 .. FileLength - 1 or a free record gives "Nincs ilyen!"; a live record
// is loaded, LastKey rebuilt and the current index positioned on it ("Nincs
// ilyen !" when its key is missing from the index). true when a record was
// loaded.
bool SearchByNumber(std::span<uint8_t> work);

// The search form's field list for an order (exposed for tests): copies of
// the key's part fields (or of the scan field) at column 1, rows 1, 2, ...
// with their labels.
std::vector<FieldDef> SearchFormFields(const MaintContext& context, int order);

// The pattern a scan order searches for, made from the search form's field
// (see SearchForm): the trimmed edit text, for numbers of E, I or R storage
// laid into the field's picture and followed by the byte 255, the storage
// letter and the picture with "#" turned to "@".
std::string ScanPatternOf(const FieldDef& field, std::span<const uint8_t> work);

}  // namespace maint
