#pragma once

// The decrypted vault state and its fixed-width little-endian serialization.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "main/vault/secure_memory.h"

namespace corvanite::vault {

using Id = std::array<std::uint8_t, 24>;

// Whole seconds since 1970-01-01 UTC and nanoseconds 0..999,999,999.
struct Timestamp {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  bool operator==(const Timestamp&) const = default;
};

// A span of time, same encoding as a timestamp.
struct Interval {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  bool operator==(const Interval&) const = default;
};

// Nothing for an instant before 1970, which the file cannot hold.
std::optional<Timestamp> timestamp_from(std::chrono::system_clock::time_point when);
std::chrono::system_clock::time_point to_time_point(const Timestamp& when);

struct Record {
  Id id{};  // the record's own copy of its id
  SecureBytes data;
  std::optional<SecureBytes> extra;
  SecureBytes blob;
  bool operator==(const Record&) const = default;
};

struct Vault {
  Id id{};
  SecureBytes key;
  std::vector<std::pair<Id, Record>> records;  // map: record id -> record, kept in file order
  bool operator==(const Vault&) const = default;
};

struct StoreEntry {
  SecureBytes key;  // the record name's UTF-8 bytes
  SecureBytes value;
  std::optional<Timestamp> expiry;
  bool operator==(const StoreEntry&) const = default;
};

struct Client {
  Id id{};
  std::vector<std::pair<Id, SecureBytes>> keys;  // map: vault id -> key held for it
  std::vector<Vault> vaults;
  std::vector<StoreEntry> store;
  std::optional<Interval> scan_interval;
  Timestamp created_at;
  std::optional<Timestamp> last_scan;
  bool operator==(const Client&) const = default;
};

struct State {
  std::vector<Client> clients;
  bool operator==(const State&) const = default;
};

// Serializes into one guarded buffer. Fails (nothing) only on a timestamp or interval whose
// nanoseconds are 1,000,000,000 or more.
std::optional<SecureBytes> serialize_state(const State& state);

// Parses a serialized state. On failure returns nothing and sets *error.
std::optional<State> parse_state(std::span<const std::uint8_t> bytes, std::string* error);

}  // namespace corvanite::vault
