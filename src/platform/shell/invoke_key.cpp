/*
 * Makes the per-launch invocation key and compares a presented key against it; InvokeRouter runs
 * that comparison on every message.
 */
#include "platform/shell/invoke_key.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include "platform/os/random_source.h"

namespace corvanite::platform {

std::string make_invoke_key() {
  std::array<std::uint8_t, 32> bytes{};
  if (!fill_system_random(bytes)) throw std::runtime_error("the system random source yielded nothing");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (auto b : bytes) {
    // High nibble first: byte 0xa7 becomes "a7".
    key.push_back(kHex[b >> 4]);
    key.push_back(kHex[b & 15]);
  }
  bytes.fill(0);
  return key;
}

bool invoke_key_equals(std::string_view expected, std::string_view given) {
  // An empty expected key matches nothing, and unequal lengths return at once.
  if (expected.size() != given.size() || expected.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
  return diff == 0;
}

}  // namespace corvanite::platform
