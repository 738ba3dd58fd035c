#pragma once

// The vault file: "PARTI", format version 3 (16-bit little-endian), then an age v1 envelope with one
// scrypt recipient around one LZ4 block of the serialized vault state. The passphrase of the age layer
// is the 32 raw bytes of the vault key (hash_vault_password).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "main/vault/age_envelope.h"
#include "main/vault/vault_state.h"

namespace corvanite::vault {

inline constexpr std::string_view kMagic = "PARTI";
inline constexpr std::uint16_t kFormatVersion = 3;
inline constexpr std::size_t kMinimumFileSize = 173;

struct ReadOutcome {
  std::optional<State> state;  // set on success
  std::string error;           // set on failure
};

// The whole file in memory. Nothing (and *error set) when the state holds a time the format cannot
// carry or scrypt cannot get its memory.
std::optional<std::vector<std::uint8_t>> encode_vault_file(const State& state, std::span<const std::uint8_t> key,
                                                           std::string* error,
                                                           int work_factor = age::kWriteWorkFactor);

// Reads every layer strictly; the first malformed one refuses the file with its error text.
ReadOutcome decode_vault_file(std::span<const std::uint8_t> file, std::span<const std::uint8_t> key,
                              int max_work_factor = age::kMaxReadWorkFactor);

// Writes the state atomically: a new file beside the target named target + "." + 12 lower-case hex
// digits, created exclusively, flushed to disk and renamed over the target. Creates the parent
// directory when the target does not exist yet. A failure leaves any previous file untouched.
// Returns an error text, or nothing on success.
std::optional<std::string> write_vault_file(const std::filesystem::path& target, const State& state,
                                            std::span<const std::uint8_t> key,
                                            int work_factor = age::kWriteWorkFactor);

ReadOutcome read_vault_file(const std::filesystem::path& path, std::span<const std::uint8_t> key);

}  // namespace corvanite::vault
