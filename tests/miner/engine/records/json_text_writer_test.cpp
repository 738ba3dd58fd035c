/*
 * Checks the JSON text helpers: number formatting for double and float, string escaping, and the
 * nesting and separators of JsonTextWriter. Each helper writes into an empty string, so the whole
 * output is compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "miner/engine/records/json_text_writer.h"

namespace corvanite {
namespace {

// Wraps the append function, which adds to a caller's string rather than returning one.
std::string f64(double v) {
  std::string out;
  append_json_f64(out, v);
  return out;
}
std::string f32(float v) {
  std::string out;
  append_json_f32(out, v);
  return out;
}
std::string str(std::string_view v) {
  std::string out;
  append_json_string(out, v);
  return out;
}

TEST(JsonNumbers, FixedFormsOfTypicalValues) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole values keep a ".0". Very large and very small magnitudes switch to exponent form with no
  // plus sign and no leading zeros, as 1e21 and 1e-7 show.
  const Case cases[] = {
      {0.0, "0.0"},        {12.0, "12.0"},        {-3.0, "-3.0"},        {0.5, "0.5"},
      {1234.5678, "1234.5678"}, {1000000.0, "1000000.0"}, {0.0001, "0.0001"}, {1e21, "1e21"},
      {1e-7, "1e-7"},      {1.5e300, "1.5e300"},  {0.1, "0.1"},          {123456789012.25, "123456789012.25"},
  };
  for (const auto& c : cases) EXPECT_EQ(f64(c.value), c.text) << c.value;
}

TEST(JsonNumbers, NonFiniteIsNull) {
  EXPECT_EQ(f64(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(f64(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(f64(-std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(f32(std::numeric_limits<float>::quiet_NaN()), "null");
  EXPECT_EQ(f32(std::numeric_limits<float>::infinity()), "null");
}

TEST(JsonNumbers, FloatUsesItsOwnShortestForm) {
  // 23.4f is formatted at float precision, giving "23.4" rather than the longer digits of its
  // double widening.
  EXPECT_EQ(f32(23.4f), "23.4");
  EXPECT_EQ(f32(100.0f), "100.0");
  EXPECT_EQ(f32(0.0f), "0.0");
  EXPECT_EQ(f32(99.99f), "99.99");
}

TEST(JsonNumbers, RandomValuesReadBackExactlyAndAlwaysLookLikeFloats) {
  std::mt19937_64 rng(20261215);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // Random bit patterns reach subnormals and extremes; non-finite ones are skipped because they
    // print as null.
    if (!std::isfinite(d)) continue;
    std::string text = f64(d);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), d) << text;
    // The text must hold '.' or 'e', so a reader never takes it for an integer.
    EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text;

    // The float check reuses the high 32 bits of the same draw.
    auto fbits = static_cast<std::uint32_t>(bits >> 32);
    float f;
    std::memcpy(&f, &fbits, sizeof f);
    if (!std::isfinite(f)) continue;
    std::string ftext = f32(f);
    EXPECT_EQ(std::strtof(ftext.c_str(), nullptr), f) << ftext;
  }
}

TEST(JsonStrings, EscapesExactlyTheListedCharacters) {
  EXPECT_EQ(str("plain"), "\"plain\"");
  EXPECT_EQ(str("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(str("\b\t\n\f\r"), "\"\\b\\t\\n\\f\\r\"");
  // The explicit length keeps the leading NUL byte in the view.
  EXPECT_EQ(str(std::string_view("\x00\x01\x1f", 3)), "\"\\u0000\\u0001\\u001f\"");
  // DEL and '/' pass through unescaped, and so does the UTF-8 text on the next line.
  EXPECT_EQ(str("\x7f/"), "\"\x7f/\"");
  EXPECT_EQ(str("Процессор ®"), "\"Процессор ®\"");
}

TEST(JsonTextWriter, NestedContainersAreSeparatedCorrectly) {
  std::string out;
  JsonTextWriter w(out);
  // A comma goes between siblings and a colon after each key, including before an empty nested
  // array.
  w.begin_array();
  w.begin_object();
  w.key("a");
  w.begin_array();
  w.end_array();
  w.key("b");
  w.value(std::uint64_t{0});
  w.end_object();
  w.begin_object();
  w.end_object();
  w.null();
  w.end_array();
  EXPECT_EQ(out, R"([{"a":[],"b":0},{},null])");
}

}  // namespace
}  // namespace corvanite
