#pragma once

// What the web-view application layer offers its plugins, and what a plugin offers it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "config/permission_set.h"

namespace corvanite::platform {

// The one answer of an invocation. Copies share it: the first resolve or reject wins, later ones are
// ignored, and an invocation whose every copy is dropped unanswered is rejected. Answer on the main
// thread (work on another thread hands its answer back through ShellServices::post_to_main).
class Reply {
 public:
  using Sink = std::function<void(bool ok, std::string body)>;
  explicit Reply(Sink sink);
  void resolve(std::string json_text) const;  // a JSON value
  void reject(std::string text) const;        // the plain error text
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// A channel argument of a command ("__CHANNEL__:<id>"): messages go to the page in the order sent,
// from any thread.
class ChannelSender {
 public:
  virtual ~ChannelSender() = default;
  virtual void send(std::string json_payload) = 0;
};

// The application around a plugin. Every member may be called from the main thread; post_to_main,
// emit and channel sends from any thread.
class ShellServices {
 public:
  virtual ~ShellServices() = default;
  virtual void post_to_main(std::function<void()> task) = 0;
  virtual bool emit(std::string_view event, std::string json_payload) = 0;
  virtual std::shared_ptr<ChannelSender> channel(const nlohmann::json& argument) = 0;
  // Brings the window back from minimized, shows it and focuses it; false when it does not exist.
  virtual bool unminimize_window(std::string_view label) = 0;
  virtual bool show_window(std::string_view label) = 0;
  virtual bool focus_window(std::string_view label) = 0;
  // Ends the event loop; the process exits with `code`.
  virtual void exit_app(int code) = 0;
  // Starts the program again with the same arguments, then ends this process.
  virtual void restart_app() = 0;
  virtual const std::string& bundle_identifier() const = 0;
  // The configuration's settings for the plugin of that name; null when it has none.
  virtual nlohmann::json plugin_settings(std::string_view plugin) const = 0;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  // The registered name: its commands arrive as "plugin:<name>|<command>".
  virtual std::string_view name() const = 0;
  // Called once, in registration order, before the window is created. Answering false stops the
  // application with exit code `exit_code` (a second instance that handed over).
  virtual bool setup(ShellServices& services, int& exit_code) {
    (void)services;
    (void)exit_code;
    return true;
  }
  // Script run in the top frame of allowed pages after the script interface; empty for none.
  virtual std::string init_script() const { return {}; }
  // One command of the plugin, already allowed by the permission set; answers `reply` exactly once.
  // `scope` is the URL scope of the grant that allowed it, or null. False when the plugin has no such
  // command (the caller then answers "Command ... not found").
  virtual bool invoke(std::string_view command, const nlohmann::json& args, const config::UrlScope* scope,
                      const Reply& reply) = 0;
};

// "Command <key> not found": the answer for a key no handler knows.
std::string command_not_found(std::string_view key);

}  // namespace corvanite::platform
