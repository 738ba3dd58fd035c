#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvanite {

// Appends compact JSON to one growing text: no white space, members in the order written,
// shortest round-trip numbers, null for absent or non-finite values.
class JsonTextWriter {
 public:
  explicit JsonTextWriter(std::string& out) : out_(out) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // Starts a member of the current object; the value follows.
  void key(std::string_view name);

  void value(std::string_view text);
  void value(const std::optional<std::string>& text);
  void value(bool flag);
  void value(std::uint64_t number);
  void value(double number);
  void value(std::optional<float> number);
  void null();

 private:
  void separate();
  void open(char bracket);
  void close(char bracket);

  std::string& out_;
  bool first_in_container_ = true;
  bool after_key_ = false;
};

void append_json_string(std::string& out, std::string_view text);
void append_json_f64(std::string& out, double number);
void append_json_f32(std::string& out, float number);

}  // namespace corvanite
