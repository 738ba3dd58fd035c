#pragma once

// The application configuration, fixed at build time: identity, the window "main", the
// content-security policy, where the interface comes from and the plugin settings.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvanite::config {

inline constexpr std::string_view kProductName = "Corvanite";
inline constexpr std::string_view kVersion = "0.1.4";
inline constexpr std::string_view kBundleIdentifier = "com.corvanite.address-generator";
inline constexpr std::string_view kDevelopmentUrl = "http://127.0.0.1:1420/";
inline constexpr std::string_view kFrontendDist = "../dist";
inline constexpr std::string_view kInstallerIcon = "icons/icon.ico";
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; connect-src 'self' http://localhost:3010 http://127.0.0.1:3010 http://localhost:3011 "
    "http://127.0.0.1:3011 https://localhost:3011 https://127.0.0.1:3011 https: wss:; img-src 'self' data: asset: "
    "https://asset.localhost http://localhost:3010 http://127.0.0.1:3010 https:; style-src 'self' 'unsafe-inline'; "
    "script-src 'self'; frame-src https:";

struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  bool operator==(const SemanticVersion&) const = default;
};

// "X.Y.Z" with plain decimal parts; nothing for anything else.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string crate_name;
};

// Window settings in logical pixels. Settings not listed are not set.
struct WindowSettings {
  std::string label;
  std::string url;  // a page of the embedded files
  std::string title;
  double width = 0;
  double height = 0;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<double> x;
  std::optional<double> y;
  bool center = false;
  bool resizable = true;
  bool maximized = false;
  // Every other boolean setting, by its key, with its value.
  std::vector<std::pair<std::string, bool>> flags;

  bool flag(std::string_view key) const;  // false for a key that is not listed
};

// The updater plugin's settings: the endpoint template, the public key and the Windows install mode.
struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;
  std::string windows_install_mode;
};

struct AppConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSettings> windows;
  std::string content_security_policy;
  std::string frontend_dist;
  std::string development_url;
  std::vector<std::string> icons;
  UpdaterSettings updater;
  // Plugin name -> its settings; only "updater" has any.
  std::vector<std::pair<std::string, nlohmann::json>> plugins;

  const WindowSettings* window(std::string_view label) const;
};

// Built once, read-only afterwards.
const AppConfiguration& app_configuration();
const PackageInfo& package_info();

// "https://" + host + the manifest path and its query template.
std::string update_endpoint_template(std::string_view host);
nlohmann::json to_json(const UpdaterSettings& settings);

}  // namespace corvanite::config
