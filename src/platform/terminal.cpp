#include "platform/terminal.h"

#include <string>

#include "platform/cp852.h"
#include "platform/key_decoder.h"

namespace platform {

namespace {
// The slot outlives every static object of the program: destructors that run
// at exit (a window kept in a global, say) may still draw, and must find a
// terminal there. It is never destroyed; the process's end takes it.
std::unique_ptr<Terminal>& Slot() {
  static auto* t = new std::unique_ptr<Terminal>(std::make_unique<HeadlessTerminal>());
  return *t;
}
}  // namespace

Terminal& CurrentTerminal() { return *Slot(); }

void Terminal::RequestSize(int columns, int rows) {
  if (!Started() || columns < 1 || rows < 1) return;
  Write("\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t");
}

void Terminal::ShowBanner(std::string_view cp852, int cursorRow, int cursorColumn) {
  if (!Started()) return;
  std::string out = "\x1b[1;1H\x1b[0;7m";
  for (char c : cp852) AppendUtf8(out, Cp852Glyph(static_cast<uint8_t>(c)));
  out += "\x1b[0m\x1b[" + std::to_string(cursorRow + 1) + ";" + std::to_string(cursorColumn + 1) + "H";
  Write(out);
}

void Terminal::SetWindowTitle(std::string_view cp852) {
  std::string shown;
  for (char c : cp852.substr(0, cp852.find('\0'))) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) continue;
    if (shown.size() == 255) break;
    shown += c;
  }
  if (shown.empty()) return;
  windowTitle_ = shown;
  if (Started()) Write(TitleRequest());
}

std::string Terminal::TitleRequest() const {
  if (windowTitle_.empty()) return std::string();
  // Every byte of code page 852 above 0x7F is a printable character, so the
  // UTF-8 text holds no control character either.
  return "\x1b]2;" + Cp852ToUtf8(windowTitle_) + "\x07";
}

std::unique_ptr<Terminal> SetTerminal(std::unique_ptr<Terminal> t) {
  std::unique_ptr<Terminal> old = std::move(Slot());
  Slot() = std::move(t);
  return old;
}

void HeadlessTerminal::Write(std::string_view bytes) {
  Output.append(bytes);
  BytesWritten += bytes.size();
  ++WriteCalls;
}

bool HeadlessTerminal::ReadEvents(int, std::vector<InputEvent>& out) {
  if (next_ >= script_.size()) return false;
  out.push_back(script_[next_++]);
  if (next_ == script_.size()) {
    script_.clear();
    next_ = 0;
  }
  return true;
}

void HeadlessTerminal::ScriptBytes(std::string_view bytes) {
  KeyDecoder d;
  std::vector<InputEvent> evs;
  d.Feed(bytes, evs);
  d.Timeout(evs);
  for (auto& e : evs) script_.push_back(std::move(e));
}

void HeadlessTerminal::ScriptEvent(const InputEvent& e) { script_.push_back(e); }

}  // namespace platform
