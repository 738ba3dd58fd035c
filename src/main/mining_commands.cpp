/*
 * Starts, steers and reports one search session, kept in state.miner under its lock. Starting
 * refuses while a session runs, then retires the old one, clears the found list and compiles the
 * targets. It then launches a generator thread that sends found items through a channel to a
 * monitor thread. Only after both threads start are they stored in the control block, together
 * with the keep-awake request. Pause, resume, power and stop only change atomics or end the
 * current session. Stop and retire leave only kEsContinuous set. Stats report either the session
 * or the idle state, with the CPU brand and the last error.
 */
#include "main/mining_commands.h"

#include <algorithm>
#include <unordered_set>

#include "miner/engine/search/miner_monitor.h"
#include "miner/engine/records/record_writer.h"
#include "miner/engine/search/worker_pool.h"
#include "miner/pattern/pattern_compiler.h"
#include "platform/os/keep_awake.h"
#include "platform/os/system_information.h"

namespace corvanite {

namespace {

// This is requested when a session starts. Stop and retire set kEsContinuous alone, which drops
// the other two flags.
constexpr std::uint32_t kKeepAwake = kEsContinuous | kEsSystemRequired | kEsDisplayRequired;

// Ends the previous search and waits for its monitor, then its generator; the caller holds `miner`.
void retire_session(MinerControl& control) {
  // The session is ended first, so its threads see it ended before the joins below wait on them.
  if (control.session) end_session(*control.session);
  set_thread_execution_state(kEsContinuous);
  if (control.monitor_thread) {
    // The thread is moved out and the optional cleared before joining, so control never keeps a
    // thread that was already joined.
    NamedThread monitor = std::move(*control.monitor_thread);
    control.monitor_thread.reset();
    monitor.join();
  }
  if (control.generator_thread) {
    NamedThread generator = std::move(*control.generator_thread);
    control.generator_thread.reset();
    generator.join();
  }
  // The session is dropped only after both of its threads have been joined.
  control.session.reset();
}

// Several compiled targets may share one id. The distinct count sizes both the session and the
// found channel.
std::size_t distinct_ids(const std::vector<CompiledTarget>& targets) {
  std::unordered_set<std::string_view> ids;
  for (const auto& target : targets) ids.insert(target.id);
  return ids.size();
}

}  // namespace

SessionSettings settle_session_settings(const MinerConfig& config, std::size_t logical_processors) {
  const std::size_t n = logical_processors;
  // c is at least 1, so a processor count of zero still allows one thread.
  const std::size_t c = n == 0 ? 1 : n;
  std::size_t threads;
  if (config.threads) {
    threads = static_cast<std::size_t>(std::clamp<std::uint64_t>(*config.threads, 1, c));
  } else {
    // By default some processors are left free: 8 or more keep 2, and 3 to 7 keep 1. Example: 12
    // gives 10 threads, 4 gives 3 and 2 gives 2. An explicit count is clamped to 1..c.
    std::size_t reserve = n >= 8 ? 2 : n >= 3 ? 1 : 0;
    threads = c > reserve ? c - reserve : 1;
  }
  // Batch size defaults to 4096 and is clamped to 1..32768. Power defaults to 100 and is clamped
  // to 10..100.
  auto batch = static_cast<std::size_t>(std::clamp<std::uint64_t>(config.batchSize.value_or(4096), 1, 32768));
  auto power = static_cast<std::uint8_t>(std::clamp<unsigned>(config.powerPercent.value_or(100), 10, 100));
  // An explicit interval of 50 becomes 100. No interval gives 250.
  std::uint64_t interval = config.emitIntervalMs ? std::max<std::uint64_t>(*config.emitIntervalMs, 100) : 250;
  return {threads, batch, power, interval};
}

Outcome<std::string> start_mining(AppHandle& app, AppState& state, const MinerConfig& config) {
  {
    std::lock_guard lock(state.miner.lock);
    auto& session = state.miner.control.session;
    // A session that exists but no longer runs is not an error; it is retired below.
    if (session && session->running.load()) return Outcome<std::string>::failure(kSessionAlreadyRunning);
  }
  {
    std::lock_guard lock(state.miner.lock);
    retire_session(state.miner.control);
  }
  {
    std::lock_guard lock(state.found_list->mutex);
    // Found items of the previous session are cleared before the new search begins.
    state.found_list->items.clear();
  }
  WordlistRef wordlist;
  {
    std::shared_lock lock(state.wordlist.lock);
    // The reference is copied under a shared lock, and the generator thread gets this copy.
    wordlist = state.wordlist.list;
  }
  if (!wordlist) return Outcome<std::string>::failure(kWordlistNotInitialized);

  // An explicit target list wins over the single pattern, mode and case fields.
  auto compiled = config.targets ? compile_targets(*config.targets)
                                 : compile_single_pattern(config.pattern, config.patternMode, config.caseSensitive);
  if (!compiled) return Outcome<std::string>::failure(compiled.error());
  auto targets = std::make_shared<const std::vector<CompiledTarget>>(std::move(*compiled));

  const std::size_t total = distinct_ids(*targets);
  const SessionSettings settings = settle_session_settings(config, logical_processor_count());
  auto session = std::make_shared<MinerSession>(total, settings.threads, settings.batch_size, settings.power_percent);
  // The channel capacity is the distinct target count clamped to 1..512.
  auto channel = make_found_channel(std::clamp<std::size_t>(total, 1, 512));

  auto generator = start_named_thread(
      "corvanite-generator", [sender = FoundSender(channel.sender), session, wordlist, targets]() mutable {
        run_generator_thread(std::move(sender), session, wordlist, targets);
      });
  channel.sender.release();  // the generator thread holds the first sender now
  // When the generator fails to start, nothing new has been stored, and the control block has no
  // session after the retirement above.
  if (!generator) return Outcome<std::string>::failure(generator.error());

  std::string brand;
  {
    std::lock_guard lock(state.cpu_brand.lock);
    brand = state.cpu_brand.text;
  }
  // The inputs sit behind a shared_ptr so the lambda stays copyable while the monitor moves them
  // out once.
  auto inputs = std::make_shared<MonitorInputs>(MonitorInputs{app.emitter(), std::move(channel.receiver),
                                                              std::move(brand),
                                                              std::chrono::milliseconds(settings.emit_interval_ms),
                                                              state.found_list, session});
  auto monitor = start_named_thread("corvanite-generator-monitor",
                                    [inputs]() mutable { run_miner_monitor(std::move(*inputs)); });
  // If the monitor cannot start, the session is ended and the generator detached, not joined, so
  // the call returns without waiting.
  if (!monitor) {
    end_session(*session);
    generator->detach();  // its workers see the ended session and return by themselves
    return Outcome<std::string>::failure(monitor.error());
  }

  {
    // Session and threads become visible to the other commands only here. The last error is
    // cleared and keep-awake requested in the same locked step.
    std::lock_guard lock(state.miner.lock);
    auto& control = state.miner.control;
    control.session = std::move(session);
    control.generator_thread = std::move(*generator);
    control.monitor_thread = std::move(*monitor);
    control.last_error.reset();
    set_thread_execution_state(kKeepAwake);
  }
  // The text null is the JSON answer on success.
  return std::string("null");
}

void pause_mining(AppState& state) {
  std::lock_guard lock(state.miner.lock);
  // Without a session, pause and resume do nothing.
  if (state.miner.control.session) state.miner.control.session->paused.store(true);
}

void resume_mining(AppState& state) {
  std::lock_guard lock(state.miner.lock);
  if (state.miner.control.session) state.miner.control.session->paused.store(false);
}

void stop_mining(AppState& state) {
  {
    std::lock_guard lock(state.miner.lock);
    // Stop only ends the session and leaves it in control, so stats still report it. Its threads
    // are joined by retire_session on the next start.
    if (state.miner.control.session) end_session(*state.miner.control.session);
  }
  set_thread_execution_state(kEsContinuous);
}

std::uint8_t set_mining_power(AppState& state, std::uint8_t percent) {
  // The value is clamped even without a session, and the applied value is returned: 5 gives 10,
  // 200 gives 100.
  auto applied = static_cast<std::uint8_t>(std::clamp<unsigned>(percent, 10, 100));
  std::lock_guard lock(state.miner.lock);
  if (state.miner.control.session) state.miner.control.session->power_percent.store(applied);
  return applied;
}

std::string mining_stats(AppState& state) {
  std::lock_guard lock(state.miner.lock);
  std::string brand;
  {
    // The brand lock is taken while the miner lock is held.
    std::lock_guard brand_lock(state.cpu_brand.lock);
    brand = state.cpu_brand.text;
  }
  auto& control = state.miner.control;
  // With no session, idle stats are built from the brand and the last error.
  if (!control.session) return write_mining_stats(idle_mining_stats(brand, control.last_error));
  // The system sampler is refreshed, under its own lock, only when a session needs its load.
  auto read_load = [&state] {
    std::lock_guard info_lock(state.system_info.lock);
    state.system_info.sampler.refresh();
    return state.system_info.sampler.global_load();
  };
  return write_mining_stats(build_mining_stats(*control.session, read_load, brand, control.last_error));
}

}  // namespace corvanite
