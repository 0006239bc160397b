// The engine started in a benchmark process: a headless terminal and screen,
// the toolkit's host, and every prompt the engine shows answered by Enter.
#pragma once

#include <memory>

#include "engine/status.h"
#include "engine/toolkit_host.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "ui/events.h"

namespace bench {

inline void StartHeadlessEngine() {
  auto t = std::make_unique<platform::HeadlessTerminal>();
  platform::HeadlessTerminal* term = t.get();
  platform::SetTerminal(std::move(t));
  term->Start();
  platform::ScreenStart();
  static platform::HeadlessTerminal* answering = term;
  answering = term;
  ui::BeforeWaitHook = [] { answering->ScriptBytes("\r"); };
  static engine::ToolkitHost host;
  engine::SetHost(&host);
  engine::StartEngine();
}

}  // namespace bench
