#pragma once

#include <string>

namespace corvanite {

// "<system message> (os error N)": how every failed system call is shown to the user.
std::string os_error_text(int code);

}  // namespace corvanite
