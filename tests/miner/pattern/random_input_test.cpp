// Random text and random JSON, as a user or a misbehaving interface might send: the compiler and the
// reader must answer a listed error or a bounded result, never crash or throw.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <set>

#include "miner/engine/records/record_reader.h"
#include "miner/pattern/pattern_compiler.h"

namespace corvanite {
namespace {

// Every message the compiler may return; any other error text fails the check.
const std::set<std::string> kMessages = {
    pattern_errors::kEmpty,           pattern_errors::kGroupNotClosed, pattern_errors::kNestedGroups,
    pattern_errors::kEmptyAlternative, pattern_errors::kBadCharacter,  pattern_errors::kClassNotClosed,
    pattern_errors::kTooLong,          pattern_errors::kTooManyAlternatives};

// Joins 0 to 40 pieces drawn from valid and invalid fragments: groups, classes, blanks, line
// breaks, non-ASCII bytes, a NUL and a 16-character run, so long inputs reach the length and count
// limits.
std::string random_pattern(std::mt19937_64& rng) {
  static const std::vector<std::string> pieces = {
      "a", "Z", "0", "_", "-", "*", "(", ")", "|", "[", "]", " ", "\n", "\r\n", "\t", "(a|b)", "(x|y|z)",
      "[ab]", "?", "\xc3\xa9", "\xe3\x80\x80", "\xff", std::string(1, '\0'), "aaaaaaaaaaaaaaaa"};
  std::uniform_int_distribution<std::size_t> count(0, 40), pick(0, pieces.size() - 1);
  std::string text;
  for (std::size_t n = count(rng); n > 0; --n) text += pieces[pick(rng)];
  return text;
}

// A failure must carry one of the listed messages; a success must hold 1 to 512 targets, each of 1
// to 48 units.
void check_compile(const Outcome<std::vector<CompiledTarget>>& result, const std::string& where) {
  if (!result.ok()) {
    EXPECT_EQ(kMessages.count(result.error()), 1u) << where << ": " << result.error();
    return;
  }
  ASSERT_GE(result->size(), 1u) << where;
  ASSERT_LE(result->size(), 512u) << where;
  for (const auto& target : *result) {
    ASSERT_GE(target.units.size(), 1u) << where;
    ASSERT_LE(target.units.size(), 48u) << where;
  }
}

TEST(RandomInput, CompilerAnswersListedErrorsOrBoundedTargets) {
  std::mt19937_64 rng(1);
  std::bernoulli_distribution coin;
  for (int round = 0; round < 20000; ++round) {
    // Each round uses 0 to 4 inputs, so the empty list is also tried.
    std::vector<PatternTargetInput> inputs(std::uniform_int_distribution<int>(0, 4)(rng));
    for (auto& in : inputs) {
      in.pattern = random_pattern(rng);
      in.caseSensitive = coin(rng);
      // Modes are drawn from the first four enum values by a cast.
      in.patternMode = static_cast<PatternMode>(rng() % 4);
      // The id is set only about half the time, covering both missing and arbitrary ids.
      if (coin(rng)) in.id = random_pattern(rng);
    }
    check_compile(compile_targets(inputs), "round " + std::to_string(round));
  }
}

nlohmann::json random_json(std::mt19937_64& rng, int depth) {
  using nlohmann::json;
  // Past depth 2 only the seven scalar cases are drawn, which bounds nesting; case 7 builds an
  // array and the default, reached by 8, an object.
  switch (rng() % (depth > 2 ? 7 : 9)) {
    case 0: return nullptr;
    case 1: return (rng() & 1) == 1;
    // Shifting a random signed value by a random amount gives integers of many sizes and both
    // signs.
    case 2: return static_cast<std::int64_t>(rng()) >> (rng() % 64);
    case 3: return static_cast<std::uint64_t>(rng());
    case 4: return static_cast<double>(static_cast<std::int64_t>(rng() % 100000)) / 7.0;
    // Mode names in both cases, an empty string and a pattern containing a group.
    case 5: return std::vector<std::string>{"PREFIX", "SUFFIX", "CONTAINS", "MASK", "prefix", "", "a(b|c)"}[rng() % 7];
    case 6: return random_pattern(rng);
    case 7: {
      json array = json::array();
      for (int n = static_cast<int>(rng() % 10); n > 0; --n) array.push_back(random_json(rng, depth + 1));
      return array;
    }
    default: {
      static const std::vector<std::string> keys = {"pattern", "patternMode", "caseSensitive", "targets",
                                                    "threads", "batchSize",   "powerPercent",  "emitIntervalMs",
                                                    "id",      "other"};
      json object = json::object();
      // Keys can repeat, and a later value then replaces the earlier one.
      for (int n = static_cast<int>(rng() % 10); n > 0; --n) object[keys[rng() % keys.size()]] = random_json(rng, depth + 1);
      return object;
    }
  }
}

TEST(RandomInput, ConfigReaderNeverThrowsAndCompilesWhatItReads) {
  std::mt19937_64 rng(2);
  int read_ok = 0;
  for (int round = 0; round < 20000; ++round) {
    nlohmann::json value = random_json(rng, 0);
    if (round % 2 == 0) {  // keep half of them close to a valid config so deep paths are reached
      value = nlohmann::json{{"pattern", random_pattern(rng)}, {"patternMode", "CONTAINS"}, {"caseSensitive", true}};
      // One of four keys is then overwritten with random JSON of any type.
      value[std::vector<std::string>{"targets", "threads", "powerPercent", "pattern"}[rng() % 4]] = random_json(rng, 0);
    }
    // The Outcome needs a value before the assignment inside ASSERT_NO_THROW; a default config
    // serves.
    Outcome<MinerConfig> config = MinerConfig{};
    // The dump replaces invalid UTF-8, so random bytes in strings cannot make building the failure
    // message throw.
    ASSERT_NO_THROW(config = read_miner_config(value)) << value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!config.ok()) {
      EXPECT_FALSE(config.error().empty());
      continue;
    }
    ++read_ok;
    // A config that reads successfully must compile to a listed error or bounded targets, through
    // its targets list when present and through the single pattern otherwise.
    if (config->targets) {
      check_compile(compile_targets(*config->targets), value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    } else {
      check_compile(compile_single_pattern(config->pattern, config->patternMode, config->caseSensitive), value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
  }
  // More than 1000 successful reads out of 20000 rounds shows that the near-valid half reaches the
  // compile step.
  EXPECT_GT(read_ok, 1000);
}

}  // namespace
}  // namespace corvanite
