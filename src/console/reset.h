// The module state of this layer back to its start, for tests.
#pragma once

namespace console {

// Puts the modules of the layers below (platform::ResetLayers) and then those
// of this layer (screen output and key reading) back to their state before
// start-up. The terminal, the drive table and the working folder are left as
// they are.
void ResetLayers();

}  // namespace console
