/*
 * Checks how settle_session_settings turns an optional MinerConfig into SessionSettings: absent
 * fields take defaults, present ones are held within limits, and the default thread count comes
 * from the processor count passed in.
 */
#include <gtest/gtest.h>

#include "main/mining_commands.h"

namespace corvanite {
namespace {

// Builds a config with each optional field either set or left empty.
MinerConfig with(std::optional<std::uint64_t> threads, std::optional<std::uint64_t> batch,
                 std::optional<std::uint8_t> power, std::optional<std::uint64_t> interval) {
  MinerConfig config;
  config.threads = threads;
  config.batchSize = batch;
  config.powerPercent = power;
  config.emitIntervalMs = interval;
  return config;
}

TEST(SessionSettings, DefaultThreadsLeaveRoomForTheMachine) {
  struct Case {
    std::size_t processors, threads;
  };
  // The default keeps processors free: none held back up to 2, one for 3 to 7, two from 8 up, and
  // never fewer than one thread.
  const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 6}, {8, 6}, {16, 14}, {64, 62}};
  for (const auto& c : cases)
    EXPECT_EQ(settle_session_settings(MinerConfig{}, c.processors).threads, c.threads) << c.processors;
}

TEST(SessionSettings, LimitsAndDefaults) {
  struct Case {
    MinerConfig config;
    SessionSettings expected;
  };
  // With 8 processors: threads 1 to 8 with default 6, batch 1 to 32768 with default 4096, power 10
  // to 100 with default 100, and interval at least 100 with default 250.
  const Case cases[] = {
      {with(std::nullopt, std::nullopt, std::nullopt, std::nullopt), {6, 4096, 100, 250}},
      {with(0, 0, 0, 0), {1, 1, 10, 100}},
      {with(64, 100000, 255, 100), {8, 32768, 100, 100}},
      {with(3, 1, 10, 101), {3, 1, 10, 101}},
      {with(8, 32768, 9, 99), {8, 32768, 10, 100}},
      {with(1, 5000, 55, 60000), {1, 5000, 55, 60000}},
  };
  for (const auto& c : cases) {
    auto got = settle_session_settings(c.config, 8);
    EXPECT_EQ(got.threads, c.expected.threads);
    EXPECT_EQ(got.batch_size, c.expected.batch_size);
    EXPECT_EQ(got.power_percent, c.expected.power_percent);
    EXPECT_EQ(got.emit_interval_ms, c.expected.emit_interval_ms);
  }
}

}  // namespace
}  // namespace corvanite
