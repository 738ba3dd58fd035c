/*
 * Records each keep-awake request with the calling thread's name under a mutex and hands it to the
 * optional listener.
 */
#include "platform/os/keep_awake_recorder.h"

#include "platform/os/named_thread.h"

namespace corvanite {

void RecordingKeepAwake::set_thread_execution_state(std::uint32_t flags) {
  Call call{current_thread_name(), flags};
  std::lock_guard lock(mutex_);
  calls_.push_back(call);
  if (listener_) listener_(call);
}

std::vector<RecordingKeepAwake::Call> RecordingKeepAwake::calls() {
  std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace corvanite
