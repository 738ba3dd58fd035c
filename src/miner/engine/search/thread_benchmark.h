#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "miner/engine/records/miner_records.h"
#include "miner/engine/search/miner_session.h"
#include "platform/os/outcome.h"
#include "miner/engine/search/search_worker.h"

namespace corvanite {

// Worker counts to try: 1, 2, 4, 6, 8, 12, 16 and n, up to n logical processors.
std::vector<std::uint64_t> benchmark_thread_list(std::size_t logical_processors);
// Batch sizes to try: 1024 .. 32768 and the configured size (absent: 4096; 0 counts as 1).
std::vector<std::uint64_t> benchmark_batch_list(std::optional<std::uint64_t> batch_size);
// Cell duration: 1 to 30 seconds.
std::chrono::seconds benchmark_duration(std::uint64_t seconds);

// Sleeps, then ends the session as end_session does.
void run_benchmark_stopper(SessionRef session, std::chrono::seconds duration);

// Runs the grid, one cell at a time, on the calling thread; answers the rows' JSON text.
Outcome<std::string> benchmark_threads(const MinerConfig& config, std::uint64_t seconds, const WordlistRef& wordlist,
                                       std::size_t logical_processors, const Pbkdf2Kernel* kernel = nullptr);

}  // namespace corvanite
