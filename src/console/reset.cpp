/*
 * Resets the layers below first, then this layer's screen output and key reading.
 */
#include "console/reset.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/lifecycle.h"

namespace console {

void ResetLayers() {
  platform::ResetLayers();
  ResetScreenOutput();
  ResetKeyboardInput();
}

}  // namespace console
