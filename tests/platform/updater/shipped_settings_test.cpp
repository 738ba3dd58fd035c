// The settings the application is built with start the updater and carry a readable key.
#include <gtest/gtest.h>

#include "config/app_configuration.h"
#include "platform/updater/updater_minisign.h"
#include "platform/updater/updater_service.h"

namespace corvanite::updater {
namespace {

// Finds the "updater" entry among the configured plugins; a missing entry throws runtime_error,
// which fails the test.
const nlohmann::json& shipped_updater_settings() {
  for (const auto& [name, settings] : config::app_configuration().plugins)
    if (name == "updater") return settings;
  throw std::runtime_error("no updater settings");
}

TEST(ShippedSettings, StartTheUpdaterWithHttpsAndPassiveMode) {
  const PluginSettings s = read_plugin_settings(shipped_updater_settings());
  ASSERT_EQ(s.endpoints.size(), 1u);
  EXPECT_EQ(s.endpoints[0].rfind("https://", 0), 0u);
  EXPECT_EQ(s.install_mode, InstallMode::passive);
  EXPECT_FALSE(s.dangerous_insecure_transport_protocol);
  EXPECT_NO_THROW(read_minisign_public_key(s.pubkey));
  // Constructing an Updater runs its start-up checks, such as the https rule for endpoints, on the
  // shipped settings with the version the application is built as.
  EXPECT_NO_THROW(Updater(shipped_updater_settings(), default_environment(std::string(config::kVersion))));
}

}  // namespace
}  // namespace corvanite::updater
