// The start-up order of the system, in one place.
//
// Modules start top to bottom and stop bottom to top. A module that joins
// the system adds its line here, at its place in the order:
//   1. the platform's text-console layer (terminal, screen buffer)
//   2. the text and number utilities
//   3. the console control handler (Ctrl+C becomes a key)
//   4. the registry module (StationId empty)
//   5. the settings file names
//   6. the user-interface module (screen, mouse and keyboard layers, console
//      window, ProgramFolder and the data search path, today's date, update
//      settings, the toolkit, the text window set to the whole screen)
//   7. the record maintenance layer, screen utilities, code page tables, list
//      screens and the database engine (buffers, open-file table)
//   8. the suite-year defaults and the FTP module
#include "updater/startup.h"

#include <unistd.h>

#include <iterator>
#include <memory>
#include <string>

#include "console/keyboard.h"
#include "console/reset.h"
#include "console/screen.h"
#include "platform/keyboard.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/dos_path.h"
#include "settings/registry_settings.h"
#include "settings/settings_files.h"
#include "text/literal.h"
#include "ui/console_setup.h"
#include "ui/dialog.h"
#include "maint/reset.h"
#include "ui/reset.h"
#include "engine/errors.h"
#include "engine/status.h"
#include "engine/toolkit_host.h"
#include "updater/ftp_transfer.h"
#include "updater/suite_year.h"

using namespace text::literals;

namespace updater {

namespace {

const char* argv0 = "";

// The program's name as the user started it (the last part of argv[0]).
std::string ProgramName() {
  const std::string path(argv0);
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.empty() ? std::string("program") : name;
}

void StartConsolePlatform() {
  platform::SetTerminal(platform::MakePosixTerminal());
  if (!platform::CurrentTerminal().Start()) {
    platform::SetExitReport((ProgramName() + ": needs a terminal (80 x 25)\n").c_str());
    platform::StopProgram(1);
  }
  platform::ScreenStart();
  platform::ResetKeyboard();
  console::ResetScreenOutput();
  platform::RefreshScreen();
}

// The real terminal is given back to the shell; whatever is drawn after this
// (the windows a program still holds while it ends) goes to an in-memory
// terminal, never into the user's shell.
void StopConsolePlatform() {
  platform::CurrentTerminal().Stop();
  platform::ScreenStop();
  platform::SetTerminal(std::make_unique<platform::HeadlessTerminal>());
}

void StartBreakHandler() { console::InstallBreakHandler(); }

// The settings file names hang on the program's own file.
void StartSettingsFileNames() {
  settings::SetProgramFile(platform::ProgramFile(argv0));
  settings::StartSettingsFiles();
}

// A settings file that cannot be written (an ordinary user and a program
// folder that belongs to root): the user is told which file and why, and the
// program goes on with the settings in memory.
void ShowSettingsWriteFailure(const std::string& fileName, platform::IoCode code) {
  ui::Prompt("A beállítások nem menthetők:"_cp + '\0' + fileName + '\0' +
                 engine::RuntimeErrorText(code),
             "");
}

// The user-interface module: the file names again, the program's folder as
// the start of the data search path, the update settings, the message of a
// settings file that cannot be written.
void StartUserInterface() {
  settings::SetSettingsWriteFailureHandler(ShowSettingsWriteFailure);
  settings::SetSettingsFileNames();
  ui::TerminalMode = ui::TerminalModeFromEnvironment();
  ui::ConsoleSetup();
  platform::RefreshScreen();
  settings::SetProgramFolder(settings::FolderOf(settings::ProgramFile()));
  settings::SetDataSearchPath(settings::ProgramFolder());
  settings::LoadUpdateSettings();
  ui::StartToolkitModule();
  console::SetTextWindow(1, 1, 80, 25);
}

void StopUserInterface() {
  ui::ConsoleShutdown();
  settings::SetSettingsWriteFailureHandler(nullptr);
}

// The database engine, which meets the user through the toolkit's screen.
engine::ToolkitHost toolkitHost;

void StartDatabaseEngine() {
  engine::SetHost(&toolkitHost);
  engine::StartEngine();
}

void StopDatabaseEngine() {
  engine::StopEngine();
  engine::SetHost(nullptr);
}

// Each entry: name, start, stop, and the reset that puts the module back to
// its state before start (for tests; a reset also covers the layers below,
// and resetting twice does no harm).
const platform::ModuleEntry kStartupOrder[] = {
    {"console platform layer", StartConsolePlatform, StopConsolePlatform, console::ResetLayers},
    {"console control handler", StartBreakHandler, nullptr, nullptr},
    {"registry module", settings::StartRegistrySettings, nullptr, settings::StartRegistrySettings},
    {"settings file names", StartSettingsFileNames, nullptr, settings::ResetSettingsFiles},
    {"user interface", StartUserInterface, StopUserInterface, ui::ResetLayers},
    {"database engine", StartDatabaseEngine, StopDatabaseEngine, engine::ResetEngine},
    {"suite-year defaults", updater::StartSuiteYear, nullptr, updater::StartSuiteYear},
};

}  // namespace

void StartProgram(int argc, char** argv) {
  argv0 = argc > 0 && argv[0] ? argv[0] : "";
  platform::InstallExitSignalHandlers();
  platform::StartModules(kStartupOrder, std::size(kStartupOrder));
}

void ResetLayers() {
  maint::ResetLayers();
  platform::ResetModules(kStartupOrder, std::size(kStartupOrder));
  ResetFtpTransfer();
}

void EndProgram(int code) { platform::StopProgram(code); }

const char* ProgramArgv0() { return argv0; }

}  // namespace updater
