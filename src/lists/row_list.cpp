/*
 * Keeps each list's rows in one flat byte vector and its tags in a parallel vector indexed n - 1.
 * PrepareRows and GrowRows size both vectors through Resize. The row operations check the place
 * number, set engine::OpOk, and then move bytes with memcpy or memmove while moving the matching
 * tags with standard algorithms. The grow step is one value shared by all lists: GrowRowsBy
 * changes it and ResetRowLists restores it.
 */
#include "lists/row_list.h"

#include <algorithm>
#include <cstring>

#include "engine/status.h"

namespace lists {

int16_t RowGrowStep = 10;

namespace {

// Byte address of place n, which callers must already have checked against the list's bounds; for
// example, n = 3 with RowSize 8 starts at byte 16.
uint8_t* Place(RowList& list, int n) {
  return list.Rows.data() + static_cast<size_t>(n - 1) * static_cast<size_t>(list.RowSize);
}
const uint8_t* Place(const RowList& list, int n) {
  return list.Rows.data() + static_cast<size_t>(n - 1) * static_cast<size_t>(list.RowSize);
}

// Sizes both arrays for the capacity, keeping what fits and zeroing the rest.
void Resize(RowList& list, int capacity) {
  list.Capacity = static_cast<int16_t>(capacity);
  list.TagBytes = capacity * 4;
  list.RowBytes = capacity * std::max<int>(list.RowSize, 0);
  // vector::resize keeps existing elements and zero-fills new ones, which is how GrowRows keeps
  // the old rows and tags.
  list.Tags.resize(static_cast<size_t>(capacity), 0);
  list.Rows.resize(static_cast<size_t>(list.RowBytes), 0);
}

}  // namespace

void PrepareRows(RowList& list, int capacity, int rowSize) {
  // Clamping first keeps the int16_t casts below from wrapping; a negative capacity becomes 0.
  capacity = std::clamp(capacity, 0, static_cast<int>(kMaxRowCapacity));
  list.Count = 0;
  list.RowSize = static_cast<int16_t>(std::clamp(rowSize, 0, static_cast<int>(INT16_MAX)));
  // Clearing before Resize makes every element new and therefore zeroed, rather than keeping bytes
  // from a list prepared earlier.
  list.Tags.clear();
  list.Rows.clear();
  if (list.RowSize > 0) {
    Resize(list, capacity);
  } else {
    // With no row size nothing is allocated, so Tags stays empty even though Capacity is set; the
    // tag functions check Tags.size() for this case.
    list.Capacity = static_cast<int16_t>(capacity);
    list.TagBytes = capacity * 4;
    list.RowBytes = 0;
  }
  engine::OpOk = list.RowSize > 0;
}

void PutRow(RowList& list, int n, const void* row) {
  // n may be Count + 1, which appends; any larger n would leave unused places inside the list, so
  // it is refused.
  engine::OpOk = list.RowSize > 0 && n >= 1 && n <= list.Capacity && n <= list.Count + 1;
  if (!engine::OpOk) return;
  std::memcpy(Place(list, n), row, static_cast<size_t>(list.RowSize));
  if (n > list.Count) list.Count = static_cast<int16_t>(n);
}

void InsertRow(RowList& list, int n, const void* row) {
  engine::OpOk = list.RowSize > 0 && n >= 1 && n <= list.Capacity && n <= list.Count + 1 &&
                 list.Count < list.Capacity;
  if (!engine::OpOk) return;
  const size_t size = static_cast<size_t>(list.RowSize);
  // With Count 3 and n 2, moved is 2: places 2..3 go to 3..4, and their tags go from indexes 1..2
  // to 2..3. memmove and copy_backward are used because source and target overlap and the copy
  // runs upward.
  const int moved = list.Count - n + 1;  // rows n..Count
  if (moved > 0) {
    std::memmove(Place(list, n + 1), Place(list, n), static_cast<size_t>(moved) * size);
    std::copy_backward(list.Tags.begin() + (n - 1), list.Tags.begin() + list.Count,
                       list.Tags.begin() + list.Count + 1);
  }
  std::memcpy(Place(list, n), row, size);
  list.Tags[static_cast<size_t>(n - 1)] = 0;
  ++list.Count;
}

void DeleteRow(RowList& list, int n) {
  engine::OpOk = list.RowSize > 0 && n >= 1 && n <= list.Capacity && n <= list.Count;
  if (!engine::OpOk) return;
  const size_t size = static_cast<size_t>(list.RowSize);
  // With Count 4 and n 2, moved is 2, so places 3..4 slide down to 2..3.
  const int moved = list.Count - n;  // rows n + 1..Count
  if (moved > 0) {
    std::memmove(Place(list, n), Place(list, n + 1), static_cast<size_t>(moved) * size);
    std::copy(list.Tags.begin() + n, list.Tags.begin() + list.Count, list.Tags.begin() + (n - 1));
  }
  // The old last place is then zeroed together with its tag, so no stale bytes remain beyond the
  // new Count.
  std::memset(Place(list, list.Count), 0, size);
  list.Tags[static_cast<size_t>(list.Count - 1)] = 0;
  --list.Count;
}

void GetRow(const RowList& list, int n, void* row) {
  engine::OpOk = list.RowSize > 0 && n >= 1 && n <= list.Count;
  // RecordLive gets the same result as OpOk, so a refused read also clears it.
  engine::RecordLive = engine::OpOk;
  if (!engine::OpOk) return;
  std::memcpy(row, Place(list, n), static_cast<size_t>(list.RowSize));
}

void GrowRows(RowList& list) {
  const int step = std::max<int>(RowGrowStep, 0);
  // Negative steps and capacities count as 0, and the sum is capped: from 32760 with step 10 the
  // new capacity is 32767, and at 32767 nothing grows, so OpOk is false.
  const int capacity = std::min<int>(std::max<int>(list.Capacity, 0) + step, kMaxRowCapacity);
  engine::OpOk = capacity > list.Capacity;
  if (!engine::OpOk) return;
  Resize(list, capacity);
}

void GrowRowsBy(RowList& list, int n) {
  // The new step stays for later GrowRows calls on every list until it is changed again or
  // ResetRowLists runs; a value above INT16_MAX is cut down to it.
  if (n > 0) RowGrowStep = static_cast<int16_t>(std::min<int>(n, INT16_MAX));
  GrowRows(list);
}

void ReleaseRows(RowList& list) { list = RowList{}; }

void SetRowTag(RowList& list, int n, int32_t value) {
  // The Tags.size() check covers lists prepared with a row size of 0, which have a Capacity but no
  // tags.
  if (n < 1 || n > list.Capacity || static_cast<size_t>(n) > list.Tags.size()) return;
  list.Tags[static_cast<size_t>(n - 1)] = value;
}

int32_t RowTag(const RowList& list, int n) {
  if (n < 1 || n > list.Capacity || static_cast<size_t>(n) > list.Tags.size()) return 0;
  return list.Tags[static_cast<size_t>(n - 1)];
}

void ClearTag(RowList& list, int32_t value) {
  // Replaces across all places, including those beyond Count.
  std::replace(list.Tags.begin(), list.Tags.end(), value, 0);
}

void ResetRowLists() { RowGrowStep = 10; }

}  // namespace lists
