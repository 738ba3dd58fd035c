/*
 * Drives VaultPlugin through invoke as a shell would. Each command carries the snapshot path, and
 * its Reply is awaited by running the GLib default main context, which the fixture holds for the
 * test's whole life. The helpers build store-record arguments for one client. The tests cover
 * records kept in a loaded snapshot, argument checks that name the bad field, and saves that reach
 * disk in order and reopen only with the same passphrase.
 */
#include <gtest/gtest.h>

#include <glib.h>
#include <unistd.h>

#include <filesystem>

#include "main/vault/vault_key.h"
#include "platform/shell/main_loop_queue.h"
#include "platform/plugins/vault_plugin.h"

namespace corvanite::platform {
namespace {

using nlohmann::json;

// A plain function wraps hash_vault_password so its address can be given to VaultPlugin.
SecureBytes hash(std::span<const std::uint8_t> password) { return hash_vault_password(password); }

class LoopShell : public ShellServices {
 public:
  // Posted tasks go into a MainLoopQueue rather than being dropped, unlike FakeShell.
  void post_to_main(std::function<void()> task) override { queue.post(std::move(task)); }
  bool emit(std::string_view, std::string) override { return true; }
  std::shared_ptr<ChannelSender> channel(const json&) override { return nullptr; }
  bool unminimize_window(std::string_view) override { return true; }
  bool show_window(std::string_view) override { return true; }
  bool focus_window(std::string_view) override { return true; }
  void exit_app(int) override {}
  void restart_app() override {}
  const std::string& bundle_identifier() const override { return id; }
  json plugin_settings(std::string_view) const override { return nullptr; }
  std::string id = "com.corvanite.vault-plugin-test";
  MainLoopQueue queue;
};

struct Answer {
  bool done = false, ok = false;
  std::string body;
};

class VaultPluginTest : public ::testing::Test {
 protected:
  VaultPluginTest() : dir(std::filesystem::temp_directory_path() / ("corvanite-vault-plugin-" + std::to_string(getpid()))) {
    g_main_context_acquire(g_main_context_default());
    // Clears a folder left behind by an earlier process that had the same pid.
    std::filesystem::remove_all(dir);
    int code = 0;
    plugin = std::make_unique<VaultPlugin>(&hash);
    plugin->setup(shell, code);
    // "nested" is never created here, so a save must make the parent folders itself.
    path = (dir / "nested" / "corvanite.vault").string();
  }
  ~VaultPluginTest() override {
    // The plugin goes first, so it is gone before its folder is removed and before the main
    // context is released.
    plugin.reset();
    std::filesystem::remove_all(dir);
    g_main_context_release(g_main_context_default());
  }

