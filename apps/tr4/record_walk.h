// Reading every live record of a section's data file in an order: the
// order of key k (its index's entries one after another) or, for 0, the
// order of the record numbers.
#pragma once

#include <cstdint>
#include <functional>

#include "maint/fields.h"

namespace tr4 {

// Whether order is 0 or a key of the context whose index is open.
bool OrderUsable(const maint::MaintContext& context, int order);

// Calls visit with each live record's number while the context's record
// buffer holds it. Records are read without locks (a record another
// station is correcting shows as it was last written); an index entry
// whose record is not live is passed over.
void WalkRecords(maint::MaintContext& context, int order,
                 const std::function<void(int32_t record)>& visit);

}  // namespace tr4
