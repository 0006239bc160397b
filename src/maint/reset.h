// The module state of this layer back to its start, for tests.
#pragma once

namespace maint {

// Puts the modules of the layers below (lists::ResetLayers; files keeps no
// module state) and then those of this layer (the field model, the parameter
// file switches, the field editor) back to their state before start-up. The
// terminal, the drive table and the working folder are left as they are.
void ResetLayers();

}  // namespace maint
