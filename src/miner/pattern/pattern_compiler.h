#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "miner/engine/records/miner_records.h"
#include "platform/os/outcome.h"
#include "miner/pattern/compiled_target.h"

namespace corvanite {

// Compiles every input in order; the first error ends the whole compile.
Outcome<std::vector<CompiledTarget>> compile_targets(const std::vector<PatternTargetInput>& inputs);

// One input with the id "default".
Outcome<std::vector<CompiledTarget>> compile_single_pattern(std::string_view pattern, PatternMode mode,
                                                            bool case_sensitive);

// Expands the (a|b) groups of one trimmed line. Fails before building anything when the line would
// give more than max_expansions patterns, so user input cannot blow up memory.
Outcome<std::vector<std::string>> expand_alternatives(std::string_view line, std::size_t max_expansions = kMaxTargets);

// Parses one expansion into its positions.
Outcome<std::vector<PatternUnit>> parse_pattern_units(std::string_view expansion, bool case_sensitive);

namespace pattern_errors {
inline constexpr const char* kEmpty = "Pattern is empty";
inline constexpr const char* kGroupNotClosed = "Pattern alternative group is not closed";
inline constexpr const char* kNestedGroups = "Nested alternative groups are not supported";
inline constexpr const char* kEmptyAlternative = "Pattern alternative group contains an empty value";
inline constexpr const char* kBadCharacter = "Pattern contains a character that cannot appear in a TON address";
inline constexpr const char* kClassNotClosed = "Pattern group is not closed or empty";
inline constexpr const char* kTooLong = "Pattern is longer than a TON user-friendly address";
inline constexpr const char* kTooManyAlternatives = "Pattern group contains too many alternatives";
}  // namespace pattern_errors

}  // namespace corvanite
