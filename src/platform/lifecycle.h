// Start-up and shutdown of the program's modules, and the one way to stop the
// program.
//
// The modules start in the order of one list (kept by the top layer, see
// updater/startup.h) and stop in reverse order. Every way out of the program
// runs the stops of the modules that have started, so that the terminal is
// always put back: a normal end, StopProgram, and the terminating and crash
// signals (platform/signals.h; for those only the terminal is restored, by
// async-signal-safe calls).
#pragma once

#include <cstddef>

#include "platform/signals.h"

namespace platform {

struct ModuleEntry {
  const char* Name;
  void (*Start)();  // may be null
  void (*Stop)();   // may be null
  void (*Reset)();  // back to the state before start, for tests; may be null
};

// Starts the modules in order. REQUIRES: no modules running.
void StartModules(const ModuleEntry* modules, size_t count);
// Stops the started modules in reverse order (each at most once).
void StopModules();
// The number of modules started and not yet stopped.
size_t RunningModules();
// Runs the resets of the modules in order (tests).
void ResetModules(const ModuleEntry* modules, size_t count);

// Each layer that keeps module state has a ResetLayers (<layer>/reset.h) that
// puts the layers below and then its own modules back to their state before
// start-up; this one is the platform's: the screen layer and the keyboard
// layer. The terminal and the DOS namespace (drive table, current folders)
// are left as they are.
void ResetLayers();

// Stops the modules (the terminal is put back) and ends the process with code.
[[noreturn]] void StopProgram(int code);

// A step that cannot fail in a sound system failed: the program stops as a
// run-time error stops it, with the I/O code as its exit code and "Runtime
// error <code> (I/O)" on standard error once the terminal is back.
[[noreturn]] void StopWithIoError(int code);

// A report to show after the screen is put back (for fatal stops): StopProgram
// writes it to standard error once the terminal is restored.
void SetExitReport(const char* text);

}  // namespace platform
