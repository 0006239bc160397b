// The two questions every program of the suite answers without starting:
// "--help" (its usage to standard output) and "--version" (the suite year and
// the build's version). Called first thing in main, before the terminal is
// taken, so both work in a pipe, over ssh and in a package's install check.
#pragma once

#include <string>
#include <string_view>

namespace updater {

// The build's version ("1.0.0"), set once for the whole suite by the build.
std::string_view BuildVersion();

// The --version line of a program: "isam (Vantor 2026) 1.0.0".
std::string VersionLine(std::string_view program);

// When argv[1] is exactly "--help" or "--version", prints the usage text (a
// final newline is added when missing) or the version line to standard
// output and exits with code 0. Any other command line returns untouched:
// the program reads it as before.
void AnswerHelpOrVersion(int argc, char** argv, std::string_view program,
                         std::string_view usage);

}  // namespace updater
