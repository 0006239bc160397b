/*
 * Wraps the file picker and a few file-existence checks to locate the suite's archive or its
 * installed program folder. PickArchiveFolder and AskProgramFolder note the current folder first
 * and hand it to files::ReturnToFolder on every path out, since the picker can move elsewhere.
 * AskProgramFolder repeats pick, FolderOfPick and IsProgramFolder until a folder passes or the
 * user stops. FindFolderOnDrive takes a drive from files::ChooseDrive and hands the search to
 * files::SearchFolderInteractive.
 */
#include "updater/program_folder.h"

#include "files/drives.h"
#include "files/file_browser.h"
#include "files/folder_ops.h"
#include "files/io_stop.h"
#include "platform/dos_fs.h"
#include "text/literal.h"
#include "ui/dialog.h"
#include "ui/screen_utils.h"

namespace updater {

using namespace text::literals;

const std::string kNotProgramFolderQuestion = "Nem jó! Tovább keres?"_cp;
const std::string kNothingFoundMessage = "Nincs!";

namespace {

// The folder of a picked file; a drive's root keeps its "\".
std::string FolderOfPick(const std::string& path) {
  std::string folder = ui::FolderOf(path);
  // A two-character result ending in ':' is a bare drive, and the backslash makes it name the
  // root: "C:" becomes "C:\".
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';
  return folder;
}

std::string Under(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // No separator is added after '\' or ':': "C:\" gives "C:\lune.exe", "D:\PRG" gives
  // "D:\PRG\lune.exe", and an empty folder gives just the name.
  if (!out.empty() && out.back() != '\\' && out.back() != ':') out += '\\';
  return out + std::string(name);
}

}  // namespace

bool PickArchiveFolder(std::string& folder) {
  const std::string home = platform::CurrentFolder();
  std::string path = home;
  // path goes in as the start folder and comes back holding the picked file's full path.
  const bool picked = files::PickFile(path, false, 63, "DOMVA.ZIP", "*", kPickerLeft, kPickerTop,
                                      kPickerRight, kPickerBottom);
  if (picked) folder = FolderOfPick(path);
  files::ReturnToFolder(home);
  return picked;
}

bool IsProgramFolder(bool sibling, std::string_view folder) {
  if (sibling)
    return platform::FileExists(Under(folder, "qex.exe")) &&
           platform::FileExists(Under(folder, "PRG\\lune.exe"));
  return platform::FileExists(Under(folder, "lune.exe"));
}

bool AskProgramFolder(std::string& folder, bool sibling) {
  const std::string home = platform::CurrentFolder();
  // The first pick starts from the bare current drive, for example "C:".
  std::string path = std::string(1, files::CurrentDriveLetter()) + ":";
  bool ok = false;
  folder.clear();
  for (;;) {
    if (!files::PickFile(path, false, 63, sibling ? "QEX.EXE" : "LUNE.EXE", "*", kPickerLeft,
                         kPickerTop, kPickerRight, kPickerBottom)) {
      folder.clear();
      break;
    }
    folder = FolderOfPick(path);
    if (IsProgramFolder(sibling, folder)) {
      ok = true;
      break;
    }
    // Any answer other than 1 ends the search with folder cleared. Otherwise path still holds the
    // last pick, so the picker reopens there.
    if (ui::Prompt(kNotProgramFolderQuestion, "IN") != 1) {
      folder.clear();
      break;
    }
  }
  files::ReturnToFolder(home);
  return ok;
}

void FindFolderOnDrive(std::string& path, std::string_view folderName) {
  path.clear();
  const char drive =
      files::ChooseDrive(" " + std::string(folderName) + " : keressük együtt! "_cp);
  // A drive of 0 means none was chosen: path stays empty and no message is shown.
  if (drive == 0) return;
  files::SearchFolderInteractive(path, folderName, std::string(1, drive) + ":\\");
  if (path.empty()) ui::Prompt(kNothingFoundMessage, "");
}

}  // namespace updater
