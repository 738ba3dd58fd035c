/*
 * Checks that the vault key is SHA-256 of a fixed 23-character printable prefix followed by the
 * password bytes. Client ids must be the leading bytes of HMAC-SHA-512 over a name keyed with that
 * same name. The passwords include empty, blank-padded, NUL-containing, multi-byte UTF-8 and
 * 10000-byte inputs, so no trimming or C-string truncation can go unnoticed.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>
#include <vector>

#include "build_settings.h"
#include "main/vault/vault_key.h"

namespace corvanite {
namespace {

// SHA-256 of the prefix and the password, by OpenSSL rather than libsodium.
std::vector<std::uint8_t> reference_key(const std::string& password) {
  // std::string concatenation keeps embedded NUL bytes, which the "nul\0byte" case needs.
  const std::string input = std::string(settings::kVaultKeyPrefix) + password;
  std::vector<std::uint8_t> out(32);
  unsigned int len = 0;
  EVP_Digest(input.data(), input.size(), out.data(), &len, EVP_sha256(), nullptr);
  return out;
}

std::vector<std::uint8_t> plain(const SecureBytes& b) { return {b.begin(), b.end()}; }

TEST(VaultKey, IsSha256OfThePrefixAndThePasswordBytes) {
  // The (pointer, 8) constructor keeps the NUL and the byte after it; a plain literal would stop
  // at the NUL.
  const std::vector<std::string> passwords = {"", "pass", " pass ", "pass\n", std::string("nul\0byte", 8),
                                              "\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c", std::string(10000, 'p')};
  for (const auto& p : passwords) EXPECT_EQ(plain(hash_vault_password(p)), reference_key(p)) << p.size();
}

TEST(VaultKey, BlanksAroundThePasswordMatter) {
  EXPECT_NE(plain(hash_vault_password("pass")), plain(hash_vault_password(" pass ")));
  EXPECT_NE(plain(hash_vault_password("pass")), plain(hash_vault_password("pass ")));
}

TEST(VaultKey, PrefixIs23AsciiCharacters) {
  EXPECT_EQ(settings::kVaultKeyPrefix.size(), 23u);
  for (char c : settings::kVaultKeyPrefix) EXPECT_TRUE(c >= 0x20 && c < 0x7f);
}

TEST(VaultKey, ClientIdIsTheStartOfHmacSha512OfTheNameWithItself) {
  for (const std::string name : {"corvanite-desktop", "", "another client"}) {
    unsigned char mac[64];
    unsigned int len = 0;
    HMAC(EVP_sha512(), name.data(), static_cast<int>(name.size()), reinterpret_cast<const unsigned char*>(name.data()),
         name.size(), mac, &len);
    const vault::Id id = vault::client_id(name);
    // Only as many leading MAC bytes as the id holds are compared.
    EXPECT_TRUE(std::equal(id.begin(), id.end(), mac)) << name;
  }
  // Fixed value, so that a change of the derivation cannot go unnoticed.
  const vault::Id desktop = vault::client_id(vault::kDesktopClientName);
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (auto b : desktop) {
    text += hex[b >> 4];
    text += hex[b & 15];
  }
  // 48 hex digits, so the id is 24 bytes.
  EXPECT_EQ(text, "614a0cbcc564e244a2764dba9413d0beea6b34a2a26b30b6");
}

}  // namespace
}  // namespace corvanite
