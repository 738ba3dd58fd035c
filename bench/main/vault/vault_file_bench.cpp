// One save and one open of a vault file at the work factor the program writes (19), and the peak
// resident memory of the process, which scrypt's 512 MiB dominates.
//   build/bench/main/vault/vault_file_bench

#include <benchmark/benchmark.h>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#include <process.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "main/vault/vault_file.h"
#include "main/vault/vault_key.h"

namespace corvanite::vault {
namespace {

namespace fs = std::filesystem;

// One desktop client, created now, with two store entries: 200 bytes under "session" and 20,000
// bytes under "seeds", each with no third value.
State interface_state() {
  State state;
  Client c;
  c.id = client_id(kDesktopClientName);
  c.created_at = *timestamp_from(std::chrono::system_clock::now());
  auto text = [](const std::string& s) { return SecureBytes(s.begin(), s.end()); };
  c.store.push_back({text("session"), text(std::string(200, 't')), std::nullopt});
  c.store.push_back({text("seeds"), text(std::string(20000, 's')), std::nullopt});
  state.clients.push_back(std::move(c));
  return state;
}

// The directory is named after the process id, so concurrent runs do not share a file. It is
// created if missing.
fs::path bench_path() {
#ifdef _WIN32
  const int pid = ::_getpid();
#else
  const int pid = static_cast<int>(::getpid());
#endif
  const fs::path dir = fs::temp_directory_path() / ("corvanite-vault-bench-" + std::to_string(pid));
  fs::create_directories(dir);
  return dir / "corvanite.vault";
}

// Windows reports peak working set in bytes. Linux reports ru_maxrss in kilobytes, so each is
// divided down to MiB accordingly.
void report_peak(benchmark::State& state) {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  state.counters["peak_rss_MiB"] = static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
#endif
}

void BM_SaveWorkFactor19(benchmark::State& state) {
  // The password key is derived once, outside the timed loop, so only the file write is measured.
  const auto key = hash_vault_password("benchmark passphrase");
  const State vault = interface_state();
  const fs::path path = bench_path();
  for (auto _ : state) {
    // A failed write ends the benchmark with the error text.
    if (auto error = write_vault_file(path, vault, key)) state.SkipWithError(error->c_str());
  }
  report_peak(state);
  // Removes the whole per-process directory, not just the file.
  fs::remove_all(path.parent_path());
}

void BM_OpenWorkFactor19(benchmark::State& state) {
  const auto key = hash_vault_password("benchmark passphrase");
  const fs::path path = bench_path();
  // The file is written once, untimed. Only the reads in the loop are measured.
  if (auto error = write_vault_file(path, interface_state(), key)) state.SkipWithError(error->c_str());
  for (auto _ : state) {
    auto read = read_vault_file(path, key);
    if (!read.state) state.SkipWithError(read.error.c_str());
    benchmark::DoNotOptimize(read);
  }
  report_peak(state);
  fs::remove_all(path.parent_path());
}

// A fixed five iterations each, reported in milliseconds.
BENCHMARK(BM_SaveWorkFactor19)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenWorkFactor19)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace corvanite::vault

BENCHMARK_MAIN();
