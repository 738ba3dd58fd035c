#pragma once

#include <cstdint>
#include <memory>

namespace corvanite {

// The execution-state flags of the keep-awake request, with their Windows values.
inline constexpr std::uint32_t kEsContinuous = 0x80000000u;
inline constexpr std::uint32_t kEsSystemRequired = 0x00000001u;
inline constexpr std::uint32_t kEsDisplayRequired = 0x00000002u;

// Where keep-awake requests go. A request belongs to the thread that made it: `kEsContinuous`
// alone withdraws that thread's request.
class KeepAwakeBackend {
 public:
  virtual ~KeepAwakeBackend() = default;
  virtual void set_thread_execution_state(std::uint32_t flags) = 0;
};

// Installs the backend used from now on. With none (null), Windows gets the requests itself
// (SetThreadExecutionState); elsewhere they are ignored.
void install_keep_awake_backend(std::shared_ptr<KeepAwakeBackend> backend);

// Sets the calling thread's execution state, as SetThreadExecutionState does on Windows.
void set_thread_execution_state(std::uint32_t flags);

}  // namespace corvanite
