#pragma once

// Paths cross the command boundary as UTF-8 text. std::filesystem's narrow strings are the ANSI code
// page on Windows, which loses every character outside it (a Cyrillic user folder, say), so text and
// paths meet only through these two.

#include <filesystem>
#include <string>
#include <string_view>

namespace corvanite::platform {

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace corvanite::platform
