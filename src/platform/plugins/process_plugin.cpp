/*
 * Handles the process plugin's exit and restart commands by forwarding them to the ShellServices
 * stored in setup, so setup must run before invoke.
 */
#include "platform/plugins/process_plugin.h"

namespace corvanite::platform {

bool ProcessPlugin::setup(ShellServices& services, int&) {
  services_ = &services;
  return true;
}

bool ProcessPlugin::invoke(std::string_view command, const nlohmann::json& args, const config::UrlScope*,
                           const Reply& reply) {
  if (command == "exit") {
    const auto it = args.find("code");
    // Non-integer numbers such as 1.5 are rejected as well.
    if (it == args.end() || !it->is_number_integer())
      return reply.reject("invalid args `code` for command `exit`: expected an integer"), true;
    // The reply goes out before exit_app or restart_app is called.
    reply.resolve("null");
    services_->exit_app(it->get<int>());
    return true;
  }
  if (command == "restart") {
    reply.resolve("null");
    services_->restart_app();
    return true;
  }
  return false;
}

}  // namespace corvanite::platform
