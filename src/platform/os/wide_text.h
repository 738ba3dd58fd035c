#pragma once

// UTF-8 inside the program, UTF-16 at every Win32 call.

#ifdef _WIN32

#include <windows.h>

#include <string>
#include <string_view>

namespace corvanite::platform {

// Ill-formed input becomes U+FFFD, as the system's converter does.
inline std::wstring widen_utf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (wide <= 0) return {};
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), wide);
  return out;
}

// Unpaired surrogates become U+FFFD, so the result is always valid UTF-8.
inline std::string narrow_utf16(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int narrow = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (narrow <= 0) return {};
  std::string out(static_cast<std::size_t>(narrow), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), narrow, nullptr, nullptr);
  return out;
}

}  // namespace corvanite::platform

#endif
