// The field model of the record maintenance screens: one FieldDef per field
// of a data file's form (and per screen label), the maintenance context that
// a parameter section is turned into (param_file.h opens it), and the
// conversions between the three byte layouts of one record.
//
// Field list. A context's fields live in MaintContext::Fields in creation
// order; a field's number is its position there counted from 1, and every
// number a parameter section uses (key parts, scan orders, tab targets,
// repeat ranges) counts this way (FieldByNumber). Labels follow the fields
// in the same list (number Labels and on), except in repair mode, where
// each field's label stands right after it. The list is built once by
// OpenMaintContext and never changes while the context is open, so
// pointers to its FieldDefs stay valid until FreeFieldList or the context's
// end.
//
// Record layouts (all byte buffers, numbers little-endian):
//   work record  every FieldDef's StoreLen bytes one after another in list
//                order: WorkPos is 1 for the first field, then the previous
//                WorkPos + StoreLen; its length is WorkLen.
//   file record  RecLen bytes as the data file stores them; a field with
//                FilePos > 0 takes StoreLen bytes at FilePos (1-based), the
//                other bytes belong to no field.
//   search record the fields with InSearchFile, Width bytes each, in list
//                order (SearchPos from 1); its length is SearchLen.
// Storage of a field's value in the work record:
//   'C'  Width characters: text padded by kind (see FieldDef::Kind); numbers
//        as Width digits, read as an integer scaled by 10^-Decimals
//   'E'  a 10-byte extended real (sign, 15-bit exponent, 64-bit mantissa)
//   'I'  a 16-bit signed integer
//   'R'  an 8-byte double
//
// Bounds. Records handed to the conversions are spans; a field whose bytes
// would lie (partly) outside a record is copied only as far as the record
// reaches, so a parameter section that does not fit its data file never
// reads or writes outside a buffer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_file.h"
#include "engine/index_page.h"
#include "ui/dialog.h"
#include "ui/window.h"

namespace maint {

// The number of repeat-group nesting levels a field records.
inline constexpr int kRepeatLevels = 5;
// Keys of a context, parts of a key, scan orders.
inline constexpr int kMaxKeys = 3;
inline constexpr int kMaxKeyParts = 6;
inline constexpr int kMaxScanOrders = 6;
// Index keys are cut to this many characters.
inline constexpr int kMaxKeyText = 246;
// Limits that keep a damaged or hostile section from building a list no
// form could show: at most this many FieldDefs, and a work record of at most
// 32767 bytes (its positions are 16-bit); fields beyond them are not made.
inline constexpr int kMaxFieldDefs = 10000;
inline constexpr int kMaxWorkLen = 32767;

// One field of a form, or one screen label. The Region's corners hold the
// field's input box on one row: x1 = Column, y1 = y2 = Row, x2 = x1 +
// display width - 1 (display width: the picture's length when the field has
// one, else Width; a 'C' field with Decimals > 0 shows Decimals characters
// of its longer value, an 'S' field with Decimals > 0 one more than Width for
// the decimal point).
struct FieldDef : ui::Region {
  std::string Name;       // as written in the section (empty for labels)
  std::string LabelText;  // the text of a label (empty for fields)
  // Kind of value: 'B' yes/no held as "I" (Igen) or "N" (Nem); 'C' text,
  // blank-padded on the right; 'D' date text, blank-padded; 'N' digit code,
  // padded with "0" on the right; 'S' number of Width digits with leading
  // zeros, Decimals implied decimal places and, with SignFlag, a sign
  // position at the end. Labels have kind 0.
  char Kind = 0;
  char Storage = 'C';     // 'C', 'E', 'I' or 'R' (see the file comment)
  int16_t Width = 0;      // characters of the value (0..255)
  int16_t Decimals = 0;   // implied decimals; kind 'C': visible width if > 0
  uint8_t SignFlag = 0;   // the value carries a sign position
  std::string Picture;    // display picture (text/picture.h), at most 80
  int16_t WorkPos = 0;    // 1-based offset in the work record
  int16_t FilePos = 0;    // 1-based offset in the file record, 0 = not stored
  int16_t StoreLen = 0;   // bytes in the work record: C Width, E 10, I 2, R 8
  int16_t Column = 0;     // screen column of the input box, 0 = not shown
  int16_t Row = 0;        // form row, counted over all pages
  int16_t LabelEnd = 0;   // Column + length of LabelText (a field's: Column)
  int16_t PageRow = 0;    // row within its page (set when a page is drawn)
  // 0 typed input; 1 shown, not editable; other values: the host's event
  // hook does the input, with this value as the event code.
  int16_t InputMode = 0;
  int16_t InputArg = 0;   // second number of the input option, for the host
  int16_t Page = 0;       // form page (set when a page is drawn)
  uint8_t FilterOn = 0;   // the value takes part in the list filter
  uint8_t Mandatory = 0;  // the record cannot be stored while this is empty
  std::string HelpText;   // help line shown while the field is edited
  uint8_t Upper = 0;      // text forced to upper case
  uint8_t InSearchFile = 0;  // part of the search record
  int16_t SearchPos = 0;  // 1-based offset in the search record
  int16_t TabTarget = 0;  // number of the field Tab jumps to
  int16_t ElementNo = 0;  // running element number of a repeated field
  std::array<uint8_t, kRepeatLevels> RepeatIndex{};  // repetition per level

