/*
 * Checks the compiled permission set: which command keys it allows, and under which window and
 * page origin a grant is found. It also checks the URL scope on opening links, the refusal of
 * malformed permission data, and the glob matcher. find_grant takes a command key, a window label
 * and an ExecutionContext, and answers a Grant pointer or nullptr.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "build_settings.h"
#include "config/permission_set.h"

namespace corvanite::config {
namespace {

// The local page: the first field marks it local and it carries no origin, while remote pages
// carry their origin text.
const ExecutionContext kLocal{true, ""};
ExecutionContext remote(std::string origin) { return {false, std::move(origin)}; }

TEST(PermissionSet, HoldsTheGrantedKeysAndNothingElse) {
  const auto keys = permission_set().keys();
  // The exact count catches any key added or dropped beyond the samples checked below.
  EXPECT_EQ(keys.size(), 129u);
  for (const char* key : {"append_startup_log", "startup_log_path", "benchmark_threads", "frontend_ready",
                          "plugin:vault|initialize", "plugin:vault|destroy", "plugin:vault|remove_store_record",
                          "plugin:vault|save_secret", "plugin:process|restart", "plugin:opener|open_url",
                          "plugin:updater|download_and_install", "plugin:window|maximize",
                          "plugin:window|set_resizable", "plugin:window|set_fullscreen",
                          "plugin:window|request_user_attention", "plugin:window|is_fullscreen", "plugin:event|listen",
                          "plugin:event|unlisten", "plugin:path|resolve_directory", "plugin:path|join",
                          "plugin:app|version", "plugin:resources|close", "plugin:tray|set_icon"})
    EXPECT_TRUE(permission_set().allows(key)) << key;
  // Keys match whole and case-sensitively, so a group name alone, an empty key or a change of case
  // is refused, as are commands left ungranted.
  for (const char* key : {"plugin:process|exit", "plugin:opener|open_path", "plugin:opener|reveal_item_in_dir",
                          "plugin:window|close", "plugin:window|set_title", "plugin:vault|create_vault",
                          "no_such_command", "plugin:event", "Start_mining", ""})
    EXPECT_FALSE(permission_set().allows(key)) << key;
}

TEST(PermissionSet, GrantsHoldForTheMainWindowOnTheLocalPageAndTheTwoDevelopmentOrigins) {
  const auto& set = permission_set();
  EXPECT_NE(set.find_grant("start_mining", "main", kLocal), nullptr);
  EXPECT_NE(set.find_grant("start_mining", "main", remote("http://127.0.0.1:1420")), nullptr);
  EXPECT_NE(set.find_grant("start_mining", "main", remote("http://localhost:1420")), nullptr);
  // Origins must match exactly, scheme and port included, so the literal null origin and an empty
  // one are refused too.
  for (const char* origin : {"http://127.0.0.1:1421", "https://localhost:1420", "http://evil.example", "null", ""})
    EXPECT_EQ(set.find_grant("start_mining", "main", remote(origin)), nullptr) << origin;
  EXPECT_EQ(set.find_grant("start_mining", "other", kLocal), nullptr);
  // Window labels match whole, so a label that merely starts with main gets nothing.
  EXPECT_EQ(set.find_grant("start_mining", "mainx", kLocal), nullptr);
}

TEST(PermissionSet, OpenUrlCarriesTheExplorerScopeOnly) {
  const Grant* grant = permission_set().find_grant("plugin:opener|open_url", "main", kLocal);
  ASSERT_NE(grant, nullptr);
  ASSERT_TRUE(grant->scope.has_value());
  const std::string host(settings::kExplorerHost);
  // The scope admits an https link to the explorer host followed by a path.
  EXPECT_TRUE(grant->scope->permits("https://" + host + "/UQBvW8Z5huBkMJYdnfAEM5JqTNkuWX3diqYENkWsIL0XggGG"));
  // Refused: plain http, the host with no path, the host as the front of a longer host name, the
  // host inside another site's path, and other schemes or sites.
  for (const std::string& url : {"http://" + host + "/x", "https://" + host, "https://" + host + ".evil.example/x",
                                "https://evil.example/" + host + "/x", std::string("mailto:a@b.c"), std::string("https://example.com/")})
    EXPECT_FALSE(grant->scope->permits(url)) << url;
  // A grant for a command without a scope carries no scope at all.
  EXPECT_FALSE(permission_set().find_grant("plugin:vault|save", "main", kLocal)->scope.has_value());
}

TEST(PermissionSet, RefusesDataThatNamesUnknownCommandsOrGroups) {
  std::string error;
  // Text that is not valid JSON is refused before any names are checked.
  EXPECT_FALSE(PermissionSet::compile("{", "h", &error));
  // Group g knows only command a, so g:allow-b names a command that does not exist and the error
  // text says so.
  const char* unknown_command = R"({"groups":{"g":{"prefix":"g|","default":["a"]}},"coreDefault":[],
    "capability":{"windows":["main"],"local":true,"remote":[],"permissions":["g:allow-b"]}})";
  EXPECT_FALSE(PermissionSet::compile(unknown_command, "h", &error));
  EXPECT_NE(error.find("unknown command b"), std::string::npos) << error;
  // With no groups defined, x:default names an unknown group.
  const char* unknown_group = R"({"groups":{},"coreDefault":[],
    "capability":{"windows":["main"],"local":true,"remote":[],"permissions":["x:default"]}})";
  EXPECT_FALSE(PermissionSet::compile(unknown_group, "h", &error));
}

TEST(GlobMatch, MatchesRunsAndLiterals) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  // A star matches any run, the empty one included; other characters are literal and the whole
  // text must match. A pattern without a star therefore matches only itself, and a doubled star
  // acts as one.
  const Case cases[] = {{"https://a.b/*", "https://a.b/", true},      {"https://a.b/*", "https://a.b/x/y?z", true},
                        {"https://a.b/*", "https://a.b", false},      {"https://a.b/*", "https://a.bc/", false},
                        {"*", "", true},                              {"a*b*c", "aXXbYYc", true},
                        {"a*b*c", "aXXbYY", false},                   {"", "", true},
                        {"", "x", false},                             {"x**", "xabc", true}};
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

}  // namespace
}  // namespace corvanite::config
