/*
 * Delivers events and channel messages to the page as script calls, each posted through the main
 * loop queue and dropped when the page is not allowed. Listeners are kept only as an id-to-name
 * map, used to skip events nobody listens to; channel senders carry just a numeric id parsed from
 * a "__CHANNEL__:" string.
 */
#include "platform/shell/event_hub.h"

#include "platform/shell/script_interface.h"

namespace corvanite::platform {

using nlohmann::json;

class EventHub::Sender : public ChannelSender {
 public:
  Sender(EventHub& hub, unsigned long long id) : hub_(hub), id_(id) {}
  void send(std::string json_payload) override {
    // Non-JSON payloads are dropped silently; the page check is made at delivery time on the main
    // loop, not when sending.
    if (!json::accept(json_payload)) return;
    EventHub& hub = hub_;
    const auto id = id_;
    // The hub is captured by reference, so it must outlive any queued delivery.
    hub.queue_.post([&hub, id, payload = std::move(json_payload)] {
      if (hub.page_.page_allowed()) hub.page_.evaluate(deliver_call(id, payload));
    });
  }

 private:
  EventHub& hub_;
  unsigned long long id_;
};

EventHub::EventHub(MainLoopQueue& queue, PageSink& page) : queue_(queue), page_(page) {}

bool EventHub::emit(std::string_view event, std::string json_payload) {
  if (!json::accept(json_payload)) return false;
  // The listener check happens at delivery, so a listener added before the queued call runs still
  // gets the event.
  queue_.post([this, name = std::string(event), payload = std::move(json_payload)] { deliver_event(name, payload); });
  return true;
}

void EventHub::deliver_event(const std::string& event, const std::string& payload) {
  if (listener_count(event) == 0 || !page_.page_allowed()) return;
  page_.evaluate(emit_call(event, payload));
}

std::shared_ptr<ChannelSender> EventHub::channel(const json& argument) {
  static constexpr std::string_view kPrefix = "__CHANNEL__:";
  if (!argument.is_string()) return nullptr;
  const auto& text = argument.get_ref<const std::string&>();
  // Accepts 1 to 15 digits after the prefix, e.g. "__CHANNEL__:42" gives id 42; the length cap
  // keeps the number within unsigned long long.
  if (text.rfind(kPrefix, 0) != 0 || text.size() == kPrefix.size() || text.size() > kPrefix.size() + 15) return nullptr;
  unsigned long long id = 0;
  for (char c : std::string_view(text).substr(kPrefix.size())) {
    if (c < '0' || c > '9') return nullptr;
    id = id * 10 + static_cast<unsigned>(c - '0');
  }
  return std::make_shared<Sender>(*this, id);
}

void EventHub::forget_listeners() { listeners_.clear(); }

std::size_t EventHub::listener_count(std::string_view event) const {
  std::size_t n = 0;
  for (const auto& [_, name] : listeners_) n += name == event;
  return n;
}

bool EventHub::invoke(std::string_view command, const json& args, const config::UrlScope*, const Reply& reply) {
  auto text_arg = [&](const char* key) -> const std::string* {
    const auto it = args.find(key);
    return it != args.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
  };
  if (command == "listen") {
    const std::string* event = text_arg("event");
    if (!event) return reply.reject("invalid args `event` for command `listen`"), true;
    // Ids come from a counter and are not reused.
    const auto id = next_event_id_++;
    listeners_[id] = *event;
    reply.resolve(std::to_string(id));
  } else if (command == "unlisten") {
    const auto it = args.find("eventId");
    if (it == args.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0)
      return reply.reject("invalid args `eventId` for command `unlisten`"), true;
    // Erasing an unknown id is not an error.
    listeners_.erase(it->get<std::uint64_t>());
    reply.resolve("null");
  } else if (command == "emit" || command == "emit_to") {
    const std::string* event = text_arg("event");
    if (!event) return reply.reject("invalid args `event` for command `" + std::string(command) + "`"), true;
    const auto payload = args.find("payload");
    // A missing payload is sent as null; emit_to is handled the same as emit, with no target read.
    emit(*event, payload == args.end() ? "null" : payload->dump());
    reply.resolve("null");
  } else {
    return false;
  }
  return true;
}

}  // namespace corvanite::platform
