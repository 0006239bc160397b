// Stopping the program on a run-time I/O error of a step that is not expected
// to fail (going back to a folder the program was in): the screen is put
// back, "Runtime error CODE (I/O)" is reported and the program ends with the
// code.
#pragma once

#include <string>

#include "platform/io_codes.h"

namespace files {

[[noreturn]] void StopWithIoError(platform::IoCode code);

// Makes the folder current again; stops the program when it cannot be.
void ReturnToFolder(const std::string& folder);

}  // namespace files
