// tr4 edit: the record screens of the maintenance layer over any section,
// without a program written for its file.
#pragma once

namespace tr4 {

// "tr4 edit OPENSTRING [FOLDER]": starts the program's modules on the
// terminal, enters FOLDER (the data folder), opens the section for changes
// and offers a menu of the record list (list, search, add, correct,
// delete, F7 filter: maint::MaintainRecords) and the step-through browsing
// (maint::StepBrowse), with the section's own form, labels and legend.
// Does not return.
[[noreturn]] void EditRecords(int argc, char** argv);

}  // namespace tr4
