#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

namespace corvanite {

// Speed figures shared by every reader of a session, so the monitor and the stats command agree.
struct RateSampler {
  std::uint64_t last_sample_ms = 0;  // 0: no sample yet
  std::uint64_t last_raw_attempts = 0;
  std::uint64_t last_full_attempts = 0;
  double raw_per_sec = 0.0;
  double attempts_per_sec = 0.0;
};

// One search, shared by the command side, the generator, every worker and the monitor.
struct MinerSession {
  MinerSession(std::size_t total_targets, std::size_t threads, std::size_t batch_size, std::uint8_t power_percent)
      : total_targets(total_targets), threads(threads), batch_size(batch_size), power_percent(power_percent) {}

  const std::chrono::steady_clock::time_point started_at = std::chrono::steady_clock::now();
  std::atomic<std::uint64_t> frozen_elapsed_ms{0};
  std::atomic<std::uint64_t> raw_attempts{0};
  std::atomic<std::uint64_t> basic_attempts{0};
  std::atomic<std::uint64_t> full_attempts{0};

  // Guards found_ids and nothing else; never held with another lock.
  std::mutex session_mutex;
  std::unordered_set<std::string> found_ids;

  const std::size_t total_targets;
  const std::size_t threads;
  const std::size_t batch_size;

  std::mutex rate_sampler_mutex;
  RateSampler rate_sampler;

  std::atomic<bool> running{true};
  std::atomic<bool> paused{false};
  std::atomic<bool> stop{false};
  std::atomic<std::uint8_t> power_percent;
};

using SessionRef = std::shared_ptr<MinerSession>;

// Whole milliseconds since the start, at least 1.
std::uint64_t session_live_elapsed_ms(const MinerSession& session);
// The frozen time once ended, else the live time.
std::uint64_t session_elapsed_ms(const MinerSession& session);
// Freezes the elapsed time; the first caller's value stays.
void freeze_session_elapsed(MinerSession& session);
// Ends the session from outside; threads notice the cleared flag by themselves.
void end_session(MinerSession& session);
// A session is live while it runs and has not stopped itself.
inline bool session_live(const MinerSession& session) {
  return session.running.load(std::memory_order_acquire) && !session.stop.load(std::memory_order_acquire);
}

}  // namespace corvanite
