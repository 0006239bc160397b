/*
 * Resets the layers below first through settings::ResetLayers, then each module of this layer in
 * turn.
 */
#include "ui/reset.h"

#include "settings/reset.h"
#include "ui/browse_list.h"
#include "ui/console_setup.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/key_bar.h"
#include "ui/window.h"

namespace ui {

void ResetLayers() {
  settings::ResetLayers();
  ResetToolkit();
  ResetEvents();
  ResetDialogs();
  ResetKeyBars();
  ResetBrowse();
  ResetConsoleSetup();
}

}  // namespace ui
