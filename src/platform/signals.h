// The signals of the process, all handled here. Handlers only set flags or
// put the terminal back, with async-signal-safe calls.
//
//   SIGTERM, SIGHUP, SIGQUIT  the terminal is put back and a line on standard
//                             error says which signal ended the program,
//                             then the signal takes its default action (the
//                             parent sees it)
//   SIGSEGV, SIGBUS, SIGFPE,  the same, as far as a crashing process can
//   SIGILL, SIGABRT
//   SIGPIPE                   ignored: a write to a terminal that went away
//                             fails instead of ending the program
//   SIGINT                    sets the break flag (once InstallBreakSignal ran)
//   SIGWINCH                  notes that the terminal changed its size (once
//                             InstallResizeSignal ran)
//   while a child program runs, SIGINT and SIGQUIT are the child's business
//   (ChildSignals)
#pragma once

#include <signal.h>

namespace platform {

// The terminating and crash signals, and SIGPIPE. Idempotent.
void InstallExitSignalHandlers();

// The break flag: set by the terminal's break event (Ctrl+C) and by SIGINT
// once InstallBreakSignal ran; cleared by whoever reports it.
bool BreakFlag();
void SetBreakFlag(bool on);
// Makes SIGINT set the break flag instead of ending the program.
void InstallBreakSignal();

// Makes SIGWINCH note a change of the terminal's size.
void InstallResizeSignal();
// True (once) when SIGWINCH came since the last call.
bool TakeResizeSignal();
// Notes a change of size again (for a reader that must still report it).
void NoteResizeSignal();

// SIGINT and SIGQUIT while a child program runs: the terminal sends them to
// the whole foreground group, this process included, and they are the
// child's. The constructor ignores them here, the destructor puts back what
// was there; SetUpChild, called in the forked child before exec, gives the
// child the default dispositions (a signal the program was started with
// ignored stays ignored), an empty signal mask and the defaults of the job
// control signals, SIGPIPE and SIGCHLD.
class ChildSignals {
 public:
  ChildSignals();
  ~ChildSignals();
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

  void SetUpChild() const;

 private:
  struct sigaction oldInt_ = {};
  struct sigaction oldQuit_ = {};
};

}  // namespace platform
