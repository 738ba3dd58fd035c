/*
 * Reads and writes age files protected by one scrypt passphrase stanza, using libsodium. Parsing
 * walks the header line by line into stanzas, recording how many bytes the MAC covers and the
 * payload nonce. Decryption checks the scrypt stanza and opens the wrapped file key with the
 * passphrase. It then verifies the header MAC with that key before decrypting the payload chunks
 * with a key derived from the file key and nonce. Encryption builds the same layout: one scrypt
 * stanza, a MAC over the header up to "---", the nonce, then chunks. Failure values report which
 * stage failed.
 */
#include "main/vault/age_envelope.h"

#include <sodium.h>

#include <algorithm>
#include <string_view>

#include "main/vault/age_base64.h"
#include "platform/os/random_source.h"

namespace corvanite::age {
namespace {

constexpr std::string_view kVersionLine = "age-encryption.org/v1";
constexpr std::string_view kVersionPrefix = "age-encryption.org/";
constexpr std::string_view kScryptLabel = "age-encryption.org/v1/scrypt";
constexpr std::size_t kBodyLineColumns = 64;
// Each encrypted chunk is a plaintext chunk followed by its authentication tag.
constexpr std::size_t kEncryptedChunkSize = kChunkSize + kTagSize;

void set_error(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// Printable ASCII excluding the blank.
bool is_argument_char(unsigned char c) { return c >= 0x21 && c <= 0x7e; }

// Reads one line ending in a line feed; false when no line feed follows.
bool next_line(std::span<const std::uint8_t> file, std::size_t& pos, std::string_view& line) {
  const auto begin = file.begin() + static_cast<std::ptrdiff_t>(pos);
  const auto lf = std::find(begin, file.end(), std::uint8_t{'\n'});
  if (lf == file.end()) return false;
  // The line excludes the line feed, and pos moves past it: "abc\n" read at 0 gives "abc" and
  // leaves pos at 4.
  line = std::string_view(reinterpret_cast<const char*>(file.data()) + pos, static_cast<std::size_t>(lf - begin));
  pos += line.size() + 1;
  return true;
}

// Splits on every single blank and keeps empty pieces: "a  b" gives "a", "", "b", which the
// argument check then rejects. An empty text gives one empty piece.
std::vector<std::string> split_blanks(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = text.find(' ', start);
    parts.emplace_back(text.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  return parts;
}

// HKDF-SHA-256 with a 32-byte output, which is one HMAC block of expansion.
void hkdf_sha256(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt, std::string_view info,
                 std::uint8_t out[32]) {
  // The extract step is PRK = HMAC(salt, ikm). Expand is HMAC(PRK, info || 0x01), the first and
  // only block needed because SHA-256 output is 32 bytes.
  std::uint8_t prk[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state st;
  static const std::uint8_t kNoSalt = 0;  // libsodium wants a pointer even for an empty key
  crypto_auth_hmacsha256_init(&st, salt.empty() ? &kNoSalt : salt.data(), salt.size());
  crypto_auth_hmacsha256_update(&st, ikm.data(), ikm.size());
  crypto_auth_hmacsha256_final(&st, prk);
  crypto_auth_hmacsha256_init(&st, prk, sizeof prk);
  crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(info.data()), info.size());
  const unsigned char one = 1;
  crypto_auth_hmacsha256_update(&st, &one, 1);
  crypto_auth_hmacsha256_final(&st, out);
  // The intermediate key and HMAC state are wiped before returning.
  sodium_memzero(prk, sizeof prk);
  sodium_memzero(&st, sizeof st);
}

void header_mac(std::span<const std::uint8_t> header_bytes, std::span<const std::uint8_t> file_key,
                std::uint8_t out[32]) {
  std::uint8_t key[32];
  // The header MAC key is HKDF of the file key with an empty salt and the info "header".
  hkdf_sha256(file_key, {}, "header", key);
  crypto_auth_hmacsha256_state st;
  crypto_auth_hmacsha256_init(&st, key, sizeof key);
  crypto_auth_hmacsha256_update(&st, header_bytes.data(), header_bytes.size());
  crypto_auth_hmacsha256_final(&st, out);
  sodium_memzero(key, sizeof key);
  sodium_memzero(&st, sizeof st);
}

void chunk_nonce(std::uint64_t counter, bool last, std::uint8_t nonce[12]) {
  std::fill(nonce, nonce + 12, std::uint8_t{0});
  // The counter is written big-endian into bytes 3..10, with bytes 0..2 staying zero. Byte 11
  // flags the last chunk. Example: counter 1, not last, sets only byte 10 to 1.
  for (int i = 0; i < 8; ++i) nonce[10 - i] = static_cast<std::uint8_t>(counter >> (8 * i));
  nonce[11] = last ? 1 : 0;
}

// scrypt(passphrase, label || salt, N = 2^work_factor, r = 8, p = 1) -> 32-byte wrapping key.
bool scrypt_wrapping_key(std::span<const std::uint8_t> passphrase, const std::array<std::uint8_t, 16>& salt,
                         int work_factor, std::uint8_t out[32]) {
  // The scrypt salt is the label bytes followed by the 16 random salt bytes.
  std::uint8_t full_salt[kScryptLabel.size() + 16];
  std::copy(kScryptLabel.begin(), kScryptLabel.end(), full_salt);
  std::copy(salt.begin(), salt.end(), full_salt + kScryptLabel.size());
  // Any nonzero libsodium result is reported as false.
  return crypto_pwhash_scryptsalsa208sha256_ll(passphrase.data(), passphrase.size(), full_salt, sizeof full_salt,
                                               std::uint64_t{1} << work_factor, 8, 1, out, 32) == 0;
}

}  // namespace

std::optional<Header> parse_header(std::span<const std::uint8_t> file, std::string* error) {
  // Every header line must end in a line feed. The MAC covers the file from its first byte through
  // "---", and the payload begins right after the nonce that follows the MAC line.
  ensure_sodium_ready();
  std::size_t pos = 0;
  std::string_view line;
  if (!next_line(file, pos, line)) {
    set_error(error, "not an age file: no version line");
    return std::nullopt;
  }
  if (line != kVersionLine) {
    // A different age-encryption.org version gets its own error text, apart from unrelated files.
    set_error(error, line.starts_with(kVersionPrefix) ? "unsupported age version" : "not an age file");
    return std::nullopt;
  }
  Header header;
  while (true) {
    const std::size_t line_start = pos;
    if (!next_line(file, pos, line)) {
      set_error(error, "age header ends without its MAC line");
      return std::nullopt;
    }
    // This is checked before "-> ", so the MAC line ends the stanza list.
    if (line.starts_with("---")) {
      if (header.stanzas.empty()) {
        set_error(error, "age header has no recipient stanza");
        return std::nullopt;
      }
      // The line must be "---", one blank and 43 characters, which is the unpadded base64 length
      // of 32 bytes.
      if (line.size() != 4 + 43 || line[3] != ' ') {
        set_error(error, "malformed age header MAC line");
        return std::nullopt;
      }
      const auto mac = base64_decode(line.substr(4));
      if (!mac || mac->size() != 32) {
        set_error(error, "malformed age header MAC");
        return std::nullopt;
      }
      std::copy(mac->begin(), mac->end(), header.mac.begin());
      // line_start + 3 counts every byte up to and including "---", but not the blank or the MAC
      // text.
      header.mac_input_size = line_start + 3;
      break;
    }
    if (!line.starts_with("-> ")) {
      set_error(error, "malformed age header line");
      return std::nullopt;
    }
    Stanza stanza;
    auto parts = split_blanks(line.substr(3));
    for (const auto& part : parts) {
      if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return is_argument_char(static_cast<unsigned char>(c)); })) {
        set_error(error, "malformed age stanza arguments");
        return std::nullopt;
      }
    }
    // split_blanks always returns at least one piece and each was checked non-empty, so the first
    // is the type and the rest are arguments.
    stanza.type = std::move(parts.front());
    stanza.args.assign(std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
    // The body runs in full 64-column lines and ends with the first shorter one, possibly empty.
    std::string body_text;
    // Example: a 43-character body ends on its first line, while a body of exactly 64 characters
    // needs a following empty line.
    while (true) {
      if (!next_line(file, pos, line)) {
        set_error(error, "age stanza body is not terminated");
        return std::nullopt;
      }
      if (line.size() > kBodyLineColumns) {
        set_error(error, "age stanza body line is too long");
        return std::nullopt;
      }
      body_text.append(line);
      if (line.size() < kBodyLineColumns) break;
    }
    auto body = base64_decode(body_text);
    if (!body) {
      set_error(error, "malformed age stanza body");
      return std::nullopt;
    }
    stanza.body = std::move(*body);
    header.stanzas.push_back(std::move(stanza));
  }
  // At least a full nonce must follow the MAC line. An empty payload passes here and is rejected
  // by decrypt_payload.
  if (file.size() - pos < kNonceSize) {
    set_error(error, "age payload nonce is missing");
    return std::nullopt;
  }
  std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(pos), kNonceSize, header.nonce.begin());
  header.payload_offset = pos + kNonceSize;
  return header;
}

