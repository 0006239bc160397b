// The engine's host on the toolkit's screen: notices and questions are the
// toolkit's prompts, the waits show their small boxes over the screen, a
// rebuild's progress gets its window, the fatal report is written over the
// bottom rows and waits for a key. Installed by the program's start-up.
//
// While it reads keys for the engine (a prompt, the fatal report, the test
// for Esc) the hot keys of the screens are held (ui::HoldHotKeys): their
// keys are dropped instead of running their procedures inside an engine
// operation.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/screen.h"
#include "engine/host.h"
#include "ui/window.h"

namespace engine {

class ToolkitHost : public Host {
 public:
  void Notice(std::string_view text) override;
  int Ask(std::string_view text, std::string_view buttons) override;
  void ShowRecordBusy(std::string_view fileName, int32_t record) override;
  void ShowFileBusy(std::string_view firstLine, std::string_view name) override;
  void RemoveWaitBox(bool flushKeys) override;
  bool EscPressed() override;
  void OpenProgress(std::string_view title, bool framed) override;
  void CloseProgress() override;
  void Write(std::string_view text, bool endLine) override;
  void MarkCount() override;
  void ShowCount(std::string_view text, bool send) override;
  void FatalReport(std::string_view lines, bool keyWaitingOnly) override;
  void KeepStopMessage(std::string_view text) override;
  [[noreturn]] void Stop(int code) override;

 private:
  // The wait box: drawn in the inverse of the current colour with a double
  // frame; the cells under it come back when it goes.
  void OpenBox(int left, int top, int right, int bottom);
  bool boxShown_ = false;
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  console::CellBuffer underBox_;

  // The progress window and what it covers.
  bool framed_ = false;
  ui::ScreenState beforeProgress_;
  console::CellBuffer underProgress_;
  int countX_ = 0, countY_ = 0;
};

}  // namespace engine
