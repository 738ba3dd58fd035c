/*
 * Reads the updater's JSON settings and each command's arguments into typed options, then runs the
 * update flow. check asks each endpoint in turn for a release manifest and, when it offers a newer
 * version, stores an Update for the calling page under a fresh resource id. download streams that
 * Update's URL, sending progress events, and stores the signature-verified package under another
 * id. install and download_and_install write the package to a temporary folder, launch its
 * installer and end the process. Both kinds of handle come from one counter and live in per-page
 * maps guarded by one mutex; run_command maps command names and argument fields onto these
 * methods.
 */
#include "platform/updater/updater_service.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/updater/updater_error.h"
#include "platform/updater/updater_manifest.h"
#include "platform/updater/updater_package.h"
#include "platform/updater/updater_version.h"

namespace corvanite::updater {
namespace {

using Json = nlohmann::json;
using Ordered = nlohmann::ordered_json;

// Thrown by read_plugin_settings when an endpoint's scheme is not https and the insecure-transport
// flag is off.
constexpr const char* kInsecureEndpoint = "The configured updater endpoint must use a secure protocol like `https`.";

// A missing key or JSON null reads as false; any other non-boolean value is a type error rather
// than being coerced, so the string "true" fails.
bool flag(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return false;
  if (!it->is_boolean()) throw UpdaterError(std::string("invalid type for `") + key + "`: expected a boolean");
  return it->get<bool>();
}

// Absent or null gives an empty list; every element must be a string, and one bad element rejects
// the whole list.
std::vector<std::string> text_list(const Json& object, const char* key) {
  std::vector<std::string> out;
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return out;
  if (!it->is_array()) throw UpdaterError(std::string("invalid type for `") + key + "`: expected a list");
  for (const auto& v : *it) {
    if (!v.is_string()) throw UpdaterError(std::string("invalid type for `") + key + "`: expected a list of texts");
    out.push_back(v.get<std::string>());
  }
  return out;
}

std::optional<std::string> optional_text(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw UpdaterError(std::string("invalid type for `") + key + "`: expected a string");
  return it->get<std::string>();
}

// Accepts only non-negative integers, whether nlohmann stored them as unsigned or as a signed
// value of at least zero; floats and negative numbers such as -5 are rejected. Absent or null
// means no timeout.
std::optional<std::chrono::milliseconds> optional_millis(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<std::int64_t>() >= 0))
    throw UpdaterError(std::string("invalid type for `") + key + "`: expected milliseconds");
  return std::chrono::milliseconds(it->get<std::uint64_t>());
}

// Unlike the optional readers, a missing or null id throws "missing field"; the value must be a
// non-negative integer.
ResourceId resource_id(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) throw UpdaterError(std::string("missing field `") + key + "`");
  if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<std::int64_t>() >= 0))
    throw UpdaterError(std::string("invalid type for `") + key + "`: expected a resource id");
  return static_cast<ResourceId>(it->get<std::uint64_t>());
}

// Headers arrive as an array of two-string arrays, e.g. [["X-Key","abc"]]; any other shape rejects
// the whole list before validate_headers checks the names and values.
std::optional<Headers> optional_headers(const Json& object) {
  const auto it = object.find("headers");
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_array()) throw UpdaterError("invalid type for `headers`: expected a list of name and value pairs");
  Headers headers;
  for (const auto& pair : *it) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      throw UpdaterError("invalid type for `headers`: expected a list of name and value pairs");
    headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  validate_headers(headers);
  return headers;
}

// Takes the list by value so the caller's headers stay unchanged; an Accept header the caller
// already set, as found by has_header, wins over the default.
Headers with_accept(Headers headers, const char* accept) {
  if (!has_header(headers, "Accept")) headers.emplace_back("Accept", accept);
  return headers;
}

// Event delivery is best effort: an empty sink is skipped, and anything the sink throws is
// swallowed so reporting cannot abort the transfer.
void send(const EventSink& events, const Ordered& message) {
  if (!events) return;
  try {
    events(message);
  } catch (...) {
    // A page that went away does not stop the download.
  }
}

