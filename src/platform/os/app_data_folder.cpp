/*
 * Resolves the per-user application-data directory. Windows uses the shell's known-folder call;
 * elsewhere the code tries XDG_DATA_HOME, then HOME, then the password database, in that order.
 */
#include "platform/os/app_data_folder.h"

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>
#endif

namespace corvanite::platform {

#ifdef _WIN32

std::optional<std::filesystem::path> roaming_app_data_folder() {
  PWSTR path = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path);
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(hr) && path != nullptr) folder = std::filesystem::path(path);
  CoTaskMemFree(path);  // freed in every case, as the call asks
  return folder;
}

#else

std::optional<std::filesystem::path> roaming_app_data_folder() {
  // The XDG rules ignore a relative XDG_DATA_HOME.
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home != nullptr && data_home[0] == '/')
    return std::filesystem::path(data_home);
  std::filesystem::path home;
  // A relative or unset HOME falls back to the password entry of the real user id.
  if (const char* env_home = std::getenv("HOME"); env_home != nullptr && env_home[0] == '/') {
    home = env_home;
  } else {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it sets no limit, and 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A failed lookup, a missing entry or a home directory that is not absolute all yield no
    // folder.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/')
      return std::nullopt;
    home = found->pw_dir;
  }
  return home / ".local" / "share";
}

#endif

}  // namespace corvanite::platform
