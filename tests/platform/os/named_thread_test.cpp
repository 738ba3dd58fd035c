/*
 * Checks how start_named_thread names a thread on two levels. The program sees the full name.
 * Outside Windows the operating system sees a short form, which os_thread_name derives. A start
 * failure forced by fail_next_thread_starts_for_testing is reported as the system's error text,
 * and the body never runs. The failure switch takes a count and is set to one just before the
 * start it should fail.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <pthread.h>
#endif

#include "platform/os/named_thread.h"

namespace corvanite {
namespace {

#ifndef _WIN32  // Windows takes the full name: win32/os_win32_test.cpp
TEST(NamedThread, FullNameForTheProgramShortFormForTheSystem) {
  std::string seen, os_name;
  auto thread = start_named_thread("corvanite-worker-13", [&] {
    seen = current_thread_name();
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    os_name = buffer;
  });
  ASSERT_TRUE(thread.ok()) << thread.error();
  thread->join();
  EXPECT_EQ(seen, "corvanite-worker-13");
  EXPECT_EQ(os_name, "worker-13");
}
#endif

TEST(NamedThread, ShortFormsKeepRoleAndIndexWithinFifteenBytes) {
  struct Case {
    const char* full;
    const char* os;
  };
  const Case cases[] = {
      {"main", "main"},
      {"corvanite-generator", "generator"},
      {"corvanite-worker-0", "worker-0"},
      {"corvanite-worker-255", "worker-255"},
      {"corvanite-generator-monitor", "gene-moni"},
      {"corvanite-benchmark-stopper", "benc-stop"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os_thread_name(c.full), c.os);
    // Fifteen bytes is the most pthread names hold, the sixteenth being the terminator. The
    // expected forms drop the prefix, so "corvanite-generator-monitor" (27 bytes) must shrink to
    // "gene-moni" with each part cut to four letters.
    EXPECT_LE(os_thread_name(c.full).size(), 15u);
  }
}

TEST(NamedThread, StartFailureIsTheSystemErrorText) {
  fail_next_thread_starts_for_testing(1);
  bool ran = false;
  auto thread = start_named_thread("corvanite-worker-0", [&] { ran = true; });
  ASSERT_FALSE(thread.ok());
#ifdef _WIN32
  const char* code = " (os error 8)";  // ERROR_NOT_ENOUGH_MEMORY, as CreateThread reports it
#else
  const char* code = " (os error 11)";  // EAGAIN, as pthread_create reports it
#endif
  EXPECT_NE(thread.error().find(code), std::string::npos) << thread.error();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace corvanite
