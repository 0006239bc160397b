// Data folders on mounts that keep byte locks on one machine (NFS "nolock",
// CIFS "nobrl", ...): stations on other machines do not see this station's
// record locks and share modes there, so two of them can overwrite each
// other's changes without a word.
#pragma once

#include <string>

#include "engine/data_file.h"

namespace engine {

// The warning (or refusal) for a data file's folder; empty when the mount
// that holds it passes locks on.
std::string LockSharingWarning(const DataFile& f, bool refused);

// Called by the opens of data files: the mount table is read at the first
// open in a folder, and the first open in a folder on such a mount shows the
// warning through the host (once per folder). With the
// engine's "RefuseLocalLocks" setting at 1 the open is refused instead
// (false, every time, the notice naming the option).
bool LockSharingAccepted(const DataFile& f);

// Forgets the folders warned about (engine reset).
void ResetLockSharingCheck();

}  // namespace engine
