// Opening a maintenance context from a section of a parameter file.
//
// The open string is a text of blank-separated words:
//   1     name or name/section: the parameter file is name + ".tr4" (found
//         by settings::LocateDataFile), the section the word after "/",
//         upper-cased (none: the file is read from its first line)
//   2     base name of the data file: name + ".DAT" is the data file, name +
//         ".IDX" the index of key 1, name + ".LDX" the search file
//   3, 4  base names of the indexes of key 2 and key 3 (+ ".idx")
// With "$NEMNYIT$" anywhere in it, the context is built and no file is
// opened.
//
// Sections. A line whose first character is "*" (and that has at least two
// characters) heads a section, named by the rest of the line; the section
// runs up to the next line beginning with "*". A header "*name N" (the name
// anywhere after the "*", then blanks and a number) is a directory entry:
// the section's header is the line stored at byte N - 1 of the file.
//
// The line kinds of a section, by their first character (case ignored):
//   blank, 1..9   a field line: kind letter, storage letter, width, options
//   B1..B9        fixed top lines of the record list
//   BF, BM, BW    list pictures, list column names, list window
//   F1            key 1's length, the record length, key 1's duplicates flag
//   F2..F9        numbers of further keys, used by the layout line's "F"
//   I             a repeat group: first field, count, row step, column step
//   L             the layout line: form window and commands; every line
//                 after it is a label line (text "@" row)
//   anything else a comment
// docs/parameter_files.md describes them for the writers of such files.
#pragma once

#include <string>
#include <string_view>

#include "maint/fields.h"

namespace maint {

// Reads the parameter section, builds the field list, opens the files
// (checked opens: a missing file is made empty; a search file that is out
// of step with the data file is rebuilt) and fills the context. False when
// the open string is empty, the parameter file cannot be read, the section
// is not found, the section defines no field, or it defines keys without a
// record length; and, with the message "Filenév hiányzik!", when the open
// string lacks the name of the data file (a section with a record length)
// or of a further key's index. On failure the context is left closed.
// CurrentContext is the same after the call as before it.
bool OpenMaintContext(MaintContext& context, std::string_view openString,
                      EventHook eventHook, RecordHook recordHook);

// Closes the context's files, frees its field list and buffers and leaves
// it closed (as before its open).
void CloseMaintContext(MaintContext& context);

// While off, OpenMaintContext reads the section and opens no file (the
// index rebuild reads key definitions so). On at start-up.
extern bool OpenContextFiles;

// The position just after the header line "*" + section in a parameter
// file's bytes, following a directory entry (see above); npos when the
// section is not there.
size_t FindSection(std::string_view bytes, std::string_view section);

// The record length of the search file: the search record, made up to the
// engine's smallest record (19 bytes) when it is shorter; 0 without one.
int32_t SearchFileRecLen(const MaintContext& context);

// The module's switches back to their start-up values (tests).
void ResetParamFile();

}  // namespace maint
