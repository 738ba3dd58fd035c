#include "main/vault/secure_memory.h"

#include <cstdio>
#include <cstdlib>

namespace corvanite {

void ensure_sodium_ready() {
  // sodium_init is idempotent and thread-safe; it fails only when the system has no random source.
  static const bool ready = [] {
    if (sodium_init() < 0) {
      std::fputs("libsodium could not be initialised\n", stderr);
      std::abort();
    }
    return true;
  }();
  (void)ready;
}

}  // namespace corvanite
