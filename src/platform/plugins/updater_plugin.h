#pragma once

// The updater, registered with its settings (endpoint templates, public key, Windows install mode).
// It takes its settings from the configuration at set-up. Its commands (check, download, install, download_and_install) are added by the update work through
// `set_command_handler`; until then each answers kUpdaterUnavailable.

#include <functional>
#include <string>

#include "config/app_configuration.h"
#include "platform/shell/plugin.h"

namespace corvanite::platform {

inline constexpr std::string_view kUpdaterUnavailable = "The updater is not available in this build yet";

class UpdaterPlugin : public Plugin {
 public:
  // Runs one updater command; false for a command it does not know. Gets the settings, the shell
  // (post_to_main, channels, exit) and the reply.
  using CommandHandler = std::function<bool(std::string_view command, const nlohmann::json& args,
                                            const config::UpdaterSettings& settings, ShellServices& services,
                                            const Reply& reply)>;

  UpdaterPlugin() = default;

  std::string_view name() const override { return "updater"; }
  bool setup(ShellServices& services, int& exit_code) override;
  bool invoke(std::string_view command, const nlohmann::json& args, const config::UrlScope* scope,
              const Reply& reply) override;

  void set_command_handler(CommandHandler handler) { handler_ = std::move(handler); }
  const config::UpdaterSettings& settings() const { return settings_; }

 private:
  config::UpdaterSettings settings_;
  CommandHandler handler_;
  ShellServices* services_ = nullptr;
};

}  // namespace corvanite::platform
