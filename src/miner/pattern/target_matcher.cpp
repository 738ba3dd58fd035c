/*
 * Checks a generated address against one compiled target by testing the target's units against the
 * address characters at offsets chosen by its mode.
 */
#include "miner/pattern/target_matcher.h"

namespace corvanite {

namespace {

inline bool units_accept_at(const PatternUnit* units, std::size_t count, const char* chars) {
  for (std::size_t i = 0; i < count; ++i)
    if (!unit_accepts(units[i], static_cast<unsigned char>(chars[i]))) return false;
  return true;
}

}  // namespace

bool target_matches(const CompiledTarget& target, std::string_view address) {
  const std::size_t count = target.units.size();
  if (address.size() != kAddressLength) return false;
  const PatternUnit* units = target.units.data();
  const char* chars = address.data();
  switch (target.mode) {
    case PatternMode::Prefix:
      // Prefix and Contains skip the first two address characters, so at most 46 units fit. Prefix
      // compares address positions 2 to 2+count-1.
      return count <= 46 && units_accept_at(units, count, chars + 2);
    case PatternMode::Suffix:
      return count <= 48 && units_accept_at(units, count, chars + kAddressLength - count);
    case PatternMode::Contains:
      if (count > 46) return false;
      // Contains tries every start from 2 to 48-count; for example, 3 units try starts 2 to 45.
      for (std::size_t start = 2; start + count <= kAddressLength; ++start)
        if (units_accept_at(units, count, chars + start)) return true;
      return false;
    case PatternMode::Mask:
      // Mask compares from position 0, so it can cover the whole address.
      return count <= 48 && units_accept_at(units, count, chars);
  }
  return false;
}

}  // namespace corvanite
