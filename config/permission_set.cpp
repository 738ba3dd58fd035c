/*
 * Compiles the JSON permission description into a map from command key to grants, and answers
 * lookups against it. compile first reads each group's prefix, default list and named permissions.
 * It then expands every capability permission entry into grants copied from one base grant
 * (windows, local flag, remote origins), each with an optional URL scope. find_grant tries a key's
 * grants in the order compile added them, and both Grant::matches and UrlScope::permits rely on
 * glob_match. permission_set compiles the embedded data once.
 */
#include "permission_set.h"

#include <nlohmann/json.hpp>

#include <set>
#include <stdexcept>

#include "build_settings.h"
#include "permission_set_data.h"

namespace corvanite::config {
namespace {

using nlohmann::json;

// Each search resumes after the inserted text, so a replacement that contains `from` is not
// rescanned; with to "x", "a${EXPLORER_HOST}b" becomes "axb".
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Every '-' becomes '_', so "open-url" gives "open_url".
std::string command_of(std::string_view permission_tail) {
  std::string out(permission_tail);
  for (char& c : out)
    if (c == '-') c = '_';
  return out;
}

// commands is the union of the default list, the "commands" list and every named permission's
// list; grant refuses any command name outside it.
struct Group {
  std::string prefix;
  std::set<std::string> commands;  // every command the group knows
  std::vector<std::string> default_set;
  std::map<std::string, std::vector<std::string>> named;  // own permissions -> commands
};

std::vector<std::string> string_list(const json& value) {
  std::vector<std::string> out;
  if (value.is_null()) return out;
  for (const auto& item : value) out.push_back(item.get<std::string>());
  return out;
}

UrlScope scope_of(const json& entry, std::string_view explorer_host) {
  UrlScope scope;
  for (const char* side : {"allow", "deny"}) {
    if (!entry.contains(side)) continue;
    for (const auto& item : entry.at(side)) {
      std::string url = replace_all(item.at("url").get<std::string>(), "${EXPLORER_HOST}", explorer_host);
      (std::string_view(side) == "allow" ? scope.allow : scope.deny).push_back(std::move(url));
    }
  }
  return scope;
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative wildcard match with one backtrack point: linear enough for URLs.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool UrlScope::permits(std::string_view url) const {
  // Deny wins over allow; with no matching allow entry, or an empty allow list, the URL is
  // refused.
  for (const auto& d : deny)
    if (glob_match(d, url)) return false;
  for (const auto& a : allow)
    if (glob_match(a, url)) return true;
  return false;
}

bool Grant::matches(std::string_view window_label, const ExecutionContext& context) const {
  bool window_ok = false;
  // An empty windows list matches no label. A local page is then decided by the local flag alone,
  // and a remote one by exact string equality with a listed origin.
  for (const auto& w : windows) window_ok = window_ok || glob_match(w, window_label);
  if (!window_ok) return false;
  if (context.local) return local;
  for (const auto& origin : remote_origins)
    if (origin == context.remote_origin) return true;
  return false;
}

std::optional<PermissionSet> PermissionSet::compile(std::string_view json_text, std::string_view explorer_host,
                                                    std::string* error) {
  try {
    const json data = json::parse(json_text);
    std::map<std::string, Group> groups;
    for (const auto& [name, g] : data.at("groups").items()) {
      Group group;
      group.prefix = g.at("prefix").get<std::string>();
      group.default_set = string_list(g.value("default", json()));
      for (const auto& c : group.default_set) group.commands.insert(c);
      for (const auto& c : string_list(g.value("commands", json()))) group.commands.insert(c);
      if (g.contains("permissions"))
        for (const auto& [perm, cmds] : g.at("permissions").items()) {
          group.named[perm] = string_list(cmds);
          for (const auto& c : group.named[perm]) group.commands.insert(c);
        }
      groups.emplace(name, std::move(group));
    }

    const json& cap = data.at("capability");
    Grant base;
    base.windows = string_list(cap.at("windows"));
    base.local = cap.at("local").get<bool>();
    base.remote_origins = string_list(cap.at("remote"));

    PermissionSet set;
    set.remote_origins_ = base.remote_origins;
    // Grants differ from base only in scope. The key is the prefix and the command joined
    // directly, and a repeated permission appends another grant for the key instead of replacing
    // one.
    auto grant = [&](const Group& group, const std::string& command, const std::optional<UrlScope>& scope) {
      if (!group.commands.count(command)) throw std::runtime_error("unknown command " + command);
      Grant g = base;
      g.scope = scope;
      set.grants_[group.prefix + command].push_back(std::move(g));
    };
    auto grant_default = [&](const std::string& group_name) {
      const Group& group = groups.at(group_name);
      for (const auto& c : group.default_set) grant(group, c, std::nullopt);
    };

    for (const auto& entry : cap.at("permissions")) {
      const std::string id = entry.is_string() ? entry.get<std::string>() : entry.at("identifier").get<std::string>();
      std::optional<UrlScope> scope;
      if (entry.is_object()) scope = scope_of(entry, explorer_host);
      // Expands to the default set of each group named in "coreDefault"; a scope given on this
      // entry is not used.
      if (id == "core:default") {
        for (const auto& g : data.at("coreDefault")) grant_default(g.get<std::string>());
        continue;
      }
      // The group is everything before the last colon: "opener:allow-open-url" gives group
      // "opener" and tail "allow-open-url". An unknown group makes groups.at throw, which is
      // reported through *error like any other exception.
      const auto colon = id.rfind(':');
      if (colon == std::string::npos) throw std::runtime_error("bad permission " + id);
      const std::string group_name = id.substr(0, colon);
      const std::string tail = id.substr(colon + 1);
      const Group& group = groups.at(group_name);
      // Defaults are granted without scope; a named permission's commands and an "allow-" command
      // get the entry's scope.
      if (tail == "default") {
        grant_default(group_name);
      } else if (auto named = group.named.find(tail); named != group.named.end()) {
        for (const auto& c : named->second) grant(group, c, scope);
      } else if (tail.rfind("allow-", 0) == 0) {
        grant(group, command_of(tail.substr(6)), scope);
      } else {
        throw std::runtime_error("bad permission " + id);
      }
    }
    return set;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

const Grant* PermissionSet::find_grant(std::string_view key, std::string_view window_label,
                                       const ExecutionContext& context) const {
  // The std::less<> comparator lets the string_view key be found without building a std::string.
  const auto it = grants_.find(key);
  if (it == grants_.end()) return nullptr;
  for (const auto& g : it->second)
    if (g.matches(window_label, context)) return &g;
  return nullptr;
}

std::vector<std::string> PermissionSet::keys() const {
  std::vector<std::string> out;
  for (const auto& [key, _] : grants_) out.push_back(key);
  return out;
}

const PermissionSet& permission_set() {
  // A function-local static, built on the first call with thread-safe initialization; when compile
  // fails, the runtime_error leaves it unbuilt, so a later call compiles again.
  static const PermissionSet set = [] {
    std::string error;
    auto compiled = PermissionSet::compile(kPermissionSetData, settings::kExplorerHost, &error);
    if (!compiled) throw std::runtime_error("permission set: " + error);
    return std::move(*compiled);
  }();
  return set;
}

}  // namespace corvanite::config
