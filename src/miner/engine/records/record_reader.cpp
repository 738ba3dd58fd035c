/*
 * Turns JSON values into miner configuration records and single command arguments, with error
 * messages that name the received value, the expected type and the key. A record may arrive as an
 * object keyed by field name or as an array of exactly as many elements as it has fields, in key
 * order. FieldSlots first finds each field's value, then every present field is read in declared
 * order and the first failure is returned at once. Missing required fields are reported only after
 * all present fields have been read, so a wrong type anywhere wins over a missing field. Numbers
 * must be JSON integers within a maximum, and null means absent for optional fields.
 */
#include "miner/engine/records/record_reader.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

namespace corvanite {

namespace {

using nlohmann::json;

template <typename T>
using Read = Outcome<T>;

// How a received value is named in an error, so the user sees what was actually sent.
std::string describe_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_unsigned:
    case json::value_t::number_integer: return "integer `" + value.dump() + "`";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    // dump adds the quotes and escapes; the replace handler puts U+FFFD in place of invalid UTF-8,
    // so building an error message cannot throw on a bad string.
    case json::value_t::string: return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

// Single-value readers pass an empty key, so their messages carry no key suffix.
std::string in_key(std::string_view key) {
  return key.empty() ? std::string() : std::string(" for key `") + std::string(key) + "`";
}

// Example: value true, expected "a string", key "id" gives "invalid type: boolean `true`, expected
// a string for key `id`".
std::string type_error(const json& value, std::string_view expected, std::string_view key) {
  std::string message = "invalid type: " + describe_value(value) + ", expected " + std::string(expected);
  message += in_key(key);
  return message;
}

Read<std::string> read_text(const json& value, std::string_view key) {
  if (!value.is_string()) return Read<std::string>::failure(type_error(value, "a string", key));
  return value.get<std::string>();
}

Read<bool> read_flag(const json& value, std::string_view key) {
  if (!value.is_boolean()) return Read<bool>::failure(type_error(value, "a boolean", key));
  return value.get<bool>();
}

// The JSON number kind picks the outcome: non-negative integers are checked against `maximum`,
// negative integers fail as invalid values, and everything else fails as a wrong type.
Read<std::uint64_t> read_unsigned(const json& value, std::uint64_t maximum, std::string_view expected,
                                  std::string_view key) {
  // A fraction or an exponent makes a float even when the value is whole: 4096.0 and 1e3 are refused.
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    // Example: maximum 255, expected "u8", key "powerPercent" and value 300 give "invalid value:
    // integer `300`, expected u8 for key `powerPercent`".
    if (number > maximum)
      return Read<std::uint64_t>::failure("invalid value: integer `" + value.dump() + "`, expected " +
                                          std::string(expected) + in_key(key));
    return number;
  }
  if (value.is_number_integer())  // only negative integers land here
    return Read<std::uint64_t>::failure("invalid value: integer `" + value.dump() + "`, expected " +
                                        std::string(expected) + in_key(key));
  return Read<std::uint64_t>::failure(type_error(value, expected, key));
}

Read<std::optional<std::uint64_t>> read_optional_unsigned(const json& value, std::uint64_t maximum,
                                                          std::string_view expected, std::string_view key) {
  // A key that is absent reaches here as null through or_null, so absent and explicit null both
  // give an empty optional.
  if (value.is_null()) return std::optional<std::uint64_t>{};
  auto number = read_unsigned(value, maximum, expected, key);
  if (!number) return Read<std::optional<std::uint64_t>>::failure(number.error());
  return std::optional<std::uint64_t>(*number);
}

Read<PatternMode> read_mode_value(const json& value, std::string_view key) {
  if (!value.is_string())
    return Read<PatternMode>::failure(type_error(value, "one of `PREFIX`, `SUFFIX`, `CONTAINS`, `MASK`", key));
  // The match is exact and case-sensitive: "prefix" fails with the unknown-variant message,
  // followed by the key suffix.
  auto mode = read_pattern_mode(value.get_ref<const std::string&>());
  if (!mode) return Read<PatternMode>::failure(mode.error() + in_key(key));
  return mode;
}

// A record's fields, read by key from an object or by position from an array of exactly N.
template <std::size_t N>
class FieldSlots {
 public:
  // Keys and description are kept as pointers, so they must outlive the object; the callers pass
  // static arrays and string literals.
  FieldSlots(const std::array<const char*, N>& keys, const char* description)
      : keys_(keys), description_(description) {}

