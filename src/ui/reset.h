// The module state of this layer back to its start, for tests.
#pragma once

namespace ui {

// Puts the modules of the layers below (settings::ResetLayers) and then those
// of this layer (the toolkit, the event reader, the dialogs, the key bars,
// the browse list and the console window) back to their state before
// start-up. The terminal, the drive table and the working folder are left as
// they are.
void ResetLayers();

}  // namespace ui
