/*
 * Reads minisign public key and signature files, each given as the base64 text of the whole file,
 * and checks a package against them with libsodium. Decoding is strict and any malformed piece
 * throws the same "Invalid encoding" message. verify_minisign checks the key id first. It then
 * checks Ed25519 over the message or its BLAKE2b digest, and then the global signature over the
 * signature and trusted comment. verify_package chains parsing and checking, and only on success
 * wraps the bytes. libsodium is initialised once, before any decode or check.
 */
#include "platform/updater/updater_minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "platform/updater/updater_error.h"

namespace corvanite::updater {
namespace {

constexpr const char* kInvalidEncoding = "Invalid encoding in minisign data";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// If sodium_init fails, the exception leaves the once_flag unset, so a later call tries again.
void sodium_ready() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw UpdaterError("libsodium could not be initialised");
  });
}

// Strips blanks, tabs, CR and LF from both ends, since strict decoding rejects them.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// The buffer is at least as large as any decoded result. No characters are ignored, and end must
// reach the end of the text, so any stray character or inner whitespace throws.
std::vector<std::uint8_t> base64_decode(std::string_view text) {
  sodium_ready();
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    throw UpdaterError(kInvalidEncoding);
  out.resize(length);
  return out;
}

// Lines split at "\n", each without a trailing "\r".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // Empty text gives no lines, and a final "\n" does not add an empty last line.
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string decode_file(std::string_view base64_file) {
  const auto bytes = base64_decode(trim(base64_file));
  return std::string(bytes.begin(), bytes.end());
}

// Reads two bytes; callers check the size first.
bool is_algorithm(const std::uint8_t* p, char second) { return p[0] == 'E' && p[1] == static_cast<std::uint8_t>(second); }

}  // namespace

MinisignPublicKey read_minisign_public_key(std::string_view base64_file) {
  const std::string file = decode_file(base64_file);
  const auto lines = lines_of(file);
  if (lines.size() < 2) throw UpdaterError(kInvalidEncoding);
  const auto bin = base64_decode(trim(lines[1]));
  if (bin.size() != 42 || !(is_algorithm(bin.data(), 'd') || is_algorithm(bin.data(), 'D')))
    throw UpdaterError(kInvalidEncoding);
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), bin.data() + 2, 8);
  std::memcpy(key.key.data(), bin.data() + 10, 32);
  return key;
}

MinisignSignature read_minisign_signature(std::string_view base64_file) {
  const std::string file = decode_file(base64_file);
  const auto lines = lines_of(file);
  if (lines.size() < 4) throw UpdaterError(kInvalidEncoding);
  const auto bin = base64_decode(trim(lines[1]));
  if (bin.size() != 74) throw UpdaterError(kInvalidEncoding);
  MinisignSignature sig;
  if (is_algorithm(bin.data(), 'd'))
    sig.prehashed = false;
  else if (is_algorithm(bin.data(), 'D'))
    sig.prehashed = true;
  else
    throw UpdaterError(kInvalidEncoding);
  std::memcpy(sig.key_id.data(), bin.data() + 2, 8);
  std::memcpy(sig.signature.data(), bin.data() + 10, 64);
  if (!lines[2].starts_with(kTrustedPrefix)) throw UpdaterError(kInvalidEncoding);
  sig.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  const auto global = base64_decode(trim(lines[3]));
  if (global.size() != 64) throw UpdaterError(kInvalidEncoding);
  std::memcpy(sig.global_signature.data(), global.data(), 64);
  return sig;
}

// A wrong key gets its own message before any signature is checked. Both checks must pass. The
// global one covers the 64 signature bytes followed by the trusted comment, so the comment can't
// be swapped.
void verify_minisign(std::span<const std::uint8_t> message, const MinisignSignature& signature,
                     const MinisignPublicKey& key) {
  sodium_ready();
  if (signature.key_id != key.key_id)
    throw UpdaterError("The signature was created with a different key than the one provided");
  int ok = -1;
  if (signature.prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    static_assert(crypto_generichash_BYTES_MAX == 64);
    crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr, 0);
    ok = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data());
  } else {
    ok = crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(), key.key.data());
  }
  if (ok != 0) throw UpdaterError("The signature verification failed");
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
    throw UpdaterError("The signature verification failed");
}

// The key is parsed before the signature, so a bad key is reported first. The bytes are moved into
// the result only after verification returns, so a throw leaves no VerifiedPackage.
VerifiedPackage verify_package(std::vector<std::uint8_t> bytes, std::string_view signature_base64,
                               std::string_view public_key_base64) {
  const MinisignPublicKey key = read_minisign_public_key(public_key_base64);
  const MinisignSignature signature = read_minisign_signature(signature_base64);
  verify_minisign(bytes, signature, key);
  return VerifiedPackage(std::move(bytes));
}

}  // namespace corvanite::updater
