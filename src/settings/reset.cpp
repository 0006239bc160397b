/*
 * Resets the console layer first, then this layer's registry and settings-file modules.
 */
#include "settings/reset.h"

#include "console/reset.h"
#include "settings/registry_settings.h"
#include "settings/settings_files.h"

namespace settings {

void ResetLayers() {
  console::ResetLayers();
  StartRegistrySettings();
  ResetSettingsFiles();
}

}  // namespace settings
