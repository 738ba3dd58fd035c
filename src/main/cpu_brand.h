#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace corvanite {

// The CPU brand text of the set-up, the first non-empty of: the system's brand of the first CPU
// (unchanged, not trimmed), PROCESSOR_IDENTIFIER when set and valid UTF-8 (not trimmed), and
// "<logical processors> logical CPUs".
std::string pick_cpu_brand(const std::string& system_brand, const std::optional<std::string>& processor_identifier,
                           std::size_t logical_processors);

// PROCESSOR_IDENTIFIER from the environment; nothing when unset or not valid UTF-8.
std::optional<std::string> processor_identifier_from_environment();

}  // namespace corvanite
