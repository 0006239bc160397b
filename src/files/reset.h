// The module state of this layer back to its start, for tests.
#pragma once

namespace files {

// Puts the modules of the layers below (lists::ResetLayers) and then those of
// this layer (the program launch's last error) back to their state before
// start-up. The terminal, the drive table and the working folder are left as
// they are.
void ResetLayers();

}  // namespace files
