/*
 * Turns an operating-system error code into the text shown to the user: the system's own message
 * with trailing line breaks and blanks removed, then the code itself. On Windows the message comes
 * from FormatMessageW, looked up in ntdll when the code carries the NT facility bit; elsewhere it
 * comes from std::system_category.
 */
#include "platform/os/os_error.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/os/wide_text.h"
#else
#include <system_error>
#endif

namespace corvanite {

namespace {

#ifdef _WIN32

std::string system_message(int code) {
  DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE source = nullptr;
  // NTSTATUS values carried as errors have their texts in ntdll, not in the system table.
  constexpr DWORD kFacilityNtBit = 0x10000000;
  if ((static_cast<DWORD>(code) & kFacilityNtBit) != 0) {
    source = GetModuleHandleW(L"ntdll.dll");
    // If ntdll is not found, the module flag stays off and the system table is searched as usual.
    if (source != nullptr) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  }
  wchar_t buffer[2048];
  const DWORD length = FormatMessageW(flags, source, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                      buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  if (length == 0) {
    const DWORD failure = GetLastError();
    // When formatting itself fails, both codes are still reported rather than an empty message.
    return "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " + std::to_string(failure) + ")";
  }
  return platform::narrow_utf16(std::wstring_view(buffer, length));
}

#else

std::string system_message(int code) { return std::system_category().message(code); }

#endif

}  // namespace

std::string os_error_text(int code) {
  std::string message = system_message(code);
  // The system ends its texts with a line break.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  // For example, code 2 on Linux gives "No such file or directory (os error 2)".
  return message + " (os error " + std::to_string(code) + ")";
}

}  // namespace corvanite
