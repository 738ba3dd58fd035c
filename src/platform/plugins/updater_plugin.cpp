/*
 * Fills the updater settings from this plugin's configuration entry at set-up and answers the four
 * updater commands, through the installed handler if there is one and otherwise with a
 * kUpdaterUnavailable rejection.
 */
#include "platform/plugins/updater_plugin.h"

namespace corvanite::platform {

bool UpdaterPlugin::setup(ShellServices& services, int&) {
  services_ = &services;
  const nlohmann::json entry = services.plugin_settings(name());
  // Each field is taken only when it has the expected JSON type; anything else keeps its default
  // without an error.
  if (entry.is_object()) {
    for (const auto& e : entry.value("endpoints", nlohmann::json::array()))
      if (e.is_string()) settings_.endpoints.push_back(e.get<std::string>());
    if (entry.contains("pubkey") && entry["pubkey"].is_string()) settings_.pubkey = entry["pubkey"].get<std::string>();
    const auto windows = entry.value("windows", nlohmann::json::object());
    if (windows.is_object() && windows.contains("installMode") && windows["installMode"].is_string())
      settings_.windows_install_mode = windows["installMode"].get<std::string>();
  }
  return true;
}

bool UpdaterPlugin::invoke(std::string_view command, const nlohmann::json& args, const config::UrlScope*,
                           const Reply& reply) {
  // An installed handler decides every command, unknown ones too; setup must have run first,
  // because services_ is dereferenced here.
  if (handler_) return handler_(command, args, settings_, *services_, reply);
  if (command != "check" && command != "download" && command != "install" && command != "download_and_install")
    return false;
  reply.reject(std::string(kUpdaterUnavailable));
  return true;
}

}  // namespace corvanite::platform
