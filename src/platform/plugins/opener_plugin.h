#pragma once

// Opens web addresses with the desktop's handler (xdg-open, else GIO; ShellExecute on Windows), only
// those the grant's URL scope allows. Also the link-click script: a plain primary click on an outside
// link that would open a new window goes to open_url instead.

#include <functional>
#include <string>

#include "platform/shell/plugin.h"

namespace corvanite::platform {

class OpenerPlugin : public Plugin {
 public:
  // Hands a URL to the system; answers an error text or nothing. Tests pass their own.
  using Launcher = std::function<std::optional<std::string>(const std::string& url)>;
  OpenerPlugin();
  explicit OpenerPlugin(Launcher launcher);

  std::string_view name() const override { return "opener"; }
  std::string init_script() const override;
  bool invoke(std::string_view command, const nlohmann::json& args, const config::UrlScope* scope,
              const Reply& reply) override;

  static std::optional<std::string> open_with_system(const std::string& url);

 private:
  Launcher launcher_;
};

}  // namespace corvanite::platform
