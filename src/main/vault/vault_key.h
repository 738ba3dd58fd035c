#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "main/vault/secure_memory.h"
#include "main/vault/vault_state.h"

namespace corvanite {

// The 32-byte vault key: SHA-256 of the fixed vault-key prefix followed by the password bytes exactly
// as given (no trimming, no normalisation). Pure; the result lives in guarded memory.
SecureBytes hash_vault_password(std::span<const std::uint8_t> password);
SecureBytes hash_vault_password(std::string_view password);

namespace vault {

// Id of a client of the vault state: the first 24 bytes of HMAC-SHA-512 with the name as key and message.
Id client_id(std::string_view name);

// The one client the interface uses.
inline constexpr std::string_view kDesktopClientName = "corvanite-desktop";

}  // namespace vault
}  // namespace corvanite
