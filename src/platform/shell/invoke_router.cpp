/*
 * Checks each page message in a fixed order: a JSON object, then the invocation key, the command
 * name, and a grant for that command, window and page context. Only a message that passes every
 * check reaches a plugin or the application handler. Strings taken from the message are
 * overwritten once they are no longer needed.
 */
#include "platform/shell/invoke_router.h"

#include "platform/shell/invoke_key.h"
#include "platform/shell/page_origin.h"

namespace corvanite::platform {

using nlohmann::json;

void wipe_string(std::string& text) {
  // volatile, so the zeroing stores are not dropped as dead writes ahead of clear().
  volatile char* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

void wipe_json_strings(json& value) {
  if (value.is_string()) {
    wipe_string(value.get_ref<std::string&>());
  } else if (value.is_array() || value.is_object()) {
    for (auto& item : value) wipe_json_strings(item);
  }
}

config::ExecutionContext context_of_page(std::string_view page_url) {
  config::ExecutionContext context;
  const auto origin = origin_of(page_url);
  // A URL with no origin leaves local false and remote_origin empty.
  if (!origin) return context;
  if (*origin == kAppOrigin)
    context.local = true;
  else
    context.remote_origin = *origin;
  return context;
}

InvokeRouter::InvokeRouter(std::string invoke_key) : key_(std::move(invoke_key)) {}

void InvokeRouter::add_plugin(Plugin& plugin) { plugins_[std::string(plugin.name())] = &plugin; }

void InvokeRouter::refuse(const Reply& reply, std::string_view why) {
  if (diagnostics_) diagnostics_(std::string("refused an invocation: ") + std::string(why));
  reply.reject(std::string(kRefusedInvocation));
}

void InvokeRouter::dispatch(IncomingMessage message, const Reply& reply) {
  json parsed = json::parse(message.text, nullptr, false);
  // The raw text holds the key, so it is zeroed right after parsing, whatever the parse gave.
  wipe_string(message.text);
  if (parsed.is_discarded() || !parsed.is_object()) return refuse(reply, "not a message");
  const auto key = parsed.find("key");
  if (key == parsed.end() || !key->is_string() || !invoke_key_equals(key_, key->get_ref<const std::string&>()))
    return refuse(reply, "wrong invocation key");
  const auto cmd_it = parsed.find("cmd");
  if (cmd_it == parsed.end() || !cmd_it->is_string()) return refuse(reply, "no command");
  const std::string cmd = cmd_it->get<std::string>();
  // The arguments are moved out before the wipe below, so they survive it; missing args become an
  // empty object.
  json args = parsed.contains("args") ? std::move(parsed["args"]) : json::object();
  wipe_json_strings(parsed);

  const auto context = context_of_page(message.page_url);
  // With no permission set, grant stays null and the command is rejected.
  const config::Grant* grant =
      permissions_ ? permissions_->find_grant(cmd, message.window_label, context) : nullptr;
  if (grant == nullptr) {
    if (diagnostics_) diagnostics_("refused " + cmd + " from " + (context.local ? "the local page" : context.remote_origin));
    wipe_json_strings(args);
    return reply.reject("Command " + cmd + " not allowed by ACL");
  }

  if (cmd.rfind("plugin:", 0) == 0) {
    const auto bar = cmd.find('|');
    // For "plugin:path|join", bar is 11, name is "path" and the plugin gets "join". Without a bar,
    // the lookup is skipped.
    const std::string_view name = std::string_view(cmd).substr(7, bar == std::string::npos ? 0 : bar - 7);
    const auto plugin = bar == std::string::npos ? plugins_.end() : plugins_.find(name);
    const bool handled = plugin != plugins_.end() &&
                         plugin->second->invoke(std::string_view(cmd).substr(bar + 1), args,
                                                grant->scope ? &*grant->scope : nullptr, reply);
    // An unknown plugin and a plugin that answers false both end as not found.
    if (!handled) reply.reject(command_not_found(cmd));
  } else {
    std::optional<std::pair<bool, std::string>> answer;
    if (app_handler_) answer = app_handler_(cmd, args);
    if (!answer)
      reply.reject(command_not_found(cmd));
    else if (answer->first)
      reply.resolve(std::move(answer->second));
    else
      reply.reject(std::move(answer->second));
  }
  // This runs after any synchronous answer, so a plugin that answers later cannot rely on the
  // strings in args.
  wipe_json_strings(args);
}

}  // namespace corvanite::platform
