/*
 * Runs a function to its end on a new thread whose stack size the caller picks, and waits for that
 * thread. The body reaches the thread by address through a trampoline that casts it back and calls
 * it. This works only because the caller blocks until the thread ends, which keeps body alive.
 * Failures to create or join come back as StackThreadFailure with the system's error text.
 */
#include "platform/os/stack_thread.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include "platform/os/os_error.h"

namespace corvanite::platform {

#ifdef _WIN32
namespace {
DWORD WINAPI trampoline(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return 0;
}
}  // namespace

std::optional<StackThreadFailure> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  // Reserved, not committed.
  HANDLE thread = CreateThread(nullptr, stack_bytes, trampoline, const_cast<std::function<void()>*>(&body),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  // GetLastError is read at once, before another call can overwrite it.
  if (thread == nullptr) return StackThreadFailure{StackThreadFailure::Kind::Create, os_error_text(static_cast<int>(GetLastError()))};
  const DWORD waited = WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  if (waited != WAIT_OBJECT_0) return StackThreadFailure{StackThreadFailure::Kind::Join, os_error_text(static_cast<int>(GetLastError()))};
  return std::nullopt;
}
#else
namespace {
void* trampoline(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}
}  // namespace

std::optional<StackThreadFailure> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // Linux maps the stack lazily: the size is a reservation of address space, not committed memory.
  int rc = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  // If setting the stack size failed, no thread is created and that code is reported as a Create
  // failure.
  if (rc == 0) rc = pthread_create(&thread, &attributes, trampoline, const_cast<std::function<void()>*>(&body));
  // The attributes are destroyed on both paths, whether or not the thread started.
  pthread_attr_destroy(&attributes);
  // pthread functions return their error number directly, not through errno, so rc goes straight
  // to os_error_text.
  if (rc != 0) return StackThreadFailure{StackThreadFailure::Kind::Create, os_error_text(rc)};
  rc = pthread_join(thread, nullptr);
  if (rc != 0) return StackThreadFailure{StackThreadFailure::Kind::Join, os_error_text(rc)};
  return std::nullopt;
}
#endif

}  // namespace corvanite::platform
