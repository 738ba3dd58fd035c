/*
 * Shared fixtures for the vault tests. The state builders give equal values on every call, so
 * tests compare a decoded state with a fresh call. A prefix helper turns a bare age envelope into
 * a vault file. desktop_state holds one client with three store entries, one of them 3000 bytes.
 * full_state adds a key-map entry, a vault with two records (one without extra), an expiring
 * entry, both scan times and a second client, so every list and optional is filled somewhere.
 */
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "main/vault/secure_memory.h"
#include "main/vault/vault_key.h"
#include "main/vault/vault_state.h"

namespace corvanite::vault::testing {

// "PARTI", version 3, then the given age envelope.
inline std::vector<std::uint8_t> with_vault_prefix(const std::vector<std::uint8_t>& envelope) {
  std::vector<std::uint8_t> file(7 + envelope.size());
  std::memcpy(file.data(), "PARTI\x03\x00", 7);
  // An empty envelope's data() may be null, which memcpy must not receive even with size 0.
  if (!envelope.empty()) std::memcpy(file.data() + 7, envelope.data(), envelope.size());
  return file;
}

inline SecureBytes secure(const std::string& text) { return SecureBytes(text.begin(), text.end()); }

// What the interface keeps: one client with up to four text records, no expiry.
inline State desktop_state() {
  State state;
  Client c;
  c.id = client_id(kDesktopClientName);
  // Fixed times keep the returned states equal across calls.
  c.created_at = {1765000000, 123456789};
  c.store.push_back({secure("corvanite.session"), secure("token-abc"), std::nullopt});
  c.store.push_back({secure("corvanite.wallet"), secure("UQBxyz"), std::nullopt});
  c.store.push_back({secure("corvanite.seeds"), secure(std::string(3000, 's')), std::nullopt});
  state.clients.push_back(std::move(c));
  return state;
}

// Every part of the layout filled in, including the parts the interface never uses.
inline State full_state() {
  State state = desktop_state();
  Client& c = state.clients[0];
  Id vault_id{};
  vault_id.fill(7);
  c.keys.emplace_back(vault_id, secure("key-for-vault"));
  Vault v;
  v.id = vault_id;
  v.key = secure("vault-key");
  Record r1;
  r1.id.fill(9);
  r1.data = secure("data");
  r1.extra = secure("extra");
  r1.blob = secure("blob");
  Record r2 = r1;
  r2.id.fill(10);
  // r2 is a copy of r1 with extra cleared, so one record has that optional absent.
  r2.extra.reset();
  v.records.emplace_back(r1.id, r1);
  v.records.emplace_back(r2.id, r2);
  c.vaults.push_back(v);
  c.store.push_back({secure("expiring"), secure("v"), Timestamp{1800000000, 5}});
  c.scan_interval = Interval{60, 0};
  c.last_scan = Timestamp{1765000100, 999999999};
  Client other;
  other.id = client_id("another");
  other.created_at = {1, 0};
  state.clients.push_back(other);
  return state;
}

}  // namespace corvanite::vault::testing
