#pragma once

// Entry points of the kernel sources; only pbkdf2_lanes.cpp calls them, after checking the CPU.

#include <cstddef>
#include <cstdint>

#include "miner/engine/pbkdf2_lane_state.h"

namespace corvanite {

inline constexpr std::size_t kPbkdf2PortableLanes = 2;

namespace detail {
void pbkdf2_advance_portable(Pbkdf2LaneState& state, std::uint32_t iterations) noexcept;
void pbkdf2_advance_avx2(Pbkdf2LaneState& state, std::uint32_t iterations) noexcept;
void pbkdf2_advance_avx512(Pbkdf2LaneState& state, std::uint32_t iterations) noexcept;
}  // namespace detail

}  // namespace corvanite
