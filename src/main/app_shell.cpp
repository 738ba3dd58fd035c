/*
 * Starts the desktop application. run_desktop_application builds the webview application from the
 * arguments and adds the plugins. It then creates the process-lived AppState and the command
 * handle, and installs the setup, window-event and command hooks. Next it builds the context on a
 * thread with an 8 MiB stack, runs the application, and tears it down. Failures before or during
 * the run are printed to stderr by stop.
 */
#include "main/app_shell.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include "config/app_configuration.h"
#include "config/embedded_assets.h"
#include "config/permission_set.h"
#include "main/app_data.h"
#include "main/command_handler.h"
#include "main/cpu_brand.h"
#include "main/shell_app_handle.h"
#include "main/vault/vault_key.h"
#ifndef _WIN32
#include "platform/os/keep_awake_desktop.h"
#endif
#include "platform/plugins/opener_plugin.h"
#include "platform/plugins/process_plugin.h"
#include "platform/plugins/single_instance_plugin.h"
#include "platform/os/stack_thread.h"
#include "platform/os/system_information.h"
#include "platform/plugins/updater_shell_plugin.h"
#include "platform/plugins/vault_plugin.h"

namespace corvanite {
namespace {

constexpr std::string_view kRunFailure = "failed to run Corvanite Address Generator";

// Every early failure and every reported run error ends here, so those paths exit with
// kContextFailedExitCode (101) rather than the run's own code.
int stop(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  return kContextFailedExitCode;
}

// Wraps hash_vault_password in a plain function so that VaultPlugin can take its address.
SecureBytes vault_password_hash(std::span<const std::uint8_t> password) { return hash_vault_password(password); }

}  // namespace

void on_app_setup(AppState& state) {
  (void)write_startup_log("setup start");
  {
    // Both locks are held together in the order AppState documents, system_info before cpu_brand.
    // Log write results are discarded, so a log failure never stops setup.
    std::lock_guard info_guard(state.system_info.lock);
    state.system_info.sampler.refresh();
    const std::string brand =
        pick_cpu_brand(processor_brand_text(), processor_identifier_from_environment(), logical_processor_count());
    std::lock_guard brand_guard(state.cpu_brand.lock);
    state.cpu_brand.text = brand;
  }
  (void)write_startup_log("cpu brand initialized");
}

void on_second_instance(platform::ShellServices& shell, const std::vector<std::string>&, const std::string&) {
  shell.unminimize_window("main");
  shell.show_window("main");
  shell.focus_window("main");
}

platform::AppContext create_context_on_thread() {
  platform::AppContext context;
  // These are pointers to function-local statics. permission_set throws when its data does not
  // compile, and the thread below reports that as a failed context.
  context.configuration = &config::app_configuration();
  context.permissions = &config::permission_set();
  context.assets = config::embedded_assets();
  return context;
}

int run_desktop_application(int argc, char** argv) {
  platform::WebviewApp::Options options;
  // The copy keeps argv[0]; the "--automation" scan starts at index 1.
  for (int i = 0; i < argc; ++i) options.argv.emplace_back(argv[i]);
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--automation") options.allow_automation = true;  // WebKitWebDriver asks so
  if (auto dir = app_data_dir()) options.data_directory = (*dir / "webview").string();

  // 1. The builder with its defaults (script interface, fresh invocation key).
  std::optional<platform::WebviewApp> app;
  try {
    app.emplace(options);
  } catch (const std::exception& e) {
    return stop(std::string(kRunFailure) + ": " + e.what());
  }
  platform::ShellServices& shell = app->services();

  // 2. The plugins, in this order.
  app->add_plugin(std::make_unique<platform::SingleInstancePlugin>(
      [&shell](const std::vector<std::string>& args, const std::string& cwd) { on_second_instance(shell, args, cwd); },
      options.argv));
  app->add_plugin(std::make_unique<platform::ProcessPlugin>());
  app->add_plugin(std::make_unique<updater::SignedUpdaterPlugin>());
  app->add_plugin(std::make_unique<platform::VaultPlugin>(&vault_password_hash));
  app->add_plugin(std::make_unique<platform::OpenerPlugin>());

  // 3. The managed state. It lives as long as the process: search threads still running when the
  // window has closed end with the process, nothing joins them.
  AppState* state = new AppState();
  auto handle = std::make_unique<ShellAppHandle>(shell);
#ifndef _WIN32
  // Windows keeps the request per thread itself; here the desktop session's inhibitors stand in.
  install_keep_awake_backend(std::make_shared<DesktopKeepAwake>());
#endif

  // 4. Hooks and the command handler.
  app->set_setup_hook([state](platform::WebviewApp&) { on_app_setup(*state); });
  app->add_window_event_handler([state](const std::string&, platform::WindowEvent event) {
    if (event == platform::WindowEvent::CloseRequested) on_window_close_requested(*state);
  });
  // The lambda captures the raw ShellAppHandle pointer; handle is reset only after run has
  // returned. An unknown command makes handle_invoke return nothing, which is passed on as
  // nullopt.
  app->set_command_handler([state, h = handle.get()](const std::string& cmd, const nlohmann::json& args)
                               -> std::optional<std::pair<bool, std::string>> {
    auto reply = handle_invoke(*h, *state, Invocation{cmd, args});
    if (!reply) return std::nullopt;
    return std::make_pair(reply->ok, std::move(reply->body));
  });

  // 5. The configuration, on a thread with an 8 MiB stack.
  std::optional<platform::AppContext> context;
  bool context_failed = false;
  // failure is set only when the thread itself could not run the task. Exceptions inside the task
  // are caught there and only flagged, since they cannot cross the thread.
  const auto failure = platform::run_on_thread_with_stack(kContextThreadStack, [&] {
    try {
      context = create_context_on_thread();
    } catch (...) {
      context_failed = true;
    }
  });
  if (failure) {
    if (failure->kind == platform::StackThreadFailure::Kind::Create)
      return stop("unable to create thread with 8MiB stack: " + failure->os_error);
    return stop(failure->os_error);
  }
  if (context_failed || !context) return stop("the generated context failed during creation");

  // 6. Build and run.
  std::string error;
  int code = 0;
  try {
    // An exception from run becomes code 1 with its message as error. Any non-empty error, thrown
    // or reported through &error, makes the exit 101 instead of code.
    code = app->run(*context, &error);
  } catch (const std::exception& e) {
    error = e.what();
    code = 1;
  }
  handle.reset();  // events from threads still running are dropped from here on
  app.reset();
  if (!error.empty()) return stop(std::string(kRunFailure) + ": " + error);
  return code;
}

}  // namespace corvanite
