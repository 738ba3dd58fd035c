#pragma once

// Minisign signatures over update packages: Ed25519 over the bytes ("Ed") or over their
// BLAKE2b-512 digest ("ED"), plus the global signature over the trusted comment.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvanite::updater {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED"
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// Both take the base64 text of the whole file, as the settings and the manifest carry it.
// Malformed input throws "Invalid encoding in minisign data".
MinisignPublicKey read_minisign_public_key(std::string_view base64_file);
MinisignSignature read_minisign_signature(std::string_view base64_file);

// Throws "The signature was created with a different key than the one provided" or
// "The signature verification failed".
void verify_minisign(std::span<const std::uint8_t> message, const MinisignSignature& signature,
                     const MinisignPublicKey& key);

// Package bytes whose signature has been checked. Only verify_package makes one, so nothing
// unverified can reach the installer.
class VerifiedPackage {
 public:
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  explicit VerifiedPackage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  friend VerifiedPackage verify_package(std::vector<std::uint8_t> bytes, std::string_view signature_base64,
                                        std::string_view public_key_base64);
  std::vector<std::uint8_t> bytes_;
};

VerifiedPackage verify_package(std::vector<std::uint8_t> bytes, std::string_view signature_base64,
                               std::string_view public_key_base64);

}  // namespace corvanite::updater
