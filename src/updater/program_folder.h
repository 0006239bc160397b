// Finding the suite's installation: letting the user point at the suite's
// archive or at an installed program folder with the file picker, checking
// that a folder really holds the suite's programs, and searching a whole
// drive for a folder by name.
//
// Folders are DOS paths in code page 852. Every operation leaves the current
// folder as it found it.
#pragma once

#include <string>
#include <string_view>

namespace updater {

// The picker's window.
inline constexpr int kPickerLeft = 5, kPickerTop = 2, kPickerRight = 75, kPickerBottom = 24;

// Messages (code page 852).
extern const std::string kNotProgramFolderQuestion;
extern const std::string kNothingFoundMessage;

// Lets the user pick the archive "DOMVA.ZIP" starting in the current folder;
// folder receives the picked file's folder. True when a file was picked.
bool PickArchiveFolder(std::string& folder);

// True when the folder holds the programs of an installation: "qex.exe" and
// "PRG\lune.exe" with sibling set, "lune.exe" without.
bool IsProgramFolder(bool sibling, std::string_view folder);

// Lets the user pick the installation's program ("QEX.EXE" with sibling set,
// "LUNE.EXE" without), starting on the drive list of the current drive. A
// pick whose folder is no installation asks "Nem jó! Tovább keres?"; "Igen"
// picks again from there. True, with the folder, for an installation; false
// with folder empty otherwise.
bool AskProgramFolder(std::string& folder, bool sibling);

// Asks for a drive and searches it from its root for a folder called
// folderName, showing the folders it passes; Esc ends the search, Del leaves
// out the folder's sub-tree. Virtual file systems (/proc, /sys, /dev, ...)
// are not entered and symbolic links not followed. path is the folder the
// user took, empty when none ("Nincs!" is shown when nothing was found).
void FindFolderOnDrive(std::string& path, std::string_view folderName);

}  // namespace updater
