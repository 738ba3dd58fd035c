/*
 * Answers the path plugin's commands: resolving a base directory by number or name, and joining,
 * resolving, normalising and splitting paths the page supplies. The application's own folders are
 * built under the roaming application data folder, joined with the bundle identifier. On builds
 * other than Windows, the remaining names come from GLib's user directories. invoke returns false
 * only for a command name it does not know, so the router can answer not found.
 */
#include "platform/shell/path_commands.h"

#include <filesystem>

#ifndef _WIN32
#include <glib.h>
#endif

#include "platform/os/app_data_folder.h"
#include "platform/os/utf8_path.h"

namespace corvanite::platform {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The interface's path API numbers its base directories in this order, from 1.
constexpr const char* kBaseNames[] = {"Audio",     "Cache",      "Config",       "Data",     "LocalData",
                                      "Document",  "Download",   "Picture",      "Public",   "Video",
                                      "Resource",  "Temp",       "AppConfig",    "AppData",  "AppLocalData",
                                      "AppCache",  "AppLog",     "Desktop",      "Executable", "Font",
                                      "Home",      "Runtime",    "Template"};

#ifndef _WIN32
// Null when the desktop has no such folder configured; resolve_directory then answers "unknown
// path".
std::optional<std::string> special(GUserDirectory which) {
  const char* dir = g_get_user_special_dir(which);
  if (dir == nullptr) return std::nullopt;
  return std::string(dir);
}
#endif

}  // namespace

std::optional<std::string> PathCommands::base_directory(const json& directory) const {
  std::string name;
  if (directory.is_number_integer()) {
    const auto n = directory.get<std::int64_t>();
    // Numbers count from 1: 14 picks kBaseNames[13], "AppData". 0, negatives and 24 or above give
    // nothing.
    if (n < 1 || n > static_cast<std::int64_t>(std::size(kBaseNames))) return std::nullopt;
    name = kBaseNames[n - 1];
  } else if (directory.is_string()) {
    name = directory.get<std::string>();
  } else {
    return std::nullopt;
  }
  // Looked up once for the branches below; on Windows these six names are the only ones that
  // resolve.
  const auto roaming = roaming_app_data_folder();
  // These three names share one folder: the roaming folder joined with the identifier.
  if (name == "AppData" || name == "AppLocalData" || name == "AppConfig") {
    if (!roaming) return std::nullopt;
    return utf8_of(*roaming / path_from_utf8(identifier_));
  }
  if (name == "Data" || name == "LocalData") {
    if (!roaming) return std::nullopt;
    return utf8_of(*roaming);
  }
  if (name == "AppLog") {
    if (!roaming) return std::nullopt;
    return utf8_of(*roaming / path_from_utf8(identifier_) / "logs");
  }
#ifndef _WIN32
  // The window's other folders come from the desktop's conventions; the Windows build has no window
  // and resolves only the application's own folders.
  if (name == "AppCache") return (fs::path(g_get_user_cache_dir()) / identifier_).string();
  if (name == "Cache") return std::string(g_get_user_cache_dir());
  if (name == "Config") return std::string(g_get_user_config_dir());
  if (name == "Home") return std::string(g_get_home_dir());
  if (name == "Temp") return std::string(g_get_tmp_dir());
  if (name == "Runtime") return std::string(g_get_user_runtime_dir());
  if (name == "Desktop") return special(G_USER_DIRECTORY_DESKTOP);
  if (name == "Document") return special(G_USER_DIRECTORY_DOCUMENTS);
  if (name == "Download") return special(G_USER_DIRECTORY_DOWNLOAD);
  if (name == "Audio") return special(G_USER_DIRECTORY_MUSIC);
  if (name == "Picture") return special(G_USER_DIRECTORY_PICTURES);
  if (name == "Public") return special(G_USER_DIRECTORY_PUBLIC_SHARE);
  if (name == "Video") return special(G_USER_DIRECTORY_VIDEOS);
  if (name == "Template") return special(G_USER_DIRECTORY_TEMPLATES);
#endif
  // Resource, Executable, Font and strings outside the list end here, as does every other name on
  // Windows.
  return std::nullopt;
}

bool PathCommands::invoke(std::string_view command, const json& args, const config::UrlScope*, const Reply& reply) {
  // Yields a string argument or nothing; a present value that is not a string counts as missing.
  auto text = [&](const char* key) -> std::optional<std::string> {
    const auto it = args.find(key);
    if (it == args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  // bad and answer return true, so each branch can return the call itself: a rejected command
  // still counts as handled.
  auto bad = [&](const char* key) {
    reply.reject("invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`");
    return true;
  };
  auto answer = [&](const json& value) {
    reply.resolve(value.dump());
    return true;
  };

  if (command == "resolve_directory") {
    const auto it = args.find("directory");
    if (it == args.end()) return bad("directory");
    auto base = base_directory(*it);
    if (!base) return reply.reject("unknown path"), true;
    // An empty or missing path answers the base itself. A relative path is appended, and an
    // absolute one replaces the base under path's operator/.
    if (auto sub = text("path"); sub && !sub->empty()) return answer(utf8_of(path_from_utf8(*base) / path_from_utf8(*sub)));
    return answer(*base);
  }
  if (command == "join" || command == "resolve") {
    const auto it = args.find("paths");
    if (it == args.end() || !it->is_array()) return bad("paths");
    fs::path joined;
    // Every piece must be a string; an empty array joins to an empty path.
    for (const auto& piece : *it) {
      if (!piece.is_string()) return bad("paths");
      joined /= path_from_utf8(piece.get<std::string>());
    }
    // resolve makes the path absolute against the process's current directory, then drops . and ..
    // lexically without touching the disk.
    if (command == "resolve") joined = fs::absolute(joined).lexically_normal();
    return answer(utf8_of(joined));
  }
  const auto path = text("path");
  if (command == "normalize") return path ? answer(utf8_of(path_from_utf8(*path).lexically_normal())) : bad("path");
  if (command == "dirname") return path ? answer(utf8_of(path_from_utf8(*path).parent_path())) : bad("path");
  if (command == "basename") return path ? answer(utf8_of(path_from_utf8(*path).filename())) : bad("path");
  if (command == "extname") {
    if (!path) return bad("path");
    const auto ext = utf8_of(path_from_utf8(*path).extension());
    // The extension includes its dot: "a/b.tar.gz" gives ".gz", which is answered as "gz".
    return answer(ext.empty() ? ext : ext.substr(1));
  }
  // The boolean is answered as JSON true or false through dump.
  if (command == "is_absolute") return path ? answer(path_from_utf8(*path).is_absolute()) : bad("path");
  return false;
}

}  // namespace corvanite::platform