  // Finds each field's value; answers an error for a wrong shape.
  Read<Done> locate(const json& value) {
    // A key that is not found leaves its slot null, and the reader later reports it as missing if
    // it is required.
    if (value.is_object()) {
      for (std::size_t i = 0; i < N; ++i) {
        auto it = value.find(keys_[i]);  // exact comparison; other keys are never looked at
        if (it != value.end()) slots_[i] = &*it;
      }
      return Done{};
    }
    if (value.is_array()) {
      // Example with N = 4: three elements give "invalid length 3, expected struct
      // PatternTargetInput with 4 elements", and five give "invalid length 5, expected fewer
      // elements in array".
      if (value.size() != N) {
        std::string message = "invalid length " + std::to_string(value.size()) + ", expected ";
        message += value.size() < N ? std::string(description_) + " with " + std::to_string(N) + " elements"
                                    : std::string("fewer elements in array");
        return Read<Done>::failure(message);
      }
      // Position i stands for key i, so an array fills every slot and can never produce a
      // missing-field error; a null element then fails the field's own type check.
      for (std::size_t i = 0; i < N; ++i) slots_[i] = &value[i];
      return Done{};
    }
    // Example: a string "x" gives "invalid type: string "x", expected struct MinerConfig".
    return Read<Done>::failure("invalid type: " + describe_value(value) + ", expected " + description_);
  }

  const json* operator[](std::size_t i) const { return slots_[i]; }
  static const json& null_value() {
    static const json null_json;
    return null_json;
  }
  // A single static null lets optional readers treat a missing key and an explicit null in the
  // same way.
  const json& or_null(std::size_t i) const { return slots_[i] ? *slots_[i] : null_value(); }
  std::string missing(std::size_t i) const { return std::string("missing field `") + keys_[i] + "`"; }

 private:
  std::array<const char*, N> keys_;
  const char* description_;
  // These point into the json passed to locate, so they are valid only while that value lives;
  // they start as nullptr.
  std::array<const json*, N> slots_{};
};

Read<PatternTargetInput> read_pattern_target_input(const json& value) {
  // This order is also the element order expected from an array.
  static constexpr std::array<const char*, 4> kKeys = {"id", "pattern", "patternMode", "caseSensitive"};
  FieldSlots<4> slots(kKeys, describe_pattern_target_input());
  if (auto shape = slots.locate(value); !shape) return Read<PatternTargetInput>::failure(shape.error());

  PatternTargetInput input;
  // Fields are read in declared order, then the first missing required one is reported.
  if (const json* id = slots[0]; id && !id->is_null()) {
    auto text = read_text(*id, "id");
    if (!text) return Read<PatternTargetInput>::failure(text.error());
    input.id = std::move(*text);
  }
  if (slots[1]) {
    auto text = read_text(*slots[1], "pattern");
    if (!text) return Read<PatternTargetInput>::failure(text.error());
    input.pattern = std::move(*text);
  }
  if (slots[2]) {
    auto mode = read_mode_value(*slots[2], "patternMode");
    if (!mode) return Read<PatternTargetInput>::failure(mode.error());
    input.patternMode = *mode;
  }
  if (slots[3]) {
    auto flag = read_flag(*slots[3], "caseSensitive");
    if (!flag) return Read<PatternTargetInput>::failure(flag.error());
    input.caseSensitive = *flag;
  }
  // The loop starts at 1, so id is never reported as missing. Example: {"pattern": 5} reports the
  // type error for pattern, not "missing field `patternMode`".
  for (std::size_t i = 1; i < 4; ++i)
    if (!slots[i]) return Read<PatternTargetInput>::failure(slots.missing(i));
  return input;
}

}  // namespace

Outcome<std::string> read_string_value(const json& value) { return read_text(value, ""); }

Outcome<std::uint64_t> read_u64_value(const json& value) {
  return read_unsigned(value, std::numeric_limits<std::uint64_t>::max(), "u64", "");
}

Outcome<std::uint8_t> read_u8_value(const json& value) {
  // Example: 256 gives "invalid value: integer `256`, expected u8"; the bound check keeps the
  // narrowing cast lossless.
  auto number = read_unsigned(value, 255, "u8", "");
  if (!number) return Outcome<std::uint8_t>::failure(number.error());
  return static_cast<std::uint8_t>(*number);
}

Outcome<std::vector<std::string>> read_string_list_value(const json& value) {
  using Result = Outcome<std::vector<std::string>>;
  // Elements are read with an empty key, and the first bad element ends the read without naming
  // its index.
  if (!value.is_array()) return Result::failure(type_error(value, "a sequence", ""));
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (const auto& element : value) {
    auto text = read_text(element, "");
    if (!text) return Result::failure(text.error());
    texts.push_back(std::move(*text));
  }
  return texts;
}

