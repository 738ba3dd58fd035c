/*
 * Tests the throttle: the rest computed from a batch's busy time and the power percentage, the
 * cases where throttle_after_batch returns without resting, and how end_session fixes the elapsed
 * time. The table fixes the rounding and clamping of throttle_rest_ms. The session tests use
 * 10-second batches at low power, which would mean rests of many seconds, so finishing in under 5
 * s shows the rest was skipped or cut short.
 */
#include <gtest/gtest.h>

#include <thread>

#include "miner/engine/search/throttle.h"

namespace corvanite {
namespace {

TEST(ThrottleRest, ComputingShareFollowsThePower) {
  struct Case {
    std::uint64_t busy_ms;
    std::uint8_t power;
    std::uint64_t rest_ms;
  };
  // The cases fit rest = busy × (100 − p) / p rounded down, with p raised to at least 10, at least
  // 1 ms whenever there is any rest, and 0 at 100 or above. For example, 40 ms at 90 gives 4.4, so
  // 4; 3 ms at 99 gives 0.03, raised to 1; 100 ms at 0 is taken as 10, so 900.
  const Case cases[] = {
      {100, 75, 33}, {100, 99, 1}, {40, 90, 4}, {0, 50, 0},   {3, 99, 1},    {100, 100, 0}, {100, 255, 0},
      {100, 50, 100}, {100, 10, 900}, {100, 9, 900}, {100, 0, 900}, {1, 90, 1}, {7, 50, 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(throttle_rest_ms(c.busy_ms, c.power), c.rest_ms) << c.busy_ms << " ms at " << int(c.power);
}

TEST(ThrottleAfterBatch, ReturnsAtOnceWhenThereIsNothingToRest) {
  MinerSession session(1, 1, 1, 50);
  auto start = std::chrono::steady_clock::now();
  throttle_after_batch(session, std::chrono::microseconds(900));  // under 1 ms: no rest
  session.power_percent = 100;
  // Full power leaves nothing to rest even after a 10 s batch.
  throttle_after_batch(session, std::chrono::seconds(10));
  session.power_percent = 10;
  // A paused session takes no rest, whatever the power.
  session.paused = true;
  throttle_after_batch(session, std::chrono::seconds(10));  // would rest 90 s
  session.paused = false;
  end_session(session);
  // An ended session returns at once.
  throttle_after_batch(session, std::chrono::seconds(10));
  // At 10 percent a 10 s batch would rest 90 s, so staying under 5 s shows no rest was taken.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ThrottleAfterBatch, RestEndsSoonAfterTheSessionEnds) {
  MinerSession session(1, 1, 1, 10);
  // Ends the session 50 ms into the rest from another thread, so the rest must watch for the end
  // while it waits.
  std::thread ender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    end_session(session);
  });
  auto start = std::chrono::steady_clock::now();
  throttle_after_batch(session, std::chrono::seconds(10));  // a 90 s rest, cut short
  ender.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(EndSession, FirstEnderFixesTheElapsedTime) {
  MinerSession session(1, 1, 1, 100);
  // Pausing first shows that end_session clears paused as well as running and stop.
  session.paused = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  end_session(session);
  std::uint64_t frozen = session.frozen_elapsed_ms.load();
  EXPECT_GE(frozen, 5u);
  EXPECT_FALSE(session.running);
  EXPECT_FALSE(session.paused);
  EXPECT_FALSE(session.stop);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // A second end_session keeps the first frozen time, and session_elapsed_ms then reports that
  // frozen value.
  end_session(session);
  EXPECT_EQ(session.frozen_elapsed_ms.load(), frozen);
  EXPECT_EQ(session_elapsed_ms(session), frozen);
}

TEST(SessionElapsed, AtLeastOneMillisecondFromTheStart) {
  MinerSession session(1, 1, 1, 100);
  // Elapsed time taken right after construction is still reported as at least 1 ms.
  EXPECT_GE(session_elapsed_ms(session), 1u);
  end_session(session);
  EXPECT_GE(session.frozen_elapsed_ms.load(), 1u);
}

}  // namespace
}  // namespace corvanite
