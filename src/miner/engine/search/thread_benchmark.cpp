/*
 * Times the worker pool over a grid of batch sizes and thread counts. Each cell is a fresh
 * one-target session that a stopper thread ends after a fixed duration, and its counters become
 * rates in a benchmark row. The cells run one after another on the calling thread. The pool
 * returns only after every worker has left, and the stopper is joined before the counters are
 * read.
 */
#include "miner/engine/search/thread_benchmark.h"

#include <algorithm>
#include <thread>

#include "miner/engine/search/found_channel.h"
#include "miner/engine/records/record_writer.h"
#include "miner/engine/search/worker_pool.h"
#include "miner/pattern/pattern_compiler.h"
#include "platform/os/named_thread.h"

namespace corvanite {

namespace {

// Sorts, removes duplicates, then drops values outside low..high; for example {8, 1, 8, 40} within
// 1..16 gives {1, 8}.
std::vector<std::uint64_t> sorted_within(std::vector<std::uint64_t> values, std::uint64_t low, std::uint64_t high) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  std::erase_if(values, [&](std::uint64_t v) { return v < low || v > high; });
  return values;
}

}  // namespace

std::vector<std::uint64_t> benchmark_thread_list(std::size_t logical_processors) {
  std::uint64_t n = logical_processors == 0 ? 1 : logical_processors;
  // With 6 processors, {1, 2, 4, 6, 8, 12, 16, 6, 12, 6} reduces to {1, 2, 4, 6}, because 2n
  // always lies above n and is cut; 0 processors counts as 1.
  return sorted_within({1, 2, 4, 6, 8, 12, 16, n, 2 * n, n}, 1, n);
}

std::vector<std::uint64_t> benchmark_batch_list(std::optional<std::uint64_t> batch_size) {
  // An absent size becomes 4096 and any size is clamped to 1..32768 before joining the fixed list;
  // 5000 gives {1024, 4096, 5000, 8192, 16384, 32768}.
  std::uint64_t b = std::clamp<std::uint64_t>(batch_size.value_or(4096), 1, 32768);
  return sorted_within({1024, 4096, 8192, 16384, 32768, b}, 1, 32768);
}

std::chrono::seconds benchmark_duration(std::uint64_t seconds) {
  return std::chrono::seconds(std::clamp<std::uint64_t>(seconds, 1, 30));
}

void run_benchmark_stopper(SessionRef session, std::chrono::seconds duration) {
  std::this_thread::sleep_for(duration);
  end_session(*session);
  session.reset();
}

Outcome<std::string> benchmark_threads(const MinerConfig& config, std::uint64_t seconds, const WordlistRef& wordlist,
                                       std::size_t logical_processors, const Pbkdf2Kernel* kernel) {
  if (!wordlist) return Outcome<std::string>::failure("TON mnemonic wordlist is not initialized");
  auto compiled = compile_single_pattern(config.pattern, config.patternMode, config.caseSensitive);
  if (!compiled) return Outcome<std::string>::failure(compiled.error());
  auto targets = std::make_shared<const std::vector<CompiledTarget>>(std::move(*compiled));

  const auto thread_list = benchmark_thread_list(logical_processors);
  const auto batch_list = benchmark_batch_list(config.batchSize);
  const auto duration = benchmark_duration(seconds);

  std::vector<BenchmarkRow> rows;
  rows.reserve(thread_list.size() * batch_list.size());
  for (std::uint64_t batch : batch_list) {
    for (std::uint64_t threads : thread_list) {
      // One target, so a match ends the cell early through record_find; power 100 makes
      // throttle_after_batch return without resting.
      auto session = std::make_shared<MinerSession>(1, threads, batch, 100);
      auto stopper = start_named_thread("corvanite-benchmark-stopper",
                                        [session, duration] { run_benchmark_stopper(session, duration); });
      if (!stopper) return Outcome<std::string>::failure(stopper.error());
      auto channel = make_found_channel(1);
      // Blocks until every worker has ended, which happens once the stopper or a last find clears
      // running.
      auto pool = run_worker_pool(session, wordlist, targets, std::move(channel.sender), kernel);
      if (!pool) {
        // Not waiting for this cell's stopper: it ends its own session and then itself.
        stopper->detach();
        return Outcome<std::string>::failure(pool.error());
      }
      stopper->join();
      BenchmarkRow row;
      row.threads = threads;
      row.batchSize = batch;
      // The stopper has been joined, so end_session has already frozen this value.
      row.elapsedMs = std::max<std::uint64_t>(session->frozen_elapsed_ms.load(), 1);
      row.rawAttempts = session->raw_attempts.load();
      row.basicAttempts = session->basic_attempts.load();
      row.fullAttempts = session->full_attempts.load();
      // For example, 2500 ms and 50000 full attempts give 20000 attempts per second.
      double secs = std::max(static_cast<double>(row.elapsedMs) / 1000.0, 0.001);
      row.rawPerSec = static_cast<double>(row.rawAttempts) / secs;
      row.attemptsPerSec = static_cast<double>(row.fullAttempts) / secs;
      rows.push_back(row);
    }
  }
  return write_benchmark_rows(rows);
}

}  // namespace corvanite
