// isam's commands for index files (keys, check, load), callable in process:
// the program runs them on its standard streams, the tests on memory streams.
// What each command does is written at the top of index_commands.cpp.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace isam_index {

// Where a command reads its input and writes its output and its messages.
struct Streams {
  std::FILE* In;
  std::FILE* Out;
  std::FILE* Err;
};

// Runs args[0] ("keys", "check" or "load") with its arguments and returns the
// exit code; -1 when args[0] is none of them.
int Run(const std::vector<std::string>& args, const Streams& io);

// The tool's English for a run-time I/O code of an open or a file query
// ("no such file", "access denied", ...; "I/O error N" for the rest).
std::string IoCodeText(int code);

// Why a file named on the command line cannot be one of the engine's files
// of slots of recLen bytes: missing, a folder, empty, or a size that is not
// whole slots. Empty when it can be.
std::string SlotFileProblem(const std::string& dos, long recLen);

}  // namespace isam_index

// The entry for isam's main: argv[1] is the command. Returns the exit code,
// or -1 when the command is not one of these.
int IndexCommand(int argc, char** argv);
