// PBKDF2-HMAC-SHA512 iterations per second for each lane kernel against libcrypto in the same
// run, and derived addresses per second through the whole path. Run it on one core:
//   taskset -c 2 build/bench/derivation/derivation_bench
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "miner/engine/derivation.h"
#include "miner/engine/draw_phrase.h"
#include "miner/engine/pbkdf2_lanes.h"
#include "miner/engine/wallet_address.h"
#include "miner/engine/worker_rng.h"

namespace {

using corvanite::Pbkdf2Kernel;
using Clock = std::chrono::steady_clock;

// Best rate seen per measurement name; Google Benchmark calls each function several times.
std::map<std::string, double>& rates() {
  // A function-local static keeps one map alive across every registered benchmark, so
  // print_summary can still read all results after RunSpecifiedBenchmarks has returned.
  static std::map<std::string, double> r;
  return r;
}

void note_rate(const std::string& name, double per_second) {
  // operator[] inserts 0.0 for a name seen for the first time, so the first positive rate always
  // replaces it. Later calls can only raise the stored value.
  double& r = rates()[name];
  if (per_second > r) r = per_second;
}

// Measures steady_clock wall time rather than CPU time, so anything else running on the core
// lowers the rate.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The kernel alone: every lane busy with a long job, advanced in 390-iteration steps as the
// basic-seed checks would be.
void kernel_alone(benchmark::State& state, const Pbkdf2Kernel* kernel) {
  // Every lane starts idle. The loop below fills each idle lane with a 1<<30-iteration job, which
  // is far more than any run advances, so after the first pass no lane is idle again.
  corvanite::Pbkdf2Lanes lanes(*kernel);
  std::uint8_t password[64] = {1, 2, 3};
  constexpr std::uint32_t kStep = corvanite::kBasicSeedIterations;
  std::uint64_t iterations = 0;
  auto start = Clock::now();
  for (auto _ : state) {
    for (std::size_t lane = 0; lane < lanes.lane_count(); ++lane) {
      if (lanes.idle_mask() & (1U << lane)) {
        // Putting the lane index in the first byte gives each lane a different password.
        password[0] = static_cast<std::uint8_t>(lane);
        lanes.start(lane, password, corvanite::salt_bytes(corvanite::kSeedSalt), 1U << 30);
      }
    }
    // Each step counts as kStep iterations for every lane. Idle lanes are refilled before the
    // step, so none of the counted work is empty.
    lanes.advance(kStep);
    iterations += static_cast<std::uint64_t>(kStep) * lanes.lane_count();
  }
  // The clock starts before the first iteration, so loop overhead and the first refill are
  // included in the rate.
  double rate = static_cast<double>(iterations) / seconds_since(start);
  state.counters["iter/s"] = rate;
  note_rate(std::string("kernel ") + kernel->name, rate);
}

// Baseline: a single libcrypto PBKDF2 call of 10,000 iterations per benchmark iteration, with a
// 16-byte salt, a 64-byte password and a 64-byte output.
void libcrypto_pbkdf2(benchmark::State& state) {
  unsigned char password[64] = {1, 2, 3};
  unsigned char out[64];
  constexpr int kIterations = 10000;
  std::uint64_t iterations = 0;
  auto start = Clock::now();
  for (auto _ : state) {
    PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password), sizeof password,
                      reinterpret_cast<const unsigned char*>("TON default seed"), 16, kIterations, EVP_sha512(),
                      sizeof out, out);
    // Without this, the call's result would be unused and could be optimised away.
    benchmark::DoNotOptimize(out);
    iterations += kIterations;
  }
  double rate = static_cast<double>(iterations) / seconds_since(start);
  state.counters["iter/s"] = rate;
  note_rate("libcrypto", rate);
}

// Reads one word per line from the path given at build time. If the file cannot be opened, the
// result is empty.
std::vector<std::string> load_words() {
  std::vector<std::string> words;
  std::ifstream in(CORVANITE_BIP39_LIST);
  for (std::string w; std::getline(in, w);) words.push_back(w);
  return words;
}

