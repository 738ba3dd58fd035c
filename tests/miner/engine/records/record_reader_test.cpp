/*
 * Checks read_miner_config, read_pattern_target_inputs and read_pattern_mode on parsed
 * nlohmann::json values. A config arrives either as an object with named keys or as an array read
 * by position. Each reader returns a result whose ok() and error() are checked, and error text is
 * matched on fragments such as the offending key in backticks. Field rules run as parameterized
 * cases, each changing one key of a minimal valid config.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "miner/engine/records/record_reader.h"

namespace corvanite {
namespace {

using nlohmann::json;

// Holds only the three fields every config needs; each case overwrites or adds one key.
json base_config() { return json::parse(R"({"pattern":"abc","patternMode":"PREFIX","caseSensitive":false})"); }

TEST(ReadMinerConfig, ReadsEveryFieldOfTheObjectForm) {
  // 255 is the top of the powerPercent range; the field cases below show 256 refused.
  auto value = json::parse(R"({"pattern":"ab","patternMode":"MASK","caseSensitive":true,
    "targets":[{"id":"t1","pattern":"x","patternMode":"SUFFIX","caseSensitive":false}],
    "threads":8,"batchSize":4096,"powerPercent":255,"emitIntervalMs":250})");
  auto config = read_miner_config(value);
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config->pattern, "ab");
  EXPECT_EQ(config->patternMode, PatternMode::Mask);
  EXPECT_TRUE(config->caseSensitive);
  ASSERT_TRUE(config->targets.has_value());
  ASSERT_EQ(config->targets->size(), 1u);
  EXPECT_EQ((*config->targets)[0].id, "t1");
  EXPECT_EQ((*config->targets)[0].patternMode, PatternMode::Suffix);
  EXPECT_EQ(config->threads, 8u);
  EXPECT_EQ(config->batchSize, 4096u);
  EXPECT_EQ(config->powerPercent, 255);
  EXPECT_EQ(config->emitIntervalMs, 250u);
}

TEST(ReadMinerConfig, IgnoresUnknownKeysAndKeepsPatternTextAsSent) {
  auto value = base_config();
  value["Pattern"] = 12;  // keys are matched exactly, case included
  value["extra"] = json::object({{"deep", json::array({1, 2})}});
  // Spaces and a newline in the pattern are kept as sent, not trimmed.
  value["pattern"] = "  a b \n";
  auto config = read_miner_config(value);
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config->pattern, "  a b \n");
  // Optional fields left out come back empty.
  EXPECT_FALSE(config->targets.has_value());
  EXPECT_FALSE(config->threads.has_value());
  EXPECT_FALSE(config->powerPercent.has_value());
}

TEST(ReadMinerConfig, TargetsAbsentNullAndEmptyAreDistinguished) {
  auto absent = read_miner_config(base_config());
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->targets.has_value());

  auto with_null = base_config();
  // An explicit null reads the same as an absent key.
  with_null["targets"] = nullptr;
  auto null_read = read_miner_config(with_null);
  ASSERT_TRUE(null_read.ok());
  EXPECT_FALSE(null_read->targets.has_value());

  auto with_empty = base_config();
  // An empty array counts as present, unlike absent or null.
  with_empty["targets"] = json::array();
  auto empty_read = read_miner_config(with_empty);
  ASSERT_TRUE(empty_read.ok());
  ASSERT_TRUE(empty_read->targets.has_value());
  EXPECT_TRUE(empty_read->targets->empty());
}

// One parameter row. name labels the generated test, key and value set the field, accepted is the
// expected outcome, and error_contains is a fragment a rejection must hold.
struct FieldCase {
  const char* name;
  const char* key;
  const char* value;  // JSON text
  bool accepted;
  const char* error_contains;
};

class ConfigFieldRules : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ConfigFieldRules, AcceptsOrRejectsWithReason) {
  const auto& c = GetParam();
  auto value = base_config();
  value[c.key] = json::parse(c.value);
  auto config = read_miner_config(value);
  // On a mismatch, the streamed message shows the reader's error text.
  EXPECT_EQ(config.ok(), c.accepted) << (config.ok() ? "accepted" : config.error());
  if (!config.ok()) {
    EXPECT_NE(config.error().find(c.error_contains), std::string::npos) << config.error();
    // Every rejection must name its field in backticks.
    EXPECT_NE(config.error().find(std::string("`") + c.key + "`"), std::string::npos) << config.error();
  }
}

// Integer fields take only JSON integers, so 4.0, 1e3 and 50.5 are type errors even when whole,
// while -1 or 256 are value errors. threads accepts null, zero and the largest 64-bit value.
// caseSensitive must be a boolean, so 1, 0 and null are refused. patternMode takes only the four
// upper-case names, and targets must be an array.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigFieldRules,
    ::testing::Values(
        FieldCase{"threads_null", "threads", "null", true, ""},
        FieldCase{"threads_zero", "threads", "0", true, ""},
        FieldCase{"threads_max", "threads", "18446744073709551615", true, ""},
        FieldCase{"threads_negative", "threads", "-1", false, "invalid value"},
        FieldCase{"threads_float", "threads", "4.0", false, "invalid type"},
        FieldCase{"threads_string", "threads", "\"4\"", false, "invalid type"},
        FieldCase{"batch_float_whole", "batchSize", "4096.0", false, "invalid type"},
        FieldCase{"batch_exponent", "batchSize", "1e3", false, "invalid type"},
        FieldCase{"batch_bool", "batchSize", "true", false, "invalid type"},
        FieldCase{"power_255", "powerPercent", "255", true, ""},
        FieldCase{"power_256", "powerPercent", "256", false, "invalid value"},
        FieldCase{"power_negative", "powerPercent", "-1", false, "invalid value"},
        FieldCase{"power_fraction", "powerPercent", "50.5", false, "invalid type"},
        FieldCase{"interval_object", "emitIntervalMs", "{}", false, "invalid type"},
        FieldCase{"case_flag_one", "caseSensitive", "1", false, "invalid type"},
        FieldCase{"case_flag_zero", "caseSensitive", "0", false, "invalid type"},
        FieldCase{"case_flag_null", "caseSensitive", "null", false, "invalid type"},
        FieldCase{"pattern_number", "pattern", "5", false, "invalid type"},
        FieldCase{"pattern_null", "pattern", "null", false, "invalid type"},
        FieldCase{"mode_lower_case", "patternMode", "\"prefix\"", false,
                  "unknown variant `prefix`, expected one of `PREFIX`, `SUFFIX`, `CONTAINS`, `MASK`"},
        FieldCase{"mode_number", "patternMode", "0", false, "invalid type"},
        FieldCase{"targets_object", "targets", "{}", false, "invalid type"},
        FieldCase{"targets_string", "targets", "\"a\"", false, "invalid type"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the first missing required field is reported, in the order pattern, patternMode,
// caseSensitive; an empty object reports pattern.
TEST(ReadMinerConfig, ReportsTheFirstMissingRequiredFieldInDeclaredOrder) {
  struct Case {
    const char* json;
    const char* missing;
  };
  const Case cases[] = {
      {R"({})", "pattern"},
      {R"({"caseSensitive":true})", "pattern"},
      {R"({"pattern":"a","caseSensitive":true})", "patternMode"},
      {R"({"pattern":"a","patternMode":"MASK"})", "caseSensitive"},
  };
  for (const auto& c : cases) {
    auto config = read_miner_config(json::parse(c.json));
    ASSERT_FALSE(config.ok()) << c.json;
    EXPECT_EQ(config.error(), std::string("missing field `") + c.missing + "`") << c.json;
  }
}

TEST(ReadMinerConfig, ArrayFormIsReadByPositionWithExactlyEightElements) {
  // The positions are pattern, patternMode, caseSensitive, targets, threads, batchSize,
  // powerPercent and emitIntervalMs, and nulls leave the optional ones empty.
  auto eight = read_miner_config(json::parse(R"(["ab","SUFFIX",true,null,null,512,null,100])"));
  ASSERT_TRUE(eight.ok()) << eight.error();
  EXPECT_EQ(eight->pattern, "ab");
  EXPECT_EQ(eight->patternMode, PatternMode::Suffix);
  EXPECT_FALSE(eight->targets.has_value());
  EXPECT_FALSE(eight->threads.has_value());
  EXPECT_EQ(eight->batchSize, 512u);
  EXPECT_FALSE(eight->powerPercent.has_value());
  EXPECT_EQ(eight->emitIntervalMs, 100u);

  auto seven = read_miner_config(json::parse(R"(["ab","SUFFIX",true,null,null,512,null])"));
  ASSERT_FALSE(seven.ok());
  // Seven elements are refused with the length and the expected count in the message, and nine are
  // refused too.
  EXPECT_NE(seven.error().find("invalid length 7"), std::string::npos) << seven.error();
  EXPECT_NE(seven.error().find("struct MinerConfig with 8 elements"), std::string::npos) << seven.error();

  auto nine = read_miner_config(json::parse(R"(["ab","SUFFIX",true,null,null,512,null,1,2])"));
  EXPECT_FALSE(nine.ok());
}

TEST(ReadMinerConfig, OtherJsonTypesExpectTheStruct) {
  // Strings, numbers, null and booleans are neither form, so all give the same message.
  for (const char* text : {"\"config\"", "5", "null", "true"}) {
    auto config = read_miner_config(json::parse(text));
    ASSERT_FALSE(config.ok()) << text;
    EXPECT_NE(config.error().find("expected struct MinerConfig"), std::string::npos) << config.error();
  }
}

TEST(ReadPatternTargetInputs, ObjectAndArrayElementsAndTheirErrors) {
  // The three elements mix forms. The object form has an optional id and ignores unknown keys such
  // as label. The array form has four elements, id, pattern, patternMode and caseSensitive, and
  // its id may be null.
  auto mixed = read_pattern_target_inputs(json::parse(
      R"([{"pattern":"a","patternMode":"CONTAINS","caseSensitive":true,"label":"x"},
          ["my id","b","MASK",false],
          [null,"c","PREFIX",true]])"));
  ASSERT_TRUE(mixed.ok()) << mixed.error();
  // The read value is dereferenced twice to reach the vector.
  ASSERT_EQ((*mixed)->size(), 3u);
  EXPECT_FALSE((**mixed)[0].id.has_value());
  EXPECT_EQ((**mixed)[0].patternMode, PatternMode::Contains);
  EXPECT_EQ((**mixed)[1].id, "my id");
  EXPECT_EQ((**mixed)[1].pattern, "b");
  EXPECT_EQ((**mixed)[1].patternMode, PatternMode::Mask);
  EXPECT_FALSE((**mixed)[2].id.has_value());

  struct Case {
    const char* json;
    const char* error_contains;
  };
  // Each failure covers one rule: an array element must have exactly 4 items, an element must be
  // an object or an array, every field but id is required, id must be a string when present, and
  // mode names are matched with case.
  const Case failures[] = {
      {R"([["a","MASK",false]])", "struct PatternTargetInput with 4 elements"},
      {R"([[null,"a","MASK",false,1]])", "invalid length 5"},
      {R"([5])", "expected struct PatternTargetInput"},
      {R"([{"patternMode":"MASK","caseSensitive":false}])", "missing field `pattern`"},
      {R"([{"pattern":"a","caseSensitive":false}])", "missing field `patternMode`"},
      {R"([{"pattern":"a","patternMode":"MASK"}])", "missing field `caseSensitive`"},
      {R"([{"id":3,"pattern":"a","patternMode":"MASK","caseSensitive":false}])", "`id`"},
      {R"([{"pattern":"a","patternMode":"Mask","caseSensitive":false}])", "unknown variant `Mask`"},
  };
  for (const auto& c : failures) {
    auto read = read_pattern_target_inputs(json::parse(c.json));
    ASSERT_FALSE(read.ok()) << c.json;
    EXPECT_NE(read.error().find(c.error_contains), std::string::npos) << c.json << " -> " << read.error();
  }
}

TEST(ReadPatternMode, ExactUpperCaseNamesOnly) {
  EXPECT_EQ(*read_pattern_mode("PREFIX"), PatternMode::Prefix);
  EXPECT_EQ(*read_pattern_mode("SUFFIX"), PatternMode::Suffix);
  EXPECT_EQ(*read_pattern_mode("CONTAINS"), PatternMode::Contains);
  EXPECT_EQ(*read_pattern_mode("MASK"), PatternMode::Mask);
  // Lower or mixed case, surrounding spaces and the empty string are all refused, so no trimming
  // or case folding happens.
  for (const char* bad : {"prefix", "Prefix", " PREFIX", "", "MASK "}) EXPECT_FALSE(read_pattern_mode(bad).ok()) << bad;
}

}  // namespace
}  // namespace corvanite
