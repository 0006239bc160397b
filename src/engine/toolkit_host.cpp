#include "engine/toolkit_host.h"

#include <string>

#include "engine/data_file.h"
#include "platform/cp852.h"
#include "platform/keyboard.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "text/literal.h"
#include "text/picture.h"
#include "text/strings.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/top_line.h"

namespace engine {

using namespace text::literals;

namespace {

constexpr uint8_t kProgressAttr = 7;

// The report's lines on the screen, over the bottom rows, as a console
// program's output would appear there.
void ShowReportOnScreen(std::string_view lines) {
  int row = 21;
  console::FillRect(1, 21, 80, 25, ' ', 0x07);
  size_t start = 0;
  while (start < lines.size() && row <= 25) {
    const size_t end = lines.find('\n', start);
    const std::string_view line =
        lines.substr(start, end == std::string_view::npos ? end : end - start);
    if (!line.empty()) console::PutText(line, row, 1, 0x07);
    ++row;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  console::RefreshScreen();
}

}  // namespace

// --- Messages --------------------------------------------------------------------------

void ToolkitHost::Notice(std::string_view text) {
  ui::HotKeysHeld held;
  ui::Prompt(text, "");
}

int ToolkitHost::Ask(std::string_view text, std::string_view buttons) {
  ui::HotKeysHeld held;
  return ui::Prompt(text, buttons);
}

// --- Wait boxes ------------------------------------------------------------------------

// Keys waiting are dropped, the cells under the box saved, and the box drawn
// in the inverse of the current colour with a double frame. The console
// state is left as it was found.
void ToolkitHost::OpenBox(int left, int top, int right, int bottom) {
  ui::FlushKeys();
  ui::ScreenState state;
  ui::SaveScreenState(state);
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  console::SetTextWindow(left, top, right, bottom);
  ui::SaveWindowCells(underBox_);
  const uint8_t a = console::SwapColours(console::GetTextAttr());
  console::SetTextAttr(a);
  console::ClearWindow();
  ui::DrawWindowFrame("", ui::FrameSetOf(ui::kDoubleFrame), a, a);
  boxShown_ = true;
  ui::RestoreScreenState(state);
}

// Columns 30..60, rows 11..16.
void ToolkitHost::ShowRecordBusy(std::string_view fileName, int32_t record) {
  if (boxShown_) return;
  OpenBox(30, 11, 60, 16);
  ui::ScreenState state;
  ui::SaveScreenState(state);
  console::SetTextWindow(left_ + 1, top_ + 1, right_ - 1, bottom_ - 1);
  const uint8_t a = console::SwapColours(state.Attr);
  const std::string file = ("File: " + NameWithoutFolder(fileName)).substr(0, 24);
  const std::string number = text::Trim(text::FormatNumber("########", record));
  ui::WriteAt(1, 1, text::Centred("Egy kis türelmet kérek"_cpv, 30), a);
  ui::WriteAt(1, 2, text::Centred("a rekord foglalt !", 30), a);
  ui::WriteAt(1, 3, text::Centred(file, 30), a);
  ui::WriteAt(1, 4, text::Centred("Rec.no: " + number, 30), a);
  ui::RestoreScreenState(state);
  platform::RefreshScreen();
}

// Columns 30..60, rows 12..16.
void ToolkitHost::ShowFileBusy(std::string_view firstLine, std::string_view name) {
  if (boxShown_) return;
  OpenBox(30, 12, 60, 16);
  ui::ScreenState state;
  ui::SaveScreenState(state);
  console::SetTextWindow(left_ + 1, top_ + 1, right_ - 1, bottom_ - 1);
  const uint8_t a = console::SwapColours(state.Attr);
  ui::WriteAt(1, 1, firstLine, a);
  ui::WriteAt(1, 2, "Várjon,vagy Esc-el vissza"_cpv, a);
  ui::WriteAt(2, 3, name.substr(0, 24), a);
  ui::RestoreScreenState(state);
  platform::RefreshScreen();
}

void ToolkitHost::RemoveWaitBox(bool flushKeys) {
  if (!boxShown_) return;
  ui::ScreenState state;
  ui::SaveScreenState(state);
  console::SetTextWindow(left_, top_, right_, bottom_);
  ui::RestoreWindowCells(underBox_);
  ui::RestoreScreenState(state);
  platform::RefreshScreen();
  boxShown_ = false;
  if (flushKeys) ui::FlushKeys();
}

// One key taken when one is waiting, without waiting for another: a hot key
// gives no code at all, and the wait must go on polling the other station.
bool ToolkitHost::EscPressed() {
  ui::HotKeysHeld held;
  return platform::KeyWaiting() && ui::ReadEvent() == 27;
}

// --- Progress --------------------------------------------------------------------------

void ToolkitHost::OpenProgress(std::string_view title, bool framed) {
  framed_ = framed;
  if (!framed) {
    ui::ShowTopLine(title);
    return;
  }
  ui::SaveScreenState(beforeProgress_);
  console::SetTextWindow(10, 6, 70, 19);
  ui::SaveWindowCells(underProgress_);
  console::SetTextAttr(kProgressAttr);
  ui::FillWindow(' ', kProgressAttr);
  ui::DrawWindowFrame(title, ui::FrameSetOf(ui::kSingleFrame), kProgressAttr, kProgressAttr);
}

void ToolkitHost::CloseProgress() {
  if (!framed_) return;
  framed_ = false;
  console::SetTextWindow(10, 6, 70, 19);
  ui::RestoreWindowCells(underProgress_);
  ui::RestoreScreenState(beforeProgress_);
}

void ToolkitHost::Write(std::string_view text, bool endLine) {
  if (endLine) {
    ui::WriteFlowLine(text);
  } else {
    ui::WriteFlow(text);
  }
}

void ToolkitHost::MarkCount() {
  countX_ = console::CursorColumn();
  countY_ = console::CursorRow();
}

// Drawn into the screen every time; sent to the terminal only when the
// caller says so, so that a million records do not mean a million terminal
// updates.
void ToolkitHost::ShowCount(std::string_view text, bool send) {
  if (!send) console::LockUpdates();
  ui::WriteAt(countX_, countY_, text, console::GetTextAttr());
  if (!send) console::UnlockUpdates();
}

// --- The end ---------------------------------------------------------------------------

// The terminal's text is UTF-8; the report keeps its readable form there
// after the screen is put back.
void ToolkitHost::FatalReport(std::string_view lines, bool keyWaitingOnly) {
  platform::SetExitReport(platform::Cp852ToUtf8(lines).c_str());
  if (!platform::CurrentTerminal().Started()) return;
  ShowReportOnScreen(lines);
  ui::HotKeysHeld held;
  if (keyWaitingOnly) {
    while (!platform::KeyWaiting()) ui::WaitForInput(100);
  } else {
    ui::ReadKey();
  }
}

// The stop's message in one line, in the terminal's UTF-8.
void ToolkitHost::KeepStopMessage(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (c == '\0') c = ' ';
  platform::SetExitReport((platform::Cp852ToUtf8(line) + "\n").c_str());
}

void ToolkitHost::Stop(int code) { platform::StopProgram(code); }

}  // namespace engine
