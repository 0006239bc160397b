/*
 * Draws the header row and the filled desktop of a main screen, and offers the lines of a text as
 * a pick list. A Desktop snapshots the console state and the whole screen when it is made, and its
 * Done puts both back. DrawDesktop paints the bar row and the area under it inside one locked
 * update, then hands the row to DrawHeader, which writes the three parts of the header. ChooseLine
 * splits its text at the 0 bytes and pads every line to one width, so that the lines fit a
 * fixed-size item array.
 */
#include "ui/header_line.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "text/dates.h"
#include "text/literal.h"
#include "text/picture.h"
#include "ui/console_setup.h"
#include "ui/dialog.h"
#include "ui/pick_list.h"

namespace ui {

using namespace text::literals;

namespace {

constexpr std::string_view kCompany = "Vantor Kft."_cpv;

// Monday is written with ô (byte 147), as the suite's screens always showed it.
constexpr std::string_view kDayNames[7] = {"Vasárnap"_cpv, "Hétfô"_cpv,  "Kedd"_cpv,
                                           "Szerda"_cpv,   "Csütörtök"_cpv, "Péntek"_cpv,
                                           "Szombat"_cpv};

// The widest day name: the date before the name starts at the same column
// whatever the day.
constexpr int kDayNameWidth = 9;

// The widest a ChooseLine item may be padded to.
constexpr size_t kTextCapacity = 255;
// The most bytes the lines of ChooseLine may take.
constexpr size_t kChooseLineBytes = 10000;

constexpr uint8_t kRed = 4;
constexpr uint8_t kLightGrey = 7;
constexpr uint8_t kYellow = 14;

// Whole screen as the text window.
void WholeScreenWindow() { console::SetTextWindow(1, 1, console::ScreenColumns, console::ScreenRows); }

// The sub-title's attribute: red on the bar's background; on a red bar
// yellow when the bar writes light grey, otherwise light grey.
uint8_t SubTitleAttr(uint8_t bar) {
  // Attributes pack the background in bits 4..6 and the foreground in bits 0..3: bar 0x47 gives
  // background 4 and foreground 7, so the sub-title turns yellow; bar 0x70 gives background 7, so
  // it stays red.
  const uint8_t background = static_cast<uint8_t>((bar >> 4) & 7);
  const uint8_t foreground = static_cast<uint8_t>(bar & 15);
  uint8_t colour = kRed;
  if (background == kRed) colour = foreground == kLightGrey ? kYellow : kLightGrey;
  return MakeAttr(background, colour);
}

}  // namespace

std::string_view DayName(int dayOfWeek) {
  // Out-of-range numbers give an empty name rather than indexing past the table.
  if (dayOfWeek < 0 || dayOfWeek > 6) return {};
  return kDayNames[dayOfWeek];
}

// --- Desktop ----------------------------------------------------------------

Desktop::Desktop(int left, int top, int right, int bottom, uint8_t fill, std::string_view title,
                 std::string_view subTitle)
    : Fill(fill), Title(title.substr(0, 255)), SubTitle(subTitle.substr(0, 255)) {
  // The snapshots are taken before anything is drawn, so that Done returns the screen exactly as
  // it was found.
  SetRegion(left, top, right, bottom);
  // The program's title is also the terminal window's.
  SetConsoleTitleText(Title);
  SaveScreenState(Saved);
  SavedScreen = std::make_unique<console::CellBuffer>();
  console::SaveRect(1, 1, console::ScreenColumns, console::ScreenRows, true, *SavedScreen);
}

// The qualified call runs this class's Done and not an override, because the derived part is
// already gone by now.
Desktop::~Desktop() { Desktop::Done(); }

void Desktop::Done() {
  // SavedScreen is released after the first restore, so any later call, including the one from the
  // destructor, returns here.
  if (!SavedScreen) return;
  {
    // The pointer is hidden only for the restore, so it is not painted into the restored cells.
    PointerHidden ph;
    console::RestoreRect(1, 1, console::ScreenColumns, console::ScreenRows, true, *SavedScreen);
  }
  SavedScreen.reset();
  RestoreScreenState(Saved);
}

// --- Drawing ----------------------------------------------------------------

std::string TodayDate() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  // If localtime fails, the zeroed tm is used, which gives year 1900, month 1 and day 0.
  if (const std::tm* p = std::localtime(&now)) local = *p;
  return text::FormatNumber("@@@@", local.tm_year + 1900) + text::FormatNumber("@@", local.tm_mon + 1) +
         text::FormatNumber("@@", local.tm_mday);
}

