/*
 * Resets the layers below first, then the engine, which restarts itself.
 */
#include "engine/reset.h"

#include "engine/status.h"
#include "ui/reset.h"

namespace engine {

void ResetLayers() {
  ui::ResetLayers();
  ResetEngine();
}

}  // namespace engine
