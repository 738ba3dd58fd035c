#include "platform/os/os_error.h"

#include <system_error>

namespace corvanite {

std::string os_error_text(int code) {
  std::string message = std::system_category().message(code);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message + " (os error " + std::to_string(code) + ")";
}

}  // namespace corvanite
