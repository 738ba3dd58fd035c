/*
 * Tests the pattern compiler: its exact error messages and which one wins, the length and
 * target-count limits, how ids are assigned, how lines are split and alternatives expanded, the
 * character sets of compiled units, and whitespace trimming. Most tests compile through
 * compile_targets and read each unit back with accepted_chars, which lists the ASCII codes a unit
 * accepts in ascending order, so a unit prints as a short string such as "-ACac". Within one line
 * the checks run in this order: structure, then the 512-target limit, then characters, then
 * length.
 */
#include <gtest/gtest.h>

#include "miner/engine/records/unicode_text.h"
#include "miner/pattern/pattern_compiler.h"

namespace corvanite {
namespace {

namespace e = pattern_errors;

PatternTargetInput input(std::string pattern, std::optional<std::string> id = std::nullopt,
                         PatternMode mode = PatternMode::Prefix, bool case_sensitive = true) {
  PatternTargetInput in;
  in.id = std::move(id);
  in.pattern = std::move(pattern);
  in.patternMode = mode;
  in.caseSensitive = case_sensitive;
  return in;
}

// Compiles one Prefix-mode pattern and returns its error text, or "<ok>" on success, so cases
// compare as plain strings.
std::string compile_error(std::string pattern) {
  auto result = compile_targets({input(std::move(pattern))});
  return result.ok() ? "<ok>" : result.error();
}

std::string accepted_chars(const PatternUnit& unit) {
  std::string out;
  // Only codes 0 to 127 are probed, so whether a unit accepts higher codes does not show in the
  // result.
  for (int c = 0; c < 128; ++c)
    if (unit_accepts(unit, static_cast<std::uint32_t>(c))) out.push_back(static_cast<char>(c));
  return out;
}

TEST(CompileTargets, FailureMessagesWordForWord) {
  struct Case {
    const char* pattern;
    const char* message;
  };
  // Whitespace-only patterns count as empty. A ")" or "|" outside a group, a space inside a
  // pattern, and any character outside the accepted alphabet each count as a bad character.
  const Case cases[] = {
      {"", e::kEmpty},
      {"  \n\t\r\n ", e::kEmpty},
      {"a(b|c", e::kGroupNotClosed},
      {"(a|)(b", e::kGroupNotClosed},  // structure is checked before any alternative
      {"(a(b|c))", e::kNestedGroups},
      {"()", e::kEmptyAlternative},
      {"(|a)", e::kEmptyAlternative},
      {"(a||b)", e::kEmptyAlternative},
      {"(a|)", e::kEmptyAlternative},
      {"a)b", e::kBadCharacter},
      {"a|b", e::kBadCharacter},
      {"x( a|b)", e::kBadCharacter},
      {"a b", e::kBadCharacter},
      {"a?", e::kBadCharacter},
      {"a+b", e::kBadCharacter},
      {"a=", e::kBadCharacter},
      {"a/b", e::kBadCharacter},
      {"\xc3\xa9", e::kBadCharacter},
      {"[a*]", e::kBadCharacter},
      {"[a[b]", e::kBadCharacter},
      {"[", e::kClassNotClosed},
      {"a[", e::kClassNotClosed},
      {"[ab", e::kClassNotClosed},
      {"[]", e::kClassNotClosed},
      {"( |a)", e::kEmpty},  // the blank alternative trims to nothing
  };
  for (const auto& c : cases) EXPECT_EQ(compile_error(c.pattern), c.message) << "pattern: " << c.pattern;
}

TEST(CompileTargets, LengthIsCheckedAfterCharacters) {
  // 48 units is the longest pattern accepted; a class counts as one unit, so [ab] plus 47
  // wildcards is 48 units and passes. A 61-character pattern with a bad character reports the
  // character, not the length.
  EXPECT_EQ(compile_error(std::string(48, 'a')), "<ok>");
  EXPECT_EQ(compile_error(std::string(49, 'a')), e::kTooLong);
  EXPECT_EQ(compile_error(std::string(60, 'a') + "!"), e::kBadCharacter);
  EXPECT_EQ(compile_error("[ab]" + std::string(47, '*')), "<ok>");
  EXPECT_EQ(compile_error("[ab]" + std::string(48, '*')), e::kTooLong);
}

TEST(CompileTargets, EmptyInputListFails) {
  auto result = compile_targets({});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), e::kEmpty);
}

