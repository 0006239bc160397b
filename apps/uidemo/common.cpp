/*
 * Keeps one results log shared by all screens: OpenLog opens it for appending, Log writes and
 * flushes a line only while it is open, so nothing is logged if the open failed, and ShowResult
 * writes row 22 and logs.
 */
#include <cstdio>

#include "console/screen.h"
#include "demo.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/window.h"

using namespace text::literals;

namespace demo {

namespace {
FILE* logFile = nullptr;
constexpr int kResultRow = 22;
}  // namespace

void OpenLog(const char* path) { logFile = std::fopen(path, "a"); }

void CloseLog() {
  if (logFile) std::fclose(logFile);
  logFile = nullptr;
}

void Log(const std::string& line) {
  if (!logFile) return;
  std::fprintf(logFile, "%s\n", line.c_str());
  std::fflush(logFile);
}

void ShowResult(const std::string& text, const std::string& logLine) {
  ui::WriteAtScreen(2, kResultRow, text::PadRight(" Eredmény: "_cp + text, 70, ' '), 0x1E);
  Log(logLine);
}

}  // namespace demo
