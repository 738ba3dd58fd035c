/*
 * Builds the command line that starts a downloaded Windows installer and starts it through the
 * platform. parse_install_mode turns the configured text into an InstallMode; nsis_launch and
 * msi_launch turn that mode, this program's arguments and extra installer arguments into an
 * InstallerLaunch; a Launcher from platform_launcher starts it without waiting.
 * current_program_arguments supplies the program arguments, so the installed program can be
 * started again with them. Everything is kept as UTF-8 text and converted only at the Windows API
 * boundary.
 */
#include "platform/updater/updater_installer.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include "platform/os/wide_text.h"
#else
#include <spawn.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

extern char** environ;
#endif

namespace corvanite::updater {
namespace {

// basic_ui adds no switch, so the NSIS installer shows its normal interface; quiet and passive
// each pair their own switch with "/R". The return after the switch covers a value outside the
// enum.
std::vector<std::string> mode_nsis_args(InstallMode mode) {
  switch (mode) {
    case InstallMode::basic_ui: return {};
    case InstallMode::quiet: return {"/S", "/R"};
    case InstallMode::passive: return {"/P", "/R"};
  }
  return {};
}

// The msiexec interface switch for each mode; a value outside the enum falls back to "/passive".
const char* mode_msi_arg(InstallMode mode) {
  switch (mode) {
    case InstallMode::basic_ui: return "/qb+";
    case InstallMode::quiet: return "/quiet";
    case InstallMode::passive: return "/passive";
  }
  return "/passive";
}

// Paths as UTF-8 text on every platform (string() would give the ANSI code page on Windows).
std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The inverse of utf8: building from a u8string makes the bytes read as UTF-8, not as the local
// code page.
std::filesystem::path from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Blank-separated with no quoting, so an argument holding a space reaches the receiver as two
// words unless it was quoted first. Example: {"/S", "/R"} gives "/S /R".
std::string join(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& p : parts) {
    if (!text.empty()) text += ' ';
    text += p;
  }
  return text;
}

#ifdef _WIN32
class ShellLauncher final : public Launcher {
 public:
  // The parameters are converted from UTF-8 to UTF-16 for the wide API; the result of
  // ShellExecuteW is not looked at.
  void launch(const InstallerLaunch& launch) override {
    const std::wstring parameters = platform::widen_utf8(launch.parameters);
    ShellExecuteW(nullptr, L"open", launch.file.c_str(), parameters.c_str(), nullptr, SW_SHOW);
  }
};
#else
// The desktop opens the file with whatever handles its kind; it takes no parameters.
class DesktopHandlerLauncher final : public Launcher {
 public:
  // launch.parameters is ignored. posix_spawnp looks "xdg-open" up on PATH. argv needs non-const
  // char*, hence the writable array and the cast.
  void launch(const InstallerLaunch& launch) override {
    const std::string file = launch.file.string();
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(file.c_str()), nullptr};
    pid_t child = 0;
    // Not waited for: this process ends right after, and the handler lives on without it.
    posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
  }
};
#endif

}  // namespace

// Exact, case-sensitive matches only; for example "basicui" or "Quiet" give nothing.
std::optional<InstallMode> parse_install_mode(std::string_view text) {
  if (text == "basicUi") return InstallMode::basic_ui;
  if (text == "quiet") return InstallMode::quiet;
  if (text == "passive") return InstallMode::passive;
  return std::nullopt;
}

// The order is fixed. Example: quiet, program_args {"--x"}, installer_args {"/D"} gives "/S /R
// /UPDATE /ARGS --x /D". Program arguments are joined unquoted.
InstallerLaunch nsis_launch(const std::filesystem::path& installer, InstallMode mode,
                            const std::vector<std::string>& program_args,
                            const std::vector<std::string>& installer_args) {
  std::vector<std::string> parts = mode_nsis_args(mode);
  parts.push_back("/UPDATE");
  parts.push_back("/ARGS");
  parts.insert(parts.end(), program_args.begin(), program_args.end());
  parts.insert(parts.end(), installer_args.begin(), installer_args.end());
  return {installer, join(parts)};
}

// Text without a blank or quote is returned unchanged. Otherwise it is wrapped in two quotes on
// each side, and each embedded quote becomes four, because the whole list is itself wrapped in
// quotes at LAUNCHAPPARGS. Examples: a b gives ""a b""; a"b gives ""a""""b""; empty text gives
// four quotes.
std::string quote_msi_property_argument(std::string_view argument) {
  if (argument.empty()) return "\"\"\"\"";
  if (argument.find_first_of(" \"") == std::string_view::npos) return std::string(argument);
  std::string inner;
  for (char c : argument) {
    if (c == '"')
      inner += "\"\"\"\"";
    else
      inner += c;
  }
  return "\"\"" + inner + "\"\"";
}

InstallerLaunch msi_launch(const std::filesystem::path& package, InstallMode mode,
                           const std::vector<std::string>& program_args,
                           const std::vector<std::string>& installer_args, const char* system_root) {
  // With system_root null, only the bare file name is used.
  const std::filesystem::path msiexec =
      system_root ? from_utf8(system_root) / "System32" / "msiexec.exe" : std::filesystem::path("msiexec.exe");
  std::vector<std::string> quoted;
  for (const auto& a : program_args) quoted.push_back(quote_msi_property_argument(a));
  // The package path is quoted so that a path with blanks stays one argument. Installer arguments
  // follow unquoted, before the properties.
  std::vector<std::string> parts = {"/i", "\"" + utf8(package) + "\"", mode_msi_arg(mode), "/promptrestart"};
  parts.insert(parts.end(), installer_args.begin(), installer_args.end());
  parts.push_back("AUTOLAUNCHAPP=True");
  // Example: program_args {"a b", "c"} gives LAUNCHAPPARGS="""a b"" c".
  parts.push_back("LAUNCHAPPARGS=\"" + join(quoted) + "\"");
  return {msiexec, join(parts)};
}

// Each call makes a new launcher.
std::shared_ptr<Launcher> platform_launcher() {
#ifdef _WIN32
  return std::make_shared<ShellLauncher>();
#else
  return std::make_shared<DesktopHandlerLauncher>();
#endif
}

// On Windows the whole command line is split and element 0, the program path, is skipped. If the
// split fails, the list is empty. On other systems, /proc/self/cmdline holds the arguments
// separated by NUL bytes. A file that can't be read gives an empty list.
std::vector<std::string> current_program_arguments() {
  std::vector<std::string> args;
#ifdef _WIN32
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return args;
  for (int i = 1; i < count; ++i) args.push_back(platform::narrow_utf16(argv[i]));
  LocalFree(argv);
#else
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  bool first = true;
  // Trace: "prog\0a\0\0" gives "a" then "". "prog" is skipped as first. The final NUL leaves start
  // at the end, so no further empty argument is added.
  while (start < all.size()) {
    const std::size_t end = all.find('\0', start);
    const std::string arg = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!first) args.push_back(arg);
    first = false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
#endif
  return args;
}

}  // namespace corvanite::updater
