/*
 * Passes invoke calls to handler_ when one is set, along with the settings and the services
 * pointer that setup stored. Without a handler it rejects the four updater commands with
 * kUpdaterUnavailable and returns false for any other command.
 */
#include "platform/updater_plugin.h"

namespace corvanite::platform {

UpdaterPlugin::UpdaterPlugin(config::UpdaterSettings settings) : settings_(std::move(settings)) {}

bool UpdaterPlugin::setup(ShellServices& services, int&) {
  services_ = &services;
  return true;
}

bool UpdaterPlugin::invoke(std::string_view command, const nlohmann::json& args, const config::UrlScope*,
                           const Reply& reply) {
  if (handler_) return handler_(command, args, settings_, *services_, reply);
  if (command != "check" && command != "download" && command != "install" && command != "download_and_install")
    return false;
  reply.reject(std::string(kUpdaterUnavailable));
  return true;
}

}  // namespace corvanite::platform
