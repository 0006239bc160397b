// Row lists: an in-memory array of fixed-size rows that a caller fills and a
// list screen shows (ListRows, list_screen.h).
//
// A list has Capacity row places of RowSize bytes each, numbered 1..Capacity;
// rows 1..Count are in use. Each place also carries a 32-bit tag (a mark the
// caller may set per row, such as "selected"); tags travel with their rows
// when rows are inserted or deleted.
//
// Every operation that can be refused reports in engine::OpOk (GetRow also
// in engine::RecordLive): a place number out of range or a row size of 0
// does nothing. A list lives from PrepareRows to ReleaseRows; it owns its
// arrays, so preparing a list again simply replaces them.
#pragma once

#include <cstdint>
#include <vector>

namespace lists {

struct RowList {
  int16_t Capacity = 0;  // number of row places
  int16_t Count = 0;     // rows in use, 1..Count
  int16_t RowSize = 0;   // bytes per row
  int32_t TagBytes = 0;  // Capacity x 4
  int32_t RowBytes = 0;  // Capacity x RowSize
  std::vector<int32_t> Tags;  // one per place, zeroed when allocated
  std::vector<uint8_t> Rows;  // Capacity x RowSize bytes, zeroed when allocated
};

// The number of places GrowRows adds (initially 10).
extern int16_t RowGrowStep;
// The largest capacity a list can have.
inline constexpr int16_t kMaxRowCapacity = INT16_MAX;

// Sets Capacity (a negative one counts as 0) and RowSize, Count := 0 and both
// byte counts; with a row size of at least 1 allocates both arrays zeroed.
// OpOk := rowSize > 0.
void PrepareRows(RowList& list, int capacity, int rowSize);
// Copies rowSize bytes of row into place n when 1 <= n <= Capacity,
// n <= Count + 1 and RowSize > 0; Count rises to n when n > Count. OpOk.
void PutRow(RowList& list, int n, const void* row);
// Inserts row at place n: places n..Count move up by one (with their tags;
// the new row's tag is 0) and Count grows. Done when 1 <= n <= Count + 1,
// Count < Capacity and RowSize > 0. OpOk.
void InsertRow(RowList& list, int n, const void* row);
// Removes row n: the places after it move down by one (with their tags), the
// last place is zeroed and Count shrinks. Done when 1 <= n <= Count and
// RowSize > 0. OpOk.
void DeleteRow(RowList& list, int n);
// Copies row n out when 1 <= n <= Count and RowSize > 0. OpOk and RecordLive
// tell whether it was done; otherwise row is left alone.
void GetRow(const RowList& list, int n, void* row);
// RowGrowStep more places (never beyond kMaxRowCapacity), zeroed, the old
// rows and tags kept. OpOk: whether the list grew.
void GrowRows(RowList& list);
// GrowRows, with RowGrowStep := n first when n > 0.
void GrowRowsBy(RowList& list, int n);
// Frees both arrays and zeroes every field.
void ReleaseRows(RowList& list);

// Tag n := value (nothing outside 1..Capacity).
void SetRowTag(RowList& list, int n, int32_t value);
// Tag n, 0 outside 1..Capacity.
int32_t RowTag(const RowList& list, int n);
// Every tag equal to value becomes 0.
void ClearTag(RowList& list, int32_t value);

// Back to the start-up values (tests).
void ResetRowLists();

}  // namespace lists
