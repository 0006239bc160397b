/*
 * Drives the update run. It draws the screen, asks the question, enters a work folder under the
 * temporary folder, downloads the archive and unzip.exe, unpacks, and checks the three files. Then
 * it starts frissit.exe and goes back to the program folder. ClientIdOf and RemoteFolderFor turn
 * the program's file name into the server folder. Every later file name is relative, so the order
 * of MustEnter calls decides where the files land.
 */
#include "updater/update_run.h"

#include <cstdio>
#include <string>

#include "console/screen.h"
#include "files/folder_ops.h"
#include "files/program_launch.h"
#include "lists/temp_folder.h"
#include "platform/dos_fs.h"
#include "platform/lifecycle.h"
#include "settings/settings_files.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/colours.h"
#include "ui/dialog.h"
#include "ui/window.h"
#include "updater/ftp_transfer.h"
#include "updater/suite_year.h"

namespace updater {

namespace {

using namespace text::literals;

constexpr uint8_t kShade = 176;  // "░"

void MustEnter(std::string_view folder) {
  // Any nonzero IoCode ends the program through StopWithIoError, so callers can count on the
  // folder being current afterwards.
  if (platform::IoCode rc = platform::ChangeFolder(folder)) platform::StopWithIoError(rc);
}

const ui::FrameSet& ProgramFrameSet(int style) {
  switch (style) {
    // Styles 1, 4 and 5 pass through unchanged. Every other value, including the 3 UpdateRun
    // passes, gets the double frame.
    case 1:
    case 4:
    case 5:
      return ui::FrameSetOf(style);
    default:
      return ui::FrameSetOf(ui::kDoubleFrame);
  }
}

}  // namespace

void DrawProgramScreen(int left, int top, int right, int bottom, int frameStyle, int shadow) {
  const uint8_t attr = console::GetTextAttr();
  console::SetTextWindow(1, 2, 80, 24);
  ui::DrawWindowFrame("", ui::FrameSetOf(ui::kDoubleFrame), attr, attr);
  ui::FillWindow(kShade, 0x07);
  // A left of 0 alone selects the default box; the other three arguments are then ignored.
  if (left == 0) {
    left = 10;
    top = 6;
    right = 70;
    bottom = 19;
  }
  // The shadow is drawn before the box's window is filled, so the box covers its own area.
  if (shadow) ui::DrawShadow(left, top, right, bottom);
  console::SetTextWindow(left, top, right, bottom);
  ui::FillWindow(' ', console::GetTextAttr());
  ui::DrawWindowFrame("", ProgramFrameSet(frameStyle), console::GetTextAttr(),
                      console::GetTextAttr());
}

std::string ProgramFolderOf(std::string_view programFile) {
  return settings::FolderOf(programFile);
}

std::string ClientIdOf(std::string_view programFile) {
  const size_t cut = programFile.find_last_of("\\/:");
  std::string name(cut == std::string_view::npos ? programFile : programFile.substr(cut + 1));
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) {
    const std::string extension = name.substr(dot);
    // Worked case "vfris1234 (2).exe": the extension ".exe" is erased, giving "vfris1234 (2)".
    // Removing blanks gives "vfris1234(2)" and removing "(2)" gives "vfris1234".
    name.erase(name.find(extension), extension.size());
  }
  std::erase(name, ' ');
  auto removeBracketed = [&name](char open, char close) {
    const size_t from = name.find(open);
    if (from == std::string::npos) return;
    const size_t to = name.find(close);
    // Only the first opening and the first closing character are looked at. The span is removed
    // only when the close comes after the open.
    if (to != std::string::npos && to > from) name.erase(from, to - from + 1);
  };
  removeBracketed('(', ')');
  removeBracketed('[', ']');
  // Drops up to five leading characters, so "vfris1234" gives "1234" and a shorter name gives "".
  name.erase(0, std::min<size_t>(5, name.size()));
  return name;
}

std::string RemoteFolderFor(std::string_view clientId) {
  if (clientId.empty()) return DefaultProgramId();
  // Client id "1234" gives "ugy26/1234".
  return "ugy" + std::string(SuiteYear) + "/" + std::string(clientId);
}

bool UpdateRun(std::string_view programFile) {
  ui::FillWindow(kShade, console::GetTextAttr());
  DrawProgramScreen(0, 0, 0, 0, 3, 1);
  ui::WriteAt(1, 1, "Vantor-kettős könyvelés  programfrissítés 20"_cp + std::string(SuiteYear),
              console::GetTextAttr());
  ui::WriteAt(1, 2, std::string(46, '='), console::GetTextAttr());
  // Any answer other than 1 returns true with nothing downloaded.
  if (ui::Prompt("Program-frissítő letöltése, majd a programfrissítés indulhat?"_cp, "IN") != 1)
    return true;

  const std::string tempFolder = lists::GetTempFolder();
  // An empty temporary folder leaves the work folder under the current one.
  if (!tempFolder.empty()) MustEnter(tempFolder);

  const std::string programFolder = ProgramFolderOf(programFile);
  const std::string remoteFolder = RemoteFolderFor(ClientIdOf(programFile));

  (void)platform::MakeFolder(WorkFolderName);  // an existing one is fine
  MustEnter(WorkFolderName);

  // Copies from an earlier run are removed so that the FileExists check further down sees only
  // files this run unpacked.
  files::DeleteFileQuiet("UNZIP.EXE");
  files::DeleteFileQuiet(PayloadName);
  files::DeleteFileQuiet("frissit.exe");
  // An archive left by an interrupted run is never unpacked in place of a
  // download that fails.
  files::DeleteFileQuiet(ArchiveName);

  ui::SavedRowRef status;
  ShowStatusLine("zip letöltése......"_cp, status);
  bool stepOk = FtpDownload(remoteFolder, ArchiveName);
  ui::StatusMessage(false, "", status);

  // The archive's own result is not looked at: a missing archive shows in
  // the check of the unpacked files.
  ShowStatusLine("unzip.exe letöltése"_cp, status);
  // Only unzip.exe's download result decides whether unpacking runs.
  stepOk = FtpDownload("", "unzip.exe");
  ui::StatusMessage(false, "", status);

  ShowStatusLine("kicsomagolás ......"_cp, status);
  // unzip's "-q" is quiet mode and "-o" overwrites without asking.
  if (stepOk) files::RunProgram("unzip.exe", "-qo " + std::string(ArchiveName), false);
  ui::StatusMessage(false, "", status);

  if (stepOk)
    stepOk = platform::FileExists(PayloadName) && platform::FileExists("unzip.exe") &&
             platform::FileExists("frissit.exe");
  // The archive is removed whether or not the check passed.
  files::DeleteFileQuiet(ArchiveName);

  if (stepOk)
    files::RunProgram("frissit.exe", "", false);
  else
    ui::Prompt("Nincs mind:" + std::string(PayloadName) + " unzip.exe frissit.exe", "");

  // Reached on both outcomes; a failure to enter the folder stops the program instead of
  // returning.
  MustEnter(programFolder);
  return stepOk;
}

}  // namespace updater
