/*
 * Turns user pattern text into compiled targets. compile_targets splits each input's pattern into
 * lines and trims them, expands each line's (a|b) groups with expand_alternatives, and parses
 * every expansion into per-position units with parse_pattern_units. Each expansion becomes one
 * target that shares its input's id and mode. The budget given to each expansion is what is left
 * of kMaxTargets, so the total over all inputs stays within that bound. The first failure ends the
 * whole compile with its error text.
 */
#include "miner/pattern/pattern_compiler.h"

#include <cstdint>

#include "miner/engine/records/unicode_text.h"

namespace corvanite {

namespace errors = pattern_errors;

namespace {

using Targets = std::vector<CompiledTarget>;

// One (…) group of a line: the positions of its brackets in the line and, once split on '|', views
// of its alternatives that point into the line.
struct Group {
  std::size_t open;   // index of "("
  std::size_t close;  // index of ")"
  std::vector<std::string_view> alternatives;
};

// Characters allowed in a pattern position or class: ASCII digits, letters, '_' and '-'.
bool is_plain_character(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
}

// When case-insensitive, a letter also adds its other case, so 'a' accepts 'a' and 'A'; digits,
// '_' and '-' add only themselves.
void add_character(PatternUnit& unit, unsigned char c, bool case_sensitive) {
  unit.add(c);
  if (!case_sensitive) {
    if (c >= 'a' && c <= 'z') unit.add(static_cast<unsigned char>(c - 'a' + 'A'));
    if (c >= 'A' && c <= 'Z') unit.add(static_cast<unsigned char>(c - 'A' + 'a'));
  }
}

}  // namespace

Outcome<std::vector<std::string>> expand_alternatives(std::string_view line, std::size_t max_expansions) {
  using Result = Outcome<std::vector<std::string>>;
  // Structure first, over every group of the line, so a structural error wins over an empty value.
  std::vector<Group> groups;
  // Groups are found left to right. A '(' between a group's brackets counts as nesting, so
  // "a(b(c)d)" fails, and a '(' with no later ')' is unclosed. A ')' with no '(' before it stays
  // in the text.
  for (std::size_t search = 0;;) {
    std::size_t open = line.find('(', search);
    if (open == std::string_view::npos) break;
    std::size_t close = line.find(')', open + 1);
    if (close == std::string_view::npos) return Result::failure(errors::kGroupNotClosed);
    if (line.substr(open + 1, close - open - 1).find('(') != std::string_view::npos)
      return Result::failure(errors::kNestedGroups);
    groups.push_back(Group{open, close, {}});
    search = close + 1;
  }
  if (groups.empty()) {
    // A line without groups is its own single expansion, unless the budget is used up; the budget
    // reaches 0 once kMaxTargets targets exist.
    if (max_expansions == 0) return Result::failure(errors::kTooManyAlternatives);
    return std::vector<std::string>{std::string(line)};
  }

  for (auto& group : groups) {
    std::string_view body = line.substr(group.open + 1, group.close - group.open - 1);
    // Splits on every '|', so "(a||b)", "(|a)" and "()" each yield an empty alternative and fail.
    for (std::size_t from = 0;;) {
      std::size_t bar = body.find('|', from);
      std::string_view alternative = body.substr(from, bar == std::string_view::npos ? bar : bar - from);
      if (alternative.empty()) return Result::failure(errors::kEmptyAlternative);
      group.alternatives.push_back(alternative);
      if (bar == std::string_view::npos) break;
      from = bar + 1;
    }
  }

  // The count is the product of the group sizes, e.g. "(a|b)(c|d|e)" gives 6. It is checked after
  // each factor, so nothing is built past the budget.
  std::size_t total = 1;
  for (const auto& group : groups) {
    total *= group.alternatives.size();  // cannot overflow: checked against a small bound each step
    if (total > max_expansions) return Result::failure(errors::kTooManyAlternatives);
  }

  // Odometer over the groups: the last group varies fastest.
  std::vector<std::size_t> choice(groups.size(), 0);
  std::vector<std::string> expansions;
  expansions.reserve(total);
  // Each pass copies the text between groups plus each group's current choice; "x(a|b)(c|d)"
  // yields xac, xad, xbc, xbd in that order.
  for (std::size_t n = 0; n < total; ++n) {
    std::string text;
    std::size_t copied = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      text.append(line.substr(copied, groups[g].open - copied));
      text.append(groups[g].alternatives[choice[g]]);
      copied = groups[g].close + 1;
    }
    text.append(line.substr(copied));
    expansions.push_back(std::move(text));
    // Steps from the last group; a group that wraps resets to 0 and carries into the one before
    // it.
    for (std::size_t g = groups.size(); g-- > 0;) {
      if (++choice[g] < groups[g].alternatives.size()) break;
      choice[g] = 0;
    }
  }
  return expansions;
}

