#include "platform/os/keep_awake.h"

#include <atomic>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvanite {

namespace {
std::mutex g_backend_mutex;
std::shared_ptr<KeepAwakeBackend> g_backend;
}  // namespace

void install_keep_awake_backend(std::shared_ptr<KeepAwakeBackend> backend) {
  std::lock_guard lock(g_backend_mutex);
  g_backend = std::move(backend);
}

void set_thread_execution_state(std::uint32_t flags) {
#ifdef _WIN32
  SetThreadExecutionState(static_cast<EXECUTION_STATE>(flags));
#else
  std::shared_ptr<KeepAwakeBackend> backend;
  {
    std::lock_guard lock(g_backend_mutex);
    backend = g_backend;
  }
  if (backend) backend->set_thread_execution_state(flags);
#endif
}

}  // namespace corvanite
