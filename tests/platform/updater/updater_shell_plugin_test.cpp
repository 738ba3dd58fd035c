// The updater's commands inside the shell's updater plugin: set-up refuses insecure endpoints,
// commands run off the main thread and answer on it, download events go through the channel.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>

#include "loopback_server.h"
#include "platform/updater/updater_error.h"
#include "platform/plugins/updater_shell_plugin.h"
#include "updater_test_support.h"

namespace corvanite::updater {
namespace {

using Json = nlohmann::json;
using testing::CannedResponse;
using testing::material;

// Stands in for the shell: tasks posted to the main thread are queued rather than run, so the test
// thread becomes the main thread when it calls run_until. The channel is recorded, settings are
// given only to the "updater" plugin, and every other service just reports success.
class FakeShell final : public platform::ShellServices {
 public:
  explicit FakeShell(Json settings) : settings_(std::move(settings)) {}

  // May be called from the plugin's worker threads, so the deque is guarded by the lock and the
  // notify wakes a run_until that is waiting.
  void post_to_main(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    posted_.notify_all();
  }
  bool emit(std::string_view, std::string) override { return true; }
  // Every call hands back the same recorder, so events from any channel land in one list, and the
  // last argument overwrites the earlier ones.
  std::shared_ptr<platform::ChannelSender> channel(const Json& argument) override {
    channel_argument = argument;
    return recorder;
  }
  bool unminimize_window(std::string_view) override { return true; }
  bool show_window(std::string_view) override { return true; }
  bool focus_window(std::string_view) override { return true; }
  void exit_app(int) override {}
  void restart_app() override {}
  const std::string& bundle_identifier() const override { return identifier_; }
  Json plugin_settings(std::string_view plugin) const override { return plugin == "updater" ? settings_ : Json(); }

  // Runs posted tasks on this (the "main") thread until `done` holds or time runs out.
  bool run_until(const std::function<bool()>& done) {
    // The deadline is fixed once on entry and shared by all the waits, so the whole loop is
    // bounded by 20 seconds, not each task.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is checked before each wait, so when it already holds, no task runs and the
    // call returns true at once.
    while (!done()) {
      std::unique_lock lock(mutex_);
      // With a predicate, wait_until gives false only if the queue is still empty at the deadline;
      // the caller's ASSERT then fails instead of hanging.
      if (!posted_.wait_until(lock, deadline, [&] { return !tasks_.empty(); })) return false;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      main_thread_ran_task = std::this_thread::get_id();
      // Unlocking before the task runs lets it post further tasks, since post_to_main takes the
      // same non-recursive mutex and would otherwise deadlock.
      lock.unlock();
      task();
    }
    return true;
  }

  // send can arrive from a worker thread, so readers must hold this mutex while they look at sent.
  struct Recorder final : platform::ChannelSender {
    std::mutex mutex;
    std::vector<std::string> sent;
    void send(std::string json_payload) override {
      std::lock_guard lock(mutex);
      sent.push_back(std::move(json_payload));
    }
  };
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  Json channel_argument;
  std::thread::id main_thread_ran_task;

