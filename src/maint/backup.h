// A backup of a context's files taken while other stations work on them.
//
// The copy shows the files at one moment. This program takes the header
// locks a change takes, in a change's order: the data file's, then each
// open index's in key order, then the search file's, and reads every file
// while it holds them all; another station's add, removal or key change
// waits for that moment as it waits for any other station's change. A
// change of another station that was under way then (a correction between
// two of its keys, an add before its keys) is made whole or absent in the
// copy from the change journal's blocks (engine/journal.h: the copy follows
// its own data record, as the recovery of a stopped station does); when the
// journal shows that a change may have come and gone unseen while the files
// were read, the copy is taken again.
//
// Then the copy is checked with the engine's full check of every index
// against the data file (engine/index_check.h), the check `isam check
// --data` makes: a backup that does not pass it is not a sound one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "maint/fields.h"

namespace maint {

enum class BackupOutcome {
  kDone,         // every file copied; the copy's indexes agree with its data file
  kCheckFailed,  // copied, but the check found Faults: the copy is not sound
  kBusy,         // other stations' changes kept coming through every try
  kFailed,       // File could not be read or written (or a change not made whole)
};

struct BackupResult {
  BackupOutcome Outcome = BackupOutcome::kDone;
  int Files = 0;                    // files copied
  std::string File;                 // the file a failure names
  // The check's findings ("index N: ..."), or why a change of another
  // station could not be made whole in the copy (kFailed); ASCII.
  std::vector<std::string> Faults;
};

// Copies the open data file, every open index and the open search file of
// the context into folder (a DOS path of an existing folder other than the
// files' own), each under its name without folder, replacing what is
// there; then checks the copy. REQUIRES: the context is open and this
// program holds none of its locks (no record read for update).
BackupResult BackupContext(MaintContext& context, std::string_view folder);

// Heard before each file is read for the copy (its name without folder),
// with every header lock held: tests let another station go on with its
// change there. Null at start-up.
extern void (*BackupCopyHook)(std::string_view name);

// The module's state back to its start-up values (tests).
void ResetBackup();

}  // namespace maint
