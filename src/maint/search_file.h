// The search file (".LDX"): a second data file that holds, for every record
// of a context's data file and under the same record number, only the
// fields marked for searching, so that a scan reads short records.
//
// Search record: for each field with InSearchFile, in list order, Width
// bytes taken from the file record at the field's FilePos. A free record
// (its fifth byte 0) also has its first five bytes (the free chain's link
// and the mark) copied over the search record's first five, so the search
// file carries the data file's free records at the same numbers. Its header
// carries the data file's FirstFree and FreeCount. The file's slots are
// SearchFileRecLen bytes (param_file.h): the search record, zero-padded up
// to the engine's smallest record.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "maint/fields.h"

namespace maint {

// The search record of a file record of recordLength bytes (bytes beyond
// the file record count as zero). Uses CurrentContext's fields; search is
// at least SearchLen bytes (bytes after SearchLen are left alone).
void BuildSearchRecord(const MaintContext& context, std::span<const uint8_t> fileRecord,
                       std::span<uint8_t> search, int32_t recordLength);
void BuildSearchRecord(std::span<const uint8_t> fileRecord, std::span<uint8_t> search,
                       int32_t recordLength);

// Makes the search file base name + ".LDX" anew from the data file, record
// by record, while row 24 says "Egy kis türelmet kérek, a keresö állomány
// képzése folyik". The context's data file must be open; its search file
// is (re)opened.
void RebuildSearchFile(MaintContext& context, std::string_view baseName);
void RebuildSearchFile(std::string_view baseName);

// Makes the data file, index 1 and index 2 of the context anew, empty, with
// their names, record and key lengths and duplicates flags.
void EmptyFiles(MaintContext& context);

}  // namespace maint
