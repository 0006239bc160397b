#include "maint/reset.h"

#include "lists/reset.h"
#include "maint/field_editor.h"
#include "maint/fields.h"
#include "maint/param_file.h"

namespace maint {

void ResetLayers() {
  lists::ResetLayers();
  ResetFieldModel();
  ResetParamFile();
  ResetFieldEditor();
}

}  // namespace maint
