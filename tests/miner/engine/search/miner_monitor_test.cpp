/*
 * Checks how mining statistics are computed and emitted. sample_rates keeps a stored sample in the
 * session and derives per-second rates from counter changes. build_mining_stats combines the
 * session counters, a CPU load callback and the brand into MiningStats. run_miner_monitor consumes
 * the found channel while run_generator_thread runs the search, and stats and found events go out
 * through an emitter.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "miner/engine/search/miner_monitor.h"
#include "miner/engine/records/record_writer.h"
#include "session_support.h"

namespace corvanite {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

TEST(SampleRates, WindowOfAtLeast150MillisecondsSharedByAllCallers) {
  MinerSession session(1, 1, 1, 100);
  struct Step {
    std::uint64_t t, raw, full;
    double raw_rate, full_rate;
  };
  // At 100 ms the sample is only stored. At 300 ms, 200 ms later, (3000-1000)/0.2 s gives 10000
  // and (30-10)/0.2 s gives 100, and the 300 ms reading becomes the stored sample. At 450 ms the
  // counters are below it, so the rates drop to zero and (450, 2000, 20) is stored. At 1450 ms,
  // one second on, the rates are 2000 and 5.
  const Step steps[] = {
      {100, 1000, 10, 0.0, 0.0},      // first sample only stores
      {200, 5000, 20, 0.0, 0.0},      // 100 ms later: too soon, unchanged
      {300, 3000, 30, 10000.0, 100.0},  // 200 ms since the stored sample
      {449, 9000, 99, 10000.0, 100.0},  // 149 ms: unchanged
      {450, 2000, 20, 0.0, 0.0},      // counters below the sample count as no progress
      {1450, 4000, 25, 2000.0, 5.0},
  };
  for (const auto& s : steps) {
    auto [raw, full] = sample_rates(session, s.t, s.raw, s.full);
    EXPECT_DOUBLE_EQ(raw, s.raw_rate) << "t=" << s.t;
    EXPECT_DOUBLE_EQ(full, s.full_rate) << "t=" << s.t;
  }
}

TEST(BuildMiningStats, LiveEndedAndNoSession) {
  // The second, third and fourth arguments show up as threads, batchSize and powerPercent in the
  // stats below.
  MinerSession session(2, 4, 1024, 75);
  session.raw_attempts = 512;
  session.basic_attempts = 2;
  session.full_attempts = 2;
  session.paused = true;
  int load_reads = 0;
  // The lambda counts its calls, which shows when the load is read.
  auto load = [&] {
    ++load_reads;
    return 42.5f;
  };
  MiningStats live = build_mining_stats(session, load, "Brand", std::nullopt);
  EXPECT_TRUE(live.running);
  EXPECT_TRUE(live.paused);
  EXPECT_EQ(live.cpuUsage, 42.5f);
  EXPECT_EQ(live.rawAttempts, 512u);
  EXPECT_EQ(live.basicAttempts, 2u);
  EXPECT_EQ(live.threads, 4u);
  EXPECT_EQ(live.batchSize, 1024u);
  EXPECT_EQ(live.powerPercent, 75);
  EXPECT_EQ(live.rawPerSec, 0.0);  // the first sample only stores

  end_session(session);
  session.paused = true;  // a pause after the end is not reported
  MiningStats ended = build_mining_stats(session, load, "Brand", std::nullopt);
  // Once ended, running and paused are false, CPU usage is null and the elapsed time is the frozen
  // value.
  EXPECT_FALSE(ended.running);
  EXPECT_FALSE(ended.paused);
  EXPECT_FALSE(ended.cpuUsage.has_value());
  EXPECT_EQ(ended.elapsedMs, session.frozen_elapsed_ms.load());
  EXPECT_EQ(ended.attemptsPerSec, 0.0);
  // load_reads stays at 1, so the callback is skipped once the session has ended.
  EXPECT_EQ(load_reads, 1);

  // With no session the stats hold zeros, powerPercent 100 and a null CPU usage.
  EXPECT_EQ(write_mining_stats(idle_mining_stats("Brand \"X\"", std::nullopt)),
            R"({"running":false,"paused":false,"rawAttempts":0,"basicAttempts":0,"fullAttempts":0,)"
            R"("rawPerSec":0.0,"attemptsPerSec":0.0,"elapsedMs":0,"threads":0,"batchSize":0,"powerPercent":100,)"
            R"("cpuUsage":null,"cpuBrand":"Brand \"X\"","lastError":null})");
}

TEST(MinerMonitor, DeliversEveryFindBeforeTheFinalStatistics) {
  auto targets = testing::compile({testing::target("a", "UQA"), testing::target("b", "UQB")});
  auto session = std::make_shared<MinerSession>(2, 2, 32, 100);
  auto channel = make_found_channel(2);
  auto emitter = std::make_shared<testing::RecordingEmitter>();
  auto found_list = std::make_shared<FoundList>();
  std::thread monitor(run_miner_monitor,
                      MonitorInputs{emitter, std::move(channel.receiver), "CPU", 100ms, found_list, session});
  std::thread generator(run_generator_thread, std::move(channel.sender), session, testing::bip39_wordlist(), targets);
  generator.join();
  monitor.join();

  auto events = emitter->events();
  ASSERT_GE(events.size(), 4u);
  auto first = json::parse(events.front().payload);
  EXPECT_EQ(events.front().name, "miner://stats");
  // The first stats event has a zero rate because the first sample only stores.
  EXPECT_EQ(first["rawPerSec"], 0.0);
  // The last event is the final statistics, emitted after every find.
  EXPECT_EQ(events.back().name, "miner://stats");
  auto last = json::parse(events.back().payload);
  EXPECT_FALSE(last["running"].get<bool>());
  EXPECT_FALSE(last["paused"].get<bool>());
  EXPECT_TRUE(last["cpuUsage"].is_null());
  EXPECT_EQ(last["elapsedMs"], session->frozen_elapsed_ms.load());
  EXPECT_EQ(last["cpuBrand"], "CPU");

  std::vector<json> found;
  for (const auto& e : events)
    if (e.name == "miner://found") found.push_back(json::parse(e.payload));
  ASSERT_EQ(found.size(), 2u);
  // Finds are counted in order, so the second carries 2.
  EXPECT_EQ(found[1]["foundTargets"], 2);
  std::lock_guard lock(found_list->mutex);
  ASSERT_EQ(found_list->items.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(found_list->items[i].address, found[i]["address"]);
    // The shared found list matches the emitted events in order, and each address is recomputed
    // from its phrase.
    EXPECT_EQ(testing::address_of(found_list->items[i].mnemonic), found_list->items[i].address);
  }
}

}  // namespace
}  // namespace corvanite