std::optional<ScryptStanza> parse_scrypt_stanza(const Stanza& stanza, int max_work_factor, std::string* error) {
  // Requires the type scrypt with exactly two arguments, the salt and the work factor.
  if (stanza.type != "scrypt" || stanza.args.size() != 2) {
    set_error(error, "malformed scrypt stanza");
    return std::nullopt;
  }
  ScryptStanza out;
  const auto salt = base64_decode(stanza.args[0]);
  if (!salt || salt->size() != out.salt.size()) {
    set_error(error, "scrypt salt is not 16 bytes");
    return std::nullopt;
  }
  std::copy(salt->begin(), salt->end(), out.salt.begin());
  const std::string& wf = stanza.args[1];
  // One or two digits with no leading zero: "18" passes, while "0" and "018" fail, so stoi sees at
  // most 99.
  const bool digits = !wf.empty() && wf.size() <= 2 && wf[0] >= '1' && wf[0] <= '9' &&
                      std::all_of(wf.begin(), wf.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    set_error(error, "malformed scrypt work factor");
    return std::nullopt;
  }
  out.work_factor = std::stoi(wf);
  // The caller's cap bounds the scrypt cost a file can demand, checked before any derivation runs.
  if (out.work_factor > max_work_factor) {
    set_error(error, "scrypt work factor " + wf + " is above the limit of " + std::to_string(max_work_factor));
    return std::nullopt;
  }
  if (stanza.body.size() != out.wrapped_key.size()) {
    set_error(error, "scrypt stanza body is not 32 bytes");
    return std::nullopt;
  }
  std::copy(stanza.body.begin(), stanza.body.end(), out.wrapped_key.begin());
  return out;
}

