#pragma once

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace corvanite {

// Makes sure libsodium is initialised before any of its functions run; cheap after the first call.
void ensure_sodium_ready();

// Allocator over libsodium guarded memory: locked pages fenced by guard pages, wiped when freed.
// Every buffer that holds a vault secret (key, passphrase, decrypted state, compressed block) uses it.
template <typename T>
struct SecureAllocator {
  using value_type = T;

  SecureAllocator() noexcept = default;
  template <typename U>
  SecureAllocator(const SecureAllocator<U>&) noexcept {}  // NOLINT: allocator conversion

  T* allocate(std::size_t n) {
    ensure_sodium_ready();
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* p = sodium_malloc(n * sizeof(T) == 0 ? 1 : n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) noexcept { sodium_free(p); }

  template <typename U>
  bool operator==(const SecureAllocator<U>&) const noexcept {
    return true;
  }
};

using SecureBytes = std::vector<std::uint8_t, SecureAllocator<std::uint8_t>>;

}  // namespace corvanite
