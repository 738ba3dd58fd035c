#pragma once

// Hands work from any thread to the GLib main loop, run there in the order it was posted.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace corvanite::platform {

class MainLoopQueue {
 public:
  MainLoopQueue();
  ~MainLoopQueue();
  MainLoopQueue(const MainLoopQueue&) = delete;
  MainLoopQueue& operator=(const MainLoopQueue&) = delete;

  // Any thread. Tasks posted after close() are dropped.
  void post(std::function<void()> task);
  // Main thread: stops taking tasks; those not yet run are dropped.
  void close();

 private:
  struct Shared;
  static int drain(void* shared);
  std::shared_ptr<Shared> shared_;
};

}  // namespace corvanite::platform
