/*
 * Returns module state to its start-up values for tests: the lower layers' reset runs first, then
 * each module of this layer, one call apiece.
 */
#include "maint/reset.h"

#include "files/reset.h"
#include "maint/backup.h"
#include "maint/field_editor.h"
#include "maint/fields.h"
#include "maint/maint_screen.h"
#include "maint/param_file.h"
#include "maint/record_scan.h"
#include "maint/record_store.h"

namespace maint {

void ResetLayers() {
  files::ResetLayers();
  ResetFieldModel();
  ResetParamFile();
  ResetFieldEditor();
  ResetRecordScan();
  ResetRecordStore();
  ResetMaintScreen();
  ResetBackup();
}

}  // namespace maint
