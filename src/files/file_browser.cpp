/*
 * Builds and runs the file browser: FillFolderList reads the current folder into two sorted
 * groups, folders then files, packed into a RowList, and BrowseFiles shows that list in a framed
 * window through lists::ListRows and acts on the key that ended each round. Walking changes the
 * process's current folder; FillDriveList swaps in the drive rows, and opening a drive row goes
 * through OpenDriveRow, which may mount a remembered connection. BrowseFiles saves the starting
 * folder and every drive's current folder first, and restores them after the loop, the starting
 * one last. PickFile wraps BrowseFiles for a path edited in place.
 */
#include "files/file_browser.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "console/key_codes.h"
#include "console/screen.h"
#include "engine/status.h"
#include "files/drives.h"
#include "files/folder_ops.h"
#include "files/io_stop.h"
#include "lists/list_screen.h"
#include "platform/dos_fs.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/colours.h"
#include "ui/dialog.h"
#include "ui/screen_utils.h"
#include "ui/window.h"

namespace files {

using namespace text::literals;
namespace io = platform::io;

// The leading ":" marks the drives row; Selectable and the Enter handling test only that first
// character.
const std::string kDrivesRowName = ":EGYSÉGEK"_cp;
const std::string kFileNote = "jó lehet"_cp;
const std::string kInvalidDriveMessage = "Érvénytelen egység!"_cp;
const std::string kInvalidPathMessage = "Érvénytelen egység/fájlnév/mappa"_cp;
const std::string kNothingToShowMessage = "Nincs megfelelő!"_cp;
const std::string kCannotConnectMessage = "Nem tudok kapcsolódni!"_cp;

namespace {

// ASCII only: characters outside a–z, accented code page 852 letters included, pass unchanged.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// A letter followed by ":" counts as a drive, so both "c:" and a remembered connection row "C:
// \\server\share" match.
bool IsDriveName(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && Upper(name[0]) >= 'A' && Upper(name[0]) <= 'Z';
}

// The extension of a name: from its last ".", the dot included.
std::string_view ExtensionOf(std::string_view name) {
  // "archive.tar.gz" gives ".gz"; a name without a dot gives an empty extension, which only an
  // empty pattern list or an empty pattern between ";" accepts.
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string DateTimeText(uint32_t dosDateTime) {
  if (dosDateTime == 0) return {};
  // Packed DOS stamp: the high half is the date (year minus 1980 in bits 9–15, month in 5–8, day
  // in 0–4), the low half the time (hours in 11–15, minutes in 5–10; seconds are dropped). A stamp
  // of 0 shows as an empty text.
  const unsigned date = dosDateTime >> 16, time = dosDateTime & 0xFFFF;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u.%02u.%02u. %02u:%02u", (date >> 9) + 1980,
                (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63);
  return buf;
}

// The path of a row of the current folder.
std::string FullPathOf(const std::string& name) {
  std::string folder = platform::CurrentFolder();
  // A root such as "C:\" already ends with "\", so no second separator is added.
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder + name;
}

// The name of the folder path's last component ("C:\A\B" gives "B").
std::string LastComponent(std::string_view path) {
  // ":" counts as a separator too, so "C:\" gives an empty name and "C:FILE" gives "FILE".
  const size_t sep = path.find_last_of("\\/:");
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

bool SameName(std::string_view a, std::string_view b) {
  // Both sides are upper-cased in the OEM code page, so accented letters also match regardless of
  // case.
  return text::UpperOem(a) == text::UpperOem(b);
}

// Rows are numbered from 1; 0 means an empty name or no match, which callers raise to row 1.
int FindRow(const lists::RowList& list, std::string_view name) {
  if (name.empty()) return 0;
  for (int n = 1; n <= list.Count; ++n)
    if (SameName(BrowserRowAt(list, n).Name, name)) return n;
  return 0;
}

// Called by ListRows for each visible row with the packed row bytes; item number 0 gives an empty
// line. firstColumn shifts the text left: firstColumn 5 drops its first 4 characters.
void FormatRow(std::string& line, int, int16_t& firstColumn, void* item, int32_t itemNo) {
  line = itemNo == 0 ? std::string() : BrowserRowText(DecodeBrowserRow(static_cast<uint8_t*>(item)));
  line.erase(0, std::min<size_t>(line.size(), static_cast<size_t>(std::max<int>(firstColumn - 1, 0))));
}

// Decides whether F10 may choose a row: Wanted 63 accepts any attributes, otherwise every Wanted
// bit must be set. ".", the drives row and drive rows are refused, and the name and its extension
// must pass their patterns.
bool Selectable(const BrowserRow& row, const BrowserSettings& s) {
  return (s.Wanted == 63 || HasAttributes(row.Attributes, s.Wanted)) && row.Name != "." &&
         !row.Name.empty() && row.Name[0] != ':' && !IsDriveName(row.Name) &&
         MatchesPattern(row.Name, s.NamePatterns) &&
         MatchesPattern(ExtensionOf(row.Name), s.ExtPatterns);
}

// The window title for the current folder: cut from the left to fit, with
// an arrow (byte 27) in front when it was cut.
std::string TitleFor(int width) {
  std::string folder = platform::CurrentFolder();
  // A width of 30 gives room 23: a 40-character folder keeps its last 23 characters behind the
  // arrow.
  const int room = std::max(width - 7, 1);
  if (static_cast<int>(folder.size()) > room)
    folder = "\x1B" + folder.substr(folder.size() - static_cast<size_t>(room));
  return folder;
}

// Every drive's current folder, to be put back at the end.
std::vector<std::string> CurrentFolders() {
  std::vector<std::string> out;
  for (char letter : platform::DriveLetters()) {
    std::string f = platform::CurrentFolder(letter);
    // Empty answers are skipped, so a drive whose current folder cannot be read is not restored
    // later.
    if (!f.empty()) out.push_back(std::move(f));
  }
  return out;
}

void Tell(std::string_view message) { ui::Prompt(message, ""); }

void TellCannotConnect(const std::string& rowName) {
  // The 0 byte starts a new message line, so the row name shows under the text.
  Tell(kCannotConnectMessage + std::string(1, '\0') + rowName);
}

// Opens a drive row or a remembered connection row; false (after telling
// so) when the drive cannot be reached.
bool OpenDriveRow(const BrowserRow& row) {
  // Only reached for rows IsDriveName accepted, so the name has at least two characters.
  const char letter = Upper(row.Name[0]);
  const std::string root = std::string(1, letter) + ":\\";
  // Only a row carrying a remote name tries ConnectNetworkDrive when its letter is not present.
  const bool remembered = row.Name.find("\\\\") != std::string::npos;
  bool usable = DrivePresent(letter);
  if (!usable && remembered) usable = ConnectNetworkDrive(row.Name);
  // The drive's root is entered rather than its own current folder, so a drive always opens at its
  // top.
  if (usable && platform::ChangeFolder(root) == io::kOk) return true;
  TellCannotConnect(row.Name);
  return false;
}

}  // namespace

// Attributes 0x21 give true for wanted 0x01 and false for 0x11; wanted 0 always gives true.
bool HasAttributes(uint16_t attributes, uint16_t wanted) { return (attributes & wanted) == wanted; }

std::string BrowserRowText(const BrowserRow& row) {
  std::string name = row.IsFolder() ? "[" + text::UpperOem(row.Name) + "]" : text::LowerOem(row.Name);
  return text::PadRight(name, 40, ' ') + " " + row.DateTime + " " + row.Note;
}

double FillFolderList(lists::RowList& list, const BrowserSettings& s) {
  platform::HostPath here;
  // A folder that does not resolve counts as not at a root.
  const bool atRoot =
      platform::ResolvePath(platform::CurrentFolder(), here) == io::kOk && here.isRoot();
  struct Kept {
    BrowserRow Row;
    std::string Key;  // the name in the code page CompareNames orders
  };
  std::vector<Kept> folders, fileRows;
  double total = 0;
  platform::DirSearch search;
  platform::DirEntry e;
  for (platform::IoCode rc = platform::FindFirst("*.*", platform::attr::kAny, search, e);
       rc == io::kOk; rc = platform::FindNext(search, e)) {
    const bool folder = (e.Attributes & platform::attr::kDirectory) != 0;
    // Folders always pass so the user can walk; files need Wanted 63 or attributes exactly equal
    // to Wanted, a stricter test than HasAttributes in Selectable.
    if (!(s.Wanted == 63 || e.Attributes == s.Wanted || folder)) continue;
    // Under StayInside ".." is dropped, so the user cannot climb above the starting folder.
    if (e.Name == "." || (e.Name == ".." && s.StayInside)) continue;
    if (!folder && !(MatchesPattern(e.Name, s.NamePatterns) &&
                     MatchesPattern(ExtensionOf(e.Name), s.ExtPatterns)))
      continue;
    Kept k;
    k.Row.Name = e.Name;
    k.Row.Attributes = e.Attributes;
    if (!folder) {
      k.Row.Note = kFileNote;
      k.Row.DateTime = DateTimeText(e.DosDateTime);
      // Only file sizes are summed; folders add nothing to the answer.
      total += static_cast<double>(e.Size);
    }
    // The shown name stays OEM; only the sort key is converted to the code page CompareNames
    // orders.
    k.Key = text::AnsiFromOem(e.Name);
    (folder ? folders : fileRows).push_back(std::move(k));
  }
  platform::FindClose(search);

  // Names are compared on the length of the shorter one, the shorter first
  // when they agree so far; ".." always leads.
  auto before = [](const Kept& a, const Kept& b) {
    if ((a.Row.Name == "..") != (b.Row.Name == "..")) return a.Row.Name == "..";
    const size_t m = std::min(a.Key.size(), b.Key.size());
    const int c = text::CompareNames(std::string_view(a.Key).substr(0, m),
                                     std::string_view(b.Key).substr(0, m));
    // "AB" against "ABC": the first two characters agree, so the shorter "AB" comes first.
    return c != 0 ? c < 0 : a.Key.size() < b.Key.size();
  };
  // A stable sort keeps the directory's own order for names that compare equal.
  std::stable_sort(folders.begin(), folders.end(), before);
  std::stable_sort(fileRows.begin(), fileRows.end(), before);

  const size_t count = folders.size() + fileRows.size() + 1;
  // The extra 1 leaves room for the drives row. The capacity is at least 1000 and at most
  // kMaxRowCapacity; when it is full, a failed append ends that group's copying.
  lists::PrepareRows(list, static_cast<int>(std::min<size_t>(std::max<size_t>(count, 1000),
                                                             lists::kMaxRowCapacity)),
                     kBrowserRowSize);
  for (const auto* group : {&folders, &fileRows})
    for (const Kept& k : *group)
      if (!AppendBrowserRow(list, k.Row)) break;
  if ((atRoot || list.Count == 0) && !s.StayInside)
    InsertBrowserRow(list, 1, {kDrivesRowName, "", kFolderAttribute, ""});
  return total;
}

std::string BrowseFiles(std::string_view startPath, bool stayInside, uint8_t wanted,
                        std::string_view namePatterns, std::string_view extPatterns, int left,
                        int top, int right, int bottom) {
  const BrowserSettings s{stayInside, wanted, std::string(namePatterns), std::string(extPatterns)};
  std::string result;
  const std::string start = text::TrimRight(text::FileNameChars(startPath));
  const std::string home = platform::CurrentFolder();
  const std::vector<std::string> drivesBefore = CurrentFolders();
  lists::RowList list;
  std::string preselect;

  // ":", "c:" and "C:\" start on the drive list; "C:\X" or "C:X" is treated as a path.
  const bool driveMode = start == ":" || (IsDriveName(start) && start.size() == 2) ||
                         (IsDriveName(start) && start.size() == 3 && start[2] == '\\');
  if (driveMode) {
    // ":" highlights the current drive, the first character of the starting folder.
    char drive = start == ":" ? Upper(home[0]) : Upper(start[0]);
    if (!DrivePresent(drive)) {
      Tell(kInvalidDriveMessage);
      // After the message the current drive is highlighted instead, so the list still opens.
      drive = Upper(home[0]);
    }
    FillDriveList(list);
    preselect = std::string(1, drive) + ":";
  } else {
    if (!start.empty()) {
      // A folder is opened; a file (or a name that is not there) opens its
      // folder with its row highlighted.
      std::string folder = start;
      // A path that is not a folder: its folder is entered and its last part highlighted, so
      // "C:\DOC\A.TXT" opens "C:\DOC" on "A.TXT". A bare "C:" gets "\" so that the root, not the
      // drive's current folder, is entered.
      if (!platform::FolderExists(start)) {
        folder = ui::FolderOf(start);
        if (!folder.empty() && folder.back() == ':') folder += '\\';
        preselect = LastComponent(start);
      }
      if (!folder.empty() && platform::ChangeFolder(folder) != io::kOk) {
        Tell(kInvalidPathMessage);
        // A failed change may have switched drives, so the starting folder is entered again before
        // listing.
        ReturnToFolder(home);
      }
    }
    FillFolderList(list, s);
  }

  if (list.Count == 0) {
    Tell(kNothingToShowMessage);
  } else {
    ui::KeySet endKeys;
    endKeys.set(console::keys::kEnter);
    endKeys.set(console::keys::kEsc);
    std::string legend;
    // F10 and its legend exist only when wanted holds the folder bit.
    if (wanted & kFolderAttribute) {
      endKeys.set(console::keys::kF10);
      if (!namePatterns.empty()) legend = " Ezt keresse:"_cp + std::string(namePatterns);
      legend += " F10-kiválaszt Esc-kilép "_cp;
    }
    const int width = right - left + 1;
    ui::Window window(left, top, right, bottom);
    window.SetFrameStyle(ui::kSingleFrame);
    window.ShowVBar(1);
    window.ShowHBar(right - left - 6 > 0 ? right - left - 6 : 1);
    window.SetTitleAttr(console::SwapColours(console::GetTextAttr()));
    window.SetTitle(TitleFor(width));
    window.Draw();

    // The row of the window where a highlighted preselection or folder just left is placed.
    const int middle = std::max((bottom - top - 1) / 2, 1);
    int16_t firstColumn = 1;
    int16_t highRow = static_cast<int16_t>(middle);
    int32_t current = std::max(FindRow(list, preselect), 1);
    std::vector<uint8_t> item(kBrowserRowSize);
    uint8_t key = 0;
    for (;;) {
      lists::ListRows(list, 0, firstColumn, highRow, current, item.data(), legend, endKeys, key,
                      ui::FrameSetOf(ui::kSingleFrame), nullptr, FormatRow);
      if (key == 0) {  // nothing left to show (an empty folder inside the start)
        Tell(kNothingToShowMessage);
        break;
      }
      if (key == console::keys::kEsc) break;
      const BrowserRow row = DecodeBrowserRow(item.data());
      if (key == console::keys::kF10) {
        // A refused row ignores F10 and the list is shown again unchanged.
        if (!Selectable(row, s)) continue;
        result = row.IsFolder() && !row.Name.empty() && row.Name.back() == ':' ? row.Name + "\\"
                                                                              : FullPathOf(row.Name);
        break;
      }
      // Enter on the drives row swaps in the drive rows without changing any folder.
      if (!row.Name.empty() && row.Name[0] == ':') {
        FillDriveList(list);
        current = 1;
        highRow = 1;
        continue;
      }
      if (!row.IsFolder()) {
        // Enter on a file ends the browser with its path in the current folder.
        result = FullPathOf(row.Name);
        break;
      }
      std::string leftFolder;  // the folder just left by ".."
      bool entered = true;
      if (IsDriveName(row.Name)) {
        if (!OpenDriveRow(row)) continue;
      } else if (row.Name == ".") {
        // "." leads to the root of the current drive.
        entered = platform::ChangeFolder("\\") == io::kOk;
      } else if (row.Name == "..") {
        // The folder being left is remembered so that its row can be highlighted in the parent.
        leftFolder = LastComponent(platform::CurrentFolder());
        entered = platform::ChangeFolder("..") == io::kOk;
      } else {
        entered = platform::ChangeFolder(row.Name) == io::kOk;
      }
      if (!entered) {
        Tell(kInvalidPathMessage);
        // After a failed change the root of the current drive is entered, so the list shows a real
        // folder.
        platform::ChangeFolder("\\");
      }
      window.ChangeTitle(TitleFor(width));
      FillFolderList(list, s);
      current = 1;
      highRow = 1;
      // Leaving "C:\A\B" by ".." lists "C:\A" with "B" highlighted in the middle row; otherwise
      // the top row is highlighted.
      if (const int n = FindRow(list, leftFolder); n > 0) {
        current = n;
        highRow = static_cast<int16_t>(middle);
      }
    }
    window.Done();
  }
  lists::ReleaseRows(list);
  // Each saved folder names its drive, so entering it restores that drive's current folder;
  // ReturnToFolder(home) then makes the starting drive current again.
  for (const auto& folder : drivesBefore) platform::ChangeFolder(folder);
  ReturnToFolder(home);
  return result;
}

bool PickFile(std::string& path, bool stayInside, uint8_t wanted, std::string_view namePatterns,
              std::string_view extPatterns, int left, int top, int right, int bottom) {
  const std::string chosen = BrowseFiles(text::TrimRight(path), stayInside, wanted, namePatterns,
                                         extPatterns, left, top, right, bottom);
  // An empty answer (Esc or nothing to show) leaves path as it was.
  if (chosen.empty()) return false;
  path = chosen;
  return true;
}

}  // namespace files
