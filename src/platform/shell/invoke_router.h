#pragma once

// The gate between the page and every handler: a message reaches a handler only when it carries the
// launch's invocation key, comes from the window "main" showing an allowed page, and its command key
// is granted by the permission set for that window and page.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "config/permission_set.h"
#include "platform/shell/plugin.h"

namespace corvanite::platform {

inline constexpr std::string_view kRefusedInvocation = "invocation refused";

struct IncomingMessage {
  std::string text;          // {"cmd": ..., "args": {...}, "key": ...}
  std::string page_url;      // the URL of the top frame of the web view that posted it
  std::string window_label;  // the window that holds that web view
};

// The application's own commands: an answer (ok, body), or nothing for a name it does not know.
using AppCommandHandler =
    std::function<std::optional<std::pair<bool, std::string>>(const std::string& cmd, const nlohmann::json& args)>;

// The execution context of a page: local for the embedded files, else its origin.
config::ExecutionContext context_of_page(std::string_view page_url);

class InvokeRouter {
 public:
  explicit InvokeRouter(std::string invoke_key);

  // Until it is set, every invocation is refused by the permission check.
  void set_permissions(const config::PermissionSet& permissions) { permissions_ = &permissions; }
  void add_plugin(Plugin& plugin);  // by its name; the plugin outlives the router
  void set_app_handler(AppCommandHandler handler) { app_handler_ = std::move(handler); }
  // Called with a line for each refused message (never with a key or arguments).
  void set_diagnostics(std::function<void(std::string_view)> sink) { diagnostics_ = std::move(sink); }

  // Answers `reply` exactly once, now or later.
  void dispatch(IncomingMessage message, const Reply& reply);

 private:
  void refuse(const Reply& reply, std::string_view why);
  std::string key_;
  const config::PermissionSet* permissions_ = nullptr;
  std::map<std::string, Plugin*, std::less<>> plugins_;
  AppCommandHandler app_handler_;
  std::function<void(std::string_view)> diagnostics_;
};

// Overwrites every string inside `value` (secrets among the arguments must not linger on the heap).
void wipe_json_strings(nlohmann::json& value);
void wipe_string(std::string& text);

}  // namespace corvanite::platform
