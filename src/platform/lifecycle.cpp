/*
 * Records each started module so shutdown can stop them in reverse order. StopProgram stops the
 * modules, restores the terminal, writes any saved exit report to standard error and then exits.
 */
#include "platform/lifecycle.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace platform {

namespace {

std::vector<ModuleEntry> running;
std::string exitReport;

}  // namespace

void StartModules(const ModuleEntry* modules, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (modules[i].Start) modules[i].Start();
    // A module without Start is still recorded, so its Stop runs at shutdown.
    running.push_back(modules[i]);
  }
}

void StopModules() {
  while (!running.empty()) {
    ModuleEntry m = running.back();
    // Popped before Stop runs, so a Stop that reaches StopProgram again cannot stop the same
    // module twice.
    running.pop_back();
    if (m.Stop) m.Stop();
  }
}

size_t RunningModules() { return running.size(); }

void ResetModules(const ModuleEntry* modules, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (modules[i].Reset) modules[i].Reset();
}

void ResetLayers() {
  ResetScreen();
  ResetKeyboard();
}

void SetExitReport(const char* text) { exitReport = text ? text : ""; }

void StopProgram(int code) {
  StopModules();
  // The real terminal may still be taken when no module owned it.
  EmergencyRestoreTerminal();
  if (!exitReport.empty()) {
    ssize_t ignored = ::write(STDERR_FILENO, exitReport.data(), exitReport.size());
    (void)ignored;
  }
  std::exit(code);
}

void StopWithIoError(int code) {
  exitReport = "Runtime error " + std::to_string(code) + " (I/O)\n";
  StopProgram(code);
}

}  // namespace platform
