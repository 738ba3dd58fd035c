#pragma once

// The AppHandle the native commands see inside the desktop shell.

#include <memory>
#include <mutex>

#include "main/app_handle.h"
#include "platform/shell/plugin.h"

namespace corvanite {

// Events from any thread; after detach() (the application is gone) they are dropped.
class ShellEventEmitter : public EventEmitter {
 public:
  explicit ShellEventEmitter(platform::ShellServices& shell) : shell_(&shell) {}
  bool emit(std::string_view name, std::string payload) override;
  void detach();

 private:
  std::mutex lock_;
  platform::ShellServices* shell_;
};

class ShellAppHandle : public AppHandle {
 public:
  explicit ShellAppHandle(platform::ShellServices& shell);
  ~ShellAppHandle() override;
  std::shared_ptr<EventEmitter> emitter() override { return emitter_; }
  void show_and_focus_main_window() override;

 private:
  platform::ShellServices& shell_;
  std::shared_ptr<ShellEventEmitter> emitter_;
};

}  // namespace corvanite
