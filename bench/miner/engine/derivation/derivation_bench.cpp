// PBKDF2-HMAC-SHA512 iterations per second for each lane kernel against libcrypto in the same
// run, and derived addresses per second through the whole path. Rates count this thread's CPU
// time, and each ratio compares two measurements taken in turns. Run it on one core:
//   taskset -c 2 build/bench/miner/engine/derivation/derivation_bench
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <ctime>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "miner/engine/derivation/derivation.h"
#include "miner/engine/derivation/derivation_lanes.h"
#include "miner/engine/derivation/draw_phrase.h"
#include "miner/engine/derivation/pbkdf2_lanes.h"
#include "miner/engine/derivation/wallet_address.h"
#include "miner/engine/derivation/worker_rng.h"

namespace {

using corvanite::Pbkdf2Kernel;

// Rate of the longest run per measurement name; Google Benchmark also makes short probing runs.
struct Measured {
  double rate = 0;
  double seconds = 0;
};
std::map<std::string, Measured>& measured() {
  static std::map<std::string, Measured> m;
  return m;
}

void note_rate(const std::string& name, double per_second, double seconds) {
  Measured& m = measured()[name];
  if (seconds >= m.seconds) m = {per_second, seconds};
}

// Processor time of this thread: other processes sharing the core do not count against a run.
double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double seconds_since(double start) { return cpu_seconds() - start; }

// The kernel alone: every lane busy with a long job, advanced in 390-iteration steps as the
// basic-seed checks would be, in turns with libcrypto's PBKDF2 over as many iterations as the
// lanes did (one call, so its set-up weighs as little as it can), so that the ratio holds even
// when other work shares the machine.
void kernel_alone(benchmark::State& state, const Pbkdf2Kernel* kernel) {
  corvanite::Pbkdf2Lanes lanes(*kernel);
  std::uint8_t password[64] = {1, 2, 3};
  constexpr std::uint32_t kStep = corvanite::kBasicSeedIterations;
  for (std::size_t lane = 0; lane < lanes.lane_count(); ++lane) {
    password[0] = static_cast<std::uint8_t>(lane);
    lanes.start(lane, password, corvanite::salt_bytes(corvanite::kSeedSalt), 1U << 30);
  }
  std::uint64_t iterations = 0, lib_iterations = 0;
  double seconds = 0, lib_seconds = 0;
  unsigned char out[64];
  for (auto _ : state) {
    double t0 = cpu_seconds();
    lanes.advance(kStep);
    double t1 = cpu_seconds();
    PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password), sizeof password,
                      reinterpret_cast<const unsigned char*>("TON seed version"), 16,
                      static_cast<int>(kStep * lanes.lane_count()), EVP_sha512(), sizeof out, out);
    benchmark::DoNotOptimize(out);
    double t2 = cpu_seconds();
    seconds += t1 - t0;
    lib_seconds += t2 - t1;
    iterations += static_cast<std::uint64_t>(kStep) * lanes.lane_count();
    lib_iterations += static_cast<std::uint64_t>(kStep) * lanes.lane_count();
  }
  double rate = static_cast<double>(iterations) / seconds;
  double lib_rate = static_cast<double>(lib_iterations) / lib_seconds;
  state.counters["iter/s"] = rate;
  state.counters["libcrypto iter/s"] = lib_rate;
  state.counters["ratio"] = rate / lib_rate;
  note_rate(std::string("kernel ") + kernel->name, rate, seconds);
  note_rate(std::string("libcrypto beside ") + kernel->name, lib_rate, seconds);
}

void libcrypto_pbkdf2(benchmark::State& state) {
  unsigned char password[64] = {1, 2, 3};
  unsigned char out[64];
  constexpr int kIterations = 10000;
  std::uint64_t iterations = 0;
  double start = cpu_seconds();
  for (auto _ : state) {
    PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password), sizeof password,
                      reinterpret_cast<const unsigned char*>("TON default seed"), 16, kIterations, EVP_sha512(),
                      sizeof out, out);
    benchmark::DoNotOptimize(out);
    iterations += kIterations;
  }
  double seconds = seconds_since(start);
  double rate = static_cast<double>(iterations) / seconds;
  state.counters["iter/s"] = rate;
  note_rate("libcrypto", rate, seconds);
}

std::vector<std::string> load_words() {
  std::vector<std::string> words;
  std::ifstream in(CORVANITE_BIP39_LIST);
  for (std::string w; std::getline(in, w);) words.push_back(w);
  return words;
}

