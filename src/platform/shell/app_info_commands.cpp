/*
 * Answers the app group's queries from the configuration as JSON text; unknown commands return
 * false and stay unhandled.
 */
#include "platform/shell/app_info_commands.h"

namespace corvanite::platform {

bool AppInfoCommands::invoke(std::string_view command, const nlohmann::json&, const config::UrlScope*,
                             const Reply& reply) {
  nlohmann::json value;
  if (command == "version")
    value = configuration_.version;
  else if (command == "name")
    value = configuration_.product_name;
  else if (command == "identifier")
    value = configuration_.identifier;
  else if (command == "framework_version")
    value = std::string(kWebviewLayerVersion);
  else if (command == "supports_multiple_windows")
    value = false;
  else
    return false;
  // dump() makes the JSON text, so a version string comes out quoted and supports_multiple_windows
  // as false.
  reply.resolve(value.dump());
  return true;
}

}  // namespace corvanite::platform
