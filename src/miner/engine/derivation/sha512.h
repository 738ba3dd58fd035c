#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvanite {

// Single-buffer SHA-512 pieces that the derivation builds on; the multi-lane kernels must agree
// with these bit for bit.
struct Sha512State {
  std::uint64_t h[8];
};

inline constexpr std::size_t kSha512BlockBytes = 128;
inline constexpr std::size_t kSha512DigestBytes = 64;

Sha512State sha512_initial_state() noexcept;

// One compression of a 128-byte block into `state`.
void sha512_compress(Sha512State& state, const std::uint8_t* block) noexcept;

// Big-endian serialization of the eight state words.
void sha512_state_bytes(const Sha512State& state, std::uint8_t* out64) noexcept;

// Finishes a message whose first `prefix_bytes` bytes were already absorbed in whole blocks:
// absorbs `tail` (fewer than 128 bytes are left over per block), pads, and writes the digest.
// Working blocks on the stack are wiped before returning.
void sha512_finish(Sha512State& state, std::uint64_t prefix_bytes, std::span<const std::uint8_t> tail,
                   std::uint8_t* digest64) noexcept;

// SHA-512 of one whole message.
void sha512(std::span<const std::uint8_t> message, std::uint8_t* digest64) noexcept;

// HMAC-SHA512 precomputation: the states after absorbing the inner and the outer key block.
// A key longer than one block is hashed first. The padded key and both key blocks are wiped as
// soon as they have been absorbed.
struct HmacSha512Key {
  Sha512State inner;
  Sha512State outer;
};
void hmac_sha512_prepare(std::span<const std::uint8_t> key, HmacSha512Key& out) noexcept;

// HMAC-SHA512 of `message` under a prepared key.
void hmac_sha512(const HmacSha512Key& key, std::span<const std::uint8_t> message, std::uint8_t* mac64) noexcept;

// Single-buffer PBKDF2-HMAC-SHA512 for one 64-byte output block: the reference every lane kernel
// is checked against.
void pbkdf2_hmac_sha512_single(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                               std::uint32_t iterations, std::uint8_t* out64) noexcept;

}  // namespace corvanite
