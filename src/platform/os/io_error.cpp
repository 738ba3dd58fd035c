#include "platform/os/io_error.h"

#include "platform/os/os_error.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvanite {

std::string io_error_text(int code) { return os_error_text(code); }

std::string io_error_text(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == std::generic_category())
    return io_error_text(error.value());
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
