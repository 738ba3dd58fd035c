#include "platform/os/random_source.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

namespace corvanite {

#ifdef _WIN32

namespace {

using RtlGenRandomFn = BOOLEAN(WINAPI*)(PVOID, ULONG);

bool fill_with_rtl_gen_random(std::span<std::uint8_t> out) noexcept {
  HMODULE advapi = LoadLibraryW(L"advapi32.dll");
  if (advapi == nullptr) return false;
  auto fn = reinterpret_cast<RtlGenRandomFn>(GetProcAddress(advapi, "SystemFunction036"));
  bool ok = fn != nullptr && fn(out.data(), static_cast<ULONG>(out.size())) != FALSE;
  FreeLibrary(advapi);
  return ok;
}

}  // namespace

bool fill_system_random(std::span<std::uint8_t> out) noexcept {
  NTSTATUS status = BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                                    BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  // Only error-severity statuses mean the bytes are unusable.
  if (static_cast<ULONG>(status) < 0xC0000000UL) return true;
  if (fill_with_rtl_gen_random(out)) return true;
  SecureZeroMemory(out.data(), out.size());
  return false;
}

#else

bool fill_system_random(std::span<std::uint8_t> out) noexcept {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t got = getrandom(out.data() + done, out.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::memset(out.data(), 0, out.size());
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

#endif

}  // namespace corvanite
