/*
 * Resolves the application's files under the roaming application-data folder joined with the
 * bundle identifier, and appends timestamped lines to the startup log. write_startup_log creates
 * the directory and opens the log through the platform's AppendFile. It then writes the line in
 * pieces, and the file is closed when AppendFile is destroyed. open must succeed before write is
 * called.
 */
#include "app_data.h"

#include <system_error>

#include "config/app_configuration.h"
#include "platform/os/io_error.h"
#include "platform/os/app_data_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace corvanite {
namespace {

std::optional<std::filesystem::path> in_app_data_dir(std::string_view name) {
  auto dir = app_data_dir();
  if (!dir) return std::nullopt;
  return *dir / name;
}

#ifdef _WIN32

class AppendFile {
 public:
  std::optional<std::string> open(const std::filesystem::path& path) {
    // FILE_APPEND_DATA puts every write at the file's end, OPEN_ALWAYS creates a missing file, and
    // the share flags let other handles read, write or delete it meanwhile.
    handle_ = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return last_io_error_text();
    return std::nullopt;
  }
  std::optional<std::string> write(std::string_view piece) {
    while (!piece.empty()) {
      DWORD wrote = 0;
      // WriteFile takes a DWORD length, so one call writes at most 1 GiB; the loop repeats until
      // partial writes have consumed the piece.
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(piece.size(), 1u << 30));
      if (!WriteFile(handle_, piece.data(), want, &wrote, nullptr)) return last_io_error_text();
      piece.remove_prefix(wrote);
    }
    return std::nullopt;
  }
  ~AppendFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

#else

class AppendFile {
 public:
  std::optional<std::string> open(const std::filesystem::path& path) {
    // O_APPEND puts each write at the end, O_CREAT creates the file with mode 0644 less the umask,
    // and O_CLOEXEC keeps the descriptor out of child processes.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return last_io_error_text();
    return std::nullopt;
  }
  std::optional<std::string> write(std::string_view piece) {
    while (!piece.empty()) {
      const ssize_t wrote = ::write(fd_, piece.data(), piece.size());
      if (wrote < 0) {
        // An interrupted write is retried; a short write leaves the rest of the piece for the next
        // pass.
        if (errno == EINTR) continue;
        return last_io_error_text();
      }
      piece.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return std::nullopt;
  }
  ~AppendFile() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
};

#endif

}  // namespace

std::optional<std::filesystem::path> app_data_dir() {
  auto folder = platform::roaming_app_data_folder();
  if (!folder) return std::nullopt;
  return *folder / config::kBundleIdentifier;
}

std::optional<std::filesystem::path> vault_file_path() { return in_app_data_dir(kVaultFileName); }
std::optional<std::filesystem::path> vault_backup_path() { return in_app_data_dir(kVaultBackupFileName); }
std::optional<std::filesystem::path> startup_log_path() { return in_app_data_dir(kStartupLogFileName); }

unsigned long long startup_log_seconds(std::chrono::system_clock::time_point now) {
  const auto since = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // duration_cast truncates toward zero, so 1.9 s gives 1; negative counts, before 1970, clamp to
  // 0.
  return since < 0 ? 0 : static_cast<unsigned long long>(since);
}

std::optional<std::string> write_startup_log(std::string_view message) {
  return write_startup_log(message, std::chrono::system_clock::now());
}

std::optional<std::string> write_startup_log(std::string_view message, std::chrono::system_clock::time_point now) {
  const auto dir = app_data_dir();
  if (!dir) return std::string(kUnknownPathError);
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec) return io_error_text(ec);
  const std::string seconds = std::to_string(startup_log_seconds(now));
  AppendFile file;
  if (auto error = file.open(*dir / kStartupLogFileName)) return error;
  // With 42 seconds and "setup start", the line is "[42] setup start\n". Pieces go out one by one;
  // a failure returns at once and leaves any pieces already written in the file.
  for (std::string_view piece : {std::string_view("["), std::string_view(seconds), std::string_view("] "), message,
                                 std::string_view("\n")}) {
    if (auto error = file.write(piece)) return error;
  }
  return std::nullopt;
}

}  // namespace corvanite
