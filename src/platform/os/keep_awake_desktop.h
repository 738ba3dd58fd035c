#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/os/keep_awake.h"

namespace corvanite {

// Linux: holds the desktop session's inhibitions of idle and sleep (logind) and of the screen saver
// (the freedesktop ScreenSaver service) for each thread that asked, and drops that thread's when it
// withdraws. Where a service is missing, that part of the request is skipped.
class DesktopKeepAwake : public KeepAwakeBackend {
 public:
  DesktopKeepAwake();
  ~DesktopKeepAwake() override;
  void set_thread_execution_state(std::uint32_t flags) override;

 private:
  struct Inhibition;
  void release(Inhibition& inhibition);
  std::mutex mutex_;
  std::map<std::thread::id, std::unique_ptr<Inhibition>> held_;
};

}  // namespace corvanite
