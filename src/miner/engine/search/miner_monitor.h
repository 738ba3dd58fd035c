/*
 * Declares the monitor thread's entry point and its inputs, along with the statistics-snapshot
 * builder it uses. build_mining_stats reads the session's atomic counters and takes the processor
 * load and the sampled rates only while the session is live. Otherwise those fields keep
 * MiningStats defaults. The templated overload takes any callable that returns the load, and the
 * sampler overload wraps SystemLoadSampler in one.
 */
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "miner/engine/search/event_emitter.h"
#include "miner/engine/search/found_channel.h"
#include "miner/engine/search/found_list.h"
#include "miner/engine/records/miner_records.h"
#include "miner/engine/search/miner_session.h"
#include "platform/os/system_information.h"

namespace corvanite {

// Advances the session's shared rate window (at least 150 ms) and answers (rawPerSec, attemptsPerSec).
std::pair<double, double> sample_rates(MinerSession& session, std::uint64_t elapsed_ms, std::uint64_t raw,
                                       std::uint64_t full);

// One statistics snapshot. `refresh_load` refreshes and reads the processor load; it is only called
// while the session is live.
template <typename LoadReader>
MiningStats build_mining_stats(MinerSession& session, LoadReader&& refresh_load, const std::string& cpu_brand,
                               const std::optional<std::string>& last_error);

MiningStats build_mining_stats(MinerSession& session, SystemLoadSampler& sampler, const std::string& cpu_brand,
                               const std::optional<std::string>& last_error);

// The statistics record when no session exists.
MiningStats idle_mining_stats(const std::string& cpu_brand, const std::optional<std::string>& last_error);

// FoundReceiver is move-only, so MonitorInputs is moved into run_miner_monitor.
struct MonitorInputs {
  std::shared_ptr<EventEmitter> emitter;
  FoundReceiver receiver;
  std::string cpu_brand;
  // Default pause between statistics emits when no record is waiting.
  std::chrono::milliseconds emit_interval{250};
  std::shared_ptr<FoundList> found_list;
  SessionRef session;
};

// The body of "corvanite-generator-monitor".
void run_miner_monitor(MonitorInputs inputs);

template <typename LoadReader>
MiningStats build_mining_stats(MinerSession& session, LoadReader&& refresh_load, const std::string& cpu_brand,
                               const std::optional<std::string>& last_error) {
  // Liveness is read once, so every field of one snapshot agrees on whether the session is
  // running.
  const bool live = session_live(session);
  MiningStats stats;
  // When the session is not live, cpuUsage stays an empty optional and the load reader is never
  // called.
  if (live) stats.cpuUsage = refresh_load();
  stats.elapsedMs = session_elapsed_ms(session);
  stats.rawAttempts = session.raw_attempts.load(std::memory_order_relaxed);
  stats.fullAttempts = session.full_attempts.load(std::memory_order_relaxed);
  if (live) {
    // The shared rate window advances only while the session is live, and each snapshot moves it
    // forward.
    auto [raw_rate, full_rate] = sample_rates(session, stats.elapsedMs, stats.rawAttempts, stats.fullAttempts);
    stats.rawPerSec = raw_rate;
    stats.attemptsPerSec = full_rate;
    stats.paused = session.paused.load(std::memory_order_acquire);
  }
  stats.running = live;
  stats.basicAttempts = session.basic_attempts.load(std::memory_order_relaxed);
  stats.threads = session.threads;
  stats.batchSize = session.batch_size;
  stats.powerPercent = session.power_percent.load(std::memory_order_relaxed);
  stats.cpuBrand = cpu_brand;
  stats.lastError = last_error;
  return stats;
}

}  // namespace corvanite
