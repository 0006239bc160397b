// The module state of this layer back to its start, for tests.
#pragma once

namespace lists {

// Puts the modules of the layers below (engine::ResetLayers) and then those
// of this layer (the row lists and the record lists) back to their state
// before start-up. The terminal, the drive table and the working folder are
// left as they are.
void ResetLayers();

}  // namespace lists