bool unwrap_scrypt(const ScryptStanza& stanza, std::span<const std::uint8_t> passphrase, SecureBytes& file_key) {
  ensure_sodium_ready();
  SecureBytes wrapping_key(32);
  if (!scrypt_wrapping_key(passphrase, stanza.salt, stanza.work_factor, wrapping_key.data())) return false;
  // A zero nonce is used, the same as in encrypt_with_passphrase, which wraps with the same
  // all-zero nonce.
  const std::uint8_t zero_nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES] = {};
  file_key.assign(kFileKeySize, 0);
  unsigned long long opened = 0;
  const int rc = crypto_aead_chacha20poly1305_ietf_decrypt(file_key.data(), &opened, nullptr, stanza.wrapped_key.data(),
                                                           stanza.wrapped_key.size(), nullptr, 0, zero_nonce,
                                                           wrapping_key.data());
  // A wrong passphrase shows up here as an authentication failure. file_key is cleared so no
  // unverified bytes remain.
  if (rc != 0 || opened != kFileKeySize) {
    file_key.clear();
    return false;
  }
  return true;
}

bool verify_header_mac(std::span<const std::uint8_t> file, const Header& header,
                       std::span<const std::uint8_t> file_key) {
  std::uint8_t mac[32];
  // Recomputes the MAC over the counted header bytes and compares it with sodium_memcmp.
  header_mac(file.first(header.mac_input_size), file_key, mac);
  return sodium_memcmp(mac, header.mac.data(), sizeof mac) == 0;
}

