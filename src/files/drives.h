// Drives: which drive letters can be used, whether a drive is ready or has
// free space, what kind it is, the remembered network connections and
// connecting them again, the drive rows of the file browser, two drive
// choosers and wiping a floppy.
//
// A drive is present when its letter is mapped (the drive table, DRIVES) and
// its folder exists. A remembered network connection is a mapped letter whose
// folder fstab names as the mount point of a network file system; its remote
// name is fstab's source written the Windows way ("\\server\share"). While
// that folder is not mounted the letter is not present; ConnectNetworkDrive
// mounts it (platform/mounts.h). Letters are taken in either case.
//
// The queries never show a message and leave every drive's current folder as
// they found it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lists/row_list.h"

namespace files {

// The kind texts of the choosers, 11 characters each.
extern const std::string kKindFloppy;
extern const std::string kKindUnknown;
extern const std::string kKindRemovable;
extern const std::string kKindFixed;
extern const std::string kKindRemote;
extern const std::string kKindCdRom;
extern const std::string kKindRamDisk;

// The kind text of a drive: kKindFloppy for A and B, otherwise by the drive
// kind of the platform.
std::string DriveKindText(char letter);

// True when the letter is mapped, its folder exists and, for a remembered
// network connection, is mounted.
bool DrivePresent(char letter);
// The current drive's letter (upper case).
char CurrentDriveLetter();
// True when the drive's own current folder could be made current.
bool ChangeDrive(char letter);
// True when the drive is present, its root can be entered and its file
// system has a size above 0.
bool DriveReady(char letter);
// The same with free space above 0.
bool DriveHasFreeSpace(char letter);
// The free bytes of the drive; 0 when its root cannot be entered.
double DriveFreeBytes(char letter);
// True when the drive's folder lies on removable media.
bool IsRemovableDrive(char letter);

// The remembered connections, one text each: "X:", a blank and the remote
// name, in letter order (code page 852). entries is replaced; true when it is
// not empty.
bool RememberedNetworkDrives(std::vector<std::string>& entries);
// The remote name of the drive's remembered connection; empty when none.
std::string RemoteNameOf(char letter);
// rowText is a drive row ("X:" or "X: \\server\share"; a lone letter counts
// as "X:"). Mounts the drive when it is a remembered connection that is not
// mounted; true when the drive is usable afterwards. False for a row without
// a remote name (given or remembered) or without ":" after its letter.
bool ConnectNetworkDrive(std::string_view rowText);

// Replaces the list's rows by the drive rows: "X:" for every present drive
// from A to Z, then every remembered connection whose letter is not present;
// all with the folder attribute.
void FillDriveList(lists::RowList& list);

// A vertical menu of the present drives at column 30, row 10: each item the
// letter, ":", the volume label padded to 20 and the kind text. The colours
// come from the current text attribute. The chosen letter, 0 on Esc.
char ChooseDrive(std::string_view title);
// The same for choosing another drive than the current one: the letters
// start at C when startFlag is 'B' (at A otherwise); the current drive and
// drives other than A and B without free space are left out; the item of
// preselected is highlighted first; the title gets "egysége " appended.
char ChooseOtherDrive(char startFlag, char preselected, std::string_view title);

// Deletes every file and folder of drive A or B. Only for a present drive
// whose folder lies on removable media and holds no other drive's folder;
// otherwise false and nothing deleted. Symbolic links are deleted as links,
// never followed. False when a file cannot be deleted or a folder removed
// (what was deleted until then stays deleted); true when the drive is empty.
// Its files are held alone first (engine/alone.h): while another station
// has one of them open, false and nothing deleted, and otherStations (when
// given) gets how many other opens there are.
bool WipeFloppy(char letter, int* otherStations = nullptr);

}  // namespace files
