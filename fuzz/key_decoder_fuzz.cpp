// Fuzz target of the key decoder: terminal bytes are outside input.
//
// The first input byte chooses where the rest is cut into reads (and whether
// the Linux console dialect is used); the rest is fed in those pieces, with a
// time-out at the end. Checked besides memory safety:
// - feeding in pieces gives exactly the events of feeding the bytes whole;
// - the pending tail never grows past its cap, and a time-out empties it;
// - every event carries the bytes it came from, and those bytes appear in the
//   input in the same order, without overlap;
// - a key has a character or a scan code; mouse buttons are left, right,
//   middle only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"

namespace {

using platform::InputEvent;
using platform::KeyDecoder;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "key decoder invariant broken: %s\n", what);
    std::abort();
  }
}

bool SameEvents(const std::vector<InputEvent>& a, const std::vector<InputEvent>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const InputEvent& x = a[i];
    const InputEvent& y = b[i];
    if (x.Type != y.Type || x.Raw != y.Raw) return false;
    if (x.Key.Char != y.Key.Char || x.Key.Scan != y.Key.Scan || x.Key.Shift != y.Key.Shift ||
        x.Key.Enhanced != y.Key.Enhanced || x.Key.Keypad != y.Key.Keypad)
      return false;
    if (x.Mouse.Buttons != y.Mouse.Buttons || x.Mouse.Column != y.Mouse.Column ||
        x.Mouse.Row != y.Mouse.Row || x.Mouse.Action != y.Mouse.Action)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto dialect =
      (control & 0x80) ? platform::KeyDialect::kLinuxConsole : platform::KeyDialect::kXterm;

  // Whole.
  KeyDecoder whole(dialect);
  std::vector<InputEvent> expected;
  whole.Feed(input, expected);
  Check(whole.PendingSize() <= KeyDecoder::kMaxPending, "pending over its cap");
  whole.Timeout(expected);
  Check(!whole.Pending(), "pending after a time-out");

  // In pieces of 1..(control & 15) + 1 bytes, the sizes varying with the
  // input's own bytes.
  KeyDecoder pieces(dialect);
  std::vector<InputEvent> got;
  const size_t step = (control & 15) + 1;
  size_t pos = 0;
  while (pos < input.size()) {
    size_t n = 1 + (static_cast<uint8_t>(input[pos]) + pos) % step;
    if (n > input.size() - pos) n = input.size() - pos;
    pieces.Feed(input.substr(pos, n), got);
    Check(pieces.PendingSize() <= KeyDecoder::kMaxPending, "pending over its cap");
    pos += n;
  }
  pieces.Timeout(got);
  Check(!pieces.Pending(), "pending after a time-out");
  Check(SameEvents(expected, got), "pieces decode differently from the whole");

  size_t at = 0;
  for (const InputEvent& e : expected) {
    Check(!e.Raw.empty(), "event without raw bytes");
    const size_t found = input.find(e.Raw, at);
    Check(found != std::string_view::npos, "raw bytes not in the input in order");
    at = found + e.Raw.size();
    if (e.Type == InputEvent::kKey) Check(e.Key.Char != 0 || e.Key.Scan != 0, "empty key");
    if (e.Type == InputEvent::kMouse) Check((e.Mouse.Buttons & ~7u) == 0, "unknown button");
    Check(e.Type != InputEvent::kResize, "resize from key bytes");
  }
  return 0;
}
