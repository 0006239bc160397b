/*
 * Puts engine state back first, then this layer's row-list and record-list modules.
 */
#include "lists/reset.h"

#include "engine/reset.h"
#include "lists/record_list.h"
#include "lists/row_list.h"

namespace lists {

void ResetLayers() {
  engine::ResetLayers();
  ResetRowLists();
  ResetRecordLists();
}

}  // namespace lists
