/*
 * Checks the pieces of wallet address derivation. It compares the fixed leading bytes of the
 * data-cell and state-init representations and tests crc16_xmodem against its published check
 * value. It decodes derived addresses back into raw bytes to check their layout and trailing CRC,
 * and compares derive_public_key with libsodium's crypto_sign_seed_keypair.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "miner/engine/derivation/derivation.h"
#include "miner/engine/derivation/wallet_address.h"
#include "test_support.h"

namespace corvanite {
namespace {

std::array<std::uint8_t, 32> random_key(std::mt19937_64& gen) {
  std::array<std::uint8_t, 32> k;
  for (auto& b : k) b = static_cast<std::uint8_t>(gen());
  return k;
}

TEST(WalletCells, DataCellRepresentationBeginsWithItsFixedBytes) {
  std::array<std::uint8_t, 32> pk{};
  // A first byte of 0xFF and a last byte of 0x01 make the one-bit shift of the key visible across
  // byte boundaries.
  pk[0] = 0xFF;
  pk[31] = 0x01;
  std::uint8_t repr[kDataCellReprBytes];
  wallet_data_cell_repr(pk, repr);
  const std::uint8_t head[] = {0x00, 0x51, 0x80, 0x00, 0x00, 0x00, 0x3F, 0xFF, 0xFF, 0x88};
  EXPECT_EQ(0, std::memcmp(repr, head, sizeof head));
  // From offset 10 the key appears shifted right by one bit: 0xFF becomes 0x80 | 0x7F there.
  EXPECT_EQ(repr[2 + 8], 0x80 | (0xFF >> 1));
  EXPECT_EQ(repr[2 + 9], 0x80);        // low bit of pk[0] moves into the next byte
  EXPECT_EQ(repr[2 + 40], 0x80 | 0x20);  // low bit of pk[31], then the completion bit
}

TEST(WalletCells, StateInitRepresentationBeginsWithItsFixedBytes) {
  std::array<std::uint8_t, 32> data_hash{};
  std::uint8_t repr[kStateInitReprBytes];
  wallet_state_init_repr(data_hash, repr);
  const std::uint8_t head[] = {0x02, 0x01, 0x34, 0x00, 0x06, 0x00, 0x00, 0x20, 0x83, 0x4B};
  EXPECT_EQ(0, std::memcmp(repr, head, sizeof head));
  // The state-init head and the code hash overlap: the hash is checked in full from offset 7.
  EXPECT_EQ(0, std::memcmp(repr + 7, kV5R1CodeHash, 32));
}

TEST(Crc16Xmodem, MatchesTheCatalogueCheckValue) {
  const std::string_view check = "123456789";
  EXPECT_EQ(crc16_xmodem({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}), 0x31C3);
  // Empty input returns the initial value, 0.
  EXPECT_EQ(crc16_xmodem({}), 0);
}

// Every 4 characters carry 24 bits, giving 3 bytes, so 48 characters decode to 36 bytes; the
// caller checks that each character is in the alphabet before calling.
std::array<std::uint8_t, 36> decode_address(std::string_view text) {
  std::array<std::uint8_t, 36> raw{};
  for (std::size_t g = 0; g < 12; ++g) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 6 | static_cast<std::uint32_t>(kAddressAlphabet.find(text[4 * g + k]));
    raw[3 * g] = static_cast<std::uint8_t>(v >> 16);
    raw[3 * g + 1] = static_cast<std::uint8_t>(v >> 8);
    raw[3 * g + 2] = static_cast<std::uint8_t>(v);
  }
  return raw;
}

TEST(WalletAddress, EveryAddressIsUserFriendlyNonBounceableWithItsCrc) {
  std::mt19937_64 gen(11);
  // Because raw[1] is zero, the third character carries only the top two bits of raw[2]; over 200
  // random keys all four values must appear.
  bool third_seen[4] = {};
  for (int n = 0; n < 200; ++n) {
    auto pk = random_key(gen);
    char text[48];
    derive_wallet_address(pk, text);
    std::string_view address(text, 48);
    for (char c : address) ASSERT_NE(kAddressAlphabet.find(c), std::string_view::npos) << address;
    EXPECT_EQ(address.substr(0, 2), "UQ");
    ASSERT_TRUE(address[2] >= 'A' && address[2] <= 'D') << address;
    third_seen[address[2] - 'A'] = true;
    auto raw = decode_address(address);
    // The first two raw bytes are fixed, and bytes 34 and 35 hold the CRC of the first 34, high
    // byte first.
    EXPECT_EQ(raw[0], 0x51);
    EXPECT_EQ(raw[1], 0x00);
    std::uint16_t crc = crc16_xmodem(std::span<const std::uint8_t>(raw.data(), 34));
    EXPECT_EQ(raw[34], crc >> 8);
    EXPECT_EQ(raw[35], crc & 0xFF);
  }
  for (bool seen : third_seen) EXPECT_TRUE(seen);
}

TEST(DerivePublicKey, MatchesLibsodiumSeedKeypair) {
  std::mt19937_64 gen(12);
  for (int n = 0; n < 50; ++n) {
    auto seed = random_key(gen);
    std::uint8_t pk[32], ref_pk[32], ref_sk[64];
    derive_public_key(seed, pk);
    // The libsodium public key from the same 32-byte seed is the expected value; its secret half
    // is not compared.
    crypto_sign_seed_keypair(ref_pk, ref_sk, seed.data());
    EXPECT_EQ(testing::hex(pk, 32), testing::hex(ref_pk, 32));
  }
}

}  // namespace
}  // namespace corvanite
