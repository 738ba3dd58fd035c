/*
 * Gives ShellServices a fixed bundle identifier, the value SingleInstancePlugin reads. Every other
 * service does nothing and reports success or returns null.
 */
#pragma once

#include <string>

#include "platform/shell/plugin.h"

namespace corvanite::platform {

// Only the bundle identifier matters to the single-instance plugin.
class FakeShell : public ShellServices {
 public:
  explicit FakeShell(std::string identifier) : id(std::move(identifier)) {}
  void post_to_main(std::function<void()>) override {}
  bool emit(std::string_view, std::string) override { return true; }
  std::shared_ptr<ChannelSender> channel(const nlohmann::json&) override { return nullptr; }
  bool unminimize_window(std::string_view) override { return true; }
  bool show_window(std::string_view) override { return true; }
  bool focus_window(std::string_view) override { return true; }
  void exit_app(int) override {}
  void restart_app() override {}
  const std::string& bundle_identifier() const override { return id; }
  nlohmann::json plugin_settings(std::string_view) const override { return nullptr; }
  // Public so a test can build file names from it, such as the hand-over socket's.
  std::string id;
};

}  // namespace corvanite::platform