 private:
  Json settings_;
  std::string identifier_ = "com.corvanite.address-generator";
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

struct Answer {
  bool done = false;
  bool ok = false;
  std::string body;
  std::thread::id thread;
};

// Captures the answer by reference, so it must outlive the reply; when the reply fires it replaces
// the whole struct and records the thread that ran it.
platform::Reply reply_into(Answer& answer) {
  return platform::Reply([&answer](bool ok, std::string body) {
    answer = Answer{true, ok, std::move(body), std::this_thread::get_id()};
  });
}

// One endpoint, the configured key's public key in the base64 form the settings expect, and a
// passive Windows install mode.
Json settings_for(const std::string& endpoint) {
  return Json{{"endpoints", {endpoint}}, {"pubkey", material().key.pubkey_setting()}, {"windows", {{"installMode", "passive"}}}};
}

// An http endpoint must make setup throw UpdaterError with this exact message; if setup returns
// normally, the test fails.
TEST(SignedUpdaterPlugin, SetUpRefusesAnInsecureEndpoint) {
  FakeShell shell(settings_for("http://updates.example/latest.json"));
  SignedUpdaterPlugin plugin;
  int code = 0;
  try {
    plugin.setup(shell, code);
    ADD_FAILURE() << "set-up went on";
  } catch (const UpdaterError& e) {
    EXPECT_STREQ(e.what(), "The configured updater endpoint must use a secure protocol like `https`.");
  }
}

// A loopback TLS server, trusted through the test CA, serves a signed fake executable and a
// manifest that points at it.
TEST(SignedUpdaterPlugin, CommandsRunOffTheMainThreadAndAnswerOnIt) {
  testing::LoopbackServer server(material().server_chain_file.string(), material().server_key_file.string());
  const auto temp_root = testing::make_temp_folder("corvanite-updater-plugin-temp");
  const testing::Bytes exe = testing::fake_executable("through the plugin");
  server.route("/p.exe", CannedResponse{200, std::string(exe.begin(), exe.end())});
  server.route("/latest.json", CannedResponse{200, nlohmann::ordered_json{
      {"version", "0.1.5"}, {"url", server.origin() + "/p.exe"}, {"signature", testing::sign(exe, material().key)}}.dump()});

  auto launcher = std::make_shared<testing::RecordingLauncher>();
  std::atomic<int> ended = 0;
  FakeShell shell(settings_for(server.origin() + "/latest.json"));
  SignedUpdaterPlugin plugin([&] {
    UpdaterEnvironment e;
    // The running copy is 0.1.4 and the manifest offers 0.1.5, so the check reports an update.
    e.running = RunningCopy{"0.1.4", "windows", "x86_64", std::string("nsis"), {}};
    e.ca_file = material().ca_file.string();
    e.launcher = launcher;
    // Counts how many times the updater asks to end the process, in place of exiting.
    e.end_process = [&] { ++ended; };
    e.temp_root = temp_root;
    return e;
  });
  int code = 0;
  ASSERT_TRUE(plugin.setup(shell, code));

  EXPECT_FALSE(plugin.invoke("restart", Json::object(), nullptr, platform::Reply([](bool, std::string) {})));

  Answer check;
  ASSERT_TRUE(plugin.invoke("check", Json{{"timeout", 10000}}, nullptr, reply_into(check)));
  // The reply has not fired when invoke returns, which shows the work was handed off to another
  // thread.
  EXPECT_FALSE(check.done) << "the check must not run on the calling thread";
  ASSERT_TRUE(shell.run_until([&] { return check.done; }));
  ASSERT_TRUE(check.ok) << check.body;
  // The reply ran on this thread, the one driving run_until, so the answer was posted back to the
  // main thread.
  EXPECT_EQ(check.thread, std::this_thread::get_id());
  const Json update = Json::parse(check.body);
  EXPECT_EQ(update["version"], "0.1.5");

  Answer install;
  // The rid that the check returned identifies the update, and the onEvent string must be the one
  // passed to shell.channel.
  ASSERT_TRUE(plugin.invoke("download_and_install", Json{{"rid", update["rid"]}, {"onEvent", "__CHANNEL__:4"}}, nullptr,
                            reply_into(install)));
  ASSERT_TRUE(shell.run_until([&] { return install.done; }));
  EXPECT_TRUE(install.ok) << install.body;
  EXPECT_EQ(shell.channel_argument, "__CHANNEL__:4");
  {
    std::lock_guard lock(shell.recorder->mutex);
    ASSERT_FALSE(shell.recorder->sent.empty());
    // rfind with position 0 equal to 0 means the first event begins with this prefix; the length
    // that follows varies.
    EXPECT_EQ(shell.recorder->sent.front().rfind(R"({"event":"Started","data":{"contentLength":)", 0), 0u);
    EXPECT_EQ(shell.recorder->sent.back(), R"({"event":"Finished"})");
  }
  ASSERT_EQ(launcher->launches.size(), 1u);
  EXPECT_EQ(launcher->launches[0].file_bytes, exe);
  // After the single recorded launch, end_process was called exactly once.
  EXPECT_EQ(ended, 1);

  Answer refused;
  // Rid 999 was never issued, so the download must fail with this body instead of throwing.
  ASSERT_TRUE(plugin.invoke("download", Json{{"rid", 999}, {"onEvent", "__CHANNEL__:5"}}, nullptr, reply_into(refused)));
  ASSERT_TRUE(shell.run_until([&] { return refused.done; }));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.body, "resource id 999 is invalid");
  std::filesystem::remove_all(temp_root);
}

}  // namespace
}  // namespace corvanite::updater
