#pragma once

#include <string>
#include <system_error>

namespace corvanite {

// The display text of an operating-system error: the system's message, " (os error ", the decimal
// code and ")". The code is errno on Linux and a GetLastError value on Windows.
std::string io_error_text(int code);
std::string io_error_text(const std::error_code& error);

// The text of the calling thread's last operating-system error.
std::string last_io_error_text();

}  // namespace corvanite
