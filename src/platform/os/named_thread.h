#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os/outcome.h"

namespace corvanite {

// A joinable thread that carries its full role name ("corvanite-worker-3") for the program. Linux
// gets a short form, its limit being 15 bytes; Windows gets the full name.
class NamedThread {
 public:
  NamedThread() = default;
  NamedThread(NamedThread&& other) noexcept;
  NamedThread& operator=(NamedThread&& other) noexcept;
  NamedThread(const NamedThread&) = delete;
  NamedThread& operator=(const NamedThread&) = delete;
  ~NamedThread();  // joins if still joinable: a thread is never left running unowned

  bool joinable() const { return started_; }
  void join();
  // Lets the thread run on unowned; it must hold everything it uses.
  void detach();

 private:
  friend Outcome<NamedThread> start_named_thread(std::string name, std::function<void()> body);
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  unsigned long handle_ = 0;
#endif
  bool started_ = false;
};

// Starts a thread; answers the operating system's error text when it cannot.
Outcome<NamedThread> start_named_thread(std::string name, std::function<void()> body);

// Tests only: the next `count` thread starts fail as the system does when out of resources.
void fail_next_thread_starts_for_testing(int count);

// Names the calling thread (both forms).
void set_current_thread_name(std::string_view name);
// The full name given to the calling thread, or "" for a thread never named.
const std::string& current_thread_name();
// The form handed to Linux: role and index kept, at most 15 bytes.
std::string os_thread_name(std::string_view name);

}  // namespace corvanite
