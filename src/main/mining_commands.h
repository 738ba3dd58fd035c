#pragma once

#include <cstdint>
#include <string>

#include "main/app_handle.h"
#include "main/app_state.h"
#include "miner/engine/records/miner_records.h"
#include "platform/os/outcome.h"

namespace corvanite {

inline constexpr const char* kSessionAlreadyRunning = "A generation session is already running";
inline constexpr const char* kWordlistNotInitialized = "TON mnemonic wordlist is not initialized";

// A new session's settings from a config, the defaults and limits applied.
struct SessionSettings {
  std::size_t threads;
  std::size_t batch_size;
  std::uint8_t power_percent;
  std::uint64_t emit_interval_ms;
};
SessionSettings settle_session_settings(const MinerConfig& config, std::size_t logical_processors);

// Answers null (as JSON text) or an error text.
Outcome<std::string> start_mining(AppHandle& app, AppState& state, const MinerConfig& config);
void pause_mining(AppState& state);
void resume_mining(AppState& state);
void stop_mining(AppState& state);
std::uint8_t set_mining_power(AppState& state, std::uint8_t percent);
std::string mining_stats(AppState& state);

}  // namespace corvanite
