/*
 * Serves the opener plugin. Pages get an injected script that reroutes certain link clicks to the
 * open_url command. The command handler checks the URL against the grant's scope before passing it
 * to the launcher. The default launcher uses ShellExecuteW on Windows; elsewhere it passes the URL
 * to xdg-open as its own argument, or to GIO's default handler when xdg-open is absent. Tests can
 * supply their own launcher through the constructor.
 */
#include "platform/plugins/opener_plugin.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <gio/gio.h>
#include <glib.h>
#endif

namespace corvanite::platform {
namespace {

// The script acts only on primary clicks without meta or alt on anchors that target _blank or are
// ctrl- or shift-clicked, and only for http, https, mailto and tel. It cancels the page's
// navigation and ignores the command's outcome.
constexpr std::string_view kLinkClickScript = R"js((function () {
  'use strict';
  var api = window.__CORVANITE__;
  if (!api) return;
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var a = e.target && e.target.closest ? e.target.closest('a') : null;
    if (!a || !a.href) return;
    if (!(a.target === '_blank' || e.ctrlKey || e.shiftKey)) return;
    var url;
    try { url = new URL(a.href); } catch (err) { return; }
    if (['http:', 'https:', 'mailto:', 'tel:'].indexOf(url.protocol) < 0) return;
    e.preventDefault();
    api.invoke('plugin:opener|open_url', { url: url.href }).catch(function () {});
  });
})();
)js";

}  // namespace

OpenerPlugin::OpenerPlugin() : launcher_(&OpenerPlugin::open_with_system) {}
OpenerPlugin::OpenerPlugin(Launcher launcher) : launcher_(std::move(launcher)) {}

std::string OpenerPlugin::init_script() const { return std::string(kLinkClickScript); }

std::optional<std::string> OpenerPlugin::open_with_system(const std::string& url) {
#ifdef _WIN32
  // A length of -1 makes the count include the terminating zero, so the wide string holds it too.
  const int wide = MultiByteToWideChar(CP_UTF8, 0, url.c_str(), -1, nullptr, 0);
  std::wstring w(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, url.c_str(), -1, w.data(), wide);
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", w.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW signals failure with a value of 32 or less.
  if (result <= 32) return "failed to open " + url;
  return std::nullopt;
#else
  // The URL is one argument of its own: no shell ever sees it.
  if (gchar* xdg_open = g_find_program_in_path("xdg-open")) {
    const gchar* argv[] = {xdg_open, url.c_str(), nullptr};
    GError* error = nullptr;
    const gboolean ok = g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                                      nullptr, &error);
    // The path string is freed before the spawn result is looked at, on both outcomes.
    g_free(xdg_open);
    if (ok) return std::nullopt;
    std::string text = error->message;
    g_error_free(error);
    return text;
  }
  // Reached only when xdg-open is not found on the PATH.
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return std::nullopt;
  std::string text = error->message;
  g_error_free(error);
  return text;
#endif
}

bool OpenerPlugin::invoke(std::string_view command, const nlohmann::json& args, const config::UrlScope* scope,
                          const Reply& reply) {
  // false tells the caller this plugin has no such command.
  if (command != "open_url") return false;
  const auto it = args.find("url");
  if (it == args.end() || !it->is_string())
    return reply.reject("invalid args `url` for command `open_url`: expected a string"), true;
  const std::string url = it->get<std::string>();
  // The scope is matched on the text itself, so it must not hold what another parser would read apart.
  bool plain = !url.empty();
  for (unsigned char c : url) plain = plain && c > 0x20 && c != 0x7f && c != '\\';
  // A missing scope refuses every URL.
  if (!plain || scope == nullptr || !scope->permits(url)) return reply.reject("Not allowed to open url " + url), true;
  if (auto error = launcher_(url)) return reply.reject(*error), true;
  // Success answers with JSON null.
  reply.resolve("null");
  return true;
}

}  // namespace corvanite::platform
