#include "updater/program_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "updater/suite_year.h"

// The build passes the version to this one file only (src/updater/extra.cmake).
#ifndef VANTOR_VERSION
#error "VANTOR_VERSION must be defined by the build"
#endif

namespace updater {

std::string_view BuildVersion() { return VANTOR_VERSION; }

std::string VersionLine(std::string_view program) {
  std::string line(program);
  line += " (Vantor 20";
  line += SuiteYear;
  line += ") ";
  line += BuildVersion();
  return line;
}

void AnswerHelpOrVersion(int argc, char** argv, std::string_view program,
                         std::string_view usage) {
  if (argc < 2 || argv[1] == nullptr) return;
  std::string out;
  if (std::strcmp(argv[1], "--help") == 0) {
    out = usage;
    if (out.empty() || out.back() != '\n') out += '\n';
  } else if (std::strcmp(argv[1], "--version") == 0) {
    out = VersionLine(program) + '\n';
  } else {
    return;
  }
  // A closed or full standard output is a failure, not a silent success.
  const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
  const bool flushed = std::fflush(stdout) == 0;
  std::exit(written && flushed ? 0 : 1);
}

}  // namespace updater