// Chosen at compile time, so the OS reported is the one the binary was built for; check uses it as
// the target when no target option is given.
const char* build_os() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "macos";
#elif defined(__linux__)
  return "linux";
#else
  return "unknown";
#endif
}

// Also fixed at compile time; an unlisted architecture reports "unknown", which then goes into the
// endpoint values and the platform keys.
const char* build_arch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#else
  return "unknown";
#endif
}

}  // namespace

// Any malformed field throws, so a bad configuration fails when the Updater is constructed. The
// https rule runs last, once every field is parsed, and looks only at the scheme that url_scheme
// returns.
PluginSettings read_plugin_settings(const Json& settings) {
  if (!settings.is_object()) throw UpdaterError("invalid type: expected the updater settings as an object");
  PluginSettings s;
  s.endpoints = text_list(settings, "endpoints");
  const auto pubkey = optional_text(settings, "pubkey");
  // pubkey is required even when endpoints is empty; this line only checks that the field is
  // present.
  if (!pubkey) throw UpdaterError("missing field `pubkey`");
  s.pubkey = *pubkey;
  s.dangerous_insecure_transport_protocol = flag(settings, "dangerousInsecureTransportProtocol");
  s.dangerous_accept_invalid_certs = flag(settings, "dangerousAcceptInvalidCerts");
  s.dangerous_accept_invalid_hostnames = flag(settings, "dangerousAcceptInvalidHostnames");
  // The windows object is optional. Inside it, a missing installMode keeps the struct default
  // (passive), and an unrecognised mode fails with an error that names the accepted variants.
  if (const auto it = settings.find("windows"); it != settings.end() && !it->is_null()) {
    if (!it->is_object()) throw UpdaterError("invalid type for `windows`: expected an object");
    if (const auto mode = optional_text(*it, "installMode")) {
      const auto parsed = parse_install_mode(*mode);
      if (!parsed) throw UpdaterError("unknown variant `" + *mode + "`, expected one of `basicUi`, `quiet`, `passive`");
      s.install_mode = *parsed;
    }
    s.installer_args = text_list(*it, "installerArgs");
  }
  if (!s.dangerous_insecure_transport_protocol)
    for (const auto& endpoint : s.endpoints)
      if (url_scheme(endpoint) != "https") throw UpdaterError(kInsecureEndpoint);
  return s;
}

// Fills RunningCopy from the build and the process. The error_code overload reports failure
// instead of throwing, so temp_root stays empty when no temp directory can be found.
UpdaterEnvironment default_environment(std::string version) {
  UpdaterEnvironment e;
  e.running.version = std::move(version);
  e.running.os = build_os();
  e.running.arch = build_arch();
  e.running.program_args = current_program_arguments();
  e.launcher = platform_launcher();
  // Flushes every C stream before _Exit, which skips destructors and atexit handlers, so buffered
  // output is written before the installer takes over.
  e.end_process = [] {
    std::fflush(nullptr);
    std::_Exit(0);
  };
  std::error_code ec;
  e.temp_root = std::filesystem::temp_directory_path(ec);
  return e;
}

// Null arguments give all defaults. Absent headers become an empty list instead of staying unset,
// because check always sends and stores a list.
CheckOptions CheckOptions::from_args(const Json& args) {
  CheckOptions o;
  if (args.is_null()) return o;
  if (!args.is_object()) throw UpdaterError("invalid type: expected the arguments as an object");
  o.headers = optional_headers(args).value_or(Headers{});
  o.timeout = optional_millis(args, "timeout");
  o.proxy = optional_text(args, "proxy");
  o.target = optional_text(args, "target");
  o.allow_downgrades = flag(args, "allowDowngrades");
  return o;
}

// Here headers stay optional: when unset, fetch_verified reuses the headers stored with the Update
// at check time.
DownloadOptions DownloadOptions::from_args(const Json& args) {
  DownloadOptions o;
  if (args.is_null()) return o;
  if (!args.is_object()) throw UpdaterError("invalid type: expected the arguments as an object");
  o.headers = optional_headers(args);
  o.timeout = optional_millis(args, "timeout");
  return o;
}