const char* describe_miner_config() { return "struct MinerConfig"; }
const char* describe_pattern_target_input() { return "struct PatternTargetInput"; }

Outcome<PatternMode> read_pattern_mode(std::string_view text) {
  if (text == "PREFIX") return PatternMode::Prefix;
  if (text == "SUFFIX") return PatternMode::Suffix;
  if (text == "CONTAINS") return PatternMode::Contains;
  if (text == "MASK") return PatternMode::Mask;
  return Outcome<PatternMode>::failure("unknown variant `" + std::string(text) +
                                       "`, expected one of `PREFIX`, `SUFFIX`, `CONTAINS`, `MASK`");
}

Outcome<std::optional<std::vector<PatternTargetInput>>> read_pattern_target_inputs(const json& value) {
  using Result = Outcome<std::optional<std::vector<PatternTargetInput>>>;
  // Null gives an empty optional, while [] gives an engaged but empty vector; callers can tell the
  // two apart.
  if (value.is_null()) return std::optional<std::vector<PatternTargetInput>>{};
  if (!value.is_array()) return Result::failure(type_error(value, "a sequence", "targets"));
  std::vector<PatternTargetInput> inputs;
  inputs.reserve(value.size());
  for (const auto& element : value) {
    auto input = read_pattern_target_input(element);
    // The first malformed target ends the read, and its error does not say which element failed.
    if (!input) return Result::failure(input.error());
    inputs.push_back(std::move(*input));
  }
  return std::optional<std::vector<PatternTargetInput>>(std::move(inputs));
}

Outcome<MinerConfig> read_miner_config(const json& value) {
  // This order is also the positional order when the config arrives as an array of 8.
  static constexpr std::array<const char*, 8> kKeys = {"pattern", "patternMode", "caseSensitive", "targets",
                                                       "threads", "batchSize",   "powerPercent",  "emitIntervalMs"};
  FieldSlots<8> slots(kKeys, describe_miner_config());
  if (auto shape = slots.locate(value); !shape) return Outcome<MinerConfig>::failure(shape.error());

  MinerConfig config;
  if (slots[0]) {
    auto text = read_text(*slots[0], "pattern");
    if (!text) return Outcome<MinerConfig>::failure(text.error());
    config.pattern = std::move(*text);
  }
  if (slots[1]) {
    auto mode = read_mode_value(*slots[1], "patternMode");
    if (!mode) return Outcome<MinerConfig>::failure(mode.error());
    config.patternMode = *mode;
  }
  if (slots[2]) {
    auto flag = read_flag(*slots[2], "caseSensitive");
    if (!flag) return Outcome<MinerConfig>::failure(flag.error());
    config.caseSensitive = *flag;
  }
  if (slots[3]) {
    auto targets = read_pattern_target_inputs(*slots[3]);
    if (!targets) return Outcome<MinerConfig>::failure(targets.error());
    config.targets = std::move(*targets);
  }
  constexpr auto kU64 = std::numeric_limits<std::uint64_t>::max();
  // or_null makes an absent numeric field read as null, so these four fields are always optional.
  auto threads = read_optional_unsigned(slots.or_null(4), kU64, "u64", "threads");
  if (!threads) return Outcome<MinerConfig>::failure(threads.error());
  config.threads = *threads;
  auto batch = read_optional_unsigned(slots.or_null(5), kU64, "u64", "batchSize");
  if (!batch) return Outcome<MinerConfig>::failure(batch.error());
  config.batchSize = *batch;
  // Any value up to 255 passes, because only the u8 range is checked here.
  auto power = read_optional_unsigned(slots.or_null(6), 255, "u8", "powerPercent");
  if (!power) return Outcome<MinerConfig>::failure(power.error());
  // When absent, powerPercent keeps MinerConfig's default instead of being assigned.
  if (*power) config.powerPercent = static_cast<std::uint8_t>(**power);
  auto interval = read_optional_unsigned(slots.or_null(7), kU64, "u64", "emitIntervalMs");
  if (!interval) return Outcome<MinerConfig>::failure(interval.error());
  config.emitIntervalMs = *interval;

  // Only pattern, patternMode and caseSensitive are required; targets and the numeric fields may
  // be left out.
  for (std::size_t i = 0; i < 3; ++i)
    if (!slots[i]) return Outcome<MinerConfig>::failure(slots.missing(i));
  return config;
}

}  // namespace corvanite