  // Sends one command and runs the main loop until it is answered.
  Answer call(const std::string& command, json args) {
    // Every command is sent the fixture's snapshot path, overriding any the caller put in args.
    args["snapshotPath"] = path;
    // Shared so the Reply closure still has somewhere to write if it runs after call has returned
    // on the deadline.
    auto answer = std::make_shared<Answer>();
    const bool known = plugin->invoke(command, args, nullptr, Reply([answer](bool ok, std::string body) {
                                        *answer = {true, ok, std::move(body)};
                                      }));
    EXPECT_TRUE(known) << command;
    const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (!answer->done && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    return *answer;
  }
  json record(const std::string& key, json value) {
    // The object the record commands take. Get and remove pass a null value.
    return {{"client", "corvanite-desktop"}, {"key", key}, {"value", std::move(value)}};
  }

  std::filesystem::path dir;
  std::string path;
  LoopShell shell;
  std::unique_ptr<VaultPlugin> plugin;
};

TEST_F(VaultPluginTest, RecordsLiveInTheLoadedSnapshotUntilItIsUnloaded) {
  // Until initialize runs, a command that needs the snapshot names its path as not loaded.
  EXPECT_EQ(call("get_store_record", {{"client", "c"}, {"key", "k"}}).body,
            "the vault snapshot " + path + " is not loaded");
  EXPECT_EQ(call("destroy", {}).body, "null");  // nothing loaded: nothing to do
  // Initializing with no file yet builds the snapshot in memory only; nothing is written, as the
  // next line checks.
  EXPECT_TRUE(call("initialize", {{"password", "a passphrase of some length"}}).ok);  // no file yet
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(call("load_client", {{"client", "corvanite-desktop"}}).body, "client not found in the vault snapshot");
  EXPECT_TRUE(call("create_client", {{"client", "corvanite-desktop"}}).ok);
  EXPECT_TRUE(call("save_store_record", record("seeds", json::array({1, 2, 3}))).ok);
  EXPECT_TRUE(call("create_client", {{"client", "corvanite-desktop"}}).ok);  // keeps what it holds
  EXPECT_EQ(call("get_store_record", record("seeds", nullptr)).body, "[1,2,3]");
  EXPECT_TRUE(call("save_store_record", record("seeds", json::array({9}))).ok);  // replaces
  EXPECT_EQ(call("get_store_record", record("seeds", nullptr)).body, "[9]");
  // Remove answers with the value it took out, so a second remove finds nothing and gives null.
  EXPECT_EQ(call("remove_store_record", record("seeds", nullptr)).body, "[9]");
  EXPECT_EQ(call("remove_store_record", record("seeds", nullptr)).body, "null");
  EXPECT_EQ(call("get_store_record", record("other", nullptr)).body, "null");
  auto expiring = record("short", json::array({7}));
  // A lifetime of zero seconds and zero nanoseconds makes the record expire at once.
  expiring["lifetime"] = {{"secs", 0}, {"nanos", 0}};
  EXPECT_TRUE(call("save_store_record", expiring).ok);
  EXPECT_EQ(call("get_store_record", record("short", nullptr)).body, "null");  // already expired
  EXPECT_EQ(call("get_store_record", {{"client", "someone-else"}, {"key", "k"}}).body,
            "client not found in the vault snapshot");
}

TEST_F(VaultPluginTest, BadArgumentsAreRefusedByName) {
  EXPECT_TRUE(call("initialize", {{"password", "a passphrase of some length"}}).ok);
  EXPECT_TRUE(call("create_client", {{"client", "corvanite-desktop"}}).ok);
  EXPECT_EQ(call("save_store_record", record("k", "text")).body,
            "invalid args `value` for command `save_store_record`: expected an array of byte values");
  // 256 falls outside the byte range 0–255, so it is refused like a non-array value.
  EXPECT_EQ(call("save_store_record", record("k", json::array({256}))).body,
            "invalid args `value` for command `save_store_record`: expected an array of byte values");
  EXPECT_EQ(call("initialize", {{"password", 5}}).body,
            "invalid args `password` for command `initialize`: expected a string");
  // save_secret is a known command, since call checks that, yet it fails with no arguments.
  EXPECT_FALSE(call("save_secret", {}).ok);
  // An unknown command makes invoke return false, so no reply is awaited.
  EXPECT_FALSE(plugin->invoke("create_vault", json::object(), nullptr, Reply([&](bool, std::string) {})));
}

TEST_F(VaultPluginTest, SavesLandInOrderAndReopenOnlyWithThePassphrase) {
  EXPECT_TRUE(call("initialize", {{"password", "a passphrase of some length"}}).ok);
  EXPECT_TRUE(call("create_client", {{"client", "corvanite-desktop"}}).ok);
  EXPECT_TRUE(call("save_store_record", record("k", json::array({1}))).ok);
  // The first save's scrypt is still running when the record changes and the second save is asked.
  auto first = std::make_shared<Answer>();
  // Sent without waiting, so this save is still working when the record changes to [2].
  plugin->invoke("save", {{"snapshotPath", path}}, nullptr,
                 Reply([first](bool ok, std::string body) { *first = {true, ok, body}; }));
  EXPECT_TRUE(call("save_store_record", record("k", json::array({2}))).ok);
  // By the time destroy answers, the earlier save has answered too, as the next line checks.
  EXPECT_TRUE(call("destroy", {}).ok);  // writes the latest state, then forgets it
  EXPECT_TRUE(first->done && first->ok) << first->body;
  EXPECT_TRUE(std::filesystem::exists(path));  // the missing parent folders were made

  // One trailing space makes a different passphrase, and it must not open the file.
  EXPECT_EQ(call("initialize", {{"password", "a passphrase of some length "}}).body,
            "wrong password, or the vault file is damaged");
  EXPECT_TRUE(call("initialize", {{"password", "a passphrase of some length"}}).ok);
  EXPECT_TRUE(call("load_client", {{"client", "corvanite-desktop"}}).ok);
  // [2] shows the file holds the later state, so the two saves landed in the order they were
  // asked.
  EXPECT_EQ(call("get_store_record", record("k", nullptr)).body, "[2]");
}

}  // namespace
}  // namespace corvanite::platform
