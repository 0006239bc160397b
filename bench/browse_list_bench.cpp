// The browse list over 10,000 and over 1,000,000 entries: the time and the
// data source calls to show the first page and to page down 100 times. A
// list that keeps one page must cost the same for both.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/terminal.h"
#include "text/literal.h"
#include "ui/browse_list.h"
#include "ui/console_setup.h"
#include "ui/events.h"

using namespace text::literals;

namespace {

using Clock = std::chrono::steady_clock;

platform::HeadlessTerminal* term;
ui::NumberedSource* source;
Clock::time_point started;
int waits = 0;
constexpr int kPages = 100;

struct Figures {
  double FirstMs = 0, PagesMs = 0;
  int64_t FirstCalls = 0, PagesCalls = 0;
  Clock::time_point PagesStart;
} figures;

std::string EntryText(int32_t i) {
  char t[48];
  std::snprintf(t, sizeof t, "Tétel %07d  %12lld,00 Ft", static_cast<int>(i),
                static_cast<long long>(i) * 7919 % 1000000);
  return t;
}

void Key(uint8_t scan, uint8_t ch) {
  platform::InputEvent e;
  e.Key.Scan = scan;
  e.Key.Char = ch;
  term->ScriptEvent(e);
}

// Called each time the list has drawn and is about to wait for a key: the
// first page, then after every PgDn.
void AtWait() {
  const auto now = Clock::now();
  if (waits == 0) {
    figures.FirstMs = std::chrono::duration<double, std::milli>(now - started).count();
    figures.FirstCalls = source->Calls;
    figures.PagesStart = now;
  }
  if (waits == kPages) {
    figures.PagesMs = std::chrono::duration<double, std::milli>(now - figures.PagesStart).count();
    figures.PagesCalls = source->Calls - figures.FirstCalls;
    Key(platform::scan::kEsc, 27);
  } else {
    Key(platform::scan::kPgDn, 0);
  }
  ++waits;
}

Figures Measure(int32_t entries) {
  ui::NumberedSource s(entries, EntryText);
  source = &s;
  waits = 0;
  figures = Figures{};
  ui::BeforeWaitHook = AtWait;
  int32_t key = 0;
  started = Clock::now();
  ui::BrowseList(3, 2, 78, 24, "Tételek"_cp, 2, 1, 15, std::ref(s), nullptr, key);
  ui::BeforeWaitHook = nullptr;
  return figures;
}

}  // namespace

int main() {
  auto t = std::make_unique<platform::HeadlessTerminal>();
  term = t.get();
  platform::SetTerminal(std::move(t));
  term->Start();
  platform::ScreenStart();
  ui::StartToolkitModule();

  // The best of five runs of each size, so that a cold cache or another
  // process does not decide the figures.
  auto best = [](int32_t entries) {
    Figures b = Measure(entries);
    for (int i = 0; i < 4; ++i) {
      const Figures f = Measure(entries);
      b.FirstMs = std::min(b.FirstMs, f.FirstMs);
      b.PagesMs = std::min(b.PagesMs, f.PagesMs);
    }
    return b;
  };
  const Figures small = best(10000);
  const Figures large = best(1000000);
  std::printf("Browse list, page of 21 lines: first page and %d x PgDn (best of 5 runs)\n", kPages);
  std::printf("%-14s %12s %12s %14s %14s\n", "entries", "first ms", "first calls", "100 PgDn ms",
              "100 PgDn calls");
  auto row = [](const char* name, const Figures& f) {
    std::printf("%-14s %12.3f %12lld %14.3f %14lld\n", name, f.FirstMs, (long long)f.FirstCalls,
                f.PagesMs, (long long)f.PagesCalls);
  };
  row("10,000", small);
  row("1,000,000", large);
  std::printf("%-14s %12.2f %12.2f %14.2f %14.2f\n", "ratio", large.FirstMs / small.FirstMs,
              double(large.FirstCalls) / double(small.FirstCalls), large.PagesMs / small.PagesMs,
              double(large.PagesCalls) / double(small.PagesCalls));
  return 0;
}
