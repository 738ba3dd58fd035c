#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvanite {

// Placement of a pattern in the 48-character address; stored in one byte on purpose.
enum class PatternMode : std::uint8_t {
  Prefix = 0,    // right after the leading "UQ"
  Suffix = 1,    // at the end of the address
  Contains = 2,  // anywhere after the leading "UQ"
  Mask = 3,      // position by position from the first character
};

const char* pattern_mode_name(PatternMode mode);

struct PatternTargetInput {
  std::optional<std::string> id;
  std::string pattern;
  PatternMode patternMode = PatternMode::Prefix;
  bool caseSensitive = false;
};

struct MinerConfig {
  std::string pattern;
  PatternMode patternMode = PatternMode::Prefix;
  bool caseSensitive = false;
  std::optional<std::vector<PatternTargetInput>> targets;
  std::optional<std::uint64_t> threads;
  std::optional<std::uint64_t> batchSize;
  std::optional<std::uint8_t> powerPercent;
  std::optional<std::uint64_t> emitIntervalMs;
};

struct MiningStats {
  bool running = false;
  bool paused = false;
  std::uint64_t rawAttempts = 0;
  std::uint64_t basicAttempts = 0;
  std::uint64_t fullAttempts = 0;
  double rawPerSec = 0.0;
  double attemptsPerSec = 0.0;
  std::uint64_t elapsedMs = 0;
  std::uint64_t threads = 0;
  std::uint64_t batchSize = 0;
  std::uint8_t powerPercent = 0;
  std::optional<float> cpuUsage;
  std::string cpuBrand;
  // Nothing sets it, but the interface reads the key, so it stays on the wire.
  std::optional<std::string> lastError;
};

inline constexpr std::uint32_t kWalletIdV5R1 = 2147483409u;

// Holds a seed phrase: not copyable by accident, and wiped when it goes.
struct FoundAddress {
  FoundAddress() = default;
  FoundAddress(const FoundAddress&) = delete;
  FoundAddress& operator=(const FoundAddress&) = delete;
  FoundAddress(FoundAddress&& other) noexcept;
  FoundAddress& operator=(FoundAddress&& other) noexcept;
  ~FoundAddress();

  std::string address;
  std::vector<std::string> mnemonic;
  std::optional<std::string> targetId;
  std::uint64_t foundTargets = 0;
  std::uint64_t totalTargets = 0;
  std::uint64_t attempts = 0;
  std::uint64_t rawAttempts = 0;
  std::uint64_t elapsedMs = 0;
  std::uint64_t workerId = 0;
  std::uint32_t walletId = kWalletIdV5R1;
};

struct BenchmarkRow {
  std::uint64_t threads = 0;
  std::uint64_t batchSize = 0;
  std::uint64_t rawAttempts = 0;
  std::uint64_t basicAttempts = 0;
  std::uint64_t fullAttempts = 0;
  double rawPerSec = 0.0;
  double attemptsPerSec = 0.0;
  std::uint64_t elapsedMs = 0;
};

// Deep copy: the record holds a mnemonic, so copies are made only on purpose.
FoundAddress clone_found_address(const FoundAddress& found);

}  // namespace corvanite
