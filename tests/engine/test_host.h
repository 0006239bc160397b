// The engine's host under the tests: the toolkit's host on the headless
// screen, with three differences.
//  - A notice, a question or a fatal report that would wait for a key the
//    test did not script fails the test at once and does not wait (the
//    headless terminal would never deliver one). Scripted means: input is
//    waiting, or ui::BeforeWaitHook is set to answer.
//  - onStop, when set, takes the stop (it must not return: it throws or ends
//    the process); the fatal report is then neither shown nor waited for.
//  - onPoll is called on every poll of every wait.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "engine/toolkit_host.h"
#include "platform/cp852.h"
#include "platform/keyboard.h"
#include "platform/lifecycle.h"
#include "ui/events.h"

namespace engine::testing {

class TestHost : public ToolkitHost {
 public:
  std::function<void(int code)> OnStop;
  std::function<void()> OnPoll;

  void Notice(std::string_view text) override {
    if (Unscripted("a notice", text)) return;
    ToolkitHost::Notice(text);
  }
  int Ask(std::string_view text, std::string_view buttons) override {
    if (Unscripted("a question", text)) return 0;
    return ToolkitHost::Ask(text, buttons);
  }
  void WaitPolled() override {
    if (OnPoll) OnPoll();
  }
  void FatalReport(std::string_view lines, bool keyWaitingOnly) override {
    if (OnStop) return;
    if (Unscripted("the fatal report", lines)) {
      platform::SetExitReport(platform::Cp852ToUtf8(lines).c_str());
      return;
    }
    ToolkitHost::FatalReport(lines, keyWaitingOnly);
  }
  [[noreturn]] void Stop(int code) override {
    if (OnStop) OnStop(code);
    ToolkitHost::Stop(code);
  }

  // Whether nothing will answer a wait for a key now; the failure names what
  // waited and its text.
  static bool Unscripted(const char* what, std::string_view text) {
    if (platform::KeyWaiting() || platform::KeyStrokeReady() ||
        !console::PendingKeyText.empty() || ui::BeforeWaitHook != nullptr) {
      return false;
    }
    std::string shown(text);
    for (char& c : shown) c = c == '\0' ? '|' : c;
    const std::string message = std::string("the engine showed ") + what +
                                " that waits for a key, and the test scripted none: " +
                                platform::Cp852ToUtf8(shown);
    // Also on standard error: a death test's child reports nothing else.
    std::fprintf(stderr, "%s\n", message.c_str());
    ADD_FAILURE() << message;
    return true;
  }
};

// The host of the running test (installed by EngineTest).
inline TestHost* testHost = nullptr;

}  // namespace engine::testing
