/*
 * Starts OS threads that name themselves before running their body. start_named_thread moves the
 * name and body into a heap packet, which the new thread takes over and frees. The new thread
 * stores its name in a thread-local, readable through current_thread_name, and passes it to the
 * OS. NamedThread owns the handle and joins on destruction or move-assignment unless it was
 * detached. A test hook makes a set number of starts fail before any thread is created.
 */
#include "platform/os/named_thread.h"

#include <atomic>
#include <cerrno>
#include <utility>

#include "platform/os/os_error.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/os/wide_text.h"
#else
#include <pthread.h>
#endif

namespace corvanite {

namespace {

// Each thread's own copy of its name; it is empty for threads that were never named.
thread_local std::string t_thread_name;
std::atomic<int> g_failing_starts{0};

// Takes one injected failure atomically; a failed compare-exchange reloads left, so concurrent
// starts never take more than the count.
bool take_injected_failure() {
  int left = g_failing_starts.load();
  while (left > 0)
    if (g_failing_starts.compare_exchange_weak(left, left - 1)) return true;
  return false;
}

struct StartPacket {
  std::string name;
  std::function<void()> body;
};

void run_packet(StartPacket* raw) {
  // Owns the packet from here, so it is freed once the body returns or throws.
  std::unique_ptr<StartPacket> packet(raw);
  set_current_thread_name(packet->name);
  packet->body();
}

#ifdef _WIN32
// Windows 10 1607 and later; looked up so older systems still run, unnamed.
using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

SetThreadDescriptionFn set_thread_description() {
  // Resolved once, on first use. It is null when the function is absent, and naming is then
  // skipped on Windows.
  static const SetThreadDescriptionFn fn = [] {
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    if (kernel32 == nullptr) return SetThreadDescriptionFn{nullptr};
    return reinterpret_cast<SetThreadDescriptionFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "SetThreadDescription")));
  }();
  return fn;
}

DWORD WINAPI thread_entry(LPVOID arg) {
  run_packet(static_cast<StartPacket*>(arg));
  return 0;
}
#else
void* thread_entry(void* arg) {
  run_packet(static_cast<StartPacket*>(arg));
  return nullptr;
}
#endif

}  // namespace

std::string os_thread_name(std::string_view name) {
  constexpr std::size_t kLimit = 15;
  constexpr std::string_view kPrefix = "corvanite-";
  std::string_view role = name;
  if (role.substr(0, kPrefix.size()) == kPrefix) role.remove_prefix(kPrefix.size());
  // A name of at most 15 characters after the prefix is removed is used as is; pthread names are
  // limited to 15 characters plus the terminator.
  if (role.size() <= kLimit) return std::string(role);
  // Keep a trailing index whole; shorten each dash-separated word of the role to fit.
  std::size_t digits = 0;
  while (digits < role.size() && role[role.size() - 1 - digits] >= '0' && role[role.size() - 1 - digits] <= '9')
    ++digits;
  std::string_view index = role.substr(role.size() - digits);
  std::string_view words = role.substr(0, role.size() - digits);
  std::string shortened;
  // Example: "corvanite-search-worker-12" has the role "search-worker-12" (16 characters) and the
  // index "12". Its words shorten to "sear" and "work", giving "sear-work-12".
  for (std::size_t start = 0; start < words.size();) {
    std::size_t dash = words.find('-', start);
    std::string_view word = words.substr(start, dash == std::string_view::npos ? dash : dash - start);
    shortened.append(word.substr(0, 4));
    if (dash == std::string_view::npos) break;
    shortened.push_back('-');
    start = dash + 1;
  }
  shortened.append(index);
  // A name that is still too long keeps its last 15 characters, so the index survives.
  if (shortened.size() > kLimit) shortened = shortened.substr(shortened.size() - kLimit);
  return shortened;
}

void set_current_thread_name(std::string_view name) {
  t_thread_name.assign(name);
#ifdef _WIN32
  // No length limit here: Windows gets the full name.
  if (auto describe = set_thread_description()) describe(GetCurrentThread(), platform::widen_utf8(name).c_str());
#else
  // The OS gets the shortened name, while t_thread_name keeps the full one.
  pthread_setname_np(pthread_self(), os_thread_name(name).c_str());
#endif
}

const std::string& current_thread_name() { return t_thread_name; }

void fail_next_thread_starts_for_testing(int count) { g_failing_starts.store(count); }

Outcome<NamedThread> start_named_thread(std::string name, std::function<void()> body) {
#ifdef _WIN32
  // An injected failure reports the same kind of error that a real out-of-resources start gives.
  if (take_injected_failure()) return Outcome<NamedThread>::failure(os_error_text(ERROR_NOT_ENOUGH_MEMORY));
#else
  if (take_injected_failure()) return Outcome<NamedThread>::failure(os_error_text(EAGAIN));
#endif
  auto* packet = new StartPacket{std::move(name), std::move(body)};
  NamedThread thread;
#ifdef _WIN32
  HANDLE handle = CreateThread(nullptr, 0, thread_entry, packet, 0, nullptr);
  if (handle == nullptr) {
    int code = static_cast<int>(GetLastError());
    // The thread never started, so the packet still belongs to this thread and must be deleted
    // here.
    delete packet;
    return Outcome<NamedThread>::failure(os_error_text(code));
  }
  thread.handle_ = handle;
#else
  pthread_t handle;
  int code = pthread_create(&handle, nullptr, thread_entry, packet);
  if (code != 0) {
    delete packet;
    return Outcome<NamedThread>::failure(os_error_text(code));
  }
  thread.handle_ = handle;
#endif
  thread.started_ = true;
  return thread;
}

// The source is left not started, so its destructor and join do nothing.
NamedThread::NamedThread(NamedThread&& other) noexcept
    : handle_(std::exchange(other.handle_, {})), started_(std::exchange(other.started_, false)) {}

NamedThread& NamedThread::operator=(NamedThread&& other) noexcept {
  if (this != &other) {
    // Joins any thread this object already owns before taking over the other's; this blocks until
    // that thread ends.
    join();
    handle_ = std::exchange(other.handle_, {});
    started_ = std::exchange(other.started_, false);
  }
  return *this;
}

// Blocks until the thread's body returns, unless detach was called first.
NamedThread::~NamedThread() { join(); }

void NamedThread::detach() {
  if (!started_) return;
#ifdef _WIN32
  CloseHandle(static_cast<HANDLE>(handle_));
#else
  pthread_detach(handle_);
#endif
  started_ = false;
}

void NamedThread::join() {
  if (!started_) return;
#ifdef _WIN32
  WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE);
  CloseHandle(static_cast<HANDLE>(handle_));
#else
  pthread_join(handle_, nullptr);
#endif
  started_ = false;
}

}  // namespace corvanite
