/*
 * Tests SingleInstancePlugin's hand-over text and its setup. A first setup under a given bundle
 * identifier returns true. A second setup hands its working directory and arguments to the first,
 * which receives them on the GLib default main context, and returns false with exit code 0. Each
 * test points XDG_RUNTIME_DIR at its own temporary folder so its socket and lock are kept apart
 * from other runs.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <cstdlib>
#include <filesystem>

#include "fake_shell.h"
#include "platform/plugins/single_instance_plugin.h"

namespace corvanite::platform {
namespace {

TEST(SingleInstance, HandOverTextRoundTrips) {
  const std::string data = SingleInstancePlugin::encode("/home/u", {"/usr/bin/corvanite", "--flag", ""});
  // Fields are joined by '|' and end in a NUL: 7 + 1 + 18 + 1 + 6 + 1 + 0 + 1 = 35 bytes. The
  // empty last argument survives as the empty field before the NUL.
  EXPECT_EQ(data, std::string("/home/u|/usr/bin/corvanite|--flag|\0", 35));
  std::string cwd;
  std::vector<std::string> args;
  SingleInstancePlugin::decode(data, cwd, args);
  EXPECT_EQ(cwd, "/home/u");
  EXPECT_EQ(args, (std::vector<std::string>{"/usr/bin/corvanite", "--flag", ""}));
  // Decoding stops at the NUL, so "trailing" is ignored. A byte that is not valid UTF-8 becomes
  // U+FFFD.
  SingleInstancePlugin::decode(std::string("\xff|a\0trailing", 12), cwd, args);
  EXPECT_EQ(cwd, "\xef\xbf\xbd");  // invalid bytes replaced
  EXPECT_EQ(args, (std::vector<std::string>{"a"}));
}

TEST(SingleInstance, SecondLaunchHandsItsDirectoryAndArgumentsToTheFirstAndStops) {
  const auto dir = std::filesystem::temp_directory_path() / ("corvanite-si-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  g_main_context_acquire(g_main_context_default());
  FakeShell shell{"com.corvanite.single-instance-test"};

  std::vector<std::string> got_args;
  std::string got_cwd;
  int calls = 0;
  SingleInstancePlugin first(
      [&](const std::vector<std::string>& args, const std::string& cwd) {
        got_args = args;
        got_cwd = cwd;
        ++calls;
      },
      {"/first"});
  int code = -1;
  // The first instance must succeed before the second can find it.
  ASSERT_TRUE(first.setup(shell, code));

  // The second instance has no callback of its own, since it only hands over and stops.
  SingleInstancePlugin second(nullptr, {"/usr/bin/corvanite", "open", "x|y"});
  code = -1;
  EXPECT_FALSE(second.setup(shell, code));
  EXPECT_EQ(code, 0);

  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (calls == 0 && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(calls, 1);
  // Both instances run in this process, so the directory handed over is the test's own.
  EXPECT_EQ(got_cwd, std::filesystem::current_path().string());
  // "|" inside an argument splits it, as the hand-over format has it.
  EXPECT_EQ(got_args, (std::vector<std::string>{"/usr/bin/corvanite", "open", "x", "y"}));
  g_main_context_release(g_main_context_default());
  std::filesystem::remove_all(dir);
}

TEST(SingleInstance, ALockHolderThatCannotBeReachedLeavesTheLaunchRunning) {
  const auto dir = std::filesystem::temp_directory_path() / ("corvanite-si2-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  FakeShell shell{"com.corvanite.single-instance-test"};
  SingleInstancePlugin first(nullptr, {"/first"});
  int code = -1;
  ASSERT_TRUE(first.setup(shell, code));
  // Only the socket is removed, so the lock is still held but no one answers there. The second
  // launch then sets up as if it were alone.
  std::filesystem::remove(dir / (shell.id + "-si.sock"));  // the hand-over endpoint is gone
  SingleInstancePlugin second(nullptr, {"/second"});
  EXPECT_TRUE(second.setup(shell, code));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace corvanite::platform
