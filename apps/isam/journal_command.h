// isam's view of the change journal (engine/journal.h): the changes that
// stations which stopped left pending in a folder, reported by `isam check`
// as a finding of their own, and applied by `isam recover`.
#pragma once

#include <string>
#include <vector>

#include "index_commands.h"

namespace isam_journal {

// One line per pending change of a stopped station in the folder of the
// file (a DOS path) that touches it (a record change of its data file or
// naming it as an index, an index change of it), on io.Out. Returns how
// many lines were written (0: nothing pending there).
int ReportPending(const std::string& dosFile, const isam_index::Streams& io);

// isam recover FOLDER: applies the pending changes of stopped stations in
// FOLDER. Exit 0 when nothing is left pending (a line says how many were
// applied), 1 with a line per block that could not be applied.
int Recover(const std::vector<std::string>& args, const isam_index::Streams& io);

}  // namespace isam_journal
