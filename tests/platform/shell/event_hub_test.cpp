/*
 * Tests EventHub and MainLoopQueue on GLib's default main context. Events emitted from any thread
 * are queued and become page scripts only on the main loop. Each test acquires the default context
 * so RecordingPage can assert that evaluate runs on its owner. The cases cover per-thread
 * ordering, listen and unlisten, page permission, channel id parsing, and a queue that drops work
 * once closed.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <thread>

#include "platform/shell/event_hub.h"
#include "platform/shell/script_interface.h"

namespace corvanite::platform {
namespace {

using nlohmann::json;

class RecordingPage : public PageSink {
 public:
  bool page_allowed() const override { return allowed; }
  void evaluate(std::string script) override {
    // Fails any script that is evaluated by a thread not owning the default context.
    EXPECT_TRUE(g_main_context_is_owner(g_main_context_default())) << "evaluated off the main loop";
    scripts.push_back(std::move(script));
  }
  bool allowed = true;
  std::vector<std::string> scripts;
};

// Runs the default main context until `done` or a time limit.
void drain() {
  // Runs non-blocking iterations until one dispatches nothing, so work that is already pending
  // runs without waiting for new work.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

template <typename Done>
void spin(Done done) {
  // Gives up after 10 seconds so a lost event fails the assertion instead of hanging.
  const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
}

// Gives the body, prefixed with "err " on failure; it relies on the reply being called during
// invoke, and otherwise gives "".
std::string invoke_hub(EventHub& hub, std::string_view command, const json& args) {
  std::string out;
  hub.invoke(command, args, nullptr, Reply([&](bool ok, std::string body) { out = (ok ? "" : "err ") + body; }));
  return out;
}

TEST(EventHub, EventsFromManyThreadsReachThePageOnTheMainLoopEachThreadInOrder) {
  g_main_context_acquire(g_main_context_default());
  MainLoopQueue queue;
  RecordingPage page;
  EventHub hub(queue, page);
  // The listener is registered before any thread emits, so none of the 1000 events is dropped.
  invoke_hub(hub, "listen", {{"event", "miner://stats"}, {"handler", 1}});
  constexpr int kThreads = 4, kEach = 250;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&hub, t] {
      for (int i = 0; i < kEach; ++i) hub.emit("miner://stats", json{{"t", t}, {"i", i}}.dump());
    });
  for (auto& th : threads) th.join();
  spin([&] { return page.scripts.size() == kThreads * kEach; });
  ASSERT_EQ(page.scripts.size(), static_cast<std::size_t>(kThreads * kEach));
  std::vector<int> next(kThreads, 0);
  for (const auto& script : page.scripts) {
    // The payload is the text between the first ",{" and the last ')' of the script, e.g.
    // "...,{\"i\":3,\"t\":0})" gives {"i":3,"t":0}.
    const auto open = script.find(",{");
    const auto payload = json::parse(script.substr(open + 1, script.rfind(')') - open - 1));
    const int t = payload["t"];
    // next[t] counts per thread: threads may interleave, but each thread's events must arrive in
    // the order it sent them.
    EXPECT_EQ(payload["i"].get<int>(), next[t]++);
  }
  g_main_context_release(g_main_context_default());
}

TEST(EventHub, OnlyListenedEventsOnAllowedPagesAreDelivered) {
  g_main_context_acquire(g_main_context_default());
  MainLoopQueue queue;
  RecordingPage page;
  EventHub hub(queue, page);
  // Sent before any listener exists and drained, so it must not appear later.
  hub.emit("miner://found", "1");  // nobody listens yet
  drain();
  const std::string id = invoke_hub(hub, "listen", {{"event", "miner://found"}, {"handler", 7}});
  hub.emit("miner://found", "2");
  hub.emit("miner://stats", "3");
  // A payload that is not JSON is refused at once.
  EXPECT_FALSE(hub.emit("miner://found", "{not json"));
  spin([&] { return !page.scripts.empty(); });
  // Once "2" has arrived the page is disallowed, so "4" is not delivered.
  page.allowed = false;
  hub.emit("miner://found", "4");
  // Unlistens with the id that listen returned; the answer is the JSON text null.
  EXPECT_EQ(invoke_hub(hub, "unlisten", {{"event", "miner://found"}, {"eventId", std::stoull(id)}}), "null");
  page.allowed = true;
  hub.emit("miner://found", "5");
  drain();
  // Only "2" arrives: "3" has no listener, the bad text was refused, "4" hit a disallowed page,
  // and "5" came after unlisten.
  EXPECT_EQ(page.scripts, (std::vector<std::string>{emit_call("miner://found", "2")}));
}

TEST(EventHub, ChannelMessagesKeepTheirOrderAndOnlyChannelTextsMakeChannels) {
  g_main_context_acquire(g_main_context_default());
  MainLoopQueue queue;
  RecordingPage page;
  EventHub hub(queue, page);
  // Each of these forms yields no channel: no number, trailing non-digits, a lowercase prefix, a
  // non-string, and the 17-digit number.
  for (const json& bad : {json("__CHANNEL__:"), json("__CHANNEL__:1x"), json("__channel__:1"), json(5),
                          json("__CHANNEL__:12345678901234567")})
    EXPECT_EQ(hub.channel(bad), nullptr) << bad.dump();
  auto channel = hub.channel("__CHANNEL__:42");
  ASSERT_NE(channel, nullptr);
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) channel->send(std::to_string(i));
  });
  worker.join();
  spin([&] { return page.scripts.size() == 100; });
  ASSERT_EQ(page.scripts.size(), 100u);
  // All 100 sends from one thread reach the page as deliver_call scripts in the order they were
  // sent.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(page.scripts[i], deliver_call(42, std::to_string(i)));
  g_main_context_release(g_main_context_default());
}

TEST(MainLoopQueue, RunsLaterEvenWhenPostedFromTheMainThreadAndDropsAfterClose) {
  g_main_context_acquire(g_main_context_default());
  std::vector<int> ran;
  {
    MainLoopQueue queue;
    // Even a post from the main thread only runs on a later iteration, never inside post.
    queue.post([&] {
      ran.push_back(1);
      // The nested task is queued behind the running one, which gives the order 1, 2, 3.
      queue.post([&] { ran.push_back(3); });
      ran.push_back(2);
    });
    EXPECT_TRUE(ran.empty());
    spin([&] { return ran.size() == 3; });
    // After close, the post of 4 is dropped and never runs.
    queue.close();
    queue.post([&] { ran.push_back(4); });
    drain();
  }
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  g_main_context_release(g_main_context_default());
}

}  // namespace
}  // namespace corvanite::platform
