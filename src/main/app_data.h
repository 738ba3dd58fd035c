#pragma once

// The application's own files in the app data directory: the roaming application-data folder joined
// with the bundle identifier.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvanite {

inline constexpr std::string_view kUnknownPathError = "unknown path";
inline constexpr std::string_view kVaultFileName = "corvanite.vault";
inline constexpr std::string_view kVaultBackupFileName = "corvanite.vault.backup";
inline constexpr std::string_view kStartupLogFileName = "startup.log";

// Nothing when the roaming folder cannot be resolved; the caller answers kUnknownPathError.
// None of these creates the directory or looks at the file.
std::optional<std::filesystem::path> app_data_dir();
std::optional<std::filesystem::path> vault_file_path();
std::optional<std::filesystem::path> vault_backup_path();
std::optional<std::filesystem::path> startup_log_path();

// Appends "[<unix seconds>] <message>\n" to startup.log, creating the directory and the file when
// missing. The message is written unchanged. Returns "unknown path" or the I/O error text, or nothing
// on success. The clock is read once, before the file is opened; tests may pass their own instant.
std::optional<std::string> write_startup_log(std::string_view message);
std::optional<std::string> write_startup_log(std::string_view message, std::chrono::system_clock::time_point now);

// The seconds of a log line: whole seconds since 1970, truncated; 0 before 1970.
unsigned long long startup_log_seconds(std::chrono::system_clock::time_point now);

}  // namespace corvanite
