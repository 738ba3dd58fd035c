#include "platform/os/io_error.h"

#include "platform/os/os_error.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvanite {

namespace {

#ifdef _WIN32
// The C runtime under std::filesystem reports some failures as errno values; they are shown as the
// Windows errors they stand for, so every I/O error text carries a Windows code.
int windows_code_of_errno(int value) {
  switch (value) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES: case EPERM: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOTDIR: return ERROR_DIRECTORY;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return 0;
  }
}
#endif

}  // namespace

std::string io_error_text(int code) { return os_error_text(code); }

std::string io_error_text(const std::error_code& error) {
#ifdef _WIN32
  if (error.category() == std::system_category()) return io_error_text(error.value());
  if (error.category() == std::generic_category()) {
    if (const int code = windows_code_of_errno(error.value())) return io_error_text(code);
    return error.message() + " (os error " + std::to_string(error.value()) + ")";
  }
#else
  if (error.category() == std::system_category() || error.category() == std::generic_category())
    return io_error_text(error.value());
#endif
  return error.message();
}

std::string last_io_error_text() {
#ifdef _WIN32
  return io_error_text(static_cast<int>(GetLastError()));
#else
  return io_error_text(errno);
#endif
}

}  // namespace corvanite
