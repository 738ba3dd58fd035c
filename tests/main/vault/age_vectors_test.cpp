// The public age v1 test vectors (C2SP CCTV): every passphrase vector end to end through the
// passphrase reader, and every binary vector through the header parser and, with its file key,
// the header MAC and the chunked payload.

#include <gtest/gtest.h>
#include <sodium.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "main/vault/age_envelope.h"

namespace corvanite::age {
namespace {

// One vector file: its name, its header fields and the body after the blank line. The fields use a
// multimap because a field such as passphrase can appear more than once.
struct Vector {
  std::string name;
  std::multimap<std::string, std::string> fields;
  std::vector<std::uint8_t> body;

  // Answers the first value for the key, or an empty string when the field is absent, so absent
  // and empty fields look alike.
  std::string get(const std::string& key) const {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  }
};

// Inflates a whole zlib stream through a 64 KiB buffer, appending what each call produced. It
// stops at stream end or at the first error, and the test fails unless the end was reached.
std::vector<std::uint8_t> inflate_all(const std::vector<std::uint8_t>& in) {
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  std::vector<std::uint8_t> out;
  std::uint8_t buf[1 << 16];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    // sizeof buf minus avail_out is the number of bytes inflate wrote this round.
    out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
  }
  EXPECT_EQ(rc, Z_STREAM_END);
  inflateEnd(&z);
  return out;
}

Vector load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Vector v;
  v.name = path.filename().string();
  std::size_t pos = 0;
  // Header lines run up to the first empty line, and each is split at its first colon and space
  // into name and value.
  while (true) {
    auto lf = std::find(raw.begin() + static_cast<std::ptrdiff_t>(pos), raw.end(), '\n');
    std::string line(raw.begin() + static_cast<std::ptrdiff_t>(pos), lf);
    // pos moves past the newline, so after the empty line it points at the first byte of the body.
    pos = static_cast<std::size_t>(lf - raw.begin()) + 1;
    if (line.empty()) break;
    const auto colon = line.find(": ");
    v.fields.emplace(line.substr(0, colon), line.substr(colon + 2));
  }
  v.body.assign(raw.begin() + static_cast<std::ptrdiff_t>(pos), raw.end());
  // Compressed bodies are inflated here, so the tests see the real age file.
  if (v.get("compressed") == "zlib") v.body = inflate_all(v.body);
  return v;
}

std::vector<Vector> all_vectors() {
  std::vector<Vector> out;
  // Every file except README.md in the vector folder is a vector. Sorting by name gives a stable
  // order, which directory iteration does not.
  for (const auto& entry : std::filesystem::directory_iterator(CORVANITE_AGE_VECTORS_DIR))
    if (entry.path().filename() != "README.md") out.push_back(load(entry.path()));
  std::sort(out.begin(), out.end(), [](const Vector& a, const Vector& b) { return a.name < b.name; });
  return out;
}

const std::vector<Vector>& vectors() {
  // Loaded once on first use and shared by all tests.
  static const std::vector<Vector> v = all_vectors();
  return v;
}

