/*
 * Tests where each mode places a compiled target in a 48-character address and how unit_accepts
 * reads a unit. Addresses are "UQ" followed by 46 'A's, with text written at a chosen offset;
 * targets come from compile_single_pattern, keeping the first expansion. Prefix and Contains
 * search only after the leading two characters, Suffix is anchored to the end, and Mask matches
 * from the address's first character. The length tests find the point where each mode stops
 * matching.
 */
#include <gtest/gtest.h>

#include "miner/pattern/pattern_compiler.h"
#include "miner/pattern/target_matcher.h"

namespace corvanite {
namespace {

// A real-shaped address: "UQ", then 46 characters we place by hand.
std::string address_with(std::size_t at, std::string_view text) {
  // replace overwrites in place, so the address stays 48 characters while at plus the text length
  // is at most 48; an empty text leaves all 'A's.
  std::string address = "UQ" + std::string(46, 'A');
  address.replace(at, text.size(), text);
  return address;
}

CompiledTarget target(std::string_view pattern, PatternMode mode, bool case_sensitive = true) {
  auto compiled = compile_single_pattern(pattern, mode, case_sensitive);
  // Only the first compiled target is returned, so the patterns used here each expand to one.
  EXPECT_TRUE(compiled.ok()) << pattern;
  return std::move((*compiled)[0]);
}

TEST(TargetMatches, PlacementsOfEachMode) {
  struct Case {
    const char* pattern;
    PatternMode mode;
    bool case_sensitive;
    std::string address;
    bool matches;
  };
  // Offsets count from the start of the address: 2 is the first character after "UQ", and 45 puts
  // a three-character text at the very end.
  const Case cases[] = {
      {"abc", PatternMode::Prefix, true, address_with(2, "abc"), true},
      {"abc", PatternMode::Prefix, true, address_with(3, "abc"), false},
      {"ABC", PatternMode::Prefix, false, address_with(2, "abc"), true},
      {"aBc", PatternMode::Prefix, true, address_with(2, "abc"), false},
      {"xyz", PatternMode::Suffix, true, address_with(45, "xyz"), true},
      {"xyz", PatternMode::Suffix, true, address_with(44, "xyz"), false},
      {"xyz", PatternMode::Contains, true, address_with(20, "xyz"), true},
      {"xyz", PatternMode::Contains, true, address_with(45, "xyz"), true},
      {"xyz", PatternMode::Contains, true, address_with(2, "xyz"), true},
      {"UQ", PatternMode::Contains, true, address_with(2, "B"), false},  // the leading "UQ" is not searched
      {"UQx", PatternMode::Mask, true, address_with(2, "x"), true},
      {"*Qx", PatternMode::Mask, true, address_with(2, "x"), true},
      {"AQ", PatternMode::Mask, true, address_with(2, ""), false},
      {"U[AB]", PatternMode::Mask, true, address_with(2, ""), false},
      {"[-_]", PatternMode::Prefix, true, address_with(2, "_"), true},
  };
  for (const auto& c : cases) {
    auto t = target(c.pattern, c.mode, c.case_sensitive);
    EXPECT_EQ(target_matches(t, c.address), c.matches) << c.pattern << " " << pattern_mode_name(c.mode) << " " << c.address;
  }
}

TEST(TargetMatches, LengthLimitsOfEachMode) {
  std::string all_a = address_with(2, "");
  // 46 after "UQ" is the longest prefix or window; 47 and 48 compile but never match.
  EXPECT_TRUE(target_matches(target(std::string(46, '*'), PatternMode::Prefix), all_a));
  EXPECT_FALSE(target_matches(target(std::string(47, '*'), PatternMode::Prefix), all_a));
  EXPECT_TRUE(target_matches(target(std::string(46, '*'), PatternMode::Contains), all_a));
  EXPECT_FALSE(target_matches(target(std::string(48, '*'), PatternMode::Contains), all_a));
  // Suffix and Mask may cover all 48 characters, the leading "UQ" included.
  EXPECT_TRUE(target_matches(target(std::string(48, '*'), PatternMode::Suffix), all_a));
  EXPECT_TRUE(target_matches(target("UQ" + std::string(46, 'A'), PatternMode::Suffix), all_a));
  // Changing the second character makes the full-length suffix fail.
  EXPECT_FALSE(target_matches(target("UR" + std::string(46, 'A'), PatternMode::Suffix), all_a));
  EXPECT_TRUE(target_matches(target("UQ" + std::string(46, 'A'), PatternMode::Mask), all_a));

  // A 46-position window has one start: it behaves like the same prefix.
  std::string pattern = "B" + std::string(45, '*');
  // "B" at offset 2 matches in both modes and at offset 3 in neither, since the only window starts
  // at 2.
  for (const auto& address : {address_with(2, "B"), address_with(3, "B")}) {
    EXPECT_EQ(target_matches(target(pattern, PatternMode::Contains), address),
              target_matches(target(pattern, PatternMode::Prefix), address));
  }
}

// The probes 64 above '0' and 'A' check that a set bit is not shared with the code 64 away, and
// 128 + 'A' lies outside 0 to 127 and is rejected by a unit without the wildcard.
TEST(UnitAccepts, BitsAndHighCodes) {
  PatternUnit unit;
  unit.add('A');
  unit.add('0');
  unit.add(127);
  EXPECT_TRUE(unit_accepts(unit, 'A'));
  EXPECT_TRUE(unit_accepts(unit, '0'));
  EXPECT_TRUE(unit_accepts(unit, 127));
  EXPECT_FALSE(unit_accepts(unit, 'B'));
  EXPECT_FALSE(unit_accepts(unit, '0' + 64));
  EXPECT_FALSE(unit_accepts(unit, 'A' + 64));
  EXPECT_FALSE(unit_accepts(unit, 128 + 'A'));
}

}  // namespace
}  // namespace corvanite
