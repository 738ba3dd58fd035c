#pragma once

#include <cstdint>
#include <span>

namespace corvanite {

// Fills `out` from the operating system's preferred random generator. Answers false when the
// system yields nothing; `out` is then left zeroed, never half-filled with a guess.
bool fill_system_random(std::span<std::uint8_t> out) noexcept;

// Seam for tests that must see a failing or deterministic random source.
using RandomSource = bool (*)(std::span<std::uint8_t> out) noexcept;

}  // namespace corvanite
