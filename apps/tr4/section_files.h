// Opening the section and the files that tr4's data commands (export,
// import, check, edit) work on.
//
// OPENSTRING is "name[/section] data [index2 [index3]]" as for a
// maintenance screen: the parameter file name.tr4 is found in the current
// folder, beside the program or in the data search path; the data file,
// its indexes and its search file lie in the current folder (the data
// folder the command entered).
#pragma once

#include <string>

#include "maint/fields.h"

namespace tr4 {

enum class FileAccess {
  // The files are opened read-only and must exist; nothing is made,
  // written or rebuilt (a search file out of step stays as it is).
  ReadOnly,
  // Read-only as above, but a section whose data file does not exist yet
  // opens without files (an import's dry run into an empty folder).
  ReadOnlyOrNone,
  // The maintenance screens' open: shared, a missing file made empty, a
  // search file out of step made anew.
  Change,
};

// Opens the section and its files. False with a one-line reason (UTF-8)
// when the open string names no readable section, the section describes no
// data file, or a file cannot be opened as the access asks (missing, a
// folder, a length that is not whole records).
bool OpenSection(maint::MaintContext& context, const std::string& openUtf8, FileAccess access,
                 std::string& error);

// The data folder (a host path, UTF-8) made the current folder; the
// parameter files are still looked for in the folder current before
// (through the data search path). False with the reason.
bool EnterDataFolder(const std::string& folder, std::string& error);

}  // namespace tr4