// The whole path as a search worker runs it (DerivationLanes): draw, entropy, basic-seed check,
// seed derivation for the phrases that pass, public key and address; in turns with the kernel
// alone, so both see the same machine.
void whole_path(benchmark::State& state, const Pbkdf2Kernel* kernel) {
  static const auto list = corvanite::build_mnemonic_wordlist(load_words()).list;
  if (!list) {
    state.SkipWithError("word list missing");
    return;
  }
  corvanite::WorkerScratch seed_scratch{};
  corvanite::WorkerRng rng;
  if (!corvanite::seed_worker_rng(0, seed_scratch, rng)) {
    state.SkipWithError("no system randomness");
    return;
  }
  corvanite::DerivationLanes path(*kernel, rng, *list);

  corvanite::Pbkdf2Lanes alone(*kernel);
  std::uint8_t alone_password[64] = {1};
  for (std::size_t lane = 0; lane < alone.lane_count(); ++lane) {
    alone.start(lane, alone_password, corvanite::salt_bytes(corvanite::kSeedSalt), 1U << 30);
  }
  double alone_seconds = 0, path_seconds = 0;
  std::uint64_t alone_work = 0;
  std::uint64_t raw = 0, basic = 0, full = 0;
  for (auto _ : state) {
    double t0 = cpu_seconds();
    alone.advance(corvanite::kBasicSeedIterations);
    double t1 = cpu_seconds();
    corvanite::DerivationStep step = path.step();
    double t2 = cpu_seconds();
    alone_seconds += t1 - t0;
    path_seconds += t2 - t1;
    alone_work += static_cast<std::uint64_t>(corvanite::kBasicSeedIterations) * alone.lane_count();
    raw += step.drawn;
    basic += step.passed;
    for (std::uint32_t m = step.derived; m != 0; m &= m - 1) {
      benchmark::DoNotOptimize(path.lane(static_cast<std::size_t>(__builtin_ctz(m))).address_text[0]);
      ++full;
    }
  }
  // Lane-iterations of the jobs started, less what is still left in the lanes.
  std::uint64_t work = raw * corvanite::kBasicSeedIterations + basic * corvanite::kSeedIterations;
  for (std::size_t lane = 0; lane < path.lane_count(); ++lane) work -= path.lanes().remaining(lane);
  double iterations = static_cast<double>(work);
  state.counters["addresses/s"] = static_cast<double>(full) / path_seconds;
  state.counters["raw/s"] = static_cast<double>(raw) / path_seconds;
  state.counters["iter/s"] = iterations / path_seconds;
  state.counters["kernel iter/s"] = static_cast<double>(alone_work) / alone_seconds;
  note_rate(std::string("path ") + kernel->name, iterations / path_seconds, path_seconds);
  note_rate(std::string("alone ") + kernel->name, static_cast<double>(alone_work) / alone_seconds, path_seconds);
  note_rate(std::string("addresses ") + kernel->name, static_cast<double>(full) / path_seconds, path_seconds);
}

void print_summary() {
  auto r = [](const std::string& name) { return measured()[name].rate; };
  double lib = r("libcrypto");
  std::printf("\nPBKDF2-HMAC-SHA512 per core (iterations/s)\n");
  std::printf("  %-10s %14.0f\n", "libcrypto", lib);
  for (const Pbkdf2Kernel& k : corvanite::all_pbkdf2_kernels()) {
    if (!corvanite::pbkdf2_kernel_supported(k)) continue;
    std::string name = k.name;
    double kern = r("kernel " + name);
    double path = r("path " + name);
    double alone = r("alone " + name);
    double beside = r("libcrypto beside " + name);
    std::printf("  %-10s %14.0f  %.2fx libcrypto run in turns with it (%.0f)", k.name, kern,
                beside > 0 ? kern / beside : 0.0, beside);
    if (path > 0) {
      // About 256 checks of 390 iterations and one derivation of 100,000 per address.
      double per_address = 256.0 * corvanite::kBasicSeedIterations + corvanite::kSeedIterations;
      std::printf("  | whole path %14.0f (%.1f%% of the kernel run in turns with it), %.1f addresses/s (expected %.1f)",
                  path, 100.0 * path / alone, r("addresses " + name), path / per_address);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("libcrypto_PKCS5_PBKDF2_HMAC", libcrypto_pbkdf2)->MinTime(2.0);
  for (const Pbkdf2Kernel& k : corvanite::all_pbkdf2_kernels()) {
    if (!corvanite::pbkdf2_kernel_supported(k)) continue;
    benchmark::RegisterBenchmark((std::string("kernel/") + k.name).c_str(), kernel_alone, &k)->MinTime(2.0);
  }
  for (const Pbkdf2Kernel& k : corvanite::all_pbkdf2_kernels()) {
    if (!corvanite::pbkdf2_kernel_supported(k)) continue;
    benchmark::RegisterBenchmark((std::string("whole_path/") + k.name).c_str(), whole_path, &k)->MinTime(6.0);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_summary();
  return 0;
}
