#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "miner/engine/records/miner_records.h"
#include "platform/os/outcome.h"

namespace corvanite {

// Readers apply no defaults or limits: the commands do. The first problem ends the reading.
Outcome<MinerConfig> read_miner_config(const nlohmann::json& value);
Outcome<std::optional<std::vector<PatternTargetInput>>> read_pattern_target_inputs(const nlohmann::json& value);
Outcome<PatternMode> read_pattern_mode(std::string_view text);

// Single values read by the same rules, for command arguments.
Outcome<std::string> read_string_value(const nlohmann::json& value);
Outcome<std::uint64_t> read_u64_value(const nlohmann::json& value);
Outcome<std::uint8_t> read_u8_value(const nlohmann::json& value);
Outcome<std::vector<std::string>> read_string_list_value(const nlohmann::json& value);

const char* describe_miner_config();
const char* describe_pattern_target_input();

}  // namespace corvanite
