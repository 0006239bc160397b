// The entry form of the maintenance screens: the labels and fields of a
// field list (fields.h) in a framed window, page by page; typed input of one
// field; the checks before a record is stored; the host's event hook.
//
// Pages. The page height is the height of the current text window (the
// inside of the form window). A field's Page and PageRow are recomputed
// (SetFieldPages) whenever a page is drawn. A field has a position when it
// is not a label and both its LabelEnd and its PageRow are above 0; its box
// is then at (LabelEnd, PageRow) of the text window, on its page.
//
// Key sets. The form takes an accept set (keys that end it and keep the
// record) and a cancel set (keys that end it and drop the changes); F10 is
// always added to the first and Esc to the second. Members no key produces
// are options of one run:
//   1 (either set)  every field with a position is edited by typed input,
//                   whatever its InputMode; a field of 'C' storage whose kind
//                   is not 'C' is edited as plain text, without its help
//                   text; no mandatory check, no store or cancel event
//   2 (either set)  no mandatory check
//   3 (either set)  every field with a position goes to the hook with its
//                   InputMode as the event code (as plain text as above); no
//                   mandatory check
//   The members 1 to 3 are also the mouse's codes for a held button and a
//   double click; they never end the form (such a code moves as any key
//   the form has no use for).
//   F9 (cancel set) view mode: the record is only shown, page by page, with
//                   the one-line menu "Vissza(esc)", "PgDn", "PgUp" ("Altn"
//                   on a one-page form when Alt+N is in the accept set)
//   F4 (cancel set) with F9: the first page is shown and the form returns
//                   at once
//
// Events of the hook (fields.h EventHook): -1 once after the first page is
// drawn; a field's InputMode (not 0 or 1) when the hook is to do that
// field's input; 99 when a key of the accept set ends the form; 98 when a
// key of the cancel set does. The hook may change the key (88, "X": stay in
// the form), move the current field and ask for the page to be drawn again.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "maint/fields.h"
#include "ui/dialog.h"
#include "ui/window.h"

namespace maint {

// Key 88 ("X") from a hook or a check: the form goes on.
inline constexpr uint8_t kStayKey = 88;
// The option members of the key sets.
inline constexpr uint8_t kOptionEditAll = 1;
inline constexpr uint8_t kOptionNoMandatory = 2;
inline constexpr uint8_t kOptionHookAll = 3;

// One open form window: the console state before it, the window's corners
// (frame included, absolute), its attribute and the cells it covers.
struct FormWindowState {
  ui::ScreenState Before;
  int16_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  uint8_t Attr = 0;
  console::CellBuffer Saved;
  bool Open = false;
};

// Takes a console state snapshot, saves the cells under (x1, y1)-(x2, y2),
// fills the area in attr, draws the frame of the style with the title (the
// blank style draws none), makes the inside the text window and draws the
// labels of page 1. Corners outside the screen are moved onto it.
void OpenForm(std::vector<FieldDef>& fields, FormWindowState& state, std::string_view title,
              int x1, int y1, int x2, int y2, int frameStyle, uint8_t attr);
// Puts the covered cells and the console state back.
void CloseForm(FormWindowState& state);
// Puts the console state back and leaves the form's cells on the screen.
void CloseFormKeepScreen(FormWindowState& state);
// Makes the inside of an open form the text window again, with its
// attribute.
void EnterForm(const FormWindowState& state);

// Whether the field has a box on some page (see above).
bool HasPosition(const FieldDef& field);

// The shown form of a field's value: 'C' storage the edit text through
// DisplayText; 'E', 'I', 'R' the value through Picture, or without one its
// magnitude with Decimals decimals right-aligned in Width characters (one
// less with SignFlag, one more with Decimals > 0), followed by "-" or "+"
// with SignFlag (no sign shown without it).
std::string FieldShownText(const FieldDef& field, std::span<const uint8_t> work);
// Draws the field's value in its box (when it has a position) in the
// current attribute.
void DrawField(const FieldDef& field, std::span<const uint8_t> work);
// Draws every field of the page that has a position and a StoreLen.
void DrawPageFields(std::vector<FieldDef>& fields, int page, std::span<const uint8_t> work);
// Clears the text window and writes the label texts of the page.
void DrawPageLabels(std::vector<FieldDef>& fields, int page);

// The edit text trimmed by kind: trailing blanks and 0 bytes removed for
// kinds C and D (and any kind not named here), trailing "0" for kind N; for
// kind S the empty text when its value is 0, else the text; kind B as it is.
std::string TrimmedByKind(const FieldDef& field, std::span<const uint8_t> work);
// The first field with Mandatory whose trimmed edit text is empty (a kind B
// value is never empty); null when there is none.
FieldDef* FirstEmptyMandatory(std::vector<FieldDef>& fields, std::span<const uint8_t> work);
// Whether any of the first length bytes differ (bytes beyond either record
// count as different when the other has them).
bool RecordChanged(std::span<const uint8_t> a, std::span<const uint8_t> b, size_t length);

// The first key of CurrentContext without duplicates whose text for the work
// record exists in its index already: in mode 1 (a new record) every such
// key is looked up, in mode 0 only keys whose text differs from the old
// record's. Returns its number (0: none) and its text in keyText.
int HasDuplicateKey(uint8_t mode, std::span<const uint8_t> oldRecord,
                    std::span<const uint8_t> work, std::string& keyText);

// Typed input of one field at its box: shows its help line, edits its edit
// text with the field editor (exit keys: keys) and stores the result into
// the work record. An 'I' value beyond 32767 in magnitude, or a kind S
// number held as characters that needs more places than its Width (a field
// picture with more places than the width lets one be typed), gives "Túl
// nagy szám!", a kind D text that is neither blank nor a date "Hibás dátum!";
// all are edited again from the field's previous value. key receives the
// key that ended the edit.
//
// Help line: HelpText may begin with a row number and "&", or hold "@" and
// digits (removed from the text), naming the screen row; else the row after
// the text window (the form's bottom frame). It is shown centred while the
// field is edited and the row is put back afterwards.
void InputField(FieldDef& field, const ui::KeySet& keys, uint8_t& key, std::span<uint8_t> work);

// The form loop. mode 0 corrects a record, 1 enters a new one. before is
// the record before editing (handed to the hook), work the record being
// edited, which holds the result. The form draws into the current text
// window (normally an open form, OpenForm). key receives the key that ended
// the form: a member of the accept set (the record is to be stored) or of
// the cancel set. On a cancel key in mode 0 the work record is put back as
// it was at the start (after the hook's event -1); in mode 1 it is left as
// typed. A form with no field to edit is only shown and ends with Esc at the
// first key of either set. hook may be null.
void RunFieldForm(uint8_t mode, std::vector<FieldDef>& fields, std::span<const uint8_t> before,
                  std::span<uint8_t> work, ui::KeySet accept, ui::KeySet cancel, uint8_t& key,
                  EventHook hook);

// The hook the maintenance screens run their forms with. At event 99 it
// checks for duplicate keys (HasDuplicateKey): a duplicate shows its key
// text (at most 70 characters) and "Ismétlödö kulcs!", sets the key to 88
// and the current field to the first field, and nothing else is called.
// Otherwise at event 99, when a search order of a key is current, that
// index is positioned on LastKey and the current record. Then the context's
// own EventHook, if any, is called with the same parameters.
void MaintFormHook(uint8_t mode, int16_t event, FieldDef*& current, const ui::KeySet& keys,
                   uint8_t& key, bool& redraw, std::span<const uint8_t> before,
                   std::span<uint8_t> work);

}  // namespace maint
