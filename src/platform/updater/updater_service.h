#pragma once

// The updater's four commands (check, download, install, download_and_install) with their update
// and package handles per page. Needs nothing of the window: the shell hands in the page, the
// arguments and the channel that carries the download events.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/updater/updater_endpoint.h"
#include "platform/updater/updater_http.h"
#include "platform/updater/updater_installer.h"
#include "platform/updater/updater_minisign.h"

namespace corvanite::updater {

using PageId = std::uint64_t;
using ResourceId = std::uint32_t;
// Receives "Started", "Progress" and "Finished" in order; whatever it throws is ignored.
using EventSink = std::function<void(const nlohmann::ordered_json& message)>;

// The plugin's JSON settings.
struct PluginSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;
  InstallMode install_mode = InstallMode::passive;
  std::vector<std::string> installer_args;
  bool dangerous_insecure_transport_protocol = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;
};

// Throws UpdaterError for malformed settings and for an endpoint that is not https (unless
// "dangerousInsecureTransportProtocol" allows it): then the application must not start.
PluginSettings read_plugin_settings(const nlohmann::json& settings);

// What the running copy is.
struct RunningCopy {
  std::string version;
  std::string os;    // "windows", "linux", ...
  std::string arch;  // "x86_64", ...
  std::optional<std::string> installer;  // the kind of installer that installed it, when known
  std::vector<std::string> program_args;
};

// Where the updater meets the machine; tests replace the launcher, the end and the trusted roots.
struct UpdaterEnvironment {
  RunningCopy running;
  std::string ca_file;  // empty: the system's trusted roots
  std::shared_ptr<Launcher> launcher;
  std::function<void()> end_process;  // called right after the launch; the real one never returns
  std::filesystem::path temp_root;
};

// This build's platform names and this process's arguments, the platform launcher, exit code 0.
UpdaterEnvironment default_environment(std::string version);

struct CheckOptions {
  Headers headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;
  std::optional<std::string> target;
  bool allow_downgrades = false;

  static CheckOptions from_args(const nlohmann::json& args);
};

struct DownloadOptions {
  std::optional<Headers> headers;  // replaces the check's headers when given
  std::optional<std::chrono::milliseconds> timeout;

  static DownloadOptions from_args(const nlohmann::json& args);
};

class Updater {
 public:
  Updater(const nlohmann::json& settings, UpdaterEnvironment environment);

  // Null when nothing newer is offered; else {"rid", "currentVersion", "version", "date", "body", "rawJson"}.
  nlohmann::ordered_json check(PageId page, const CheckOptions& options);
  // Answers the handle of the verified package.
  ResourceId download(PageId page, ResourceId update, const DownloadOptions& options, const EventSink& events);
  void install(PageId page, ResourceId update, ResourceId package);
  void download_and_install(PageId page, ResourceId update, const DownloadOptions& options, const EventSink& events);

  void close(PageId page, ResourceId id);
  void close_page(PageId page);

  // One of the four commands by name, with the interface's arguments; `channel` turns the
  // "onEvent" argument into its sink. Throws UpdaterError with the text to answer.
  nlohmann::ordered_json run_command(PageId page, std::string_view command, const nlohmann::json& args,
                                     const std::function<EventSink(const nlohmann::json& on_event)>& channel);

  const PluginSettings& settings() const { return settings_; }

 private:
  struct Update {
    std::string url;
    std::string signature;
    std::string version;
    Headers headers;
    std::optional<std::string> proxy;
  };
  struct Page {
    std::map<ResourceId, std::shared_ptr<const Update>> updates;
    std::map<ResourceId, std::shared_ptr<const VerifiedPackage>> packages;
  };

  std::shared_ptr<const Update> find_update(PageId page, ResourceId id);
  VerifiedPackage fetch_verified(const Update& update, const DownloadOptions& options, const EventSink& events);
  void install_package(const VerifiedPackage& package);

  PluginSettings settings_;
  UpdaterEnvironment environment_;
  TransportPolicy policy_;
  std::mutex mutex_;
  std::map<PageId, Page> pages_;
  ResourceId next_id_ = 1;
};

}  // namespace corvanite::updater
