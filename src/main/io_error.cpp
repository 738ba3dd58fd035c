/*
 * Formats OS error codes as the system message, with trailing blanks removed, followed by "(os
 * error N)".
 */
#include "io_error.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvanite {

std::string io_error_text(int code) {
  std::string message = std::system_category().message(code);
  // System messages can end in CR/LF, which would push the suffix onto its own line.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message + " (os error " + std::to_string(code) + ")";
}

std::string io_error_text(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == std::generic_category())
    return io_error_text(error.value());
  // Other categories keep their own message, with no code suffix.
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