void DrawDesktop(const Desktop& d) {
  ScreenState snap;
  SaveScreenState(snap);
  {
    PointerHidden ph;
    console::SetTextAttr(BaseColour);
    console::SetTextWindow(d.X1, d.Y1, d.X2, d.Y2);
    // Both fills and the header reach the terminal together in the one refresh that follows.
    console::LockUpdates();
    console::FillRect(d.X1, d.Y1, d.X2, d.Y1, ' ', ResolveColour(BarColour));
    console::FillRect(d.X1, d.Y1 + 1, d.X2, d.Y2, d.Fill, ResolveColour(DesktopColour));
    DrawHeader(d, d.Title, TodayDate());
    console::UnlockUpdates();
    console::RefreshScreen();
  }
  RestoreScreenState(snap);
}

void DrawHeader(const Desktop& d, std::string_view title, std::string_view date) {
  ScreenState snap;
  SaveScreenState(snap);
  WholeScreenWindow();
  const uint8_t bar = ResolveColour(BarColour);
  console::LockUpdates();
  WriteCharsAt(d.X1, d.Y1, kCompany);

  std::string shown(title);
  if (!d.SubTitle.empty()) shown += " (" + d.SubTitle + ")";
  const int start = console::PutTextCentred(shown, d.Y1, bar);
  if (!d.SubTitle.empty()) {
    // Skips the title and " (" to land on the sub-title's first cell. For example, a title centred
    // from column 30 with 10 bytes puts the sub-title at column 42.
    const int from = start + static_cast<int>(title.size()) + 2;
    // The colouring is clipped at the screen's last column, and it is skipped when the sub-title
    // starts beyond the edge.
    const int count = std::min(static_cast<int>(d.SubTitle.size()), console::ScreenColumns - from + 1);
    if (count > 0) console::SetCellAttributes(count, d.Y1, from, SubTitleAttr(bar));
  }

  const int year = text::TextToInt(date.substr(0, 4));
  // The offsets are clamped so that a short date text yields empty pieces instead of throwing.
  const int month = text::TextToInt(date.substr(std::min<size_t>(4, date.size()), 2));
  const int day = text::TextToInt(date.substr(std::min<size_t>(6, date.size()), 2));
  const std::string_view name = date.size() == 8 ? DayName(text::DayOfWeek(date)) : std::string_view();
  // The day name is padded in front to 9 bytes: "Kedd" gets 5 spaces and an empty name gets 9, so
  // the year always starts at the same column.
  const std::string right = std::string(static_cast<size_t>(kDayNameWidth - name.size()), ' ') +
                            text::FormatNumber("@@@@", year) + "." + text::FormatNumber("@@", month) +
                            "." + text::FormatNumber("@@", day) + "." + std::string(name);
  console::PutTextRight(right, d.Y1, bar);
  console::UnlockUpdates();
  console::RefreshScreen();
  RestoreScreenState(snap);
}

// --- Choosing a line ------------------------------------------------------------

int ChooseLine(std::string_view title, std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    // A trailing 0 empties the text, which ends the loop without adding an extra line. "a\0\0b"
    // gives "a", "" and "b".
    const size_t end = text.find('\0');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (lines.empty()) return 0;
  size_t width = title.size() + 5;
  for (const std::string& line : lines) width = std::max(width, line.size());
  width = std::min<size_t>(width, kTextCapacity);
  // The limit is checked after the width is clamped to 255, so the byte count is the one the
  // padded array would really take.
  if (width * lines.size() > kChooseLineBytes) {
    Prompt("Túl nagy!"_cpv, "");
    return 0;
  }
  // Each item slot is one byte longer than the padded line.
  const int itemSize = static_cast<int>(width) + 1;
  for (std::string& line : lines) line.resize(width, ' ');
  return PickFromArray(title, 3, 3, 0, MakeItemArray(lines, itemSize), itemSize, 1);
}

}  // namespace ui
