#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/keep_awake.h"

namespace corvanite {

// Keeps every request with the name of the thread that made it, for tests and the headless host.
class RecordingKeepAwake : public KeepAwakeBackend {
 public:
  struct Call {
    std::string thread;
    std::uint32_t flags;
  };
  using Listener = std::function<void(const Call&)>;

  explicit RecordingKeepAwake(Listener listener = {}) : listener_(std::move(listener)) {}
  void set_thread_execution_state(std::uint32_t flags) override;
  std::vector<Call> calls();

 private:
  std::mutex mutex_;
  std::vector<Call> calls_;
  Listener listener_;
};

}  // namespace corvanite
