/*
 * Maps DOS drive letters onto the platform's drive table and the network mounts listed in fstab,
 * giving the browser and its menus their drives. A letter counts as present only when the platform
 * knows it and its root folder exists; if its host folder is an fstab network mount point, that
 * mount must also be active now. Remembered connections are fstab network mounts whose mount point
 * is a letter's host folder, and connecting one mounts that folder. The drive menus build items of
 * at most 40 characters from the present letters. Wiping a floppy claims every file on it alone
 * before deleting depth first.
 */
#include "files/drives.h"

#include <filesystem>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/screen.h"
#include "engine/alone.h"
#include "files/browser_row.h"
#include "files/folder_ops.h"
#include "lists/temp_folder.h"
#include "platform/dos_fs.h"
#include "platform/mounts.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/menu.h"

namespace files {

using namespace text::literals;
namespace io = platform::io;

// Each kind text is 11 characters wide, its leading space included, so the menu items line up.
const std::string kKindFloppy = " Floppy    ";
const std::string kKindUnknown = " Ismeretlen";
const std::string kKindRemovable = " Cserélhető"_cp;
const std::string kKindFixed = " Fix egység"_cp;
const std::string kKindRemote = " Hálózati  "_cp;
const std::string kKindCdRom = " CD-ROM    ";
const std::string kKindRamDisk = " Memória   "_cp;

namespace {

// Upper case for ASCII letters only; every other byte passes unchanged.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The root as a DOS path: 'C' gives C:\.
std::string Root(char letter) { return std::string(1, letter) + ":\\"; }

// The host folder of a mapped letter; empty when it is not mapped.
std::string HostRootOf(char letter) {
  for (const auto& d : platform::DriveTable())
    if (d.Letter == letter) return d.HostRoot;
  return {};
}

// True when the host folder is the mount point of a network file system of
// fstab; source receives its fstab source then.
bool IsNetworkMountPoint(const std::string& hostRoot, std::string* source = nullptr) {
  if (hostRoot.empty()) return false;
  for (const auto& m : platform::FstabNetworkMounts())
    if (m.MountPoint == hostRoot) {
      if (source) *source = m.Source;
      return true;
    }
  return false;
}

bool RootEnterable(char letter) { return DrivePresent(letter) && FolderExists(Root(letter)); }

// True when inner is outer itself or lies under it on a path boundary: /mnt/a is within /mnt, but
// /mnt/ab is not within /mnt/a. The folder / holds every folder.
bool HostWithin(const std::string& inner, const std::string& outer) {
  if (outer == "/") return true;
  return inner.compare(0, outer.size(), outer) == 0 &&
         (inner.size() == outer.size() || inner[outer.size()] == '/');
}

// symlink_status examines the link itself rather than its target. A path that cannot be resolved
// counts as no link.
bool IsLink(const std::string& dosPath) {
  platform::HostPath hp;
  if (platform::ResolvePath(dosPath, hp) != io::kOk) return false;
  std::error_code ec;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(hp.Path, ec));
}

// Deletes what the folder (a full DOS path ending in "\") holds, depth first.
bool WipeContents(const std::string& folder) {
  // The entries are gathered and the search is closed before anything is deleted, so nothing is
  // removed while the folder is still being walked.
  std::vector<platform::DirEntry> entries;
  platform::DirSearch search;
  platform::DirEntry e;
  for (platform::IoCode rc = platform::FindFirst(folder + "*.*", platform::attr::kAny, search, e);
       rc == io::kOk; rc = platform::FindNext(search, e))
    if (e.Name != "." && e.Name != ".." && !(e.Attributes & platform::attr::kVolumeLabel))
      entries.push_back(e);
  platform::FindClose(search);
  for (const auto& entry : entries) {
    const std::string path = folder + entry.Name;
    // A link to a folder goes to DeleteFileQuiet like a file instead of being descended into, so
    // the wipe never follows it.
    if ((entry.Attributes & platform::attr::kDirectory) && !IsLink(path)) {
      // The first failure ends the whole wipe with false; what was deleted before stays deleted.
      if (!WipeContents(path + "\\")) return false;
      if (platform::RemoveFolder(path) != io::kOk) return false;
    } else if (!DeleteFileQuiet(path)) {
      return false;
    }
  }
  return true;
}

// Every file under the folder (a full DOS path ending in "\"), folders
// searched depth first; links are listed, never followed.
void CollectFiles(const std::string& folder, std::vector<std::string>& files) {
  platform::DirSearch search;
  platform::DirEntry e;
  std::vector<std::string> folders;
  for (platform::IoCode rc = platform::FindFirst(folder + "*.*", platform::attr::kAny, search, e);
       rc == io::kOk; rc = platform::FindNext(search, e)) {
    if (e.Name == "." || e.Name == ".." || (e.Attributes & platform::attr::kVolumeLabel)) continue;
    const std::string path = folder + e.Name;
    if ((e.Attributes & platform::attr::kDirectory) && !IsLink(path)) {
      folders.push_back(path + "\\");
    } else {
      files.push_back(path);
    }
  }
  platform::FindClose(search);
  // Subfolders are searched only after this level's search is closed, so at most one search is
  // open at any time.
  for (const std::string& sub : folders) CollectFiles(sub, files);
}

// Builds items for the letters from first to Z. current becomes the 1-based position of
// preselected, and stays 1 when that letter is not listed.
std::vector<std::string> DriveMenuItems(char first, bool other, char preselected, int& current) {
  std::vector<std::string> items;
  current = 1;
  const char here = CurrentDriveLetter();
  for (char letter = first; letter <= 'Z'; ++letter) {
    if (!DrivePresent(letter)) continue;
    if (other) {
      if (letter == here) continue;
      // With other set, the current drive is left out. So is any drive besides A and B that has no
      // free space or whose space cannot be read.
      if (letter != 'A' && letter != 'B' && !DriveHasFreeSpace(letter)) continue;
    }
    std::string label = lists::VolumeLabel(std::string(1, letter));
    if (label.size() > 20) label.resize(20);
    // The first two characters are the letter in both cases, e.g. "Cc". For the plain menu the
    // item is "CcC: " plus the label padded to 20 plus the 11-character kind, 36 in all.
    std::string item{letter, static_cast<char>(letter + 32)};
    if (other)
      item += "    " + std::string(1, letter) + ":" + label;
    else
      item += std::string(1, letter) + ": " + text::PadRight(label, 20, ' ');
    item += DriveKindText(letter);
    if (item.size() > 40) item.resize(40);
    items.push_back(std::move(item));
    if (letter == Upper(preselected)) current = static_cast<int>(items.size());
  }
  return items;
}

char RunDriveMenu(const std::vector<std::string>& items, std::string_view title, int current) {
  const uint8_t attr = console::GetTextAttr();
  ui::KeySet exits;
  exits.set(console::keys::kEsc);
  // The menu gets a count of at most 22, even when more letters are present.
  const int n = std::min<int>(static_cast<int>(items.size()), 22);
  const uint8_t key = ui::Menu(n, 30, 10, false, title, static_cast<uint8_t>(attr >> 4),
                               static_cast<uint8_t>(attr & 0x0F), items, exits, current, true);
  // Esc gives 0; any other exit key comes back as an upper-case letter.
  if (key == console::keys::kEsc) return 0;
  return Upper(static_cast<char>(key));
}

}  // namespace

