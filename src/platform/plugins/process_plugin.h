#pragma once

// exit (argument "code") and restart of the application. The permission set grants only restart.

#include "platform/shell/plugin.h"

namespace corvanite::platform {

class ProcessPlugin : public Plugin {
 public:
  std::string_view name() const override { return "process"; }
  bool setup(ShellServices& services, int& exit_code) override;
  bool invoke(std::string_view command, const nlohmann::json& args, const config::UrlScope* scope,
              const Reply& reply) override;

 private:
  ShellServices* services_ = nullptr;
};

}  // namespace corvanite::platform
