// tr4's data commands from the command line: export, import and check
// (edit is record_editor.h: it starts the program on the terminal).
#pragma once

namespace tr4 {

// Runs argv[1] with its arguments (data_commands.h, record_editor.h) and
// returns the exit code; -1 when argv[1] is none of them.
int RunDataCommand(int argc, char** argv);

}  // namespace tr4
