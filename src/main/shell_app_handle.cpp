/*
 * Forwards events and window requests to the shell. Threads can keep the shared emitter longer
 * than the handle, which detaches it on destruction so later emits return false.
 */
#include "main/shell_app_handle.h"

namespace corvanite {

bool ShellEventEmitter::emit(std::string_view name, std::string payload) {
  std::lock_guard guard(lock_);
  // The lock is held across the emit, so detach waits for an emit already in progress.
  return shell_ != nullptr && shell_->emit(name, std::move(payload));
}

void ShellEventEmitter::detach() {
  std::lock_guard guard(lock_);
  shell_ = nullptr;
}

ShellAppHandle::ShellAppHandle(platform::ShellServices& shell)
    : shell_(shell), emitter_(std::make_shared<ShellEventEmitter>(shell)) {}

ShellAppHandle::~ShellAppHandle() { emitter_->detach(); }

void ShellAppHandle::show_and_focus_main_window() {
  shell_.show_window("main");
  shell_.focus_window("main");
}

}  // namespace corvanite
