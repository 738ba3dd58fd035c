#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvanite {

// Decodes the UTF-8 sequence at text[pos]; answers its length, or 0 when it is malformed.
std::size_t decode_utf8_at(std::string_view text, std::size_t pos, std::uint32_t& cp);

// Trims code points with the Unicode White_Space property from both ends.
std::string_view trim_unicode_whitespace(std::string_view text);

// The text with every malformed byte replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

}  // namespace corvanite