// settings_ is parsed in the initialiser list, so a bad configuration throws before the
// environment is moved in. The transport policy copies the three dangerous flags and forms the
// User-Agent by appending the running version.
Updater::Updater(const Json& settings, UpdaterEnvironment environment)
    : settings_(read_plugin_settings(settings)), environment_(std::move(environment)) {
  policy_.allow_insecure_transport = settings_.dangerous_insecure_transport_protocol;
  policy_.accept_invalid_certs = settings_.dangerous_accept_invalid_certs;
  policy_.accept_invalid_hostnames = settings_.dangerous_accept_invalid_hostnames;
  policy_.ca_file = environment_.ca_file;
  policy_.user_agent = "corvanite-updater/" + environment_.running.version;
}

// Endpoints are tried in order. A 204 from any endpoint ends the check with null, a 2xx body stops
// the loop, and other statuses or an UpdaterError move on to the next endpoint.
Ordered Updater::check(PageId page, const CheckOptions& options) {
  if (settings_.endpoints.empty()) throw UpdaterError("Updater does not have any endpoints set.");
  validate_headers(options.headers);
  const RunningCopy& running = environment_.running;
  // The running version is parsed before any request, so an invalid version of the program itself
  // fails every check without network traffic.
  const Version current = parse_version(running.version);
  // A target override replaces only the OS value used to fill the endpoint; arch and installer
  // always come from the running copy.
  const EndpointValues values{running.version, options.target.value_or(running.os), running.arch, running.installer};

  std::optional<std::string> last_error;
  std::optional<std::string> body;
  for (const auto& endpoint : settings_.endpoints) {
    const std::string url = expand_endpoint(endpoint, values);
    // The check runs on the expanded URL, so values substituted into the endpoint are covered too.
    check_url(url);
    const HttpRequest request{url, with_accept(options.headers, "application/json"), options.timeout, options.proxy};
    std::string collected;
    try {
      // The body is gathered chunk by chunk into a string local to this endpoint, so a partial
      // body from a failed endpoint is not carried over.
      const HttpHead head = http_get(request, policy_, [&](const HttpHead&, std::string_view chunk) { collected += chunk; });
      if (head.status == 204) return nullptr;
      if (head.status >= 200 && head.status <= 299) {
        body = std::move(collected);
        break;
      }
    } catch (const UpdaterError& e) {
      // Only the latest failure's text is kept. A non-2xx status that throws nothing leaves
      // last_error as it was, so if no endpoint ever threw the generic message below is used.
      last_error = e.what();
    }
  }
  if (!body) throw UpdaterError(last_error.value_or("Could not fetch a valid release JSON from the remote"));

  // ordered_json keeps the server's key order, so rawJson echoes the manifest's keys as received.
  Ordered raw;
  try {
    raw = Ordered::parse(*body);
  } catch (const nlohmann::json::parse_error& e) {
    throw UpdaterError(std::string("error decoding response body: ") + e.what());
  }
  const UpdateManifest manifest = read_manifest(raw);
  // With allowDowngrades, any version that differs, higher or lower, counts as an update;
  // otherwise only a strictly greater one does. Build parts take part in compare, so 1.0.0+2
  // counts as newer than 1.0.0+1.
  const bool newer = options.allow_downgrades ? compare(manifest.version, current) != 0 : manifest.version > current;
  if (!newer) return nullptr;

  const auto keys = platform_keys(running.os, running.arch, running.installer, options.target);
  // choose_entry is told whether a target was given explicitly. The chosen entry's URL and
  // signature are stored with the check's headers and proxy for a later download.
  const PlatformEntry entry = choose_entry(manifest, keys, options.target.has_value());

  auto update = std::make_shared<Update>(Update{entry.url, entry.signature, manifest.version_text, options.headers, options.proxy});
  // Draws from the same counter as download, which is why close erases an id from both maps.
  // pages_[page] creates the page's entry on its first check.
  ResourceId id = 0;
  {
    std::lock_guard lock(mutex_);
    id = next_id_++;
    pages_[page].updates.emplace(id, std::move(update));
  }
  Ordered answer;
  answer["rid"] = id;
  answer["currentVersion"] = running.version;
  answer["version"] = manifest.version_text;
  // A missing pub_date or notes becomes JSON null rather than a missing key, so the answer always
  // carries all six keys.
  answer["date"] = manifest.pub_date ? Ordered(*manifest.pub_date) : Ordered(nullptr);
  answer["body"] = manifest.notes ? Ordered(*manifest.notes) : Ordered(nullptr);
  answer["rawJson"] = raw;
  return answer;
}

