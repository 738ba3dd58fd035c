#include "miner/engine/derivation/derivation.h"

#include <sodium.h>

#include <cstring>

#include "miner/engine/derivation/sha512.h"

namespace corvanite {

void derive_entropy(std::span<const std::uint8_t> phrase, std::span<std::uint8_t, 64> entropy) noexcept {
  HmacSha512Key key;
  hmac_sha512_prepare(phrase, key);
  hmac_sha512(key, {}, entropy.data());
  sodium_memzero(&key, sizeof key);
}

void derive_entropies(std::span<const std::span<const std::uint8_t>> phrases, std::uint8_t* const* entropies,
                      const Pbkdf2Kernel& kernel) noexcept {
  hmac_sha512_empty_message_lanes(kernel, phrases, entropies);
}

bool basic_seed_check(std::span<const std::uint8_t, 64> entropy, std::span<std::uint8_t, 64> kdf_output) noexcept {
  pbkdf2_hmac_sha512_single(entropy, salt_bytes(kBasicSeedSalt), kBasicSeedIterations, kdf_output.data());
  return basic_seed_output_passes(kdf_output);
}

void derive_secret_seed(std::span<const std::uint8_t, 64> entropy, std::span<std::uint8_t, 64> kdf_output,
                        std::span<std::uint8_t, 32> secret_seed, const Pbkdf2Kernel& kernel) noexcept {
  Pbkdf2Lanes lanes(kernel);
  lanes.start(0, entropy, salt_bytes(kSeedSalt), kSeedIterations);
  while ((lanes.advance() & 1U) == 0) {
  }
  lanes.finish(0, kdf_output);
  std::memcpy(secret_seed.data(), kdf_output.data(), 32);
}

void derive_public_key(std::span<const std::uint8_t, 32> secret_seed, std::span<std::uint8_t, 32> public_key) noexcept {
  std::uint8_t h[crypto_hash_sha512_BYTES];
  crypto_hash_sha512(h, secret_seed.data(), secret_seed.size());
  // The signing prefix is of no use here.
  sodium_memzero(h + 32, 32);
  h[0] &= 248;
  h[31] &= 63;
  h[31] |= 64;
  std::uint8_t scalar[crypto_core_ed25519_SCALARBYTES];
  crypto_core_ed25519_scalar_reduce(scalar, h);  // h[32..64] is zero: reduces the clamped scalar
  sodium_memzero(h, sizeof h);
  // A clamped scalar (2^254 + 8m) is never a multiple of the group order, so the reduced scalar
  // is never zero and the multiplication cannot fail.
  crypto_scalarmult_ed25519_base_noclamp(public_key.data(), scalar);
  sodium_memzero(scalar, sizeof scalar);
}

}  // namespace corvanite
