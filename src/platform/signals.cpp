#include "platform/signals.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <unistd.h>

#include "platform/terminal.h"

namespace platform {

namespace {

std::atomic<bool> exitHandlersInstalled{false};
volatile std::sig_atomic_t breakFlag = 0;
std::atomic<bool> resizeNoted{false};

constexpr int kTerminating[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrash[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Signals a child program gets with their default action.
constexpr int kChildDefaults[] = {SIGPIPE, SIGTTIN, SIGTTOU, SIGTSTP, SIGCHLD};

// The line that says why the program ended, written after the terminal is
// back (texts made before the signal came: the handler may only write).
const char* EndLine(int sig) {
  switch (sig) {
    case SIGTERM: return "\nProgram ended by signal SIGTERM.\n";
    case SIGHUP: return "\nProgram ended by signal SIGHUP (the terminal went away).\n";
    case SIGQUIT: return "\nProgram ended by signal SIGQUIT.\n";
    case SIGSEGV: return "\nProgram crashed: SIGSEGV.\n";
    case SIGBUS: return "\nProgram crashed: SIGBUS.\n";
    case SIGFPE: return "\nProgram crashed: SIGFPE.\n";
    case SIGILL: return "\nProgram crashed: SIGILL.\n";
    case SIGABRT: return "\nProgram aborted: SIGABRT.\n";
    default: return "\nProgram ended by a signal.\n";
  }
}

// A terminating signal: the terminal is put back and the reason written to
// standard error, then the signal takes its default action, so that the
// parent sees the process ended by it.
void OnFatalSignal(int sig) {
  EmergencyRestoreTerminal();
  const char* line = EndLine(sig);
  ssize_t ignored = ::write(STDERR_FILENO, line, std::strlen(line));
  (void)ignored;
  signal(sig, SIG_DFL);
  raise(sig);
}

void OnInterrupt(int) { breakFlag = 1; }

void OnWinch(int) { resizeNoted.store(true); }

struct sigaction Disposition(void (*handler)(int), int flags = 0) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  return sa;
}

}  // namespace

void InstallExitSignalHandlers() {
  if (exitHandlersInstalled.exchange(true)) return;
  const struct sigaction sa = Disposition(OnFatalSignal, SA_RESETHAND);
  for (int s : kTerminating) sigaction(s, &sa, nullptr);
  for (int s : kCrash) sigaction(s, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool BreakFlag() { return breakFlag != 0; }

void SetBreakFlag(bool on) { breakFlag = on ? 1 : 0; }

void InstallBreakSignal() {
  const struct sigaction sa = Disposition(OnInterrupt, SA_RESTART);
  sigaction(SIGINT, &sa, nullptr);
}

void InstallResizeSignal() {
  const struct sigaction sa = Disposition(OnWinch);
  sigaction(SIGWINCH, &sa, nullptr);
}

bool TakeResizeSignal() { return resizeNoted.exchange(false); }

void NoteResizeSignal() { resizeNoted.store(true); }

ChildSignals::ChildSignals() {
  const struct sigaction ignore = Disposition(SIG_IGN);
  sigaction(SIGINT, &ignore, &oldInt_);
  sigaction(SIGQUIT, &ignore, &oldQuit_);
}

ChildSignals::~ChildSignals() {
  sigaction(SIGINT, &oldInt_, nullptr);
  sigaction(SIGQUIT, &oldQuit_, nullptr);
}

void ChildSignals::SetUpChild() const {
  const struct sigaction ignore = Disposition(SIG_IGN);
  const struct sigaction dfl = Disposition(SIG_DFL);
  for (int sig : kChildDefaults) sigaction(sig, &dfl, nullptr);
  sigaction(SIGINT, oldInt_.sa_handler == SIG_IGN ? &ignore : &dfl, nullptr);
  sigaction(SIGQUIT, oldQuit_.sa_handler == SIG_IGN ? &ignore : &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace platform
