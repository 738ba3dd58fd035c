/*
 * Derives the vault key with SHA-256 and client ids with HMAC-SHA-512, both through libsodium.
 * Both are deterministic, so the same input always gives the same bytes.
 */
#include "main/vault/vault_key.h"

#include <sodium.h>

#include <algorithm>

#include "build_settings.h"

namespace corvanite {

SecureBytes hash_vault_password(std::span<const std::uint8_t> password) {
  ensure_sodium_ready();
  crypto_hash_sha256_state st;
  crypto_hash_sha256_init(&st);
  crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char*>(settings::kVaultKeyPrefix.data()),
                            settings::kVaultKeyPrefix.size());
  // An empty password adds nothing, so its key is the SHA-256 of the prefix alone.
  if (!password.empty()) crypto_hash_sha256_update(&st, password.data(), password.size());
  SecureBytes key(crypto_hash_sha256_BYTES);
  crypto_hash_sha256_final(&st, key.data());
  // The hash state holds password-derived data, so it is wiped before the function returns.
  sodium_memzero(&st, sizeof st);
  return key;
}

SecureBytes hash_vault_password(std::string_view password) {
  return hash_vault_password(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()));
}

namespace vault {

Id client_id(std::string_view name) {
  ensure_sodium_ready();
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  crypto_auth_hmacsha512_state st;
  crypto_auth_hmacsha512_init(&st, bytes, name.size());
  crypto_auth_hmacsha512_update(&st, bytes, name.size());
  unsigned char mac[crypto_auth_hmacsha512_BYTES];
  crypto_auth_hmacsha512_final(&st, mac);
  Id id{};
  // Only the first id.size() bytes of the 64-byte MAC are kept.
  std::copy_n(mac, id.size(), id.begin());
  return id;
}

}  // namespace vault
}  // namespace corvanite