// Looks up under the mutex and returns a shared_ptr copy, so the Update outlives a close that
// happens during a download. Ids are scoped by page: another page's id is reported as invalid.
std::shared_ptr<const Updater::Update> Updater::find_update(PageId page, ResourceId id) {
  std::lock_guard lock(mutex_);
  const auto p = pages_.find(page);
  if (p != pages_.end())
    if (const auto it = p->second.updates.find(id); it != p->second.updates.end()) return it->second;
  throw UpdaterError("resource id " + std::to_string(id) + " is invalid");
}

VerifiedPackage Updater::fetch_verified(const Update& update, const DownloadOptions& options, const EventSink& events) {
  // Download headers, when given, replace the check's headers entirely. Accept defaults to
  // application/octet-stream, and the merged list is validated again after that addition.
  const Headers headers = with_accept(options.headers.value_or(update.headers), "application/octet-stream");
  validate_headers(headers);
  const HttpRequest request{update.url, headers, options.timeout, update.proxy};
  std::vector<std::uint8_t> bytes;
  // started makes Started fire once, on the first chunk, carrying that head's content length or
  // null.
  bool started = false;
  const HttpHead head = http_get(request, policy_, [&](const HttpHead& h, std::string_view chunk) {
    if (!started) {
      started = true;
      Ordered data;
      data["contentLength"] = h.content_length ? Ordered(*h.content_length) : Ordered(nullptr);
      send(events, Ordered{{"event", "Started"}, {"data", data}});
    }
    // The whole package is held in memory; every chunk also sends a Progress event with its byte
    // count.
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    send(events, Ordered{{"event", "Progress"}, {"data", Ordered{{"chunkLength", chunk.size()}}}});
  });
  // The status is judged only after the body has been read, and Finished is sent only on success.
  // Verification comes after Finished, so a bad signature throws after the page has seen the
  // download finish.
  if (head.status < 200 || head.status > 299)
    throw UpdaterError("Download request failed with status: " + status_text(head.status));
  send(events, Ordered{{"event", "Finished"}});
  return verify_package(std::move(bytes), update.signature, settings_.pubkey);
}

// The Update is looked up first so a stale id fails before any transfer. The lock is taken only
// after the download, so other commands are not blocked while it runs.
ResourceId Updater::download(PageId page, ResourceId update_id, const DownloadOptions& options, const EventSink& events) {
  const auto update = find_update(page, update_id);
  auto package = std::make_shared<const VerifiedPackage>(fetch_verified(*update, options, events));
  std::lock_guard lock(mutex_);
  const ResourceId id = next_id_++;
  pages_[page].packages.emplace(id, std::move(package));
  return id;
}

// The update id is only validated here and the result is discarded. The package is copied out
// under the lock and installed outside it. With the real end_process, install_package does not
// return, so close runs only when the environment's end hook returns.
void Updater::install(PageId page, ResourceId update_id, ResourceId package_id) {
  find_update(page, update_id);
  std::shared_ptr<const VerifiedPackage> package;
  {
    std::lock_guard lock(mutex_);
    const auto p = pages_.find(page);
    if (p != pages_.end())
      if (const auto it = p->second.packages.find(package_id); it != p->second.packages.end()) package = it->second;
    if (!package) throw UpdaterError("resource id " + std::to_string(package_id) + " is invalid");
  }
  install_package(*package);
  close(page, package_id);
}