  bool IsLabel() const { return Kind == 0; }
};

// One key of the data file: the concatenated values of up to six fields.
struct KeyDef {
  int16_t Length = 0;      // key length of the index
  int16_t Duplicates = 0;  // handed to the index as given (0: unique keys)
  int16_t PartCount = 0;   // 0..6
  std::array<int16_t, kMaxKeyParts> Parts{};  // field numbers
};

// One column of the record list: the field it shows (none when its name
// was not found), its picture and its start column in the list line.
struct ListColumn {
  const FieldDef* Field = nullptr;
  std::string Picture;
  int16_t StartColumn = 0;
};

// The host's procedure for the events of the entry form and the record
// screens: (mode, event code, var current field, key set, var key, var
// redraw flag, record before editing, work record). At event 100 (a record
// was added, corrected or deleted) current is null and the context is
// CurrentContext.
using EventHook = void (*)(uint8_t mode, int16_t event, FieldDef*& current,
                           const ui::KeySet& keys, uint8_t& key, bool& redraw,
                           std::span<const uint8_t> before, std::span<uint8_t> work);
// Called with the work record after each record is read from the file.
using RecordHook = void (*)(std::span<uint8_t> work);
// Turns a record into a line of the record list: (out line, line number,
// var first column, item buffer, item number). Null: the record screens'
// default.
using LineFormatter = void (*)(std::string& line, int lineNumber, int& firstColumn,
                               const uint8_t* item, int32_t itemNo);

struct FormWindowState;  // field_input.h

// Everything one maintenance screen needs. It holds its open files in place
// (the engine's open-file table points at them), so it is neither copied
// nor moved: a host keeps it where it made it (for example behind a
// std::unique_ptr) while its files are open.
class MaintContext {
 public:
  MaintContext() = default;
  MaintContext(const MaintContext&) = delete;
  MaintContext& operator=(const MaintContext&) = delete;

  std::vector<FieldDef> Fields;
  int Labels = 0;           // number of the first label of the list, 0 = none
  uint8_t ShowStatus = 0;   // record count and file name on the top line

  // --- The data file block.
  engine::DataFile Data;
  std::array<engine::IndexFile, kMaxKeys> Indexes;  // index of key k at k - 1
  engine::DataFile Search;  // the search file (".LDX")
  bool DataOpen = false;
  std::array<bool, kMaxKeys> IndexOpen{};
  bool SearchOpen = false;
  std::string DataName;     // base name of the data file (word 2 of the open)
  std::array<std::string, kMaxKeys> IndexNames;  // with extension, as opened
  int32_t RecLen = 0;
  int16_t SearchLen = 0;
  std::array<KeyDef, kMaxKeys> Keys{};
  int16_t KeyCount = 0;
  int16_t SearchOrder = 0;  // current search order, 1-based (keys first)
  int16_t SavedOrder = 0;
  int32_t RecordNo = 0;     // current record number
  std::string LastKey;      // key text of the current record in the current order
  // The free-text selection of order 999: the field (number) that the data
  // file does not store, and the text its edit text must contain.
  int16_t FreeTextField = 0;
  std::string FreeText;
  std::vector<uint8_t> Record;  // record buffer of RecLen bytes
  std::array<int16_t, kMaxScanOrders> ScanOrder{};  // field numbers, 0 = none
  int16_t ScanCount = 0;
  std::string OrderNames;   // blank-separated names of the search orders

  // --- The entry form.
  std::string FormTitle;
  int16_t FrameStyle = 0;
  std::array<int16_t, 4> FormWindow{};  // x1, y1, x2, y2
  int16_t WorkLen = 0;

  // --- The record list.
  std::array<int16_t, 4> ListWindow{};  // x1 = 0: no list window of its own
  std::string ListColumns;   // field names of the list columns (words)
  std::string ListPictures;  // one picture per column (words)
  std::array<std::string, 9> ListHeaders;  // fixed top lines 1..9
  int16_t ListHeaderCount = 0;
  std::vector<ListColumn> ColumnTable;
  std::vector<uint8_t> ListWork;  // work record buffer for the list

