// The line encoding of parameter files (".tr4", ".pr4").
//
// A parameter file is a sequence of line records without separators. A
// record is one length byte followed by that many text bytes (code page
// 852); on disk the length byte is XOR-ed with 0x42 and the text byte at
// position i (1-based) with (i OR 0x42). Lines are at most 255 bytes.
//
// A file that ends inside a record (its length byte promises more bytes
// than follow) ends there: the cut record is not a line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos_file.h"

namespace maint {

// The line record of a text (cut to 255 bytes).
std::string EncodeParamLine(std::string_view text);
// The line whose record starts at byte pos of a file's bytes, and pos moved
// past it; false at the end of the bytes or at a cut record (pos unchanged).
bool DecodeParamLine(std::string_view bytes, size_t& pos, std::string& line);
// The XOR of the text byte at 1-based position i.
inline unsigned char ParamTextMask(size_t i) { return static_cast<unsigned char>(i | 0x42); }
inline constexpr unsigned char kParamLengthMask = 0x42;

// Reads one line at the file's position; false at the end of the file (or
// a cut record). A read that another station's lock refuses is tried again
// after a pause, for about ten seconds; a read that still fails then ends
// the file like its end.
bool ReadParamLine(platform::DosFile& file, std::string& line);
// The same rule, under the name the text-list helpers use.
bool ReadScrambledLine(platform::DosFile& file, std::string& line);
// Writes the text (cut to 255 bytes) as one line record at the file's
// position; the run-time I/O code of the write.
platform::IoCode WriteScrambledLine(platform::DosFile& file, std::string_view text);

// A whole file read for the loader: the same retry as ReadParamLine; false
// when it cannot be opened or read.
bool ReadParamFile(std::string_view name, std::string& bytes);

}  // namespace maint
