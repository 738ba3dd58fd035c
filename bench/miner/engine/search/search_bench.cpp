// Whole-search throughput: full attempts per second for 1, 2, 4 ... n workers at power 100, beside
// what the lane kernel alone would give, and the CPU share the power setting leaves.
//   build/bench/miner/engine/search/search_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <thread>

#include "miner/engine/derivation/derivation.h"
#include "miner/engine/derivation/mnemonic_wordlist.h"
#include "miner/engine/derivation/pbkdf2_lanes.h"
#include "miner/engine/search/worker_pool.h"
#include "miner/pattern/pattern_compiler.h"
#include "platform/os/system_information.h"

namespace corvanite {
namespace {

using namespace std::chrono_literals;

// Length of the measured window, which follows the one-second warm-up in run_session.
constexpr auto kRunTime = 4s;

// Built on first use and then shared by every session.
WordlistRef words() {
  static WordlistRef list = [] {
    std::vector<std::string> w;
    std::ifstream in(CORVANITE_BIP39_LIST);
    for (std::string line; std::getline(in, line);) w.push_back(line);
    return build_mnemonic_wordlist(w).list;
  }();
  return list;
}

// Compiles the one case-sensitive mask pattern used by every session. The result is dereferenced
// without a check, so a compile failure here is not handled.
TargetsRef never() {
  auto compiled = compile_single_pattern("UQ_", PatternMode::Mask, true);
  return std::make_shared<const std::vector<CompiledTarget>>(std::move(*compiled));
}

// CPU time of every thread in the process, so with n busy workers it can grow up to n times faster
// than wall time.
double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Run {
  double full_per_sec, raw_per_sec, cpu_per_wall;
};

// Starts a worker pool in its own thread and samples the attempt counters and CPU time after one
// second, then again after kRunTime. Rates are the differences divided by that wall window: 20
// more full attempts over 4 s gives 5 full/s.
Run run_session(std::size_t threads, std::uint8_t power) {
  auto session = std::make_shared<MinerSession>(1, threads, 4096, power);
  auto channel = make_found_channel(1);
  double cpu0 = process_cpu_seconds();
  auto wall0 = std::chrono::steady_clock::now();
  std::thread pool([&] { (void)run_worker_pool(session, words(), never(), std::move(channel.sender)); });
  // Skip the first second: lanes fill with long derivations before full attempts flow evenly.
  std::this_thread::sleep_for(1s);
  std::uint64_t full0 = session->full_attempts.load(), raw0 = session->raw_attempts.load();
  double cpu1 = process_cpu_seconds();
  auto wall1 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(kRunTime);
  std::uint64_t full1 = session->full_attempts.load(), raw1 = session->raw_attempts.load();
  double cpu2 = process_cpu_seconds();
  auto wall2 = std::chrono::steady_clock::now();
  // The session must be ended before join, or the pool would never return. Joining before
  // returning keeps the lambda's references to locals valid.
  end_session(*session);
  pool.join();
  (void)cpu0;
  (void)wall0;
  double wall = std::chrono::duration<double>(wall2 - wall1).count();
  return {static_cast<double>(full1 - full0) / wall, static_cast<double>(raw1 - raw0) / wall,
          (cpu2 - cpu1) / wall};
}

// What the kernel alone gives one core, turned into full attempts: each costs one 100,000-iteration
// derivation plus, on average, 256 checks of 390 iterations.
double kernel_full_per_sec() {
  // Lanes get 0xFFFFFFFF-iteration jobs, so none finishes during the single 200,000-iteration
  // advance.
  Pbkdf2Lanes lanes;
  std::uint8_t password[64] = {1};
  for (std::size_t i = 0; i < lanes.lane_count(); ++i)
    lanes.start(i, password, salt_bytes(kSeedSalt), 0xFFFFFFFFu);
  constexpr std::uint32_t kIterations = 200000;
  auto start = std::chrono::steady_clock::now();
  lanes.advance(kIterations);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double iterations_per_sec = static_cast<double>(kIterations) * static_cast<double>(lanes.lane_count()) / seconds;
  // Each full attempt costs 100,000 + 256 × 390 = 199,840 iterations. At 10,000,000 iterations/s
  // that gives about 50 full/s.
  return iterations_per_sec / (100000.0 + 256.0 * 390.0);
}

void BM_SearchFullAttempts(benchmark::State& state) {
  auto threads = static_cast<std::size_t>(state.range(0));
  Run run{};
  // Iterations(1) below makes this body run once. Each run is a complete session.
  for (auto _ : state) run = run_session(threads, 100);
  double kernel = kernel_full_per_sec();
  state.counters["full/s"] = run.full_per_sec;
  state.counters["raw/s"] = run.raw_per_sec;
  state.counters["full/s/worker"] = run.full_per_sec / static_cast<double>(threads);
  state.counters["kernel_full/s/core"] = kernel;
  // Per-worker throughput as a fraction of the single-core kernel estimate.
  state.counters["vs_kernel"] = run.full_per_sec / static_cast<double>(threads) / kernel;
}

// Powers of two below the logical processor count, then the count itself: 6 processors give 1, 2,
// 4, 6, and 1 processor gives just 1.
void thread_counts(benchmark::internal::Benchmark* b) {
  std::size_t n = logical_processor_count();
  for (std::size_t t = 1; t < n; t *= 2) b->Arg(static_cast<std::int64_t>(t));
  b->Arg(static_cast<std::int64_t>(n));
}

// Real time is used because the work happens in the pool's threads, not in the benchmark thread.
BENCHMARK(BM_SearchFullAttempts)->Apply(thread_counts)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One worker at powers 100, 50 and 10. cpu_s_per_wall_s shows how much of a core each setting
// leaves in use.
void BM_PowerShare(benchmark::State& state) {
  auto power = static_cast<std::uint8_t>(state.range(0));
  Run run{};
  for (auto _ : state) run = run_session(1, power);
  state.counters["cpu_s_per_wall_s"] = run.cpu_per_wall;
  state.counters["full/s"] = run.full_per_sec;
}

BENCHMARK(BM_PowerShare)->Arg(100)->Arg(50)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace corvanite
