// filesdemo: a full-screen program that starts other programs and offers the
// drive choosers, the file browser and the program-folder helpers, for trying
// them in a real terminal (and for their end-to-end tests).
//
//   r   runs the program with its parameters
//   p   the same with the pause line on a fresh row
//   k   the same with the pause line over the bottom row
//   c   "CD" to the folder
//   d   chooses a drive; o chooses another drive (start flag "B")
//   b   the file browser from --start (Enter picks a file, F10 anything)
//   i   asks for the program folder (LUNE.EXE); a the archive's folder
//   s   searches a drive for the folder --find
//   q   ends the program
//
//   filesdemo [--log FILE] [--program NAME] [--params TEXT] [--folder DOSPATH]
//             [--start DOSPATH] [--names PATTERNS] [--ext PATTERNS] [--find NAME]
// Each run appends "run CODE ERROR" (ERROR: why nothing ran, 0 when it ran)
// and each "CD" "cd CODE FOLDER" to FILE; the choosers "drive LETTER", the
// browser "browse PATH", the helpers "program OK FOLDER", "archive OK FOLDER"
// and "find PATH", each followed by "cwd FOLDER" (the current folder after
// it); the screen itself is left alone.
#include <cstdio>
#include <cstring>
#include <string>

#include "console/screen.h"
#include "files/drives.h"
#include "files/file_browser.h"
#include "files/program_launch.h"
#include "platform/dos_fs.h"
#include "text/literal.h"
#include "ui/console_setup.h"
#include "ui/events.h"
#include "ui/window.h"
#include "updater/program_folder.h"
#include "updater/startup.h"

using namespace text::literals;

namespace {

FILE* logFile = nullptr;

void Log(const std::string& line) {
  if (!logFile) return;
  std::fprintf(logFile, "%s\n", line.c_str());
  std::fflush(logFile);
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = "child.exe", params, folder = "..", start, names, ext = "*", find = "PRG";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--log") == 0) logFile = std::fopen(argv[i + 1], "a");
    if (std::strcmp(argv[i], "--program") == 0) program = argv[i + 1];
    if (std::strcmp(argv[i], "--params") == 0) params = argv[i + 1];
    if (std::strcmp(argv[i], "--folder") == 0) folder = argv[i + 1];
    if (std::strcmp(argv[i], "--start") == 0) start = argv[i + 1];
    if (std::strcmp(argv[i], "--names") == 0) names = argv[i + 1];
    if (std::strcmp(argv[i], "--ext") == 0) ext = argv[i + 1];
    if (std::strcmp(argv[i], "--find") == 0) find = argv[i + 1];
  }

  updater::StartProgram(argc, argv);
  ui::TerminalMode = ui::TerminalModeFromEnvironment();
  ui::ConsoleSetup();
  ui::StartToolkitModule();

  console::LockUpdates();
  console::FillRect(1, 1, 80, 25, 0xB0, 0x17);
  console::PutText(" filesdemo: r = futtatás, p = szünettel, k = szünet a sorban, c = CD, q = vége "_cp,
                   1, 1, 0x1E);
  console::PutText(" d egység  o másik egység  b fájlok  i programmappa  a archívum  s keresés "_cp,
                   25, 1, 0x1E);
  console::UnlockUpdates();
  console::SetTextAttr(0x2F);
  ui::Window box(10, 6, 70, 18);
  box.SetTitle("Programindítás"_cp);
  box.Draw();
  ui::WriteAt(2, 2, "Program: "_cp + program, 0x2F);
  ui::WriteAt(2, 3, "Paraméterek: "_cp + params, 0x2F);
  ui::WriteAt(2, 4, "Mappa: "_cp + folder, 0x2F);
  ui::WriteAt(2, 6, "Árvíztűrő tükörfúrógép ░▒▓█"_cp, 0x2E);
  console::SetCursorPos(2, 8);

  for (;;) {
    const uint8_t key = ui::ReadKey();
    if (key == 'q' || key == 'Q') break;
    if (key == 'r' || key == 'p' || key == 'k') {
      const uint16_t code = key == 'k' ? files::RunProgramKeepLine(program, params, true)
                                       : files::RunProgram(program, params, key == 'p');
      Log("run " + std::to_string(code) + " " + std::to_string(files::LastLaunchError()));
    }
    const auto logCwd = [] { Log("cwd " + platform::CurrentFolder()); };
    if (key == 'd' || key == 'o') {
      const char d = key == 'd' ? files::ChooseDrive(" Egység "_cp)
                                : files::ChooseOtherDrive('B', 'D', " Másik "_cp);
      Log(std::string("drive ") + (d ? std::string(1, d) : "0"));
      logCwd();
    }
    if (key == 'b') {
      Log("browse " + files::BrowseFiles(start, false, 63, names, ext, 5, 2, 75, 24));
      logCwd();
    }
    if (key == 'i' || key == 'a') {
      std::string found;
      const bool ok = key == 'i' ? updater::AskProgramFolder(found, false)
                                 : updater::PickArchiveFolder(found);
      Log(std::string(key == 'i' ? "program " : "archive ") + (ok ? "1 " : "0 ") + found);
      logCwd();
    }
    if (key == 's') {
      // The search shows its progress on rows 23 and 24 of the text window:
      // the whole screen here, not the box.
      ui::ScreenState state;
      ui::SaveScreenState(state);
      console::SetTextWindow(1, 1, 80, 25);
      std::string found;
      updater::FindFolderOnDrive(found, find);
      ui::RestoreScreenState(state);
      console::FillRect(1, 23, 80, 24, 0xB0, 0x17);
      Log("find " + found);
      logCwd();
    }
    if (key == 'c') {
      const uint16_t code = files::RunProgram("cd", folder, false);
      Log("cd " + std::to_string(code) + " " + platform::CurrentFolder());
    }
  }

  box.Done();
  ui::ConsoleShutdown();
  if (logFile) std::fclose(logFile);
  updater::EndProgram(0);
}