std::optional<std::string> decrypt_payload(std::span<const std::uint8_t> payload,
                                           std::span<const std::uint8_t, kNonceSize> nonce,
                                           std::span<const std::uint8_t> file_key, SecureBytes& plaintext) {
  ensure_sodium_ready();
  SecureBytes key(32);
  hkdf_sha256(file_key, nonce, "payload", key.data());
  // Even an empty plaintext is written as one chunk holding only a tag.
  if (payload.empty()) return "age payload has no chunk";
  std::size_t pos = 0;
  for (std::uint64_t counter = 0;; ++counter) {
    // Each step takes a full encrypted chunk or whatever remains.
    const std::size_t size = std::min(payload.size() - pos, kEncryptedChunkSize);
    const std::string chunk_name = "age payload chunk " + std::to_string(counter + 1);
    if (size < kTagSize) return chunk_name + " is truncated";
    // A tag-only chunk is allowed only as the first and only chunk.
    if (size == kTagSize && counter > 0) return chunk_name + " is an empty final chunk";
    // A short chunk can only be the final one; a full one is tried as a middle chunk first.
    bool final_chunk = size < kEncryptedChunkSize;
    std::uint8_t chunk_iv[12];
    const std::size_t base = plaintext.size();
    plaintext.resize(base + size - kTagSize);
    chunk_nonce(counter, final_chunk, chunk_iv);
    int rc = crypto_aead_chacha20poly1305_ietf_decrypt(plaintext.data() + base, nullptr, nullptr, payload.data() + pos,
                                                       size, nullptr, 0, chunk_iv, key.data());
    // A full-size chunk that fails as a middle chunk is retried with the last flag, because a
    // final chunk may be exactly full. Example: a payload of one full encrypted chunk fails the
    // first try, passes the retry and ends with pos equal to the size.
    if (rc != 0 && !final_chunk) {
      final_chunk = true;
      chunk_nonce(counter, true, chunk_iv);
      rc = crypto_aead_chacha20poly1305_ietf_decrypt(plaintext.data() + base, nullptr, nullptr, payload.data() + pos,
                                                     size, nullptr, 0, chunk_iv, key.data());
    }
    if (rc != 0) {
      // plaintext is trimmed back to what the earlier chunks produced.
      plaintext.resize(base);
      return chunk_name + " failed authentication";
    }
    pos += size;
    // A final chunk must end the payload; bytes after it are an error.
    if (final_chunk) return pos == payload.size() ? std::nullopt : std::optional<std::string>("age payload has data after its final chunk");
    // A middle chunk that reaches the end means the final chunk is missing.
    if (pos == payload.size()) return "age payload ends without its final chunk";
  }
}

DecryptOutcome decrypt_with_passphrase(std::span<const std::uint8_t> file,
                                       std::span<const std::uint8_t> passphrase, int max_work_factor,
                                       SecureBytes& plaintext) {
  std::string error;
  const auto header = parse_header(file, &error);
  if (!header) return {Failure::header, error};
  // Only single-stanza files pass. A lone stanza of another type is reported as no_match rather
  // than as a header error.
  if (header->stanzas.size() != 1) return {Failure::header, "age header must hold exactly one scrypt stanza"};
  const Stanza& only = header->stanzas.front();
  if (only.type != "scrypt") return {Failure::no_match, "age file has no passphrase recipient"};
  const auto scrypt = parse_scrypt_stanza(only, max_work_factor, &error);
  if (!scrypt) return {Failure::header, error};
  SecureBytes file_key;
  // Every unwrap failure, including a failed scrypt derivation, is reported as the wrong
  // passphrase.
  if (!unwrap_scrypt(*scrypt, passphrase, file_key)) return {Failure::no_match, std::string(kWrongPassphrase)};
  // The MAC is checked once the file key is known and before any payload is decrypted.
  if (!verify_header_mac(file, *header, file_key)) return {Failure::hmac, "age header MAC does not match"};
  auto payload_error =
      decrypt_payload(file.subspan(header->payload_offset), std::span<const std::uint8_t, kNonceSize>(header->nonce),
                      file_key, plaintext);
  if (payload_error) return {Failure::payload, std::move(*payload_error)};
  // The default-constructed outcome means success.
  return {};
}

