// The clipboard: one text exchanged with the other programs of the desktop.
//
// Texts cross this interface in UTF-8, the host's character set. Where the
// text goes depends on the session the program runs in:
//
//   WAYLAND_DISPLAY set   wl-copy / wl-paste
//   DISPLAY set           xclip, or xsel when there is no xclip
//   neither               the terminal's own clipboard: a copy is sent as an
//                         OSC 52 sequence; since few terminals answer a read,
//                         a paste gives the text this process copied last
//
// A session whose tools are missing has no clipboard: a copy fails and a
// paste gives the empty text (no fallback to OSC 52, which would claim a
// success that the desktop never sees). A tool gets about a second
// (kClipboardTimeoutMs); one that has not finished by then is killed with
// everything it started, and the copy fails or the paste gives the empty
// text. So a hanging tool, or an X server that does not answer, costs at most
// that second and never blocks the program.
//
// The tools run with the clipboard text on a socket as standard input (a
// tool that dies early cannot raise SIGPIPE here), standard error discarded,
// no other descriptor of this process, and in a process group of their own.
// xclip, xsel and wl-copy leave a process behind that serves the text to the
// desktop; it is not waited for.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kClipboardTimeoutMs = 1000;

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Puts the text on the clipboard. Returns whether it got there.
  virtual bool Put(std::string_view utf8) = 0;
  // The clipboard's text; empty when it holds none or cannot be read.
  virtual std::string Get() = 0;
};

// The clipboard of the session (below), or the one a test installed.
Clipboard& CurrentClipboard();
// Installs a clipboard (takes ownership; none: the session's again); returns
// the previous one.
std::unique_ptr<Clipboard> SetClipboard(std::unique_ptr<Clipboard> clipboard);

// Which way the session's clipboard goes, looked up at every use from the
// environment and the programs on PATH.
enum class ClipboardWay { kWayland, kXclip, kXsel, kTerminal, kNone };
ClipboardWay SessionClipboardWay();

// The session's clipboard as described at the top.
std::unique_ptr<Clipboard> MakeSessionClipboard();

// The OSC 52 sequence that sets the terminal's clipboard to the text.
std::string Osc52Sequence(std::string_view utf8);

// An in-memory twin for tests: Put stores the text unless fail is set.
class MemoryClipboard : public Clipboard {
 public:
  bool Put(std::string_view utf8) override {
    ++Puts;
    if (Fail) return false;
    Text = std::string(utf8);
    return true;
  }
  std::string Get() override { return Fail ? std::string() : Text; }

  std::string Text;
  bool Fail = false;
  int Puts = 0;
};

}  // namespace platform
