/*
 * Runs the monitor loop, which forwards found records to the shared found list and the event
 * emitter and emits statistics snapshots between sleeps until the session ends. sample_rates keeps
 * a rate window in the session, guarded by its own mutex. After the session ends, the loop drains
 * the channel until every sender is released, then emits one final snapshot.
 */
#include "miner/engine/search/miner_monitor.h"

#include <thread>

#include "miner/engine/records/record_writer.h"

namespace corvanite {

std::pair<double, double> sample_rates(MinerSession& session, std::uint64_t elapsed_ms, std::uint64_t raw,
                                       std::uint64_t full) {
  std::lock_guard lock(session.rate_sampler_mutex);
  RateSampler& s = session.rate_sampler;
  // The first sample after last_sample_ms is 0 only records a baseline and returns the stored
  // rates unchanged.
  if (s.last_sample_ms == 0) {
    s.last_sample_ms = elapsed_ms;
    s.last_raw_attempts = raw;
    s.last_full_attempts = full;
    return {s.raw_per_sec, s.attempts_per_sec};
  }
  std::uint64_t d = elapsed_ms > s.last_sample_ms ? elapsed_ms - s.last_sample_ms : 0;
  // Example: the last sample was at 1000 ms with 10,000 full attempts and this one is at 1500 ms
  // with 12,500, so d = 500 and the rate is 2,500 / 0.5 = 5,000 per second. Samples under 150 ms
  // apart return the previous rates.
  if (d < 150) return {s.raw_per_sec, s.attempts_per_sec};
  double seconds = static_cast<double>(d) / 1000.0;
  // A counter lower than the baseline yields 0 instead of wrapping.
  s.raw_per_sec = static_cast<double>(raw > s.last_raw_attempts ? raw - s.last_raw_attempts : 0) / seconds;
  s.attempts_per_sec = static_cast<double>(full > s.last_full_attempts ? full - s.last_full_attempts : 0) / seconds;
  s.last_sample_ms = elapsed_ms;
  s.last_raw_attempts = raw;
  s.last_full_attempts = full;
  return {s.raw_per_sec, s.attempts_per_sec};
}

MiningStats build_mining_stats(MinerSession& session, SystemLoadSampler& sampler, const std::string& cpu_brand,
                               const std::optional<std::string>& last_error) {
  return build_mining_stats(
      session,
      [&sampler] {
        sampler.refresh();
        return sampler.global_load();
      },
      cpu_brand, last_error);
}

MiningStats idle_mining_stats(const std::string& cpu_brand, const std::optional<std::string>& last_error) {
  MiningStats stats;
  stats.powerPercent = 100;
  stats.cpuBrand = cpu_brand;
  stats.lastError = last_error;
  return stats;
}

namespace {

void deliver(MonitorInputs& in, FoundAddress& record) {
  {
    std::lock_guard lock(in.found_list->mutex);
    // The list receives a clone, and `record` itself is serialised afterwards.
    in.found_list->items.push_back(clone_found_address(record));
  }
  std::string payload;
  payload.reserve(128);
  write_found_address(record, payload);
  in.emitter->emit(kFoundEvent, std::move(payload));  // a failed emit is ignored: the list has it
}

void emit_stats(MonitorInputs& in, SystemLoadSampler& sampler) {
  in.emitter->emit(kStatsEvent, write_mining_stats(build_mining_stats(*in.session, sampler, in.cpu_brand, {})));
}

}  // namespace

void run_miner_monitor(MonitorInputs in) {
  SystemLoadSampler sampler;
  sampler.refresh();
  FoundAddress record;
  for (;;) {
    ReceiveStatus status = in.receiver.try_receive(record);
    // Receiving a record skips both the stats emit and the sleep, so queued records are delivered
    // back to back.
    if (status == ReceiveStatus::record) {
      deliver(in, record);
      continue;
    }
    emit_stats(in, sampler);
    // Stats are emitted before the liveness check, so a snapshot still goes out on the last pass.
    if (!session_live(*in.session)) break;
    std::this_thread::sleep_for(in.emit_interval);
  }
  // The last finder ends the session before it sends, so keep receiving until every sender is gone.
  while (auto late = in.receiver.receive()) deliver(in, *late);
  // This snapshot is emitted only after every sender is released and the queue is empty.
  emit_stats(in, sampler);
}

}  // namespace corvanite
