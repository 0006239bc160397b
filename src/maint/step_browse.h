// A maintenance screen without a record list: the user searches a record,
// sees it in the record form and steps through the file in the order of
// the current key, correcting, deleting and adding on the way; and the
// view-only display of one record.
//
// These work on CurrentContext shown with ShowMaintScreen (its form window
// open); their one-line menus stand on the row below the form window.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "ui/dialog.h"

namespace maint {

// The entry menu "Rögzités Keresés Vége" until Vége or Esc: Rögzités enters
// records in series, Keresés searches and steps.
void BrowseMenu();
// Enters records one after the other (legend "F10-tárolás Esc-kilépés")
// until one is not stored; then the form's labels are drawn again.
void EnterSeries();
// Search by key, then step with the menu "Keresés ↑ ↓ Home End Javitás
// Törlés Uj Vissza" (Up or 8, Down or 2, Home or 7, End or 1 move; a step
// past either end says "Nincs elözö" / "Nincs következö !" and stays).
// Deleting the last record ends the browsing; an empty file gives "Nincs
// tárolt rekord".
void StepBrowse();
// Shows the record (a copy of work: nothing is stored) in the form at its
// place, with the caption centred on its bottom frame line when given, until a key
// of accept, F9 or Esc; then the current index is positioned on LastKey.
// Returns the key.
uint8_t ViewRecord(std::span<const uint8_t> work, std::string_view caption, ui::KeySet accept);

}  // namespace maint
