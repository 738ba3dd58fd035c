#pragma once

#include <chrono>
#include <cstdint>

#include "miner/engine/search/miner_session.h"

namespace corvanite {

// Milliseconds to rest after `busy_ms` of computing so that computing is `power_percent` of the
// total; 0 means no rest.
std::uint64_t throttle_rest_ms(std::uint64_t busy_ms, std::uint8_t power_percent);

// Rests as throttle_rest_ms asks, in slices of at most 10 ms, returning early when the session
// ends, stops or is paused.
void throttle_after_batch(MinerSession& session, std::chrono::nanoseconds busy);

}  // namespace corvanite
