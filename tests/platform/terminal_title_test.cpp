#include <gtest/gtest.h>

#include <string>

#include "platform/cp852.h"
#include "platform/terminal.h"

namespace platform {
namespace {

using namespace std::string_literals;

struct TitleCase {
  const char* What;
  std::string Title;  // code page 852, as a program gives it
  std::string Sent;   // what reaches the terminal (UTF-8)
};

TEST(TerminalTitle, TheRequestCarriesThePrintableTextOnly) {
  const TitleCase cases[] = {
      {"accents in UTF-8", Utf8ToCp852("Vevő-nyilvántartás"), "\x1b]2;Vevő-nyilvántartás\x07"},
      // An escape or a bell inside the text would end the request and let the
      // rest act as the terminal's commands.
      {"control characters dropped", "A\x1b]0;x\x07" "B\x1b[2J", "\x1b]2;A]0;xB[2J\x07"},
      {"DEL dropped", "A\x7f" "B", "\x1b]2;AB\x07"},
      {"ends at byte 0", "Fent\0lent"s, "\x1b]2;Fent\x07"},
      {"cut to 255 characters", std::string(300, 'x'), "\x1b]2;" + std::string(255, 'x') + "\x07"},
  };
  for (const TitleCase& c : cases) {
    HeadlessTerminal t;
    t.Start();
    t.SetWindowTitle(c.Title);
    EXPECT_EQ(t.Output, c.Sent) << c.What;
  }
}

TEST(TerminalTitle, AnEmptyOrControlOnlyTextChangesNothing) {
  HeadlessTerminal t;
  t.Start();
  t.SetWindowTitle(Utf8ToCp852("Könyvelés"));
  t.Output.clear();
  for (const std::string& text : {""s, "\x1b\x07"s, "\0title"s}) {
    t.SetWindowTitle(text);
    EXPECT_EQ(t.Output, "");
    EXPECT_EQ(t.WindowTitle(), Utf8ToCp852("Könyvelés"));
  }
}

TEST(TerminalTitle, ATitleSetBeforeTheStartIsSentByEachStart) {
  HeadlessTerminal t;
  t.SetWindowTitle(Utf8ToCp852("Termék"));
  EXPECT_EQ(t.Output, "") << "nothing reaches a terminal that is not taken";
  t.Start();
  EXPECT_EQ(t.Output, "\x1b]2;Termék\x07");
  // A child program took the terminal meanwhile: the next start shows the
  // program's title again.
  t.Stop();
  t.Output.clear();
  t.Start();
  EXPECT_EQ(t.Output, "\x1b]2;Termék\x07");
}

}  // namespace
}  // namespace platform
