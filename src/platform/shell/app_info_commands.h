#pragma once

// The built-in app group: the application's version, name and identifier.

#include "config/app_configuration.h"
#include "platform/shell/plugin.h"

namespace corvanite::platform {

class AppInfoCommands : public Plugin {
 public:
  explicit AppInfoCommands(const config::AppConfiguration& configuration) : configuration_(configuration) {}
  std::string_view name() const override { return "app"; }
  bool invoke(std::string_view command, const nlohmann::json& args, const config::UrlScope* scope,
              const Reply& reply) override;

 private:
  const config::AppConfiguration& configuration_;
};

// The version of this web-view layer, answered by the framework-version query.
inline constexpr std::string_view kWebviewLayerVersion = "1.0.0";

}  // namespace corvanite::platform
