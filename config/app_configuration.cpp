/*
 * Builds the application's fixed configuration on first use and hands out read-only references
 * afterwards. The configuration covers product identity, the single "main" window with its boolean
 * flags, the content-security policy, frontend locations and updater settings. The updater
 * settings are also serialised as the "updater" plugin entry. Also parses "X.Y.Z" version strings
 * and provides linear lookups of window flags and windows by label.
 */
#include "app_configuration.h"

#include <charconv>

#include "build_settings.h"

namespace corvanite::config {
namespace {

WindowSettings main_window() {
  WindowSettings w;
  w.label = "main";
  w.url = "index.html";
  w.title = "Corvanite";
  w.width = 1440;
  w.height = 900;
  w.min_width = 1180;
  w.min_height = 760;
  w.center = true;
  w.resizable = false;
  w.maximized = true;
  // Twelve flags set true and fifteen set false. The false ones are listed explicitly, even though
  // flag() also returns false for any key not listed.
  for (const char* key : {"create", "dragDropEnabled", "maximizable", "minimizable", "closable", "focus", "focusable",
                          "visible", "decorations", "shadow", "allowLinkPreview", "generalAutofillEnabled"})
    w.flags.emplace_back(key, true);
  for (const char* key : {"fullscreen", "transparent", "alwaysOnBottom", "alwaysOnTop", "visibleOnAllWorkspaces",
                          "contentProtected", "skipTaskbar", "hiddenTitle", "acceptFirstMouse", "incognito",
                          "zoomHotkeysEnabled", "browserExtensionsEnabled", "useHttpsScheme", "javascriptDisabled",
                          "disableInputAccessoryView"})
    w.flags.emplace_back(key, false);
  return w;
}

AppConfiguration make_configuration() {
  AppConfiguration c;
  c.product_name = kProductName;
  c.version = kVersion;
  c.identifier = kBundleIdentifier;
  c.windows.push_back(main_window());
  c.content_security_policy = kContentSecurityPolicy;
  c.frontend_dist = kFrontendDist;
  c.development_url = kDevelopmentUrl;
  c.icons.emplace_back(kInstallerIcon);
  // The plugin entry below is serialised from c.updater, so all updater fields must be set before
  // to_json is called.
  c.updater.endpoints.push_back(update_endpoint_template(settings::kUpdateServiceHost));
  c.updater.pubkey = settings::kUpdatePublicKey;
  c.updater.windows_install_mode = "passive";
  c.plugins.emplace_back("updater", to_json(c.updater));
  return c;
}

}  // namespace

// Each part must start with a digit. A leading zero followed by another digit is rejected: "0.1.4"
// parses, but "01.2.3" does not. Text after the patch, as in "1.2.3-beta", is also rejected.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion v;
  unsigned* parts[] = {&v.major, &v.minor, &v.patch};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') return std::nullopt;
      ++p;
    }
    if (p == end || *p < '0' || *p > '9' || (*p == '0' && p + 1 != end && p[1] >= '0' && p[1] <= '9'))
      return std::nullopt;
    // from_chars fails on a value too large for unsigned, and that also yields nothing.
    const auto [next, ec] = std::from_chars(p, end, *parts[i]);
    if (ec != std::errc()) return std::nullopt;
    p = next;
  }
  if (p != end) return std::nullopt;
  return v;
}

// Linear search. If a key were listed twice, its first entry would win.
bool WindowSettings::flag(std::string_view key) const {
  for (const auto& [name, value] : flags)
    if (name == key) return value;
  return false;
}

// Returns a pointer into the windows vector, or null when no window has that label.
const WindowSettings* AppConfiguration::window(std::string_view label) const {
  for (const auto& w : windows)
    if (w.label == label) return &w;
  return nullptr;
}

// A function-local static, so it is initialised once on the first call, even if several threads
// call at the same time.
const AppConfiguration& app_configuration() {
  static const AppConfiguration configuration = make_configuration();
  return configuration;
}

const PackageInfo& package_info() {
  // The parse result is dereferenced unchecked, which relies on kVersion being a valid "X.Y.Z"
  // string such as "0.1.4".
  static const PackageInfo info{"Corvanite", *parse_semantic_version(kVersion), "Corvanite",
                                "Native Corvanite desktop app", "corvanite"};
  return info;
}

// The {{...}} placeholders are kept literally in the returned string.
std::string update_endpoint_template(std::string_view host) {
  return "https://" + std::string(host) +
         "/downloads/latest.json?target={{target}}&arch={{arch}}&current_version={{current_version}}";
}

// Produces endpoints, pubkey, and a nested windows object whose installMode holds
// windows_install_mode.
nlohmann::json to_json(const UpdaterSettings& settings) {
  return nlohmann::json{{"endpoints", settings.endpoints},
                        {"pubkey", settings.pubkey},
                        {"windows", {{"installMode", settings.windows_install_mode}}}};
}

}  // namespace corvanite::config
