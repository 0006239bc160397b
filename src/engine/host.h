// Where the engine meets the user and the process: its notices and
// questions, the boxes of its waits for other stations, the progress of an
// index rebuild, the fatal report and the stop. The engine's operations
// reach the screen, the keyboard and the end of the program only through the
// host installed here.
//
// Programs with the toolkit's screen install the toolkit host at start-up
// (engine/toolkit_host.h); a tool without a screen keeps the plain host,
// which is also the one in use while none is installed.
//
// A host never runs the hot keys of the screens: the engine calls it in the
// middle of an operation, and a hot key that used the engine there would
// start one engine operation inside another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Host {
 public:
  virtual ~Host() = default;

  // --- Messages --------------------------------------------------------------------
  // Texts are code page 852; byte 0 separates the lines.

  // A notice the user acknowledges (a box with one "Tovább" button, any key).
  virtual void Notice(std::string_view text) = 0;
  // A question with buttons ("IN", "NI" and "INS" are the Igen / Nem / Mégse
  // presets of the toolkit's prompt): the number of the chosen button, or 0
  // when it was cancelled or nobody can answer.
  virtual int Ask(std::string_view text, std::string_view buttons) = 0;

  // --- Waits for another station ----------------------------------------------------
  // One box at a time: showing while one is shown does nothing.

  // The record-busy box of a record lock.
  virtual void ShowRecordBusy(std::string_view fileName, int32_t record) = 0;
  // The box of a transaction or shared-use wait: firstLine,
  // "Várjon,vagy Esc-el vissza", the name cut to 24.
  virtual void ShowFileBusy(std::string_view firstLine, std::string_view name) = 0;
  // Takes the box away (nothing when none is shown); flushKeys: drops the
  // keys typed meanwhile.
  virtual void RemoveWaitBox(bool flushKeys) = 0;
  // Called on every poll of every wait, with or without a box.
  virtual void WaitPolled() {}
  // Whether the user pressed Esc since the last call. Other keys waiting are
  // taken and dropped; hot keys are not run.
  virtual bool EscPressed() = 0;

  // --- Progress of a long run (index rebuild, header repair) -------------------------

  // The run's title: framed, a window of its own (columns 10..70, rows
  // 6..19) that CloseProgress removes; otherwise a line on top of the
  // current text window, the progress flowing where the cursor stands.
  virtual void OpenProgress(std::string_view title, bool framed) = 0;
  virtual void CloseProgress() = 0;
  // Text flowing on (endLine: then a new line).
  virtual void Write(std::string_view text, bool endLine) = 0;
  // Marks where the end of the text written so far is: ShowCount writes
  // there, over the previous count.
  virtual void MarkCount() = 0;
  // The count's text at the mark. send: it must reach the user now;
  // otherwise it may wait for the next count that is sent.
  virtual void ShowCount(std::string_view text, bool send) = 0;

  // --- The end ---------------------------------------------------------------------

  // The fatal report (its lines each ended by "\n"): kept to be printed
  // once the terminal is given back, and shown to the user, who confirms it
  // with a key (keyWaitingOnly: the key is left waiting, not read).
  virtual void FatalReport(std::string_view lines, bool keyWaitingOnly) = 0;
  // The message a stop follows (lines separated by 0 bytes): a host whose
  // screen vanishes at the end keeps it for standard error, so the user
  // still reads why the program ended. The plain host has written it already.
  virtual void KeepStopMessage(std::string_view) {}
  // Ends the program with the code.
  [[noreturn]] virtual void Stop(int code) = 0;
};

// The host in use (the plain one while none is installed).
Host& CurrentHost();
// Installs a host (not owned; nullptr: the plain one again); returns the
// previous one, nullptr for the plain one.
Host* SetHost(Host* host);

// The host of a tool without a screen: notices, questions and the lines of a
// wait go to standard error, a question gets 0 (nobody can answer), Esc is
// never pressed, progress goes to standard output (a count only as it stands
// when its line ends), the fatal report is printed when the program ends,
// and Stop ends it.
class PlainHost : public Host {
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
  [[noreturn]] void Stop(int code) override;

 private:
  bool waitShown_ = false;
  std::string count_;  // the count not yet written
};

// The texts of the transaction / shared-use box's first line.
std::string_view TransactionRunningLine();  // "   Tranzakció folyik!    "
std::string_view FileTakenLine();           // "   A file-t foglalják!   "

}  // namespace engine
