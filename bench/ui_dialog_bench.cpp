// Bytes sent to the terminal to open and to close a prompt over a busy
// screen (two framed windows on a patterned background), against a full
// repaint of the same screen; and to move a window one cell.
#include <cstdio>
#include <memory>
#include <string>

#include "console/screen.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "text/literal.h"
#include "ui/console_setup.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/window.h"

using namespace text::literals;

namespace {

// Points into the terminal that SetTerminal takes over in main; it is set there before any
// measurement reads its counters.
platform::HeadlessTerminal* term;
// Snapshots of the terminal's byte and write counters taken by AnswerWhenDrawn; they split each
// prompt's output into its open part and its close part.
uint64_t atWait = 0, writesAtWait = 0;

// Updates stay locked while the background and rows are drawn, so the single RefreshScreen sends
// the finished desktop at once.
void Desktop() {
  console::LockUpdates();
  console::FillRect(1, 1, 80, 25, 0xB1, 0x13);
  for (int r = 2; r <= 24; r += 2)
    console::PutText("Könyvelési tétel " + std::to_string(r) + " ........ 12 345,00 Ft", r, 3, 0x1E);
  console::UnlockUpdates();
  console::RefreshScreen();
}

// Called when the prompt is drawn and about to wait: note the bytes and
// answer it.
void AnswerWhenDrawn() {
  atWait = term->BytesWritten;
  writesAtWait = term->WriteCalls;
  term->ScriptBytes("\r");
}

struct Figures {
  uint64_t Open, Close, OpenWrites, CloseWrites;
};

// The hook is set only for this call and cleared afterwards, so later waits are not answered by
// it; an answer other than 1 to the scripted Enter is reported, but the figures are still
// returned.
Figures MeasurePrompt(const std::string& text, const char* buttons) {
  const uint64_t b0 = term->BytesWritten, w0 = term->WriteCalls;
  ui::BeforeWaitHook = AnswerWhenDrawn;
  const int answer = ui::Prompt(text, buttons);
  ui::BeforeWaitHook = nullptr;
  if (answer != 1) std::fprintf(stderr, "unexpected answer %d\n", answer);
  // With b0 = 1000, atWait = 1600 and 2000 bytes at the end, open is 600 bytes and close is 400.
  return {atWait - b0, term->BytesWritten - atWait, writesAtWait - w0, term->WriteCalls - writesAtWait};
}

}  // namespace

int main() {
  auto t = std::make_unique<platform::HeadlessTerminal>();
  term = t.get();
  platform::SetTerminal(std::move(t));
  term->Start();
  platform::ScreenStart();
  ui::StartToolkitModule();

  Desktop();
  console::SetTextAttr(0x1F);
  ui::Window a(5, 3, 45, 12);
  a.SetTitle("Első ablak"_cp);
  a.Draw();
  console::SetTextAttr(0x2F);
  ui::Window b(30, 12, 70, 20);
  b.SetTitle("Második ablak"_cp);
  b.Draw();

  // Invalidating first makes the refresh send every cell, not only changes, so full is the cost of
  // a whole repaint.
  platform::InvalidateScreen();
  const uint64_t f0 = term->BytesWritten;
  platform::RefreshScreen();
  const uint64_t full = term->BytesWritten - f0;

  const Figures small = MeasurePrompt("Menti a változásokat?"_cp, "IN");
  std::string lines;
  // Each line after the first gets a one-byte NUL before it; the length argument keeps that byte,
  // which a plain "\0" literal would not.
  for (int i = 0; i < 8; ++i) lines += std::string(i ? "\0" : "", i ? 1 : 0) + "Ez a kérdés " + std::to_string(i + 1) + ". sora, elég hosszú ahhoz, hogy széles legyen.";
  const Figures large = MeasurePrompt(lines, "INS");

  const uint64_t m0 = term->BytesWritten, mw0 = term->WriteCalls;
  b.MoveTo(31, 12);
  const uint64_t move = term->BytesWritten - m0, moveWrites = term->WriteCalls - mw0;

  std::printf("Full repaint of the screen:             %6llu bytes\n", (unsigned long long)full);
  auto row = [&](const char* name, uint64_t bytes, uint64_t writes) {
    std::printf("%-40s %6llu bytes %3llu write(s)  %6.3f x full repaint\n", name,
                (unsigned long long)bytes, (unsigned long long)writes, double(bytes) / double(full));
  };
  row("Prompt (1 line, Igen/Nem): open", small.Open, small.OpenWrites);
  row("Prompt (1 line, Igen/Nem): close", small.Close, small.CloseWrites);
  row("Prompt (8 lines, 3 buttons): open", large.Open, large.OpenWrites);
  row("Prompt (8 lines, 3 buttons): close", large.Close, large.CloseWrites);
  row("Window moved one column", move, moveWrites);
  return 0;
}
