// The module state of this layer back to its start, for tests.
#pragma once

namespace settings {

// Puts the modules of the layers below (console::ResetLayers) and then those of
// this layer (the registry module and the settings files) back to their state
// before start-up. The terminal, the drive table and the working folder are
// left as they are.
void ResetLayers();

}  // namespace settings
