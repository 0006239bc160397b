/*
 * Turns an I/O code into the exit report "Runtime error CODE (I/O)" and ends the program with that
 * code; ReturnToFolder calls it when the folder cannot be made current again.
 */
#include "files/io_stop.h"

#include <cstdio>

#include "platform/dos_path.h"
#include "platform/lifecycle.h"

namespace files {

void StopWithIoError(platform::IoCode code) {
  static char report[64];
  std::snprintf(report, sizeof report, "Runtime error %u (I/O)\n", static_cast<unsigned>(code));
  platform::SetExitReport(report);
  platform::StopProgram(code);
}

void ReturnToFolder(const std::string& folder) {
  if (platform::IoCode rc = platform::ChangeFolder(folder)) StopWithIoError(rc);
}

}  // namespace files
