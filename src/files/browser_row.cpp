/*
 * Packs BrowserRow values into the fixed 232-byte records of a row list and reads them back. Each
 * text is a length byte followed by a zero-filled field of its full capacity, so no offset depends
 * on a text's length: name at 0, note at 201, attributes at 212, date-time at 214. Inserting
 * encodes the row into a stack buffer and hands it to the list module, after growing the list when
 * it is full.
 */
#include "files/browser_row.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/status.h"

namespace files {
namespace {

constexpr int kNoteCapacity = 10;
constexpr int kDateCapacity = 17;

// Writes the length byte, zeroes the whole field, then copies at most capacity characters. A
// 250-character name against capacity 200 stores 200 and a length byte of 200. Returns the start
// of the next field.
uint8_t* PutCounted(uint8_t* at, std::string_view text, int capacity) {
  const size_t n = std::min(text.size(), static_cast<size_t>(capacity));
  *at = static_cast<uint8_t>(n);
  std::fill(at + 1, at + 1 + capacity, 0);
  std::copy_n(text.begin(), n, at + 1);
  return at + 1 + capacity;
}

// Clamps the stored length to the capacity, so a length byte above it never reads past the field.
const uint8_t* GetCounted(const uint8_t* at, std::string& text, int capacity) {
  const int n = std::min<int>(*at, capacity);
  text.assign(reinterpret_cast<const char*>(at + 1), static_cast<size_t>(n));
  return at + 1 + capacity;
}

bool MakeRoom(lists::RowList& list) {
  // A list of another row size is first prepared with the browser row size.
  if (list.RowSize != kBrowserRowSize) lists::PrepareRows(list, 1000, kBrowserRowSize);
  if (list.Count < list.Capacity) return true;
  // Doubling keeps a large folder's filling linear; the list module's own
  // step stays as it was for other lists.
  const int16_t step = lists::RowGrowStep;
  // Grows by the current capacity, but by at least 100: 1000 rows become 2000, and 0 rows become
  // 100.
  lists::GrowRowsBy(list, std::max<int>(list.Capacity, 100));
  lists::RowGrowStep = step;
  // False when growing added no room.
  return list.Count < list.Capacity;
}

}  // namespace

void EncodeBrowserRow(const BrowserRow& row, uint8_t* bytes) {
  uint8_t* at = PutCounted(bytes, row.Name, kBrowserNameCapacity);
  at = PutCounted(at, row.Note, kNoteCapacity);
  *at++ = static_cast<uint8_t>(row.Attributes & 0xFF);
  *at++ = static_cast<uint8_t>(row.Attributes >> 8);
  PutCounted(at, row.DateTime, kDateCapacity);
}

BrowserRow DecodeBrowserRow(const uint8_t* bytes) {
  BrowserRow row;
  const uint8_t* at = GetCounted(bytes, row.Name, kBrowserNameCapacity);
  at = GetCounted(at, row.Note, kNoteCapacity);
  // Low byte first, as EncodeBrowserRow writes it.
  row.Attributes = static_cast<uint16_t>(at[0] | (at[1] << 8));
  GetCounted(at + 2, row.DateTime, kDateCapacity);
  return row;
}

BrowserRow BrowserRowAt(const lists::RowList& list, int n) {
  // A list whose rows are not browser rows also gives an empty row.
  if (n < 1 || n > list.Count || list.RowSize != kBrowserRowSize) return {};
  return DecodeBrowserRow(list.Rows.data() + static_cast<size_t>(n - 1) * kBrowserRowSize);
}

bool AppendBrowserRow(lists::RowList& list, const BrowserRow& row) {
  return InsertBrowserRow(list, list.Count + 1, row);
}

bool InsertBrowserRow(lists::RowList& list, int n, const BrowserRow& row) {
  if (!MakeRoom(list)) return false;
  std::array<uint8_t, kBrowserRowSize> bytes;
  EncodeBrowserRow(row, bytes.data());
  lists::InsertRow(list, n, bytes.data());
  // The result is whatever InsertRow left in engine::OpOk.
  return engine::OpOk;
}

}  // namespace files
