/*
 * Pins the built-in application configuration to fixed values: identity and package info, the
 * content security policy text, the main window's size and flags, the updater plugin settings, the
 * structure of the update public key, the interface URL constants, and which inputs the config
 * semantic version parser accepts or rejects. OpenSSL's EVP_DecodeBlock decodes the base64 key.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <regex>
#include <string>

#include "build_settings.h"
#include "config/app_configuration.h"

namespace corvanite::config {
namespace {

TEST(AppConfiguration, Identity) {
  const auto& c = app_configuration();
  EXPECT_EQ(c.product_name, "Corvanite");
  EXPECT_EQ(c.version, "0.1.4");
  EXPECT_EQ(c.identifier, "com.corvanite.address-generator");
  EXPECT_EQ(c.development_url, "http://127.0.0.1:1420/");
  EXPECT_EQ(c.frontend_dist, "../dist");
  EXPECT_EQ(c.icons, std::vector<std::string>{"icons/icon.ico"});
  const auto& p = package_info();
  EXPECT_EQ(p.name, "Corvanite");
  EXPECT_EQ(p.version, (SemanticVersion{0, 1, 4}));
  EXPECT_EQ(p.authors, "Corvanite");
  EXPECT_EQ(p.description, "Native Corvanite desktop app");
  EXPECT_EQ(p.crate_name, "corvanite");
}

TEST(AppConfiguration, ContentSecurityPolicyVerbatim) {
  const std::string& csp = app_configuration().content_security_policy;
  EXPECT_EQ(csp.size(), 359u);
  EXPECT_EQ(csp,
            "default-src 'self'; connect-src 'self' http://localhost:3010 http://127.0.0.1:3010 http://localhost:3011 "
            "http://127.0.0.1:3011 https://localhost:3011 https://127.0.0.1:3011 https: wss:; img-src 'self' data: "
            "asset: https://asset.localhost http://localhost:3010 http://127.0.0.1:3010 https:; style-src 'self' "
            "'unsafe-inline'; script-src 'self'; frame-src https:");
}

TEST(AppConfiguration, MainWindow) {
  const auto& c = app_configuration();
  ASSERT_EQ(c.windows.size(), 1u);
  const WindowSettings* w = c.window("main");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(c.window("other"), nullptr);
  EXPECT_EQ(w->url, "index.html");
  EXPECT_EQ(w->title, "Corvanite");
  EXPECT_EQ(w->width, 1440.0);
  EXPECT_EQ(w->height, 900.0);
  EXPECT_EQ(w->min_width, 1180.0);
  EXPECT_EQ(w->min_height, 760.0);
  // Every optional bound and position must be unset; one assertion covers all four.
  EXPECT_FALSE(w->max_width || w->max_height || w->x || w->y);
  EXPECT_TRUE(w->center);
  EXPECT_FALSE(w->resizable);
  EXPECT_TRUE(w->maximized);
  for (const char* key : {"create", "dragDropEnabled", "maximizable", "minimizable", "closable", "focus", "focusable",
                          "visible", "decorations", "shadow", "allowLinkPreview", "generalAutofillEnabled"})
    EXPECT_TRUE(w->flag(key)) << key;
  for (const char* key : {"fullscreen", "transparent", "alwaysOnTop", "skipTaskbar", "incognito", "useHttpsScheme",
                          "javascriptDisabled", "zoomHotkeysEnabled", "contentProtected"})
    EXPECT_FALSE(w->flag(key)) << key;
  // The count pins the size of the whole flags map, which the two loops check only key by key.
  EXPECT_EQ(w->flags.size(), 27u);
}

TEST(AppConfiguration, UpdaterSettings) {
  const auto& c = app_configuration();
  ASSERT_EQ(c.plugins.size(), 1u);
  EXPECT_EQ(c.plugins[0].first, "updater");
  const std::string endpoint = "https://" + std::string(settings::kUpdateServiceHost) +
                               "/downloads/latest.json?target={{target}}&arch={{arch}}&current_version={{current_version}}";
  EXPECT_EQ(c.updater.endpoints, std::vector<std::string>{endpoint});
  // dump() compares the raw plugin JSON text, so endpoints, pubkey and windows must appear in this
  // order with no other fields.
  EXPECT_EQ(c.plugins[0].second.dump(),
            R"({"endpoints":[")" + endpoint + R"("],"pubkey":")" + std::string(settings::kUpdatePublicKey) +
                R"(","windows":{"installMode":"passive"}})");
  // The length is checked only when the build uses that host, since any other host changes the
  // URL's length.
  if (settings::kUpdateServiceHost == "api.corvanite-address-generator.example.com") {
    EXPECT_EQ(endpoint.size(), 141u);
  }
}

// The public key is base64 of a minisign public-key file: a comment naming the key id, then the
// base64 of "Ed", the 8-byte key id and the 32-byte Ed25519 key.
TEST(AppConfiguration, UpdatePublicKeyIsAMinisignPublicKey) {
  // The key is decoded in two base64 stages: the setting decodes to a two-line text, whose second
  // line decodes to the binary key.
  const std::string& b64 = app_configuration().updater.pubkey;
  EXPECT_EQ(b64.size(), 152u);
  std::string file(b64.size(), '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(file.data()),
                                reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
  ASSERT_GT(n, 0);
  file.resize(static_cast<std::size_t>(n));
  while (!file.empty() && file.back() == '\0') file.pop_back();  // padding
  std::smatch m;
  ASSERT_TRUE(std::regex_match(file, m, std::regex("untrusted comment: minisign public key ([0-9A-F]{16})\n([A-Za-z0-9+/=]{56})\n")))
      << file;
  unsigned char key[64];
  const std::string key_b64 = m[2];
  // 56 base64 characters without padding decode to exactly 42 bytes: 2 marker bytes, an 8-byte key
  // id and a 32-byte Ed25519 key.
  ASSERT_EQ(EVP_DecodeBlock(key, reinterpret_cast<const unsigned char*>(key_b64.data()), 56), 42);
  EXPECT_EQ(key[0], 'E');
  EXPECT_EQ(key[1], 'd');
  char id[17];
  // The key id bytes at offsets 2 to 9 are printed in reverse order, so the comment line's
  // hexadecimal id must match them read from the last byte to the first.
  std::snprintf(id, sizeof id, "%02X%02X%02X%02X%02X%02X%02X%02X", key[9], key[8], key[7], key[6], key[5], key[4],
                key[3], key[2]);
  EXPECT_EQ(m[1].str(), id);
}

TEST(AppConfiguration, InterfaceSettings) {
  EXPECT_TRUE(settings::kAccountServiceBaseUrl.starts_with("https://"));
  EXPECT_TRUE(settings::kTonConnectManifestUrl.ends_with("/manifest/tonconnect-manifest.json"));
  EXPECT_TRUE(settings::kExplorerAddressPageUrl.starts_with("https://" + std::string(settings::kExplorerHost)));
  EXPECT_FALSE(settings::kExplorerName.empty());
}

// Unlike the updater's parse_version, this parser signals failure through a falsy result instead
// of throwing, and it rejects even a pre-release suffix such as -beta.
TEST(SemanticVersion, Parses) {
  EXPECT_EQ(parse_semantic_version("0.1.4"), (SemanticVersion{0, 1, 4}));
  EXPECT_EQ(parse_semantic_version("10.20.300"), (SemanticVersion{10, 20, 300}));
  for (const char* bad : {"", "0.1", "0.1.4.0", "01.1.4", "0.1.x", "0.1.4-beta", " 0.1.4", "0..4", "-1.0.0"})
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
}

}  // namespace
}  // namespace corvanite::config
