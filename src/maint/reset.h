// The module state of this layer back to its start, for tests.
#pragma once

namespace maint {

// Puts the modules of the layers below (files::ResetLayers) and then those of
// this layer (the field model, the parameter file switches, the field editor,
// the scan switches, the record store's switch, the record screen's status
// line) back to their state before start-up. The terminal, the drive table
// and the working folder are left as they are.
void ResetLayers();

}  // namespace maint