// Lowercase hex of the SHA-256 digest, the form of each vector's payload field.
std::string sha256_hex(const SecureBytes& data) {
  unsigned char digest[32];
  crypto_hash_sha256(digest, data.data(), data.size());
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

std::vector<std::uint8_t> unhex(const std::string& text) {
  std::vector<std::uint8_t> out;
  // Reads two hex digits for each byte.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

// Maps the expect field to a Failure; any value not listed maps to Failure::header.
Failure expected_failure(const Vector& v) {
  const std::string e = v.get("expect");
  if (e == "success") return Failure::none;
  if (e == "no match") return Failure::no_match;
  if (e == "HMAC failure") return Failure::hmac;
  if (e == "payload failure") return Failure::payload;
  return Failure::header;
}

// Views the string's bytes without copying, so the string must outlive the span.
std::span<const std::uint8_t> text_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A lower bound, so a wrong or empty vector folder fails instead of passing with nothing checked.
TEST(AgeVectors, AllArePresent) { EXPECT_GE(vectors().size(), 140u); }

// Passphrase vectors through the whole reader. Work factor 23 is accepted here (the reference stops at
// 22); that vector would need 1 GiB of scrypt, so its header and payload are checked separately below.
TEST(AgeVectors, PassphraseVectorsEndToEnd) {
  int checked = 0;
  for (const auto& v : vectors()) {
    // Only unarmored passphrase vectors run here; armored ones and work factor 23 have their own
    // tests.
    if (v.fields.count("passphrase") == 0 || v.get("armored") == "yes" || v.name == "scrypt_work_factor_23") continue;
    SCOPED_TRACE(v.name);
    const Failure want = expected_failure(v);
    SecureBytes plaintext;
    DecryptOutcome got;
    // Several passphrases: the vector is about the header, which fails before any of them is tried.
    for (auto [it, end] = v.fields.equal_range("passphrase"); it != end; ++it) {
      // Cleared before each try so a failed passphrase leaves nothing behind for the hash check.
      plaintext.clear();
      got = decrypt_with_passphrase(v.body, text_bytes(it->second), kMaxReadWorkFactor, plaintext);
      if (got.failure == Failure::none) break;
    }
    EXPECT_EQ(static_cast<int>(got.failure), static_cast<int>(want)) << got.message;
    // A message is given exactly when decryption fails.
    EXPECT_EQ(got.message.empty(), want == Failure::none);
    // On a payload failure, the plaintext left in the buffer must still match the vector's payload
    // hash.
    if (want == Failure::none || want == Failure::payload) {
      EXPECT_EQ(sha256_hex(plaintext), v.get("payload"));
    }
    ++checked;
  }
  // At least 20 vectors must have been checked, so a change in the skip rules cannot silently
  // empty the test.
  EXPECT_GE(checked, 20);
}

TEST(AgeVectors, WorkFactor23IsAcceptedAndItsPayloadOpensWithTheFileKey) {
  const auto& v = *std::find_if(vectors().begin(), vectors().end(),
                                [](const Vector& x) { return x.name == "scrypt_work_factor_23"; });
  std::string error;
  const auto header = parse_header(v.body, &error);
  ASSERT_TRUE(header) << error;
  ASSERT_EQ(header->stanzas.size(), 1u);
  // kMaxReadWorkFactor admits 23, while a limit of 22 refuses the same stanza.
  const auto stanza = parse_scrypt_stanza(header->stanzas[0], kMaxReadWorkFactor, &error);
  ASSERT_TRUE(stanza) << error;
  EXPECT_EQ(stanza->work_factor, 23);
  EXPECT_FALSE(parse_scrypt_stanza(header->stanzas[0], 22, &error));
  const auto key = unhex(v.get("file key"));
  EXPECT_TRUE(verify_header_mac(v.body, *header, key));
  SecureBytes plaintext;
  // decrypt_payload answers no error on success.
  EXPECT_FALSE(decrypt_payload(std::span(v.body).subspan(header->payload_offset),
                               std::span<const std::uint8_t, kNonceSize>(header->nonce), key, plaintext));
}

// Recipient rules this reader does not implement (X25519 and hybrid shares) fail in those recipients,
// not in the generic header grammar.
bool recipient_specific(const Vector& v) { return v.name.starts_with("x25519_") || v.name.starts_with("hybrid_"); }

// Scrypt rules beyond the grammar: the stanza alone in its header, salt, work factor, body size.
bool scrypt_rules_refuse(const Header& h) {
  bool has_scrypt = false;
  for (const auto& s : h.stanzas) has_scrypt |= s.type == "scrypt";
  if (!has_scrypt) return false;
  if (h.stanzas.size() != 1) return true;
  std::string error;
  return !parse_scrypt_stanza(h.stanzas[0], kMaxReadWorkFactor, &error);
}

TEST(AgeVectors, HeaderParsingMacAndPayloadWithTheFileKey) {
  int payloads = 0;
  for (const auto& v : vectors()) {
    if (v.get("armored") == "yes") continue;
    SCOPED_TRACE(v.name);
    const Failure want = expected_failure(v);
    std::string error;
    const auto header = parse_header(v.body, &error);
    if (want == Failure::header) {
      // If the parser accepts a header that the vector expects to fail, the recipient-specific
      // rules or the scrypt rules must be what refuse it. Work factor 23 is skipped because this
      // reader accepts it.
      if (header && v.name != "scrypt_work_factor_23") {
        EXPECT_TRUE(recipient_specific(v) || scrypt_rules_refuse(*header)) << "header accepted";
      }
      continue;
    }
    ASSERT_TRUE(header) << error;
    // For no-match vectors only the header is checked.
    if (want == Failure::no_match) continue;
    const auto key = unhex(v.get("file key"));
    ASSERT_EQ(key.size(), kFileKeySize);
    // The MAC must verify exactly when the vector does not expect an HMAC failure.
    EXPECT_EQ(verify_header_mac(v.body, *header, key), want != Failure::hmac);
    if (want == Failure::hmac) continue;
    SecureBytes plaintext;
    const auto payload_error = decrypt_payload(std::span(v.body).subspan(header->payload_offset),
                                               std::span<const std::uint8_t, kNonceSize>(header->nonce), key, plaintext);
    EXPECT_EQ(payload_error.has_value(), want == Failure::payload);
    // The plaintext must match the payload hash whether or not payload decryption failed.
    EXPECT_EQ(sha256_hex(plaintext), v.get("payload"));
    ++payloads;
  }
  // At least 35 payloads must have gone through decryption.
  EXPECT_GE(payloads, 35);
}

TEST(AgeVectors, ArmoredFilesAreNotRead) {
  for (const auto& v : vectors()) {
    if (v.get("armored") != "yes") continue;
    SCOPED_TRACE(v.name);
    SecureBytes plaintext;
    // Armored input is refused as a header failure whatever the passphrase.
    const auto got = decrypt_with_passphrase(v.body, text_bytes("password"), kMaxReadWorkFactor, plaintext);
    EXPECT_EQ(static_cast<int>(got.failure), static_cast<int>(Failure::header));
  }
}

}  // namespace
}  // namespace corvanite::age