std::string DriveKindText(char letter) {
  letter = Upper(letter);
  // A and B always read as floppies, whatever the platform reports.
  if (letter == 'A' || letter == 'B') return kKindFloppy;
  switch (platform::GetDriveKind(letter)) {
    case platform::DriveKind::Unknown: return kKindUnknown;
    case platform::DriveKind::Removable: return kKindRemovable;
    case platform::DriveKind::Fixed: return kKindFixed;
    case platform::DriveKind::Remote: return kKindRemote;
    case platform::DriveKind::CdRom: return kKindCdRom;
    case platform::DriveKind::RamDisk: return kKindRamDisk;
  }
  // Eleven spaces for a kind the switch does not name, the width of the other texts.
  return std::string(11, ' ');
}

bool DrivePresent(char letter) {
  letter = Upper(letter);
  if (letter < 'A' || letter > 'Z' || !platform::DrivePresent(letter)) return false;
  const std::string host = HostRootOf(letter);
  if (!platform::FolderExists(Root(letter))) return false;
  // An fstab network mount point must also be mounted at this moment, so an unmounted share does
  // not show up as an empty drive.
  return !IsNetworkMountPoint(host) || platform::IsMountedNow(host);
}

char CurrentDriveLetter() { return platform::CurrentDrive(); }

bool ChangeDrive(char letter) {
  return platform::ChangeFolder(std::string(1, Upper(letter)) + ":") == io::kOk;
}

bool DriveReady(char letter) {
  letter = Upper(letter);
  uint64_t total = 0, free = 0;
  // Ready needs an enterable root and a readable space whose total is above zero; the free space
  // may be zero.
  return RootEnterable(letter) && platform::DriveSpace(letter, total, free) == io::kOk && total > 0;
}

bool DriveHasFreeSpace(char letter) { return DriveFreeBytes(letter) > 0; }

double DriveFreeBytes(char letter) {
  letter = Upper(letter);
  uint64_t total = 0, free = 0;
  // Gives 0 alike for a full drive, an unenterable root and an unreadable space.
  if (!RootEnterable(letter) || platform::DriveSpace(letter, total, free) != io::kOk) return 0;
  return static_cast<double>(free);
}

