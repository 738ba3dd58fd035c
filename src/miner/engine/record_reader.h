#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "miner/engine/miner_records.h"
#include "miner/engine/outcome.h"

namespace corvanite {

// Readers apply no defaults or limits: the commands do. The first problem ends the reading.
Outcome<MinerConfig> read_miner_config(const nlohmann::json& value);
Outcome<std::optional<std::vector<PatternTargetInput>>> read_pattern_target_inputs(const nlohmann::json& value);
Outcome<PatternMode> read_pattern_mode(std::string_view text);

const char* describe_miner_config();
const char* describe_pattern_target_input();

}  // namespace corvanite
