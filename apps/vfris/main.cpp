// vfris: the suite's program updater. Reads no arguments but --help and
// --version; the name it was started as chooses the server folder of its
// archive ("vfris1234" fetches from "ugy26/1234", a five-character name from
// the default folder).
// VFRIS_SERVER ("host" or "host:port") points it at another server.
#include "settings/settings_files.h"
#include "updater/program_info.h"
#include "updater/startup.h"
#include "updater/suite_year.h"
#include "updater/update_run.h"

int main(int argc, char** argv) {
  updater::AnswerHelpOrVersion(argc, argv, "vfris",
      "usage: vfris\n"
      "The suite's program updater: asks whether to update, fetches the update\n"
      "archive from the suite's FTP server, unpacks it and starts its installer.\n"
      "Reads no arguments (other than --help and --version). The name it is\n"
      "started as chooses the server folder: vfris1234 fetches client 1234's.\n"
      "Environment: VFRIS_SERVER (host or host:port), VFRIS_TLS, VFRIS_CAFILE,\n"
      "TMPDIR, DRIVES, TERMINAL. The settings file prog.res lies beside the\n"
      "program, or, when that folder is not writable, in\n"
      "$XDG_CONFIG_HOME/vantor/vfris/ (~/.config/vantor/vfris/). See vfris(1).\n"
      "  --help     show this text and exit\n"
      "  --version  show the suite year and the build's version and exit");
  updater::StartProgram(argc, argv);
  // A run that could not start the update ends with 1 (see vfris(1)).
  const bool done = updater::UpdateRun(settings::ProgramFile());
  updater::EndProgram(done ? 0 : 1);
}
