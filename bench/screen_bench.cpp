// Bytes sent to the terminal by a refresh: a full repaint, a one-cell change,
// a refresh with nothing changed, and a typical dialog opening; with the time
// each refresh takes. Figures are relative to the full repaint of the same run.
#include <chrono>
#include <cstdio>
#include <memory>

#include "console/screen.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

// Kept before the terminal is moved into SetTerminal, so main and Measure can read its Output and
// WriteCalls.
platform::HeadlessTerminal* term;

struct Figure {
  uint64_t Bytes, Writes;
  double Micros;
};

// Each repeat applies change untimed, then times one RefreshScreen. Output is cleared first, so
// Bytes and Writes describe a single refresh; they keep the last repeat's values, while Micros
// averages over all repeats.
template <typename F>
Figure Measure(F change, int repeat = 200) {
  Figure f{0, 0, 0};
  double total = 0;
  for (int i = 0; i < repeat; ++i) {
    change(i);
    term->Output.clear();
    const uint64_t w0 = term->WriteCalls;
    const auto t0 = std::chrono::steady_clock::now();
    platform::RefreshScreen();
    total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    f.Bytes = term->Output.size();
    f.Writes = term->WriteCalls - w0;
  }
  f.Micros = total / repeat;
  return f;
}

void FillDesktop(int seed) {
  platform::LockUpdates();
  console::FillRect(1, 1, 80, 25, 0xB0, 0x17);
  console::DrawFrame(10, 5, 70, 20, 0x1F, 0x1E, "Vantor");
  for (int r = 6; r < 20; ++r)
    console::PutText("Sor " + std::to_string(r + seed) + ": sz\xA0mla \x82s k\x94nyvel\x82s", r, 12,
                     static_cast<uint8_t>(0x1F + (r & 1)));
  platform::UnlockUpdates();
}

void Print(const char* name, const Figure& f, const Figure& full) {
  // The ratio is to the full repaint's bytes, and 0 when that repaint sent none.
  std::printf("%-34s %8llu bytes %3llu write(s) %8.1f us   %6.3f x full repaint bytes\n", name,
              static_cast<unsigned long long>(f.Bytes), static_cast<unsigned long long>(f.Writes),
              f.Micros, full.Bytes ? double(f.Bytes) / double(full.Bytes) : 0.0);
}

}  // namespace

int main() {
  auto t = std::make_unique<platform::HeadlessTerminal>();
  term = t.get();
  platform::SetTerminal(std::move(t));
  platform::ResetScreen();
  term->Start();

  const Figure full = Measure([](int i) {
    FillDesktop(i);
    // Invalidating forces every cell to be sent, so each repeat measures a whole repaint.
    platform::InvalidateScreen();
  });
  const Figure worst = Measure([](int i) {
    // Characters and attributes shift by i, so every cell differs from the previous repeat.
    for (int k = 0; k < platform::kScreenCells; ++k)
      platform::ScreenBuffer[k] = platform::MakeCell(static_cast<uint8_t>(0x80 + (k + i) % 128),
                                                     static_cast<uint8_t>((k + i) & 0xFF));
    platform::InvalidateScreen();
  });
  // A painted, refreshed desktop is the baseline, so the next two measures see only their own
  // change.
  FillDesktop(0);
  platform::RefreshScreen();
  const Figure one = Measure([](int i) {
    // A different letter on each repeat, so consecutive refreshes always have one changed cell.
    platform::CellAt(12, 40) = platform::MakeCell(static_cast<uint8_t>('a' + i % 26), 0x1F);
  });
  const Figure none = Measure([](int) {});
  const Figure dialog = Measure([](int i) {
    // The desktop is repainted and refreshed inside the untimed change, so the timed refresh
    // covers only the dialog.
    FillDesktop(0);
    platform::RefreshScreen();
    platform::LockUpdates();
    console::FillRect(25, 10, 55, 14, ' ', 0x4F);
    console::DrawFrame(25, 10, 55, 14, 0x4F, 0x4E, "K\x82rd\x82s");
    console::PutText("Folytatja? " + std::to_string(i), 12, 30, 0x4F);
    platform::UnlockUpdates();
  });

  std::printf("Terminal bytes per refresh (80 x 25 screen)\n");
  Print("full repaint, typical screen", full, full);
  Print("full repaint, every cell differs", worst, full);
  Print("one cell changed", one, full);
  Print("nothing changed", none, full);
  Print("a 31 x 5 dialog opened", dialog, full);
  // A refresh with nothing changed must send no bytes; otherwise the exit status is 1.
  return none.Bytes == 0 ? 0 : 1;
}
