/*
 * Fills a byte buffer from the operating system's random generator, with one path per platform.
 * Windows uses BCryptGenRandom, with RtlGenRandom as a second try. Other systems use a getrandom
 * loop. On failure the whole buffer is zeroed before false is returned.
 */
#include "platform/os/random_source.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#include <ntsecapi.h>
#else
#include <sys/random.h>
#endif

namespace corvanite {

#ifdef _WIN32

bool fill_system_random(std::span<std::uint8_t> out) noexcept {
  NTSTATUS status = BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                                    BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  // Only error-severity statuses mean the bytes are unusable.
  if (static_cast<ULONG>(status) < 0xC0000000UL) return true;
  // RtlGenRandom, exported by advapi32 under this name.
  if (SystemFunction036(out.data(), static_cast<ULONG>(out.size())) != FALSE) return true;
  SecureZeroMemory(out.data(), out.size());
  return false;
}

#else

bool fill_system_random(std::span<std::uint8_t> out) noexcept {
  std::size_t done = 0;
  while (done < out.size()) {
    // getrandom may deliver fewer bytes than asked for, so each round asks only for what is still
    // missing.
    ssize_t got = getrandom(out.data() + done, out.size() - done, 0);
    if (got < 0) {
      // An interrupted call is simply retried.
      if (errno == EINTR) continue;
      // This also clears any bytes written in earlier rounds.
      std::memset(out.data(), 0, out.size());
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

#endif

}  // namespace corvanite
