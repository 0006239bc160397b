/*
 * Resets the lower layers first, then clears the last launch error.
 */
#include "files/reset.h"

#include "files/program_launch.h"
#include "lists/reset.h"

namespace files {

void ResetLayers() {
  lists::ResetLayers();
  ResetProgramLaunch();
}

}  // namespace files
