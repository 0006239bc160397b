// isam rebuild "Datafile Indexfile Rh D Kp Kh [Kp Kh]..."
//
// Rebuilds an index from its data file in the current folder (see
// engine/rebuild.h for the command text). The terminal's full screen is taken
// for the run: the progress window and, when a unique index refused records,
// the question whether to delete them. Afterwards the screen is given back
// and one line tells what was built. Exit code 0 when the index was built,
// 1 otherwise (usage, numbers out of range, no data file, a sort failure).
#include "rebuild_command.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "engine/rebuild.h"
#include "engine/toolkit_host.h"
#include "platform/cp852.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "text/strings.h"

int RebuildCommand(std::string_view commandUtf8) {
  const std::string command = platform::Utf8ToCp852(commandUtf8);
  if (text::WordCount(command) < 5) {
    std::fprintf(stderr, "usage: isam rebuild \"%s\"\n",
                 std::string(engine::kRebuildUsage).c_str());
    return 1;
  }
  // The screen for the progress and the question: the real terminal when
  // there is one, with the toolkit's host for the run; without one the plain
  // host prints the progress, and nobody being there to answer, the refused
  // records stay.
  auto real = platform::MakePosixTerminal();
  const bool onTerminal = real->Start();
  std::unique_ptr<platform::Terminal> previous;
  if (onTerminal) {
    previous = platform::SetTerminal(std::move(real));
    platform::InvalidateScreen();
    platform::RefreshScreen();
  }
  engine::ToolkitHost onScreen;
  engine::Host* plain = onTerminal ? engine::SetHost(&onScreen) : nullptr;
  engine::RebuildIndex(true, command);
  if (onTerminal) {
    engine::SetHost(plain);
    platform::CurrentTerminal().Stop();
    platform::SetTerminal(std::move(previous));
  }
  const engine::RebuildState& s = engine::LastRebuild();
  if (s.OtherStations > 0) {
    std::fprintf(stderr,
                 "isam: %s.dat or %s.idx is open on %d other station(s); nothing was changed\n",
                 platform::Cp852ToUtf8(s.DataName).c_str(),
                 platform::Cp852ToUtf8(s.IndexName).c_str(), s.OtherStations);
    return 1;
  }
  if (!s.Built) {
    std::fprintf(stderr, "isam: no index built (numbers out of range, or %s.dat missing)\n",
                 platform::Cp852ToUtf8(s.DataName).c_str());
    return 1;
  }
  std::printf("%s.idx: %d keys, %d records refused", platform::Cp852ToUtf8(s.IndexName).c_str(),
              s.Added, s.Refused);
  if (s.Refused > 0)
    std::printf(" (listed in %s)", platform::Cp852ToUtf8(s.ErrorFileName).c_str());
  std::printf("\n");
  return 0;
}
