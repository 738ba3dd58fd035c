/*
 * Gives each invocation a single answer. The answered flag flips once, atomically, and only the
 * call that flips it reaches the sink.
 */
#include "platform/shell/plugin.h"

#include <atomic>
#include <mutex>

namespace corvanite::platform {

struct Reply::State {
  Sink sink;
  std::atomic<bool> answered{false};
  ~State() {
    // When the last copy goes away unanswered, the invocation is rejected, so the page's promise
    // never waits forever.
    if (!answered.exchange(true) && sink) sink(false, "the command ended without an answer");
  }
};

Reply::Reply(Sink sink) : state_(std::make_shared<State>()) { state_->sink = std::move(sink); }

void Reply::resolve(std::string json_text) const {
  if (!state_->answered.exchange(true)) state_->sink(true, std::move(json_text));
}

void Reply::reject(std::string text) const {
  if (!state_->answered.exchange(true)) state_->sink(false, std::move(text));
}

bool Reply::answered() const { return state_->answered.load(); }

std::string command_not_found(std::string_view key) { return "Command " + std::string(key) + " not found"; }

}  // namespace corvanite::platform
