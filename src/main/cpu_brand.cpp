/*
 * Chooses the CPU brand text by a fixed fallback order. The environment's PROCESSOR_IDENTIFIER is
 * accepted only when it passes a strict UTF-8 check written here.
 */
#include "main/cpu_brand.h"

#include <cstdlib>
#include <string_view>

namespace corvanite {
namespace {

// Rejects bad lead or continuation bytes, truncated sequences, overlong encodings, surrogates and
// code points above U+10FFFF. The empty string passes.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length: 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx
    // gives 4. A stray continuation byte, or a byte of 0xF8 and above, gives 0.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    unsigned cp = n == 1 ? c : c & (0x7f >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    const unsigned min[] = {0, 0, 0x80, 0x800, 0x10000};
    // Example: the overlong pair C0 80 decodes to 0, which is below the two-byte minimum of 0x80,
    // so the check fails.
    if (cp < min[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += n;
  }
  return true;
}

}  // namespace

std::string pick_cpu_brand(const std::string& system_brand, const std::optional<std::string>& processor_identifier,
                           std::size_t logical_processors) {
  if (!system_brand.empty()) return system_brand;
  if (processor_identifier && !processor_identifier->empty()) return *processor_identifier;
  // Example: an empty brand, no identifier and 8 processors give "8 logical CPUs".
  return std::to_string(logical_processors) + " logical CPUs";
}

std::optional<std::string> processor_identifier_from_environment() {
  const char* value = std::getenv("PROCESSOR_IDENTIFIER");
  if (value == nullptr || !valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace corvanite