// The whole path on one lane set: draw, entropy, basic-seed check, seed derivation for the phrases
// that pass, public key and address, each lane refilled the moment its job ends.
void whole_path(benchmark::State& state, const Pbkdf2Kernel* kernel) {
  // Static, so the word list is built once and shared by every whole_path run. Its list can be
  // null, which is checked next.
  static const auto list = corvanite::build_mnemonic_wordlist(load_words()).list;
  if (!list) {
    state.SkipWithError("word list missing");
    return;
  }
  corvanite::Pbkdf2Lanes lanes(*kernel);
  // Each lane has its own scratch (phrase, entropy, KDF output, keys, address). It is zeroed here
  // and zeroized before returning.
  corvanite::WorkerScratch scratch[corvanite::kPbkdf2MaxLanes] = {};
  bool deriving[corvanite::kPbkdf2MaxLanes] = {};
  corvanite::WorkerRng rng;
  // Lane 0's scratch is used while seeding. A false result means no system randomness was
  // available, and the run is skipped.
  if (!corvanite::seed_worker_rng(0, scratch[0], rng)) {
    state.SkipWithError("no system randomness");
    return;
  }
  std::uint64_t raw = 0, full = 0;
  // Starts the basic-seed check for a lane. Draws are retried until one succeeds, and each success
  // counts as one raw attempt. Clearing deriving marks the lane as being in the check stage.
  auto start_check = [&](std::size_t lane) {
    corvanite::WorkerScratch& s = scratch[lane];
    while (corvanite::draw_phrase(rng, *list, s) != corvanite::DrawResult::drawn) {
    }
    ++raw;
    corvanite::derive_entropy({s.phrase, s.phrase_len}, s.entropy);
    lanes.start(lane, s.entropy, corvanite::salt_bytes(corvanite::kBasicSeedSalt), corvanite::kBasicSeedIterations);
    deriving[lane] = false;
  };
  // All lanes are filled before the timer starts, so the first advance has work in every lane.
  for (std::size_t lane = 0; lane < lanes.lane_count(); ++lane) start_check(lane);

  auto start = Clock::now();
  for (auto _ : state) {
    // advance() with no argument returns a bit mask of the lanes whose jobs ended.
    std::uint32_t done = lanes.advance();
    for (std::size_t lane = 0; lane < lanes.lane_count(); ++lane) {
      if ((done & (1U << lane)) == 0) continue;
      corvanite::WorkerScratch& s = scratch[lane];
      lanes.finish(lane, s.kdf_output);
      // A passed check restarts the same lane on the same entropy with the seed salt and
      // kSeedIterations, and the loop moves on. A failed check falls through to start_check.
      if (!deriving[lane] && corvanite::basic_seed_output_passes(s.kdf_output)) {
        lanes.start(lane, s.entropy, corvanite::salt_bytes(corvanite::kSeedSalt), corvanite::kSeedIterations);
        deriving[lane] = true;
        continue;
      }
      if (deriving[lane]) {
        // Only the first 32 of the 64 output bytes become the secret seed. From it come the public
        // key and then the address text.
        std::memcpy(s.secret_seed, s.kdf_output, 32);
        corvanite::derive_public_key(s.secret_seed, s.public_key);
        corvanite::derive_wallet_address(s.public_key, s.address_text);
        benchmark::DoNotOptimize(s.address_text);
        ++full;
      }
      // Both a failed check and a finished derivation refill the lane with a new phrase, so no
      // lane waits for the others.
      start_check(lane);
    }
  }
  // raw counts checks that were started, including any still running when the loop ends. So the
  // iteration total slightly overstates finished work.
  double elapsed = seconds_since(start);
  // Work the jobs stand for: each drawn phrase is one check, each address one derivation.
  double iterations = static_cast<double>(raw) * corvanite::kBasicSeedIterations +
                      static_cast<double>(full) * corvanite::kSeedIterations;
  state.counters["addresses/s"] = static_cast<double>(full) / elapsed;
  state.counters["raw/s"] = static_cast<double>(raw) / elapsed;
  state.counters["iter/s"] = iterations / elapsed;
  note_rate(std::string("path ") + kernel->name, iterations / elapsed);
  note_rate(std::string("addresses ") + kernel->name, static_cast<double>(full) / elapsed);
  // The scratch held phrases, entropy and secret seeds, so it is wiped before the stack frame goes
  // away.
  for (auto& s : scratch) corvanite::zeroize_worker_scratch(s);
}

// Missing names read as 0 through operator[]. The libcrypto ratio is guarded against lib being 0,
// and the whole-path column is printed only for kernels whose whole_path ran.
void print_summary() {
  auto& r = rates();
  double lib = r["libcrypto"];
  std::printf("\nPBKDF2-HMAC-SHA512 per core (iterations/s)\n");
  std::printf("  %-10s %14.0f\n", "libcrypto", lib);
  for (const Pbkdf2Kernel& k : corvanite::all_pbkdf2_kernels()) {
    if (!corvanite::pbkdf2_kernel_supported(k)) continue;
    std::string name = k.name;
    double kern = r["kernel " + name];
    double path = r["path " + name];
    std::printf("  %-10s %14.0f  %.2fx libcrypto", k.name, kern, lib > 0 ? kern / lib : 0.0);
    if (path > 0) {
      std::printf("  | whole path %14.0f (%.1f%% of the kernel), %.1f addresses/s", path, 100.0 * path / kern,
                  r["addresses " + name]);
    }
    std::printf("\n");
  }
}

}  // namespace

// libcrypto is registered first, then each supported kernel alone (2 s minimum), then each
// supported kernel's whole path (6 s minimum). Unsupported kernels are never registered.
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
  // Unknown command-line arguments end the program with status 1 before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Printed after Shutdown, from the best rates that note_rate kept.
  print_summary();
  return 0;
}
