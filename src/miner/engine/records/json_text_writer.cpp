/*
 * Builds compact JSON by appending to a string the caller owns. JsonTextWriter keeps two flags.
 * first_in_container_ decides whether the next item needs a comma, and after_key_ suppresses that
 * comma for the value that follows a key. Callers must pair each begin with an end and call key
 * before each member value; nesting is not checked. Numbers come from std::to_chars in shortest
 * scientific form, and append_shortest rearranges them into plain decimals or exponent notation.
 */
#include "miner/engine/records/json_text_writer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace corvanite {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Lays out shortest round-trip digits the way JSON readers and people expect: plain decimals
// with a fractional part in the everyday range, an exponent far outside it.
void append_shortest(std::string& out, const char* sci, std::size_t sci_len, int fixed_max_digits,
                     int small_limit) {
  // sci is "-d.ddde±XX" as std::to_chars writes it in scientific form.
  std::string_view text(sci, sci_len);
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  std::size_t e_pos = text.find('e');
  std::string_view mantissa = text.substr(0, e_pos);
  // Takes the text after 'e'; atoi accepts the leading '+' or '-'.
  int exponent = std::atoi(std::string(text.substr(e_pos + 1)).c_str());
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits.push_back(c);
  int length = static_cast<int>(digits.size());
  // For example, 1.5e+02 gives digits "15", exponent 2 and kk 3.
  int kk = exponent + 1;  // position of the decimal point relative to the digits

  if (negative) out.push_back('-');
  // Whole number: "15" with kk 3 becomes "150.0", as long as kk is within fixed_max_digits.
  if (length <= kk && kk <= fixed_max_digits) {
    out.append(digits);
    out.append(static_cast<std::size_t>(kk - length), '0');
    out.append(".0");
  } else if (0 < kk && kk <= fixed_max_digits) {
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(kk));
  } else if (small_limit < kk && kk <= 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-kk), '0');
    out.append(digits);
  } else {
    // Exponent form without a '+' sign or leading zeros; for example, 1.5e+20 as f64 (kk 21 > 16)
    // prints "1.5e20".
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    out.append(std::to_string(kk - 1));
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default:
        if (c < 0x20) {
          out.append("\\u00");
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

void append_json_f64(std::string& out, double number) {
  // JSON has no spelling for NaN or infinity, so these are written as null.
  if (!std::isfinite(number)) {
    out.append("null");
    return;
  }
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  // The f64 limits are 16 digits before the point and −5 for small values; the f32 version uses 13
  // and −6.
  append_shortest(out, buffer, static_cast<std::size_t>(result.ptr - buffer), 16, -5);
}

void append_json_f32(std::string& out, float number) {
  if (!std::isfinite(number)) {
    out.append("null");
    return;
  }
  char buffer[64];
  // The float overload gives the shortest text that reads back as the same 32-bit value.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  append_shortest(out, buffer, static_cast<std::size_t>(result.ptr - buffer), 13, -6);
}

void JsonTextWriter::separate() {
  // A value right after its key takes no comma.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // Every item except the first in its container is preceded by a comma.
  if (!first_in_container_) out_.push_back(',');
  first_in_container_ = false;
}

void JsonTextWriter::open(char bracket) {
  separate();
  out_.push_back(bracket);
  first_in_container_ = true;
}

void JsonTextWriter::close(char bracket) {
  out_.push_back(bracket);
  // Once closed, the container counts as an item of its parent, so the next sibling gets a comma.
  first_in_container_ = false;
}

void JsonTextWriter::key(std::string_view name) {
  separate();
  append_json_string(out_, name);
  out_.push_back(':');
  after_key_ = true;
}

void JsonTextWriter::value(std::string_view text) {
  separate();
  append_json_string(out_, text);
}

void JsonTextWriter::value(const std::optional<std::string>& text) {
  if (text) {
    value(std::string_view(*text));
  } else {
    null();
  }
}

void JsonTextWriter::value(bool flag) {
  separate();
  out_.append(flag ? "true" : "false");
}

void JsonTextWriter::value(std::uint64_t number) {
  separate();
  char buffer[24];
  // 24 characters hold the 20 digits of the largest uint64.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  out_.append(buffer, result.ptr);
}

void JsonTextWriter::value(double number) {
  separate();
  append_json_f64(out_, number);
}

void JsonTextWriter::value(std::optional<float> number) {
  separate();
  if (number) {
    append_json_f32(out_, *number);
  } else {
    out_.append("null");
  }
}

void JsonTextWriter::null() {
  separate();
  out_.append("null");
}

}  // namespace corvanite
