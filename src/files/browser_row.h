// The rows of the file browser's list: one row per drive, remembered network
// connection, folder or file, kept in a row list (lists/row_list.h) as
// 232-byte records:
//
//   name       counted string, 200 characters (1 + 200 bytes)
//   note       counted string, 10 characters  (1 + 10 bytes)
//   attributes 16-bit, little-endian          (2 bytes)
//   date-time  counted string, 17 characters  (1 + 17 bytes)
//
// Names are code page 852: a folder or file name as the folder holds it, a
// drive "X:", a remembered connection "X: \\server\share", or ":EGYSÉGEK"
// (the drives pseudo-folder).
#pragma once

#include <cstdint>
#include <string>

#include "lists/row_list.h"

namespace files {

inline constexpr int kBrowserRowSize = 232;
inline constexpr int kBrowserNameCapacity = 200;
inline constexpr uint16_t kFolderAttribute = 16;

struct BrowserRow {
  std::string Name;
  std::string Note;
  uint16_t Attributes = 0;
  std::string DateTime;  // "2026.03.15. 14:05" for files, empty otherwise

  bool IsFolder() const { return (Attributes & kFolderAttribute) != 0; }
};

// The row as its 232 bytes (texts cut to their capacities) and back.
void EncodeBrowserRow(const BrowserRow& row, uint8_t* bytes);
BrowserRow DecodeBrowserRow(const uint8_t* bytes);

// Row n (1..Count) of the list; an empty row outside.
BrowserRow BrowserRowAt(const lists::RowList& list, int n);

// Appends a row, growing the list when it is full; false when it cannot grow.
bool AppendBrowserRow(lists::RowList& list, const BrowserRow& row);

// Inserts a row at place n (1..Count + 1), growing the list when it is full.
bool InsertBrowserRow(lists::RowList& list, int n, const BrowserRow& row);

}  // namespace files
