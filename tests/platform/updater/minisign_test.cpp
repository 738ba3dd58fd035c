// Signatures written by Debian's minisign, checked by the updater's verifier.
#include <gtest/gtest.h>

#include "platform/updater/updater_error.h"
#include "platform/updater/updater_minisign.h"
#include "updater_test_support.h"

namespace corvanite::updater {
namespace {

using testing::Bytes;
using testing::SignatureKind;
using testing::base64;
using testing::material;
using testing::sign;
using testing::to_bytes;

// Returns the verifier's message, or an empty string when verify_package accepts the package.
std::string failure(const Bytes& bytes, const std::string& signature, const std::string& pubkey) {
  try {
    verify_package(bytes, signature, pubkey);
  } catch (const UpdaterError& e) {
    return e.what();
  }
  return "";
}

// The decoded signature file, to alter one line and encode it again.
std::vector<std::string> signature_lines(const std::string& signature_b64) {
  std::string text;
  {
    const std::string b = signature_b64;
    // Decode through the verifier's own reader would hide faults; use a plain decoder instead.
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Each character adds six bits to buffer; once eight or more are pending, the top eight come
    // out as one byte, e.g. "TWFu" gives 19, 22, 5, 46 and decodes to "Man". Only the low bits of
    // buffer are ever read, so its growth does not matter.
    unsigned buffer = 0;
    int bits = 0;
    for (char c : b) {
      // Padding ends decoding; any bits still pending are dropped.
      if (c == '=') break;
      buffer = (buffer << 6) | static_cast<unsigned>(alphabet.find(c));
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        text += static_cast<char>((buffer >> bits) & 0xFF);
      }
    }
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Splits on '\n'; since the loop stops once start reaches the end, a trailing newline adds no
  // empty last line, so a four-line file gives four entries. A '\r' before a newline stays in its
  // line.
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// Puts '\n' after every line, the last included, and encodes again, so signature_lines followed by
// join_lines gives back a file that ends in a newline.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return base64(text);
}

// Each test of this suite runs once for prehashed and once for legacy signatures.
class MinisignKinds : public ::testing::TestWithParam<SignatureKind> {};

TEST_P(MinisignKinds, AcceptsWhatMinisignSigned) {
  const Bytes package = to_bytes("MZ a package signed by Debian's minisign");
  const std::string signature = sign(package, material().key, GetParam());
  const VerifiedPackage verified = verify_package(package, signature, material().key.pubkey_setting());
  EXPECT_EQ(Bytes(verified.bytes().begin(), verified.bytes().end()), package);
  // The prehashed flag read back from the file must match the kind the signature was made as.
  EXPECT_EQ(read_minisign_signature(signature).prehashed, GetParam() == SignatureKind::prehashed);
}

TEST_P(MinisignKinds, RefusesATamperedPackage) {
  Bytes package = to_bytes("MZ a package signed by Debian's minisign");
  const std::string signature = sign(package, material().key, GetParam());
  package[5] ^= 1;
  // Flipping one bit of byte 5 breaks verification; after restoring it, appending a single zero
  // byte breaks it too, so the length is covered as well as the content.
  EXPECT_EQ(failure(package, signature, material().key.pubkey_setting()), "The signature verification failed");
  package[5] ^= 1;
  package.push_back(0);
  EXPECT_EQ(failure(package, signature, material().key.pubkey_setting()), "The signature verification failed");
}

TEST_P(MinisignKinds, RefusesAnotherKey) {
  const Bytes package = to_bytes("MZ signed with a key the updater does not know");
  // A signature by the other key carries a key id that differs from the configured one, and this
  // is reported with its own message rather than as a failed verification.
  EXPECT_EQ(failure(package, sign(package, material().other, GetParam()), material().key.pubkey_setting()),
            "The signature was created with a different key than the one provided");
}

TEST_P(MinisignKinds, TrustedCommentIsCovered) {
  const Bytes package = to_bytes("MZ trusted comment check");
  // The file has four lines: the untrusted comment, the base64 line with algorithm, key id and
  // signature, the trusted comment with its "trusted comment: " prefix, and the global signature.
  auto lines = signature_lines(sign(package, material().key, GetParam(), "timestamp:1\tfile:a.exe"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(read_minisign_signature(join_lines(lines)).trusted_comment, "timestamp:1\tfile:a.exe");
  // Changing only the timestamp leaves the package signature intact but breaks the global
  // signature, which covers the trusted comment.
  lines[2] = "trusted comment: timestamp:2\tfile:a.exe";
  EXPECT_EQ(failure(package, join_lines(lines), material().key.pubkey_setting()), "The signature verification failed");
}

TEST_P(MinisignKinds, AlgorithmSwapIsRefused) {
  // The same Ed25519 signature claimed as the other kind signs a different message.
  const Bytes package = to_bytes("MZ algorithm swap");
  auto lines = signature_lines(sign(package, material().key, GetParam()));
  const auto sig = read_minisign_signature(join_lines(lines));
  // The binary line is 74 bytes: two algorithm bytes, an eight-byte key id at offset 2 and a
  // 64-byte signature at offset 10.
  std::string bin(74, '\0');
  bin[0] = 'E';
  // Writes the algorithm of the other kind: "Ed" where the signature was prehashed and "ED" where
  // it was legacy, keeping the key id and signature bytes.
  bin[1] = sig.prehashed ? 'd' : 'D';
  std::copy(sig.key_id.begin(), sig.key_id.end(), bin.begin() + 2);
  std::copy(sig.signature.begin(), sig.signature.end(), bin.begin() + 10);
  lines[1] = base64(bin);
  EXPECT_EQ(failure(package, join_lines(lines), material().key.pubkey_setting()), "The signature verification failed");
}

// The test names end in the algorithm bytes of each kind, "ED" for prehashed and "Ed" for legacy.
INSTANTIATE_TEST_SUITE_P(PrehashedAndLegacy, MinisignKinds,
                         ::testing::Values(SignatureKind::prehashed, SignatureKind::legacy),
                         [](const auto& info) { return info.param == SignatureKind::prehashed ? "ED" : "Ed"; });

TEST(Minisign, ReadsTheConfiguredKeyFile) {
  const auto key = read_minisign_public_key(material().key.pubkey_setting());
  // The key file's comment names the key id as a little-endian number in upper-case hex.
  const std::string comment = testing::read_text(material().key.public_key_file);
  unsigned long long id = 0;
  // Packs key_id from byte 7 down to byte 0, so byte 0 is the lowest; %llX prints upper-case
  // digits without leading zeros, matching how the key file's comment names the id.
  for (int i = 7; i >= 0; --i) id = (id << 8) | key.key_id[static_cast<std::size_t>(i)];
  char hex[17];
  std::snprintf(hex, sizeof hex, "%llX", id);
  EXPECT_NE(comment.find(std::string("public key ") + hex + "\n"), std::string::npos) << comment;
}

TEST(Minisign, ReadsTheShippedPublicKey) {
  const std::string shipped =
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMzI2RTlDNjZENTlFOENDRApSV1ROako3VlpweHVNdkhpdDR6R3UyMGNna0dDWmZi"
      "S2xYSU5ITkVZR1o1TDgzYWZlWDlFYmJrNwo=";
  const auto key = read_minisign_public_key(shipped);
  // The first key-id byte is the lowest one, so in the comment's hex number 0xCD appears last and
  // 0x32 first.
  EXPECT_EQ(key.key_id[0], 0xCD);
  EXPECT_EQ(key.key_id[7], 0x32);
}

// Every malformed case, whether in the signature or in the key, gives the single message "Invalid
// encoding in minisign data".
TEST(Minisign, MalformedDataIsAnEncodingError) {
  const Bytes package = to_bytes("MZ malformed");
  const std::string good_sig = sign(package, material().key);
  const std::string good_key = material().key.pubkey_setting();
  auto lines = signature_lines(good_sig);
  std::vector<std::pair<std::string, std::string>> cases;  // signature, key
  cases.emplace_back("not base64!", good_key);
  cases.emplace_back(good_sig, "not base64!");
  cases.emplace_back("", good_key);
  cases.emplace_back(base64("untrusted comment: only one line\n"), good_key);
  cases.emplace_back(good_sig, base64("untrusted comment: only one line\n"));
  // A key line of ten bytes is shorter than an algorithm, key id and 32-byte key need.
  cases.emplace_back(good_sig, base64("untrusted comment: short key\n" + base64("Ed12345678") + "\n"));
  // Right length for a key line, but "Xx" is no known algorithm.
  cases.emplace_back(good_sig, base64("untrusted comment: wrong algorithm\n" + base64("Xx" + std::string(40, 'k')) + "\n"));
  {
    auto l = lines;
    // 42 bytes instead of the 74 a signature line needs.
    l[1] = base64("Ed" + std::string(40, 's'));  // not 74 bytes
    cases.emplace_back(join_lines(l), good_key);
  }
  {
    auto l = lines;
    l[1] = base64("Zz" + std::string(72, 's'));  // unknown algorithm
    cases.emplace_back(join_lines(l), good_key);
  }
  {
    auto l = lines;
    // The trusted-comment line must start with its prefix.
    l[2] = "a comment without its prefix";
    cases.emplace_back(join_lines(l), good_key);
  }
  {
    auto l = lines;
    // 63 bytes where the global signature needs 64.
    l[3] = base64(std::string(63, 'g'));  // global signature one byte short
    cases.emplace_back(join_lines(l), good_key);
  }
  {
    auto l = lines;
    // Dropping the global signature leaves three lines.
    l.pop_back();
    cases.emplace_back(join_lines(l), good_key);
  }
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(failure(package, cases[i].first, cases[i].second), "Invalid encoding in minisign data") << "case " << i;
}

TEST(Minisign, CarriageReturnLineEndsAreRead) {
  const Bytes package = to_bytes("MZ windows line ends");
  auto lines = signature_lines(sign(package, material().key));
  std::string text;
  // Rejoined with "\r\n"; the reader has to strip the '\r' from each line for the signature to
  // verify.
  for (const auto& l : lines) text += l + "\r\n";
  EXPECT_NO_THROW(verify_package(package, base64(text), material().key.pubkey_setting()));
}

}  // namespace
}  // namespace corvanite::updater
