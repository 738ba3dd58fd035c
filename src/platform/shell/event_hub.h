#pragma once

// Application events and channel messages on their way to the page: taken from any thread, handed to
// the main loop in one queue (so they reach the page in the order sent) and evaluated there. Also the
// event group's commands: listen, unlisten, emit, emit_to.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/shell/main_loop_queue.h"
#include "platform/shell/plugin.h"

namespace corvanite::platform {

// Where the calls into the page go; main thread only.
class PageSink {
 public:
  virtual ~PageSink() = default;
  // False while the page is not one the interface may run in (no events reach a foreign page).
  virtual bool page_allowed() const = 0;
  virtual void evaluate(std::string script) = 0;
};

class EventHub : public Plugin {
 public:
  EventHub(MainLoopQueue& queue, PageSink& page);

  std::string_view name() const override { return "event"; }
  bool invoke(std::string_view command, const nlohmann::json& args, const config::UrlScope* scope,
              const Reply& reply) override;

  // Any thread. A payload that is not JSON text is dropped (false).
  bool emit(std::string_view event, std::string json_payload);
  // "__CHANNEL__:<id>" -> its sender; null for anything else.
  std::shared_ptr<ChannelSender> channel(const nlohmann::json& argument);
  // Main thread: the page was replaced, its listeners are gone.
  void forget_listeners();
  std::size_t listener_count(std::string_view event) const;

 private:
  class Sender;
  void deliver_event(const std::string& event, const std::string& payload);
  MainLoopQueue& queue_;
  PageSink& page_;
  std::uint64_t next_event_id_ = 1;
  std::map<std::uint64_t, std::string> listeners_;  // event id -> event name; main thread only
};

}  // namespace corvanite::platform
