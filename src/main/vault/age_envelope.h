#pragma once

// The age v1 file-encryption format with a passphrase (scrypt) recipient, on libsodium.
// The generic header parser accepts any stanza type so that the public age vectors can test it;
// the passphrase reader on top of it accepts only the one-scrypt-stanza shape.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "main/vault/secure_memory.h"

namespace corvanite::age {

inline constexpr std::size_t kFileKeySize = 16;
inline constexpr std::size_t kNonceSize = 16;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kChunkSize = 65536;
inline constexpr int kWriteWorkFactor = 19;
inline constexpr int kMaxReadWorkFactor = 23;
// The message of a scrypt stanza that the passphrase does not open.
inline constexpr std::string_view kWrongPassphrase = "wrong passphrase";

// Which layer refused a file; the public vectors name the same classes.
enum class Failure { none, header, no_match, hmac, payload };

struct Stanza {
  std::string type;
  std::vector<std::string> args;
  std::vector<std::uint8_t> body;
};

struct Header {
  std::vector<Stanza> stanzas;
  std::array<std::uint8_t, 32> mac{};
  std::size_t mac_input_size = 0;  // the header's bytes up to and including "---"
  std::array<std::uint8_t, kNonceSize> nonce{};
  std::size_t payload_offset = 0;  // first byte after the nonce
};

struct ScryptStanza {
  std::array<std::uint8_t, 16> salt{};
  int work_factor = 0;
  std::array<std::uint8_t, 32> wrapped_key{};
};

// Parses the header and the payload nonce. On failure returns nothing and sets *error.
std::optional<Header> parse_header(std::span<const std::uint8_t> file, std::string* error);

// Checks a stanza of type "scrypt": a 16-byte salt, a decimal work factor 1..max_work_factor without
// leading zeros, and a 32-byte body.
std::optional<ScryptStanza> parse_scrypt_stanza(const Stanza& stanza, int max_work_factor, std::string* error);

// Derives the wrapping key with scrypt and opens the file key. False when the passphrase does not fit.
bool unwrap_scrypt(const ScryptStanza& stanza, std::span<const std::uint8_t> passphrase, SecureBytes& file_key);

bool verify_header_mac(std::span<const std::uint8_t> file, const Header& header,
                       std::span<const std::uint8_t> file_key);

// Decrypts the chunked payload that follows the nonce, appending each authenticated chunk to plaintext
// (so plaintext holds what decrypted before a failure). Returns an error text, or nothing on success.
std::optional<std::string> decrypt_payload(std::span<const std::uint8_t> payload,
                                           std::span<const std::uint8_t, kNonceSize> nonce,
                                           std::span<const std::uint8_t> file_key, SecureBytes& plaintext);

struct DecryptOutcome {
  Failure failure = Failure::none;
  std::string message;  // empty on success
};

// The whole reader: one scrypt stanza alone, work factor at most max_work_factor, the header MAC,
// then the payload into plaintext.
DecryptOutcome decrypt_with_passphrase(std::span<const std::uint8_t> file,
                                       std::span<const std::uint8_t> passphrase, int max_work_factor,
                                       SecureBytes& plaintext);

// Encrypts with a fresh salt, file key and payload nonce drawn from the system random source.
// Nothing (and *error set) when the system gives no random bytes or scrypt cannot get its memory.
std::optional<std::vector<std::uint8_t>> encrypt_with_passphrase(std::span<const std::uint8_t> plaintext,
                                                                 std::span<const std::uint8_t> passphrase,
                                                                 int work_factor = kWriteWorkFactor,
                                                                 std::string* error = nullptr);

}  // namespace corvanite::age
