/*
 * Small UTF-8 helpers: decode one sequence, trim Unicode whitespace from both ends, and replace
 * malformed bytes with U+FFFD. Forward scanning uses decode_utf8_at directly. Backward trimming
 * finds a sequence's lead byte and then decodes forward again from there.
 */
#include "miner/engine/records/unicode_text.h"

namespace corvanite {

namespace {

// Code points with the Unicode White_Space property.
bool is_unicode_whitespace(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

}  // namespace

// pos must be less than text.size(). The lead byte fixes the length, and each continuation byte
// must match 10xxxxxx. Example: C3 A9 gives len 2, cp starts at 0x03 and becomes (0x03 << 6) |
// 0x29 = 0xE9.
std::size_t decode_utf8_at(std::string_view text, std::size_t pos, std::uint32_t& cp) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t b0 = byte(pos);
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || pos + len > text.size()) return 0;
  cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  return len;
}

namespace {

// Length of the UTF-8 sequence that ends at `text[end - 1]`, or 0 when none does.
std::size_t utf8_length_ending_at(std::string_view text, std::size_t end, std::uint32_t& cp) {
  // The loop steps back over continuation bytes to the first lead byte, and accepts it only if its
  // decoded length ends exactly at `end`. Example: "a\xC2\xA0" with end 3 finds C2 at len 2 and
  // yields cp 0xA0.
  for (std::size_t len = 1; len <= 4 && len <= end; ++len) {
    std::size_t start = end - len;
    if ((static_cast<std::uint8_t>(text[start]) & 0xC0) != 0x80) {
      return decode_utf8_at(text, start, cp) == len ? len : 0;
    }
  }
  return 0;
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t begin = 0;
  std::uint32_t cp = 0;
  while (begin < text.size()) {
    std::size_t len = decode_utf8_at(text, begin, cp);
    if (len == 0 || !is_unicode_whitespace(cp)) break;
    begin += len;
  }
  std::size_t end = text.size();
  // Trimming stops at `begin`, so the two ends never cross. A malformed tail stops trimming on
  // that side.
  while (end > begin) {
    std::size_t len = utf8_length_ending_at(text, end, cp);
    if (len == 0 || !is_unicode_whitespace(cp)) break;
    end -= len;
  }
  return text.substr(begin, end - begin);
}

std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::uint32_t cp = 0;
    std::size_t len = decode_utf8_at(bytes, i, cp);
    if (len == 0) {
      // Each bad byte is replaced on its own; for example, a lone FF becomes EF BF BD, and the
      // scan resumes at the next byte.
      out.append("\xEF\xBF\xBD");
      ++i;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

}  // namespace corvanite
