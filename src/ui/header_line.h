// The header line of a main screen (the company name at the left, the
// program's title in the middle, the date and the day of the week at the
// right) over a filled desktop, and a chooser that offers the lines of a text
// as a pick list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "ui/colours.h"
#include "ui/window.h"

namespace ui {

// The colour of the area under the header row: black on black, so that the
// fill character only gives texture where the terminal draws it brighter.
inline constexpr ColourRecord DesktopColour{6, 0x00};

// The day names, index 0 Sunday .. 6 Saturday.
std::string_view DayName(int dayOfWeek);

// A main screen's background: the header row y1 and the area y1 + 1..y2
// below it, filled with Fill. Creating it shows the title as the terminal
// window's title (SetConsoleTitleText) and takes a snapshot of the console
// state and of the whole screen; Done (also run by the destructor) puts both
// back.
class Desktop : public Region {
 public:
  Desktop(int x1, int y1, int x2, int y2, uint8_t fill, std::string_view title,
          std::string_view subTitle);
  virtual ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Restores the screen and the console state of the creation. Once only.
  virtual void Done();

  uint8_t Fill = ' ';
  std::string Title;
  std::string SubTitle;
  ScreenState Saved;
  std::unique_ptr<console::CellBuffer> SavedScreen;
};

// Today's local date as "YYYYMMDD".
std::string TodayDate();

// Paints the header row in the bar colour and the area below it with the
// fill character in DesktopColour, then writes the header with today's date.
// The console state is left as it was.
void DrawDesktop(const Desktop& desktop);

// Writes the header row y1 of the desktop: "Vantor Kft." at its left (the
// characters only), the title (with " (" sub-title ")" when the desktop has a
// sub-title) centred on the screen row in the bar colour, the sub-title in
// red on the bar's background (yellow or light grey where the bar itself is
// red), and at the right "YYYY.MM.DD." with the day name, padded in front so
// that the date always starts at the same column. date is "YYYYMMDD"; a text
// that is not a valid date gets no day name. The console state is
// left as it was.
void DrawHeader(const Desktop& desktop, std::string_view title, std::string_view date);

// Offers the lines of text (separated by the byte 0; a 0 at the end closes the
// last line) in a pick list at (3, 3), each padded to the longest line but at
// least to the title's length + 5 (at most 255). Returns the chosen line's
// number, or 0 when the list was left with Esc or there are no lines. Lines
// that would take more than 10000 bytes so padded are refused with the
// notice "Túl nagy!".
int ChooseLine(std::string_view title, std::string_view text);

}  // namespace ui
