#pragma once

// The interface's permission set: which command keys the window "main" may invoke, from which pages,
// and the URL scope of the commands that carry one. Compiled from config/permission_set.json.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanite::config {

// Where the calling page comes from: the embedded files, or one of the development origins.
struct ExecutionContext {
  bool local = false;
  std::string remote_origin;  // "scheme://host[:port]" when not local
};

// A URL pattern: "*" matches any run of characters.
struct UrlScope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
  bool permits(std::string_view url) const;  // some allow entry matches and no deny entry does
};

struct Grant {
  std::vector<std::string> windows;  // window label patterns
  bool local = false;
  std::vector<std::string> remote_origins;
  std::optional<UrlScope> scope;
  bool matches(std::string_view window_label, const ExecutionContext& context) const;
};

class PermissionSet {
 public:
  // Nothing (and *error set) for data that does not describe a permission set.
  static std::optional<PermissionSet> compile(std::string_view json_text, std::string_view explorer_host,
                                              std::string* error);

  // The grant that lets `key` run for that window and page; nothing when there is none.
  const Grant* find_grant(std::string_view key, std::string_view window_label, const ExecutionContext& context) const;
  bool allows(std::string_view key) const { return grants_.count(std::string(key)) != 0; }
  std::vector<std::string> keys() const;
  // The origins of the remote context the capability names (the development server's).
  const std::vector<std::string>& remote_origins() const { return remote_origins_; }

 private:
  std::map<std::string, std::vector<Grant>, std::less<>> grants_;
  std::vector<std::string> remote_origins_;
};

// The application's own set, built from the embedded data and the configured explorer host.
const PermissionSet& permission_set();

// "*" matches any run of characters, everything else itself.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace corvanite::config
