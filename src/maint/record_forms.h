// The forms of the record screen (maint_screen.h): correcting and entering
// records, the filter form, group correction, and where these forms open.
//
// Placement. A form opens in its normal place (FormWindow, FrameStyle) when
// the list window has no row (y1 = 0) or FormWindow has one; otherwise it is
// a three-row strip across FormWindow's columns lined up with the list:
//   correction  rows r - 1 .. r + 1 (r the current record's list row), no
//               frame, no title
//   new record  rows list y2 .. y2 + 2, FrameStyle, no title
//   filter      as the correction, FrameStyle, title " Szürö "
// Before a strip opens, the list is drawn once more without horizontal
// shift so that the strip's boxes stand under the list's columns. Around a
// form in its normal place, the border of the window it opens over is drawn
// in the bright form of the current attribute, and in its low-intensity
// form again when the form closes. While a
// form is open the active key bar is put aside, and a legend, when given,
// stands on the row below the form window.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "maint/fields.h"
#include "ui/dialog.h"

namespace maint {

enum class FormPlace { kCorrection, kNew, kFilter };

class FormLegend;

// One form opened at its place for CurrentContext (its FormState) for the
// lifetime of the object, with the legend below it.
class PlacedForm {
 public:
  PlacedForm(FormPlace place, std::string_view legend);
  ~PlacedForm();
  PlacedForm(const PlacedForm&) = delete;
  PlacedForm& operator=(const PlacedForm&) = delete;

 private:
  MaintContext* context_ = nullptr;
  std::shared_ptr<FormWindowState> state_;
  std::unique_ptr<FormLegend> legend_;
  std::array<int, 4> border_{};  // the border drawn bright (normal place)
  uint8_t borderAttr_ = 0;
};

// With a strip form: the list drawn once without horizontal shift
// (ListFirstColumn := 1) unless it is shown so already.
void DrawListFirst();
// The list drawn again in its window (no key is read).
void RedrawList();

// Corrects the current record (RecordNo) in the form that is open: when
// another station holds the record, asks "Foglalt a rekord! Vár <I/N> ? "
// (Nem: Esc at once, otherwise the lock is waited for, with the waiting
// box); a record deleted meanwhile gives "A rekordot idöközben törölték !"
// and the next record of the order becomes current (Esc). Otherwise the
// record is read for update and edited (mode 0, the maintenance hook); a
// key of the accept set (F10 always) stores the correction (UpdateRecord),
// any other leaves the files untouched and shows the record as it was. A
// legend ending in the byte 250, or noLock, reads without a lock. Returns
// the key that ended the form.
uint8_t CorrectRecord(std::span<uint8_t> work, std::string_view legend, ui::KeySet accept,
                      ui::KeySet cancel, bool noLock);
// Enters one record in the form that is open, from a cleared record (mode
// 1, the maintenance hook); a key of the accept set stores it
// (StoreNewRecord), shows the status line and copies it into work. key
// receives the key that ended the form.
void EnterRecord(uint8_t& key, std::span<uint8_t> work, std::string_view legend,
                 ui::KeySet accept, ui::KeySet cancel);
// Opens the new-record form at its place and enters one record; a stored
// record becomes current (ListRow 26: the list's last row). Returns the key.
uint8_t NewRecord(std::span<uint8_t> work, std::string_view legend, ui::KeySet accept,
                  ui::KeySet cancel);
// NewRecord again and again until a key that does not store; after each
// record the list is redrawn with the new record marked on its last row.
uint8_t AddRecords(std::span<uint8_t> work, std::string_view legend, ui::KeySet accept,
                   ui::KeySet cancel);

// The filter form " Szürö " over FilterRecord (a new filter starts empty,
// yes/no fields as "?", I or N; upper-case input off meanwhile). F10 puts
// the filter in force with FilterOn set for every field given a value; Esc
// leaves no filter, the saved search order current again and LastKey
// rebuilt from work.
void EditFilter(std::span<uint8_t> work);

// Corrects the records of the current order one after the other, starting
// at the current one, until Esc or the last record ("Nincs következö !"). A
// record whose key the correction changed is remembered in a work index (of
// the name GroupWorkIndexName gives) and not offered again.
void GroupCorrect(std::span<uint8_t> work);
// "r" + StationId (at most 4 characters) + "$.idx"; further attempts, used
// while a file of the name exists (another program of the station is
// correcting a group), add the attempt's number before ".idx".
std::string GroupWorkIndexName(int attempt);

}  // namespace maint
