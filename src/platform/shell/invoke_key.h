#pragma once

#include <string>
#include <string_view>

namespace corvanite::platform {

// A fresh per-launch invocation key: 32 bytes from the system's generator as 64 hex digits.
// Throws when the system yields no randomness: a guessable key would open every command.
std::string make_invoke_key();

// Compares in time independent of where the texts differ.
bool invoke_key_equals(std::string_view expected, std::string_view given);

}  // namespace corvanite::platform
