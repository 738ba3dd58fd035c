/*
 * Tests the thread benchmark: the worker counts and batch sizes it tries, the clamp on each cell's
 * duration, the JSON rows it returns and its error messages. Worker counts rise to the processor
 * count. A caller's batch size joins the fixed set in sorted position when it is absent and not
 * above 32768, and 0 is taken as 1. The run test times a real benchmark over its grid and checks
 * every row; the failure test covers the wordlist, empty-pattern and thread-start errors.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "miner/engine/search/thread_benchmark.h"
#include "platform/os/named_thread.h"
#include "session_support.h"

namespace corvanite {
namespace {

using List = std::vector<std::uint64_t>;

TEST(BenchmarkLists, ThreadCountsUpToTheProcessors) {
  // Zero processors still gives one worker count.
  EXPECT_EQ(benchmark_thread_list(0), (List{1}));
  EXPECT_EQ(benchmark_thread_list(1), (List{1}));
  EXPECT_EQ(benchmark_thread_list(3), (List{1, 2, 3}));
  // The processor count ends each list: past 4 the counts step by 2 up to 8 and by 4 after that,
  // so 20 gives 8, 12, 16, 20 at the top.
  EXPECT_EQ(benchmark_thread_list(8), (List{1, 2, 4, 6, 8}));
  EXPECT_EQ(benchmark_thread_list(12), (List{1, 2, 4, 6, 8, 12}));
  EXPECT_EQ(benchmark_thread_list(20), (List{1, 2, 4, 6, 8, 12, 16, 20}));
}

TEST(BenchmarkLists, BatchSizesAndDuration) {
  EXPECT_EQ(benchmark_batch_list(std::nullopt), (List{1024, 4096, 8192, 16384, 32768}));
  EXPECT_EQ(benchmark_batch_list(4096), (List{1024, 4096, 8192, 16384, 32768}));
  EXPECT_EQ(benchmark_batch_list(2000), (List{1024, 2000, 4096, 8192, 16384, 32768}));
  EXPECT_EQ(benchmark_batch_list(1), (List{1, 1024, 4096, 8192, 16384, 32768}));
  EXPECT_EQ(benchmark_batch_list(0), (List{1, 1024, 4096, 8192, 16384, 32768}));
  EXPECT_EQ(benchmark_batch_list(100000), (List{1024, 4096, 8192, 16384, 32768}));
  // The duration is clamped to between 1 and 30: 0 becomes 1 and 31 becomes 30.
  EXPECT_EQ(benchmark_duration(0).count(), 1);
  EXPECT_EQ(benchmark_duration(3).count(), 3);
  EXPECT_EQ(benchmark_duration(31).count(), 30);
  EXPECT_EQ(benchmark_duration(1000).count(), 30);
}

// Builds a single-pattern Mask config; leaving batch unset exercises the default batch list.
MinerConfig config(std::string pattern, std::optional<std::uint64_t> batch = std::nullopt) {
  MinerConfig c;
  c.pattern = std::move(pattern);
  c.patternMode = PatternMode::Mask;
  c.caseSensitive = true;
  c.batchSize = batch;
  return c;
}

TEST(BenchmarkThreads, EveryCellLastsItsDurationAndRowsComeInGridOrder) {
  auto start = std::chrono::steady_clock::now();
  // One processor: one worker count; batch size 1 adds a sixth batch size. "U" matches every address.
  auto answer = benchmark_threads(config("U", 1), 0, testing::bip39_wordlist(), 1);
  auto wall = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(answer.ok()) << answer.error();
  auto rows = nlohmann::json::parse(*answer);
  // One worker count times six batch sizes gives six rows, listed in batch order.
  ASSERT_EQ(rows.size(), 6u);
  List batches;
  for (const auto& row : rows) {
    batches.push_back(row["batchSize"]);
    EXPECT_EQ(row["threads"], 1);
    EXPECT_EQ(row["fullAttempts"], row["basicAttempts"]);
    EXPECT_GE(row["elapsedMs"].get<std::uint64_t>(), 1u);
    EXPECT_LE(row["elapsedMs"].get<std::uint64_t>(), 1000u + 500u);  // the find ends the session early
  }
  EXPECT_EQ(batches, (List{1, 1024, 4096, 8192, 16384, 32768}));
  // Six cells of at least one second each add up to at least six seconds of wall time.
  EXPECT_GE(wall, std::chrono::seconds(6)) << "each cell lasts at least the requested second";
}

TEST(BenchmarkThreads, Failures) {
  auto words = testing::bip39_wordlist();
  // A null wordlist is rejected with a fixed message.
  auto no_words = benchmark_threads(config("U"), 1, nullptr, 1);
  ASSERT_FALSE(no_words.ok());
  EXPECT_EQ(no_words.error(), "TON mnemonic wordlist is not initialized");

  MinerConfig with_targets = config("");
  with_targets.targets = std::vector<PatternTargetInput>{testing::target("x", "UQ")};  // ignored
  // The benchmark fails on the empty single pattern, so a targets list does not stand in for it.
  auto empty = benchmark_threads(with_targets, 1, words, 1);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "Pattern is empty");

  // Makes the next thread start fail, and the benchmark's error must then carry the OS error text.
  fail_next_thread_starts_for_testing(1);
  auto no_stopper = benchmark_threads(config("U"), 1, words, 1);
  ASSERT_FALSE(no_stopper.ok());
  EXPECT_NE(no_stopper.error().find(" (os error "), std::string::npos) << no_stopper.error();
}

}  // namespace
}  // namespace corvanite
