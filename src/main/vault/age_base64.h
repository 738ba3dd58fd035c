#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvanite::age {

// Standard-alphabet base64 without padding, as the age header uses it.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// Strict decoding: no padding, no other characters, and the unused low bits of the last character
// must be zero, so every byte string has exactly one accepted text.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace corvanite::age