  // --- The shown screen (maint_screen.h).
  MaintContext* PreviousContext = nullptr;  // current before ShowMaintScreen
  std::unique_ptr<ui::Window> ListWindowObject;  // the list's window while shown
  // The form window while open (its type belongs to the entry form, which
  // stands above this header).
  std::shared_ptr<FormWindowState> FormState;
  int16_t ListFirstColumn = 0;  // the list's horizontal shift, kept between runs
  int16_t ListRow = 0;          // the current record's row in the list (26: last)
  uint8_t FilterActive = 0;     // a filter is in force
  std::vector<uint8_t> FilterRecord;  // the filter values (a work record)
  std::string RangeFrom, RangeTo;     // key range of the list (set by the host)

  EventHook Event = nullptr;
  RecordHook OnRecord = nullptr;
  LineFormatter Formatter = nullptr;
  std::string SourceName;    // parameter name, "/" + section when one was given
};

// The context all maintenance operations work on (none: null).
extern MaintContext* CurrentContext;
// Set by a host that offers general record repair (cleared at start-up).
extern bool RepairMode;
// List columns padded to fixed positions (on at start-up).
extern bool FixedColumns;
// No row colour mark in list lines (off at start-up).
extern bool HideRowMark;

// The field with number n (1-based) of the context's list; null when n is
// outside the list. The forms without a context use CurrentContext.
FieldDef* FieldByNumber(MaintContext& context, int n);
FieldDef* FieldByNumber(int n);
// The number of a field of the context's list (0 when it is not one).
int FieldNumber(const MaintContext& context, const FieldDef* field);

// Folds a name for comparing: ASCII letters upper-cased and the accented
// vowels of code page 852 replaced by the plain capital vowel (á â ä -> A,
// é ë -> E, í î -> I, ó ô ö ő -> O, ú ü ű -> U, the capitals likewise).
std::string FoldFieldName(std::string_view name);
// The number of the first field whose folded name equals the folded name;
// an unknown name shows name + " mezőnév nincs!" and gives 0. Without a
// context: CurrentContext.
int FieldByName(const MaintContext& context, std::string_view name);
int FieldByName(std::string_view name);
// The first field whose name equals name exactly; a missing name shows
// "Mezőnév nincs" / name and gives null.
FieldDef* FieldByExactName(MaintContext& context, std::string_view name);

// Page and PageRow of every FieldDef for forms whose inside is pageHeight
// rows: Page = (Row - 1) div pageHeight + 1, PageRow = (Row - 1) mod
// pageHeight + 1 (a height below 1 counts as 1).
void SetFieldPages(std::vector<FieldDef>& fields, int pageHeight);

// The sum of StoreLen over the list.
int WorkLength(const std::vector<FieldDef>& fields);

// Every field with FilePos > 0 from the work record into the file record.
void StoreToFileRecord(const std::vector<FieldDef>& fields, std::span<const uint8_t> work,
                       std::span<uint8_t> file);
// Every field with FilePos > 0 from the file record into the work record;
// a field that is not stored becomes blanks ('C' storage) or zero bytes.
void LoadFromFileRecord(const std::vector<FieldDef>& fields, std::span<const uint8_t> file,
                        std::span<uint8_t> work);

// Every field to its empty value: 'C' storage the stored form of an empty
// text of its kind (edit_text.h NormaliseText: "N" for kind B, blanks for
// C and D, zeros for N and S), other storage zero bytes.
void ClearWorkRecord(const std::vector<FieldDef>& fields, std::span<uint8_t> work);

// A field's value as its edit text: 'C' storage the Width characters at
// WorkPos; 'E' and 'R' the real x 10^Decimals, 'I' the integer itself,
// written with Width "@" (digits with leading zeros, the last one "+" with
// SignFlag; text/picture.h).
std::string FieldEditText(const FieldDef& field, std::span<const uint8_t> work);
// The numeric value of a field: 'C' storage the text's number x
// 10^-Decimals, 'E' and 'R' the stored real, 'I' the stored integer.
long double FieldNumericValue(const FieldDef& field, std::span<const uint8_t> work);

// The text of key k (1..KeyCount of CurrentContext) for a work record: the
// edit texts of its part fields one after another, cut to 246 characters
// and upper-cased. Key 0 (and a key the context lacks) gives the empty text.
std::string KeyValue(int k, std::span<const uint8_t> work);
std::string KeyValue(const MaintContext& context, int k, std::span<const uint8_t> work);

// Frees every FieldDef of the context, with the column table that points
// into them.
void FreeFieldList(MaintContext& context);

// The 10-byte extended real and the 8-byte double in their stored forms.
void PutExtended(uint8_t* out, long double x);
long double GetExtended(const uint8_t* in);
void PutDouble(uint8_t* out, double x);
double GetDouble(const uint8_t* in);

// The module's globals back to their start-up values (tests).
void ResetFieldModel();

}  // namespace maint
