#pragma once

// The web-view application layer on WebKitGTK (GTK 3): the window "main" from its settings, the
// embedded interface served on corvanite://localhost with the content-security policy as a response
// header, the injected script interface, the gate in front of every handler, application events and
// channels from any thread, plugins by name, the set-up hook and the window-event handlers.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/app_configuration.h"
#include "config/embedded_assets.h"
#include "config/permission_set.h"
#include "platform/shell/invoke_router.h"
#include "platform/shell/plugin.h"

namespace corvanite::platform {

// What the application is built from: the configuration, its permission set and the embedded files.
struct AppContext {
  const config::AppConfiguration* configuration = nullptr;
  const config::PermissionSet* permissions = nullptr;
  config::EmbeddedAssetTable assets;
};

enum class WindowEvent { CloseRequested, Destroyed };

class WebviewApp {
 public:
  struct Options {
    std::vector<std::string> argv;  // program path first; for restart
    bool allow_automation = false;  // the web view may be driven by WebKitWebDriver
    std::string data_directory;     // where the web view keeps its storage; empty for its default
  };

  // The builder's defaults: the script interface and a fresh random invocation key.
  explicit WebviewApp(Options options);
  ~WebviewApp();
  WebviewApp(const WebviewApp&) = delete;
  WebviewApp& operator=(const WebviewApp&) = delete;

  // Before run: plugins in registration order, the hooks and the application's command handler.
  void add_plugin(std::unique_ptr<Plugin> plugin);
  void set_setup_hook(std::function<void(WebviewApp&)> hook);
  void add_window_event_handler(std::function<void(const std::string& label, WindowEvent event)> handler);
  void set_command_handler(AppCommandHandler handler);

  // Sets up the plugins, creates the window from the context and runs the event loop until the
  // application ends. Returns the process exit code; a failure to start answers 1 and sets *error.
  int run(AppContext context, std::string* error);

  ShellServices& services();
  const std::string& invoke_key() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvanite::platform
