#pragma once

// Runs one function on a thread of its own with a given stack reservation and waits for it.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace corvanite::platform {

struct StackThreadFailure {
  enum class Kind { Create, Join } kind;
  std::string os_error;
};

// Nothing when the thread ran `body` to its end (whatever body did); otherwise why it could not.
std::optional<StackThreadFailure> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace corvanite::platform