Outcome<std::vector<PatternUnit>> parse_pattern_units(std::string_view expansion, bool case_sensitive) {
  using Result = Outcome<std::vector<PatternUnit>>;
  if (expansion.empty()) return Result::failure(errors::kEmpty);
  std::vector<PatternUnit> units;
  // Each unit takes at least one character, so size() bounds the count; longer inputs reserve 49
  // slots.
  units.reserve(expansion.size() < kAddressLength ? expansion.size() : kAddressLength + 1);
  for (std::size_t i = 0; i < expansion.size(); ++i) {
    auto c = static_cast<unsigned char>(expansion[i]);
    PatternUnit unit;
    // '*' accepts any character at this position.
    if (c == '*') {
      unit.any = 1;
    } else if (is_plain_character(c)) {
      add_character(unit, c, case_sensitive);
    } else if (c == '[') {
      std::size_t j = i + 1;
      for (; j < expansion.size() && expansion[j] != ']'; ++j) {
        auto member = static_cast<unsigned char>(expansion[j]);
        if (!is_plain_character(member)) return Result::failure(errors::kBadCharacter);
        add_character(unit, member, case_sensitive);
      }
      // Both a missing ']' and an empty "[]" fail. On success i moves to the ']', so parsing
      // resumes after it.
      if (j >= expansion.size() || j == i + 1) return Result::failure(errors::kClassNotClosed);
      i = j;
    } else {
      return Result::failure(errors::kBadCharacter);
    }
    units.push_back(unit);
  }
  // Length is judged last, so a bad character anywhere is what the user hears about.
  if (units.size() > kAddressLength) return Result::failure(errors::kTooLong);
  return units;
}

Outcome<Targets> compile_targets(const std::vector<PatternTargetInput>& inputs) {
  if (inputs.empty()) return Outcome<Targets>::failure(errors::kEmpty);
  Targets targets;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const auto& input = inputs[k];
    // A missing or blank id falls back to the input's index, e.g. "0" for the first input; a
    // non-blank id is kept untrimmed.
    std::string id = input.id && !trim_unicode_whitespace(*input.id).empty() ? *input.id : std::to_string(k);
    std::string_view pattern = input.pattern;
    // The loop runs while from <= size, so text after the last '\n' is still visited; "ab\n"
    // yields "ab" and then an empty line, which is skipped.
    for (std::size_t from = 0; from <= pattern.size();) {
      std::size_t feed = pattern.find('\n', from);
      std::string_view line = pattern.substr(from, feed == std::string_view::npos ? feed : feed - from);
      // Drops the '\r' of a "\r\n" line ending.
      if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
      from = feed == std::string_view::npos ? pattern.size() + 1 : feed + 1;

      line = trim_unicode_whitespace(line);
      if (line.empty()) continue;
      // The budget is what kMaxTargets leaves after earlier lines and inputs.
      auto expansions = expand_alternatives(line, kMaxTargets - targets.size());
      if (!expansions) return Outcome<Targets>::failure(expansions.error());
      for (const auto& expansion : *expansions) {
        // Trimmed again because an alternative at a line's edge can bring whitespace, e.g. "(
        // ab|c)" gives " ab".
        auto units = parse_pattern_units(trim_unicode_whitespace(expansion), input.caseSensitive);
        if (!units) return Outcome<Targets>::failure(units.error());
        targets.push_back(CompiledTarget{id, std::move(*units), input.patternMode});
      }
    }
  }
  // Inputs made only of blank lines give no targets and fail as empty.
  if (targets.empty()) return Outcome<Targets>::failure(errors::kEmpty);
  return targets;
}

Outcome<Targets> compile_single_pattern(std::string_view pattern, PatternMode mode, bool case_sensitive) {
  std::vector<PatternTargetInput> inputs(1);
  inputs[0].id = "default";
  inputs[0].pattern = std::string(pattern);
  inputs[0].patternMode = mode;
  inputs[0].caseSensitive = case_sensitive;
  return compile_targets(inputs);
}

}  // namespace corvanite
