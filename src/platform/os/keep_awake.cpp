#include "platform/os/keep_awake.h"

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
  std::shared_ptr<KeepAwakeBackend> backend;
  {
    std::lock_guard lock(g_backend_mutex);
    backend = g_backend;
  }
  if (backend) {
    backend->set_thread_execution_state(flags);
    return;
  }
#ifdef _WIN32
  // Without a backend of its own the program asks Windows, which keeps the request per thread.
  SetThreadExecutionState(static_cast<EXECUTION_STATE>(flags));
#endif
}

}  // namespace corvanite
