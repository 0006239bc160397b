/*
 * Visits the live records of a section's data file by record number or through one key's index,
 * reading each into the context's record buffer before calling the visitor. Locking is off during
 * the walk and is set back to its saved value afterwards. An order that OrderUsable refuses gives
 * no calls at all.
 */
#include "record_walk.h"

#include <string>

#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/status.h"

namespace tr4 {

bool OrderUsable(const maint::MaintContext& context, int order) {
  if (order == 0) return context.DataOpen;
  // Keys are numbered from 1, and a key needs a length and an open index.
  return order >= 1 && order <= context.KeyCount &&
         context.Keys[static_cast<size_t>(order - 1)].Length > 0 &&
         context.IndexOpen[static_cast<size_t>(order - 1)];
}

void WalkRecords(maint::MaintContext& c, int order,
                 const std::function<void(int32_t record)>& visit) {
  if (!c.DataOpen || !OrderUsable(c, order)) return;
  const bool locking = engine::LockingEnabled;
  engine::LockingEnabled = false;
  if (order == 0) {
    const int32_t slots = engine::FileLength(c.Data);
    // Record numbers run from 1 to FileLength-1; a length of 5 reads records 1 to 4.
    for (int32_t n = 1; n < slots; ++n) {
      engine::ReadRecord(c.Data, n, c.Record.data());
      if (engine::RecordLive) visit(n);
    }
  } else {
    engine::IndexFile& index = c.Indexes[static_cast<size_t>(order - 1)];
    engine::ClearKey(index);
    int32_t ref = 0;
    std::string key;
    // The slot count is read again only for an entry beyond it (a record
    // another station added meanwhile).
    int32_t slots = engine::FileLength(c.Data);
    while (true) {
      engine::NextKey(index, ref, key);
      // The walk ends at the first NextKey that fails.
      if (!engine::OpOk) break;
      // With 10 slots, an entry naming record 12 makes the length be read again; if the file is
      // still 12 or shorter, the entry is passed over.
      if (ref >= slots) slots = engine::FileLength(c.Data);
      if (ref <= 0 || ref >= slots) continue;
      engine::ReadRecord(c.Data, ref, c.Record.data());
      if (engine::RecordLive) visit(ref);
    }
  }
  engine::LockingEnabled = locking;
}

}  // namespace tr4
