// The list screen over the records of a data file, in the order of an index
// and between two key prefixes, or in record-number order without an index.
//
// The list reads only what the rows it shows need: a page costs about one
// index search and one record read per row (plus the items the key range or
// the filter hides on the way), whatever the size of the file.
//
// Other stations may add, correct and delete records while the list is
// shown. Every movement reads the file as it is then: an item whose record
// was deleted, or whose index entry went away, is skipped; a step from a row
// whose item has gone on goes on from its place in the index. Rows already
// shown are not read again until they scroll away or the shift changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/data_file.h"
#include "engine/index_page.h"
#include "lists/list_screen.h"

namespace lists {

// Turns a file record (read from the data file) into the item the caller
// lists, filling what the file does not store.
using RecordConverter = void (*)(void* fileRecord, void* item);
// Whether the caller's line filter needs what only the converter fills in.
using FilterQuery = bool (*)();

// The two plain forms of a record when a converter is used: the stored
// fields copied from a file record into the item, and from the item into a
// file record. The record maintenance layer installs its own; by default the
// item is taken to be the file record itself (RecLen bytes are copied).
using FileRecordLoader = void (*)(const void* fileRecord, void* item);
using FileRecordStorer = void (*)(const void* item, void* fileRecord);
void SetFileRecordForms(FileRecordLoader load, FileRecordStorer store);

// The key the index holds for an item read from the data file (the plain
// form when a converter is used, else the file record), in the index's form
// (engine::NormaliseKey, cut to its key length); false when the caller
// cannot tell for that index. With a reader installed, an entry whose record
// reads with another key is not shown: a correction changes the record's
// keys in their indexes before it writes the record, so for a moment an
// index holds the new key of a record that still reads as before, and the
// old image would stand at the new key's place. The record maintenance
// layer installs its own; by default there is none.
using ItemKeyReader = bool (*)(const void* item, const engine::IndexFile& index, std::string& key);
void SetItemKeyReader(ItemKeyReader reader);

// The record list's steps over the index as a hook hears them (tests keep a
// trace of them beside another station's, to be shown when rows come out of
// order; none by default): step is "next", "prev" (an index step: a = OpOk,
// b = the path's change count), "pending" (the entry after a lost one taken
// as the step: b = the path's count), "locate" (an entry looked up again:
// ref and key as found, a = the record number looked for, b = the count),
// "read" (a record read for the entry: a = live, b = its first four
// bytes) and "count" (the index's change count read after it: a = the count
// or 0xFFFFFFFF when another station's change was under way, b = the path's
// count).
using ListStepHook = void (*)(const char* step, int32_t ref, const std::string& key, uint32_t a,
                              uint32_t b);
void SetListStepHook(ListStepHook hook);

// The list screen over data, walked in the order of index (null: record
// numbers in order, deleted slots skipped). rangeFrom and rangeTo limit the
// listed keys by their first length(range) characters (empty: no limit);
// they are compared in the index's form of keys (upper-cased). record is the
// item buffer: the file record (RecLen bytes) without a converter, else the
// converter's item. Without a converter every item is read straight into
// it; with one, the item is loaded in its plain form, filtered, and
// converted when it is shown (or before the filter, when
// unstoredFilterQuery answers true; it is asked once). Locking is switched
// off for the run and put back after it. See list_screen.h for the rest.
void ListRecords(engine::DataFile& data, engine::IndexFile* index, std::string rangeFrom,
                 std::string rangeTo, int headerLines, int16_t& firstColumn, int16_t& highRow,
                 int32_t& currentItem, std::string& currentKey, void* record,
                 std::string_view legend, const ui::KeySet& endKeys, uint8_t& lastKey,
                 const ui::FrameSet& frameSet, LineFilter filter, LineFormatter formatter,
                 RecordConverter converter, FilterQuery unstoredFilterQuery);

// Back to the default record forms, no key reader and no step hook (tests).
void ResetRecordLists();

}  // namespace lists
