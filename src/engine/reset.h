// The module state of this layer back to its start, for tests.
#pragma once

namespace engine {

// Puts the modules of the layers below (ui::ResetLayers) and then those of this
// layer (the database engine (status, open mode, buffers, open-file table))
// back to their state before start-up. The terminal, the drive table and the
// working folder are left as they are.
void ResetLayers();

}  // namespace engine
