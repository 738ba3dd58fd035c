#pragma once

// Handing a verified package to the Windows installer: the command line of each install mode and
// the launch through the platform.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanite::updater {

enum class InstallMode { basic_ui, quiet, passive };

// "basicUi", "quiet" or "passive"; nothing for any other text.
std::optional<InstallMode> parse_install_mode(std::string_view text);

// What gets started: the file and its parameters as one text, blank-separated.
struct InstallerLaunch {
  std::filesystem::path file;
  std::string parameters;
};

// The NSIS installer: mode arguments, "/UPDATE", "/ARGS", the program's arguments, installer arguments.
InstallerLaunch nsis_launch(const std::filesystem::path& installer, InstallMode mode,
                            const std::vector<std::string>& program_args,
                            const std::vector<std::string>& installer_args);

// msiexec from %SYSTEMROOT%\System32 (plain "msiexec.exe" without the variable) installing `package`;
// `system_root` is UTF-8 text.
InstallerLaunch msi_launch(const std::filesystem::path& package, InstallMode mode,
                           const std::vector<std::string>& program_args,
                           const std::vector<std::string>& installer_args, const char* system_root);

// One argument inside the quoted LAUNCHAPPARGS property.
std::string quote_msi_property_argument(std::string_view argument);

// Starts a file with parameters and does not wait for it or look at the outcome.
class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual void launch(const InstallerLaunch& launch) = 0;
};

// ShellExecuteW "open" with SW_SHOW on Windows; the desktop's handler (xdg-open) elsewhere.
std::shared_ptr<Launcher> platform_launcher();

// The arguments this process was started with, without its own path.
std::vector<std::string> current_program_arguments();

}  // namespace corvanite::updater
