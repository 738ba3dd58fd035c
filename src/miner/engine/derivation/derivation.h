#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "miner/engine/derivation/pbkdf2_lanes.h"

namespace corvanite {

// TON mnemonic scheme without a mnemonic password.
inline constexpr std::string_view kBasicSeedSalt = "TON seed version";
inline constexpr std::uint32_t kBasicSeedIterations = 390;
inline constexpr std::string_view kSeedSalt = "TON default seed";
inline constexpr std::uint32_t kSeedIterations = 100000;

inline std::span<const std::uint8_t> salt_bytes(std::string_view salt) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(salt.data()), salt.size()};
}

// entropy = HMAC-SHA512(key = phrase, message = empty).
void derive_entropy(std::span<const std::uint8_t> phrase, std::span<std::uint8_t, 64> entropy) noexcept;

// derive_entropy for many phrases at once, on the SIMD lanes of `kernel`; entropies[i] gets the
// 64 bytes of phrases[i].
void derive_entropies(std::span<const std::span<const std::uint8_t>> phrases, std::uint8_t* const* entropies,
                      const Pbkdf2Kernel& kernel = best_pbkdf2_kernel()) noexcept;

// Whether a basic-seed check output passes: byte 0 is zero, the rest plays no part.
inline bool basic_seed_output_passes(std::span<const std::uint8_t, 64> kdf_output) noexcept {
  return kdf_output[0] == 0;
}

// PBKDF2-HMAC-SHA512(entropy, "TON seed version", 390) into `kdf_output`; passes when byte 0 is 0.
// Single-buffer; a search runs these checks on Pbkdf2Lanes instead.
bool basic_seed_check(std::span<const std::uint8_t, 64> entropy, std::span<std::uint8_t, 64> kdf_output) noexcept;

// PBKDF2-HMAC-SHA512(entropy, "TON default seed", 100000) into `kdf_output`; the secret seed is
// its first 32 bytes. Runs on one lane of `kernel`.
void derive_secret_seed(std::span<const std::uint8_t, 64> entropy, std::span<std::uint8_t, 64> kdf_output,
                        std::span<std::uint8_t, 32> secret_seed,
                        const Pbkdf2Kernel& kernel = best_pbkdf2_kernel()) noexcept;

// Ed25519 public key of a 32-byte secret seed (RFC 8032 5.1.5).
void derive_public_key(std::span<const std::uint8_t, 32> secret_seed, std::span<std::uint8_t, 32> public_key) noexcept;

}  // namespace corvanite