// Unlike download, the verified package is never registered under an id; it exists only in this
// call.
void Updater::download_and_install(PageId page, ResourceId update_id, const DownloadOptions& options,
                                   const EventSink& events) {
  const auto update = find_update(page, update_id);
  const VerifiedPackage package = fetch_verified(*update, options, events);
  install_package(package);
}

// The format is recognised from the bytes themselves. Zip archives are extracted; NSIS and MSI
// payloads are written under fixed names. Any failure while writing removes the temporary folder
// and rethrows; once an installer exists, the folder is left for it to use.
void Updater::install_package(const VerifiedPackage& package) {
  const auto bytes = package.bytes();
  const PackageFormat format = recognise_package(bytes);
  const std::filesystem::path folder = make_temporary_folder(environment_.temp_root);
  std::filesystem::path installer;
  try {
    switch (format) {
      case PackageFormat::zip:
        installer = extract_installer(bytes, folder);
        break;
      case PackageFormat::nsis:
        installer = folder / "corvanite-installer.exe";
        write_file(installer, bytes);
        break;
      case PackageFormat::msi:
        installer = folder / "corvanite-installer.msi";
        write_file(installer, bytes);
        break;
    }
  } catch (...) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    throw;
  }
  const RunningCopy& running = environment_.running;
  // The launch style follows the installer file's extension, so an .msi found inside a zip is
  // launched as MSI. getenv gives null when SYSTEMROOT is unset.
  const bool msi = installer.extension() == ".msi";
  const InstallerLaunch launch =
      msi ? msi_launch(installer, settings_.install_mode, running.program_args, settings_.installer_args,
                       std::getenv("SYSTEMROOT"))
          : nsis_launch(installer, settings_.install_mode, running.program_args, settings_.installer_args);
  // Both hooks are optional; with either one empty, install returns normally to its caller.
  if (environment_.launcher) environment_.launcher->launch(launch);
  if (environment_.end_process) environment_.end_process();
}

// Erases the id from both maps because updates and packages share one id sequence; an unknown page
// or id is a no-op.
void Updater::close(PageId page, ResourceId id) {
  std::lock_guard lock(mutex_);
  const auto p = pages_.find(page);
  if (p == pages_.end()) return;
  p->second.updates.erase(id);
  p->second.packages.erase(id);
}

// Drops every handle of the page. Holders of a shared_ptr, such as a download in progress, keep
// their objects until they are done.
void Updater::close_page(PageId page) {
  std::lock_guard lock(mutex_);
  pages_.erase(page);
}

// Null arguments count as an empty object. Only the two download commands call the sink lambda, so
// only they require onEvent, and they parse rid first, so a missing rid is reported before a
// missing onEvent.
Ordered Updater::run_command(PageId page, std::string_view command, const Json& args,
                             const std::function<EventSink(const Json& on_event)>& channel) {
  const Json& a = args.is_null() ? Json::object() : args;
  if (!a.is_object()) throw UpdaterError("invalid type: expected the arguments as an object");
  const auto sink = [&]() -> EventSink {
    const auto it = a.find("onEvent");
    if (it == a.end() || it->is_null()) throw UpdaterError("missing field `onEvent`");
    // Without a channel the sink is empty, and send drops every event.
    return channel ? channel(*it) : EventSink{};
  };
  if (command == "check") return check(page, CheckOptions::from_args(a));
  if (command == "download") {
    const ResourceId update = resource_id(a, "rid");
    return download(page, update, DownloadOptions::from_args(a), sink());
  }
  if (command == "install") {
    install(page, resource_id(a, "updateRid"), resource_id(a, "bytesRid"));
    return nullptr;
  }
  if (command == "download_and_install") {
    const ResourceId update = resource_id(a, "rid");
    download_and_install(page, update, DownloadOptions::from_args(a), sink());
    return nullptr;
  }
  // An unknown name throws with the name in its text, which callers answer with as it stands.
  throw UpdaterError("Command " + std::string(command) + " not found");
}

}  // namespace corvanite::updater