TEST(CompileTargets, IdsFromInputOrListPosition) {
  // A missing, empty or all-whitespace id is replaced by the input's list position; any other id
  // is kept untrimmed, so " x " stays " x ".
  auto result = compile_targets({input("a", std::nullopt), input("b", ""), input("c", " \t"), input("d", " x "),
                                 input("e", "x")});
  ASSERT_TRUE(result.ok()) << result.error();
  std::vector<std::string> ids;
  for (const auto& t : *result) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"0", "1", "2", " x ", "x"}));
}

TEST(CompileTargets, LinesAndExpansionsKeepOrderIdAndMode) {
  // Lines split on \n and \r\n, blank lines are dropped and each line is trimmed. Each group then
  // multiplies a line into one target per combination, with the earliest group varying slowest:
  // x(c|d)y(e|f) gives xcye, xcyf, xdye, xdyf.
  auto result = compile_targets({input("ab\r\n\r\n  x(c|d)y(e|f) \ncc\n", "t", PatternMode::Suffix)});
  ASSERT_TRUE(result.ok()) << result.error();
  std::vector<std::string> texts;
  for (const auto& t : *result) {
    EXPECT_EQ(t.id, "t");
    EXPECT_EQ(t.mode, PatternMode::Suffix);
    std::string text;
    for (const auto& u : t.units) text += accepted_chars(u);
    texts.push_back(text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"ab", "xcye", "xcyf", "xdye", "xdyf", "cc"}));
}

TEST(CompileTargets, ExpansionsAreTrimmed) {
  auto result = compile_targets({input("( a | b )")});
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_EQ(result->size(), 2u);
  EXPECT_EQ((*result)[0].units.size(), 1u);
  EXPECT_EQ(accepted_chars((*result)[0].units[0]), "a");
  EXPECT_EQ(accepted_chars((*result)[1].units[0]), "b");
}

TEST(CompileTargets, UnitSetsFollowTheCaseRule) {
  struct Case {
    const char* pattern;
    bool case_sensitive;
    std::vector<std::string> sets;
  };
  // Case-insensitive letters accept both cases, while digits, '_' and '-' stay as they are. Inside
  // a class '-' is a literal, not a range, so [a-c] accepts only '-', 'a' and 'c'.
  const Case cases[] = {
      {"aB", true, {"a", "B"}},
      {"aB", false, {"Aa", "Bb"}},
      {"0_-", false, {"0", "_", "-"}},
      {"[a-c]", true, {"-ac"}},
      {"[a-c]", false, {"-ACac"}},
      {"[zZ9]", true, {"9Zz"}},
  };
  for (const auto& c : cases) {
    auto result = compile_targets({input(c.pattern, std::nullopt, PatternMode::Mask, c.case_sensitive)});
    ASSERT_TRUE(result.ok()) << c.pattern;
    std::vector<std::string> sets;
    for (const auto& u : (*result)[0].units) sets.push_back(accepted_chars(u));
    EXPECT_EQ(sets, c.sets) << c.pattern;
  }
  // The wildcard sets the any flag, leaves both bit sets empty and accepts codes above 127, such
  // as 200.
  auto wildcard = compile_targets({input("*")});
  ASSERT_TRUE(wildcard.ok());
  const auto& unit = (*wildcard)[0].units[0];
  EXPECT_TRUE(unit.any);
  EXPECT_EQ(unit.low_set, 0u);
  EXPECT_EQ(unit.high_set, 0u);
  EXPECT_TRUE(unit_accepts(unit, 200));
}

