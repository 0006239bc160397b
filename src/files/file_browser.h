// The file and folder browser: a framed, scrolling list in which the user
// walks through drives and folders and picks a file with Enter or, when the
// wanted attributes hold the folder bit, the highlighted row with F10.
//
// Folders are always listed so that the user can walk; files only when their
// name matches the name patterns and their extension (from the last ".", the
// dot included) the extension patterns (MatchesPattern, folder_ops.h). The
// drives are offered as the pseudo-folder ":EGYSÉGEK" (at a drive's root, or
// when a folder shows nothing else); a remembered network drive is connected
// when the user opens it. Paths are DOS paths in code page 852.
//
// The browser changes the current folder while it runs and always puts every
// drive's current folder back, the current drive last, before it returns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/browser_row.h"
#include "lists/row_list.h"

namespace files {

// The name of the drives pseudo-folder row.
extern const std::string kDrivesRowName;
// The note of file rows.
extern const std::string kFileNote;

// Messages (code page 852; a 0 byte separates lines).
extern const std::string kInvalidDriveMessage;
extern const std::string kInvalidPathMessage;
extern const std::string kNothingToShowMessage;
extern const std::string kCannotConnectMessage;

// What the browser lists and what it may choose.
struct BrowserSettings {
  bool StayInside = false;  // no ".." and no drives: only the folder and below
  uint8_t Wanted = 63;      // 63: any; otherwise files must carry exactly these
  std::string NamePatterns;
  std::string ExtPatterns;
};

// True when every bit of wanted is set in attributes.
bool HasAttributes(uint16_t attributes, uint16_t wanted);

// Replaces the list's rows by the entries of the current folder: folders
// (their names in brackets when shown) first, then the files that pass the
// patterns, each group in the order of CompareNames; ".." first. The
// drives row comes first at a drive's root, and in a folder that lists
// nothing else, unless stayInside. Answers the total size of the listed files.
double FillFolderList(lists::RowList& list, const BrowserSettings& settings);

// The text a row shows (before horizontal shifting): the name (upper case in
// brackets for folders, lower case for files) padded to 40, a blank, the
// date-time, a blank and the note.
std::string BrowserRowText(const BrowserRow& row);

// Runs the browser in a window over (left, top)-(right, bottom). startPath
// is ":" or a drive ("X:", "X:\") to start on the drive list, a folder to
// start in, or a file to start in its folder with the file highlighted;
// empty: the current folder. Answers the chosen path, empty on Esc or when
// there is nothing to show.
std::string BrowseFiles(std::string_view startPath, bool stayInside, uint8_t wanted,
                        std::string_view namePatterns, std::string_view extPatterns, int left,
                        int top, int right, int bottom);

// BrowseFiles from path (trailing blanks removed); a chosen path replaces it.
// True when something was chosen.
bool PickFile(std::string& path, bool stayInside, uint8_t wanted, std::string_view namePatterns,
              std::string_view extPatterns, int left, int top, int right, int bottom);

}  // namespace files