std::optional<std::vector<std::uint8_t>> encrypt_with_passphrase(std::span<const std::uint8_t> plaintext,
                                                                 std::span<const std::uint8_t> passphrase,
                                                                 int work_factor, std::string* error) {
  ensure_sodium_ready();
  SecureBytes file_key(kFileKeySize);
  std::array<std::uint8_t, 16> salt{};
  std::array<std::uint8_t, kNonceSize> nonce{};
  // The file key, salt and nonce must all come from the system random source.
  if (!fill_system_random(file_key) || !fill_system_random(salt) || !fill_system_random(nonce)) {
    set_error(error, "the system random source gave no bytes");
    return std::nullopt;
  }
  SecureBytes wrapping_key(32);
  if (!scrypt_wrapping_key(passphrase, salt, work_factor, wrapping_key.data())) {
    set_error(error, "not enough memory to derive the key");
    return std::nullopt;
  }
  std::array<std::uint8_t, 32> wrapped{};
  const std::uint8_t zero_nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES] = {};
  crypto_aead_chacha20poly1305_ietf_encrypt(wrapped.data(), nullptr, file_key.data(), file_key.size(), nullptr, 0,
                                            nullptr, zero_nonce, wrapping_key.data());

  std::string header;
  header.append(kVersionLine).append("\n-> scrypt ").append(base64_encode(salt)).append(" ");
  // The header text through "---" is built before the MAC, so the MAC covers exactly the bytes
  // parse_header counts with line_start + 3.
  header.append(std::to_string(work_factor)).append("\n").append(base64_encode(wrapped)).append("\n---");
  std::uint8_t mac[32];
  header_mac({reinterpret_cast<const std::uint8_t*>(header.data()), header.size()}, file_key, mac);
  header.append(" ").append(base64_encode(mac)).append("\n");

  // An empty plaintext gives one empty final chunk. A plaintext of exactly kChunkSize gives one
  // full final chunk, which decryption accepts through its retry with the last flag.
  const std::size_t chunks = plaintext.empty() ? 1 : (plaintext.size() + kChunkSize - 1) / kChunkSize;
  std::vector<std::uint8_t> out;
  // Reserves room for the header, the nonce, the plaintext and one tag per chunk.
  out.reserve(header.size() + kNonceSize + plaintext.size() + chunks * kTagSize);
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), nonce.begin(), nonce.end());

  SecureBytes key(32);
  hkdf_sha256(file_key, nonce, "payload", key.data());
  for (std::size_t i = 0; i < chunks; ++i) {
    const std::size_t begin = i * kChunkSize;
    // With an empty plaintext, begin and size are both 0, so only a tag is written.
    const std::size_t size = std::min(kChunkSize, plaintext.size() - begin);
    std::uint8_t chunk_iv[12];
    // Only the chunk at index chunks - 1 gets the last flag.
    chunk_nonce(i, i + 1 == chunks, chunk_iv);
    const std::size_t at = out.size();
    out.resize(at + size + kTagSize);
    crypto_aead_chacha20poly1305_ietf_encrypt(out.data() + at, nullptr, plaintext.data() + begin, size, nullptr, 0,
                                              nullptr, chunk_iv, key.data());
  }
  return out;
}

}  // namespace corvanite::age