TEST(CompileTargets, OnlyTheUrlSafeBase64AlphabetIsAccepted) {
  std::string alphabet;
  // Each single byte from 1 to 255 is compiled on its own; the accepted ones, collected in byte
  // order, are '*' and the URL-safe Base64 alphabet.
  for (int c = 1; c < 256; ++c) {
    std::string pattern(1, static_cast<char>(c));
    auto result = compile_targets({input(pattern)});
    if (result.ok()) alphabet.push_back(static_cast<char>(c));
  }
  EXPECT_EQ(alphabet, "*-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
}

std::string groups(int n) {
  std::string line;
  for (int i = 0; i < n; ++i) line += "(a|b)";
  return line;
}

TEST(CompileTargets, AtMost512TargetsAndNeverBuildsMore) {
  // Nine two-way groups give 2^9 = 512 targets, exactly the limit; ten would give 1024.
  auto nine = compile_targets({input(groups(9))});
  ASSERT_TRUE(nine.ok()) << nine.error();
  EXPECT_EQ(nine->size(), 512u);
  EXPECT_EQ(compile_error(groups(10)), e::kTooManyAlternatives);
  EXPECT_EQ(compile_error(groups(20)), e::kTooManyAlternatives);
  // Would be 2^40 expansions if built: answered at once.
  EXPECT_EQ(compile_error(groups(40)), e::kTooManyAlternatives);

  // The limit counts targets from earlier lines and inputs.
  auto full = compile_targets({input(groups(9)), input("c")});
  // 512 targets from the first input plus one from the second makes 513.
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error(), e::kTooManyAlternatives);
  std::string lines;
  // 512 one-unit lines meet the limit, and a 513th line goes over it.
  for (int i = 0; i < 512; ++i) lines += "a\n";
  auto many_lines = compile_targets({input(lines)});
  ASSERT_TRUE(many_lines.ok());
  EXPECT_EQ(many_lines->size(), 512u);
  EXPECT_EQ(compile_error(lines + "b"), e::kTooManyAlternatives);
}

TEST(CompileTargets, FirstErrorInListOrderWins) {
  // The second input's first line fails on its space before its unclosed group or the third
  // input's unclosed class is reached.
  auto result = compile_targets({input("ok"), input("a b\n(x"), input("[")});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), e::kBadCharacter);
  // Within one line the structure error precedes the limit; the limit precedes the characters.
  EXPECT_EQ(compile_error(groups(10) + "("), e::kGroupNotClosed);
  EXPECT_EQ(compile_error(groups(10) + "!"), e::kTooManyAlternatives);
}

TEST(CompileSinglePattern, UsesDefaultId) {
  // With several lines, every target carries the id "default" and the given mode.
  auto result = compile_single_pattern("ab\ncd", PatternMode::Contains, false);
  ASSERT_TRUE(result.ok());
  ASSERT_EQ(result->size(), 2u);
  for (const auto& t : *result) {
    EXPECT_EQ(t.id, "default");
    EXPECT_EQ(t.mode, PatternMode::Contains);
  }
}

TEST(ExpandAlternatives, CombinationOrder) {
  // Expansion alone does not validate: text with no well-formed group comes back unchanged, "|"
  // and ")" included.
  auto result = expand_alternatives("x(a|b)y(c|d)");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, (std::vector<std::string>{"xayc", "xayd", "xbyc", "xbyd"}));
  auto plain = expand_alternatives("abc|)");
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(*plain, (std::vector<std::string>{"abc|)"}));
  auto three = expand_alternatives("(a|bb|c)");
  ASSERT_TRUE(three.ok());
  EXPECT_EQ(*three, (std::vector<std::string>{"a", "bb", "c"}));
}

TEST(TrimUnicodeWhitespace, TrimsUnicodeBlanksButNotOtherCharacters) {
  // Blanks spanning several bytes are removed from both ends; a byte or character that is not a
  // blank stops the trim at that end.
  EXPECT_EQ(trim_unicode_whitespace("\xe3\x80\x80 ab\xc2\xa0"), "ab");  // ideographic space, no-break space
  EXPECT_EQ(trim_unicode_whitespace("\xe2\x80\x83x\xe2\x80\xa8"), "x");  // em space, line separator
  EXPECT_EQ(trim_unicode_whitespace("\xc3\xa9"), "\xc3\xa9");
  EXPECT_EQ(trim_unicode_whitespace("\xff a"), "\xff a");
  EXPECT_EQ(trim_unicode_whitespace(""), "");
}

}  // namespace
}  // namespace corvanite
