#pragma once

#include <cstdint>

namespace corvanite {

// The characters one address position accepts: one bit per ASCII code, or everything.
struct PatternUnit {
  std::uint64_t low_set = 0;   // codes 0..63
  std::uint64_t high_set = 0;  // codes 64..127
  std::uint8_t any = 0;        // wildcard; both sets stay 0

  void add(unsigned char c) {
    if (c < 64) {
      low_set |= std::uint64_t{1} << c;
    } else if (c < 128) {
      high_set |= std::uint64_t{1} << (c - 64);
    }
  }
};

inline bool unit_accepts(const PatternUnit& unit, std::uint32_t c) {
  if (unit.any) return true;
  if (c < 64) return (unit.low_set >> c) & 1u;
  if (c < 128) return (unit.high_set >> (c - 64)) & 1u;
  return false;
}

}  // namespace corvanite