bool IsRemovableDrive(char letter) {
  return platform::GetDriveKind(Upper(letter)) == platform::DriveKind::Removable;
}

bool RememberedNetworkDrives(std::vector<std::string>& entries) {
  entries.clear();
  const auto mounts = platform::FstabNetworkMounts();
  // Pairs each drive-table letter with the first fstab network mount at its host folder. The
  // source goes through WindowsRemoteName and into code page 852, giving rows like "X:
  // \\server\share".
  for (const auto& d : platform::DriveTable())
    for (const auto& m : mounts)
      if (m.MountPoint == d.HostRoot) {
        const std::string remote = platform::Utf8ToName(platform::WindowsRemoteName(m.Source),
                                                        platform::NameCode::Cp852);
        entries.push_back(std::string(1, d.Letter) + ": " + remote);
        break;
      }
  return !entries.empty();
}

std::string RemoteNameOf(char letter) {
  letter = Upper(letter);
  std::vector<std::string> entries;
  RememberedNetworkDrives(entries);
  for (const auto& e : entries)
    if (!e.empty() && Upper(e[0]) == letter) return text::Trim(e.size() > 2 ? e.substr(2) : "");
  return {};
}

bool ConnectNetworkDrive(std::string_view rowText) {
  if (rowText.empty()) return false;
  // The remote name is the text after the first two characters. When the row carries none, the
  // remembered one for its letter is used; with neither, connecting fails.
  std::string remote = text::Trim(rowText.size() > 2 ? rowText.substr(2) : "");
  if (remote.empty()) remote = RemoteNameOf(rowText[0]);
  if (remote.empty()) return false;
  std::string local(rowText.substr(0, 2));
  // A one-character row becomes "X:"; a second character other than a colon is refused.
  if (local.size() == 1) local += ':';
  if (local[1] != ':') return false;
  const char letter = Upper(local[0]);
  // A letter whose root can already be entered counts as connected without mounting.
  if (RootEnterable(letter)) return true;
  // Only a folder that fstab names can be mounted; a remote name the row
  // brings for another letter cannot be mapped here.
  const std::string host = HostRootOf(letter);
  if (!IsNetworkMountPoint(host)) return false;
  // The answer comes from whether the root can be entered afterwards, not from the mount call
  // itself.
  platform::MountFolder(host);
  return RootEnterable(letter);
}

// The present letters come first, A to Z. A remembered connection is added only when its letter is
// not present now, so a present letter is not listed again.
void FillDriveList(lists::RowList& list) {
  lists::PrepareRows(list, 1000, kBrowserRowSize);
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (DrivePresent(letter)) AppendBrowserRow(list, {std::string(1, letter) + ":", "", kFolderAttribute, ""});
  std::vector<std::string> entries;
  RememberedNetworkDrives(entries);
  for (const auto& e : entries)
    if (!DrivePresent(e[0])) AppendBrowserRow(list, {e, "", kFolderAttribute, ""});
}

char ChooseDrive(std::string_view title) {
  int current = 1;
  const auto items = DriveMenuItems('A', false, 0, current);
  return RunDriveMenu(items, title, current);
}

char ChooseOtherDrive(char startFlag, char preselected, std::string_view title) {
  int current = 1;
  // A startFlag of 'B', in either case, starts the list at C and skips both floppies; any other
  // flag starts at A.
  const auto items = DriveMenuItems(Upper(startFlag) == 'B' ? 'C' : 'A', true, preselected, current);
  return RunDriveMenu(items, std::string(title) + "egysége "_cp, current);
}

bool WipeFloppy(char letter, int* otherStations) {
  // Zeroed first and set only when the claim is refused.
  if (otherStations) *otherStations = 0;
  letter = Upper(letter);
  // Only A or B qualify, and only when present and removable.
  if ((letter != 'A' && letter != 'B') || !DrivePresent(letter) || !IsRemovableDrive(letter))
    return false;
  // The folder must hold no other drive: wiping it would wipe that one too.
  const std::string host = HostRootOf(letter);
  for (const auto& d : platform::DriveTable())
    if (d.Letter != letter && HostWithin(d.HostRoot, host)) return false;
  // A data folder may be in use: its files are held alone before the first
  // is deleted, and kept so until the last is gone.
  std::vector<std::string> files;
  CollectFiles(Root(letter), files);
  engine::FilesAlone alone;
  // The claim covers the files that CollectFiles listed. alone lives until WipeContents has
  // returned.
  if (!alone.Claim(files)) {
    if (otherStations) *otherStations = alone.OtherStations();
    return false;
  }
  return WipeContents(Root(letter));
}

}  // namespace files
