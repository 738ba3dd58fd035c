#pragma once

// The desktop application's start-up: main's steps, the set-up hook, the second-instance callback
// and the context creation thread.

#include <string>
#include <vector>

#include "main/app_state.h"
#include "platform/shell/plugin.h"
#include "platform/shell/webview_app.h"

namespace corvanite {

// The whole program; answers the process exit code.
int run_desktop_application(int argc, char** argv);

// Writes "setup start", stores the CPU brand in `state.cpu_brand`, writes "cpu brand initialized".
void on_app_setup(AppState& state);

// Brings the window "main" back: restore from minimized, show, focus; results ignored.
void on_second_instance(platform::ShellServices& shell, const std::vector<std::string>& args, const std::string& cwd);

// Builds the application context: configuration, permission set, embedded files.
platform::AppContext create_context_on_thread();

inline constexpr std::size_t kContextThreadStack = 8u * 1024u * 1024u;
inline constexpr int kContextFailedExitCode = 101;

}  // namespace corvanite
