/*
 * Tests InvokeRouter. A message carries JSON with cmd, args and key, together with the page URL
 * and window label. It must pass the key check, the page and window check and the permission set
 * before it reaches either the "process" plugin or the app handler. Each dispatch is expected to
 * answer exactly once through Reply. Further tests cover Reply's once-only answer, origin parsing
 * and wipe_json_strings.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/permission_set.h"
#include "platform/shell/invoke_router.h"
#include "platform/shell/page_origin.h"

namespace corvanite::platform {
namespace {

using nlohmann::json;

// count catches a command that answers twice or not at all.
struct Answer {
  bool ok = false;
  std::string body;
  int count = 0;
};

// A plugin that records what reached it.
class RecordingPlugin : public Plugin {
 public:
  // The name makes commands of the form "plugin:process|..." reach this plugin.
  std::string_view name() const override { return "process"; }
  bool invoke(std::string_view command, const json& args, const config::UrlScope*, const Reply& reply) override {
    calls.push_back(std::string(command) + " " + args.dump());
    // Only restart is answered; other commands return false without replying.
    if (command != "restart") return false;
    reply.resolve("true");
    return true;
  }
  std::vector<std::string> calls;
};

class RouterTest : public ::testing::Test {
 protected:
  // Messages must carry this key, "k3y", to be accepted.
  RouterTest() : router("k3y") {
    // config::permission_set() decides which commands pass the ACL check.
    router.set_permissions(config::permission_set());
    router.add_plugin(plugin);
    // The handler answers two known commands and returns nullopt for the rest, which the router
    // reports as not found.
    router.set_app_handler([this](const std::string& cmd, const json& args) -> std::optional<std::pair<bool, std::string>> {
      app_calls.push_back(cmd + " " + args.dump());
      if (cmd == "mining_stats") return std::make_pair(true, std::string("{\"running\":false}"));
      if (cmd == "start_mining") return std::make_pair(false, std::string("A generation session is already running"));
      return std::nullopt;
    });
  }

  // The default page and window pass the router's origin and window checks in these tests.
  Answer send(const json& message, std::string page = "corvanite://localhost/index.html", std::string window = "main") {
    Answer answer;
    Reply reply([&answer](bool ok, std::string body) {
      answer.ok = ok;
      answer.body = std::move(body);
      ++answer.count;
    });
    // Dispatch is expected to answer synchronously here, since answer is read straight after.
    router.dispatch(IncomingMessage{message.dump(), std::move(page), std::move(window)}, reply);
    return answer;
  }

  static json message(std::string cmd, json args = json::object(), std::string key = "k3y") {
    return json{{"cmd", std::move(cmd)}, {"args", std::move(args)}, {"key", std::move(key)}};
  }

  InvokeRouter router;
  RecordingPlugin plugin;
  std::vector<std::string> app_calls;
};

TEST_F(RouterTest, AllowedCommandsReachTheirHandlerAndAnswerOnce) {
  auto a = send(message("mining_stats"));
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.body, "{\"running\":false}");
  EXPECT_EQ(a.count, 1);
  a = send(message("start_mining", {{"x", 1}}));
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.body, "A generation session is already running");
  a = send(message("plugin:process|restart", json::object(), "k3y"), "http://localhost:1420/");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(app_calls, (std::vector<std::string>{"mining_stats {}", "start_mining {\"x\":1}"}));
}

TEST_F(RouterTest, AllowedButUnknownCommandsAreNotFound) {
  // Commands the ACL allows but no handler knows are reported as not found.
  EXPECT_EQ(send(message("plugin:tray|new")).body, "Command plugin:tray|new not found");
  EXPECT_EQ(send(message("startup_log_path")).body, "Command startup_log_path not found");  // the fake does not know it
}

TEST_F(RouterTest, CommandsOutsideTheSetNeverReachAHandler) {
  // None of these passes the permission set, so neither handler may see them.
  for (const char* cmd : {"plugin:process|exit", "delete_everything", "plugin:opener|open_path", "plugin:window|close"}) {
    const auto a = send(message(cmd, {{"code", 0}}));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body, std::string("Command ") + cmd + " not allowed by ACL");
  }
  EXPECT_TRUE(plugin.calls.empty());
  EXPECT_TRUE(app_calls.empty());
}

TEST_F(RouterTest, ForeignPagesOtherWindowsAndWrongKeysNeverReachAHandler) {
  struct Case {
    const char* what;
    json message;
    std::string page;
    std::string window;
    std::string expected;
  };
  // Port 14200 only starts like 1420, and a userinfo part before the host is refused rather than
  // matched on the host after '@'.
  const Case cases[] = {
      {"foreign origin", message("mining_stats"), "https://evil.example/", "main", "Command mining_stats not allowed by ACL"},
      {"near-miss port", message("mining_stats"), "http://127.0.0.1:14200/", "main", "Command mining_stats not allowed by ACL"},
      {"credentials before host", message("mining_stats"), "http://x@127.0.0.1:1420/", "main",
       "Command mining_stats not allowed by ACL"},
      {"opaque page", message("mining_stats"), "about:blank", "main", "Command mining_stats not allowed by ACL"},
      {"other window", message("mining_stats"), "corvanite://localhost/", "other", "Command mining_stats not allowed by ACL"},
      {"wrong key", message("mining_stats", json::object(), "k3z"), "corvanite://localhost/", "main", "invocation refused"},
      {"empty key", message("mining_stats", json::object(), ""), "corvanite://localhost/", "main", "invocation refused"},
      {"no key", json{{"cmd", "mining_stats"}}, "corvanite://localhost/", "main", "invocation refused"},
      {"key of another type", json{{"cmd", "mining_stats"}, {"key", 1}}, "corvanite://localhost/", "main",
       "invocation refused"},
      {"not an object", json::array({"mining_stats"}), "corvanite://localhost/", "main", "invocation refused"},
  };
  for (const auto& c : cases) {
    const auto a = send(c.message, c.page, c.window);
    EXPECT_FALSE(a.ok) << c.what;
    EXPECT_EQ(a.body, c.expected) << c.what;
    // Even a refusal must answer exactly once.
    EXPECT_EQ(a.count, 1) << c.what;
  }
  EXPECT_TRUE(app_calls.empty());
  EXPECT_TRUE(plugin.calls.empty());
}

TEST_F(RouterTest, TextThatIsNotJsonIsRefused) {
  Answer answer;
  // Cut-off JSON text is refused the same way as a wrong key.
  router.dispatch(IncomingMessage{"{\"cmd\":", "corvanite://localhost/", "main"}, Reply([&](bool ok, std::string body) {
                    answer = {ok, body, answer.count + 1};
                  }));
  EXPECT_EQ(answer.body, "invocation refused");
}

TEST(ReplyTest, AnswersOnceAndADroppedReplyIsRejected) {
  std::vector<std::string> seen;
  {
    Reply reply([&](bool ok, std::string body) { seen.push_back((ok ? "ok " : "err ") + body); });
    // The copy shares the original's answer state: it resolves, and the later reject on the
    // original is ignored.
    Reply copy = reply;
    copy.resolve("1");
    reply.reject("late");
  }
  {
    // A Reply destroyed without an answer rejects with a fixed message.
    Reply dropped([&](bool ok, std::string body) { seen.push_back((ok ? "ok " : "err ") + body); });
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"ok 1", "err the command ended without an answer"}));
}

TEST(PageOrigin, TakesSchemeAndAuthority) {
  EXPECT_EQ(origin_of("corvanite://localhost/index.html?x#y"), "corvanite://localhost");
  // Scheme and host are lowercased and the port is kept.
  EXPECT_EQ(origin_of("HTTP://LocalHost:1420"), "http://localhost:1420");
  EXPECT_EQ(origin_of("about:blank"), std::nullopt);
  EXPECT_EQ(origin_of("data:text/html,x"), std::nullopt);
  // A URL with credentials has no origin.
  EXPECT_EQ(origin_of("http://u:p@localhost:1420/"), std::nullopt);
  EXPECT_TRUE(context_of_page("corvanite://localhost/").local);
  // The host is compared whole, so a name that only starts with localhost is not local.
  EXPECT_FALSE(context_of_page("corvanite://localhost.evil/").local);
}

TEST(WipeJsonStrings, ClearsEveryNestedText) {
  json value = {{"password", "secret"}, {"list", {"a", {{"b", "c"}}}}, {"n", 1}};
  wipe_json_strings(value);
  // Every nested string is emptied, the number is kept, and dump lists the keys sorted.
  EXPECT_EQ(value.dump(), R"({"list":["",{"b":""}],"n":1,"password":""})");
}

}  // namespace
}  // namespace corvanite::platform
