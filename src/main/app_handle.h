#pragma once

#include <memory>

#include "miner/engine/search/event_emitter.h"

namespace corvanite {

// What the native commands need of the application around them: the desktop shell and the
// headless command host each provide one.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Application-wide events; shared so that search threads can keep emitting after a command returns.
  virtual std::shared_ptr<EventEmitter> emitter() = 0;
  // Shows the window labelled "main" and then gives it the keyboard focus; results are ignored.
  virtual void show_and_focus_main_window() = 0;
};

}  // namespace corvanite
