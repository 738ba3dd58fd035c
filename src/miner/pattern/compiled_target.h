/*
 * Declares a compiled search target: its id, one set of accepted characters per address position,
 * and how those positions are matched.
 */
#pragma once

#include <string>
#include <vector>

#include "miner/engine/records/miner_records.h"
#include "miner/pattern/pattern_unit.h"

namespace corvanite {

inline constexpr std::size_t kAddressLength = 48;
inline constexpr std::size_t kMaxTargets = 512;

struct CompiledTarget {
  std::string id;
  std::vector<PatternUnit> units;  // 1..48, one per pattern position
  PatternMode mode = PatternMode::Prefix;
};

}  // namespace corvanite
