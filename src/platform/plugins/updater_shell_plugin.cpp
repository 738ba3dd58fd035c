/*
 * Builds the signed updater at set-up and installs a command handler that runs each updater
 * command on a detached thread of its own. The threads reach the shell only through a shared Link,
 * whose services pointer the destructor clears under its mutex, so an answer that arrives after
 * the plugin is gone is dropped instead of posted. Results go back to the main thread through
 * post_to_main.
 */
#include "platform/plugins/updater_shell_plugin.h"

#include <mutex>
#include <string>

#include "config/app_configuration.h"
#include "platform/os/named_thread.h"
#include "platform/updater/updater_error.h"

namespace corvanite::updater {

// What a command thread needs of the shell; cut when the plugin goes, so a download that outlives
// the window answers nobody instead of a shell that is gone.
struct SignedUpdaterPlugin::Link {
  std::mutex mutex;
  platform::ShellServices* services = nullptr;
  std::shared_ptr<Updater> updater;

  void answer(const platform::Reply& reply, bool ok, std::string body) {
    std::lock_guard lock(mutex);
    // The destructor clears services under this same mutex, so holding it across the post keeps
    // the shell from being cut off mid-call.
    if (!services) return;
    services->post_to_main([reply, ok, body = std::move(body)]() mutable {
      if (ok)
        reply.resolve(std::move(body));
      else
        reply.reject(std::move(body));
    });
  }
};

namespace {

// One page, the window "main": the shell does not tell pages apart yet.
constexpr PageId kMainPage = 0;

bool is_updater_command(std::string_view command) {
  return command == "check" || command == "download" || command == "install" || command == "download_and_install";
}

}  // namespace

SignedUpdaterPlugin::SignedUpdaterPlugin(std::function<UpdaterEnvironment()> environment)
    : environment_(std::move(environment)), link_(std::make_shared<Link>()) {}

SignedUpdaterPlugin::~SignedUpdaterPlugin() {
  std::lock_guard lock(link_->mutex);
  link_->services = nullptr;
}

bool SignedUpdaterPlugin::setup(platform::ShellServices& services, int& exit_code) {
  if (!UpdaterPlugin::setup(services, exit_code)) return false;
  UpdaterEnvironment environment =
      environment_ ? environment_() : default_environment(std::string(config::kVersion));
  // The Updater reads the same configuration entry that the base class read its settings from.
  auto updater = std::make_shared<Updater>(services.plugin_settings(name()), std::move(environment));
  {
    std::lock_guard lock(link_->mutex);
    link_->services = &services;
    link_->updater = updater;
  }
  // The handler holds only a weak reference, so it keeps no Link alive by itself; each started
  // thread holds a strong one until it has answered.
  std::weak_ptr<Link> weak = link_;
  set_command_handler([weak](std::string_view command, const nlohmann::json& args, const config::UpdaterSettings&,
                             platform::ShellServices& shell, const platform::Reply& reply) -> bool {
    if (!is_updater_command(command)) return false;
    const auto link = weak.lock();
    if (!link) return false;
    // Channels are looked up here, on the main thread; sending works from any thread.
    std::shared_ptr<platform::ChannelSender> channel;
    if (args.is_object() && args.contains("onEvent")) channel = shell.channel(args["onEvent"]);
    std::shared_ptr<Updater> updater = link->updater;
    auto started = start_named_thread("corvanite-updater", [link, updater, channel, reply, args,
                                                            command = std::string(command)] {
      // A sink is made per call; with no channel it is empty, so no events are sent.
      const auto sinks = [channel](const nlohmann::json&) -> EventSink {
        if (!channel) return {};
        return [channel](const nlohmann::ordered_json& message) { channel->send(message.dump()); };
      };
      try {
        const nlohmann::ordered_json answer = updater->run_command(kMainPage, command, args, sinks);
        link->answer(reply, true, answer.dump());
      } catch (const std::exception& e) {
        link->answer(reply, false, e.what());
      }
    });
    // If no thread could start, the reply is rejected at once with the start error; true still
    // says the command was handled.
    if (!started) {
      reply.reject(started.error());
      return true;
    }
    started->detach();
    return true;
  });
  return true;
}

}  // namespace corvanite::updater
