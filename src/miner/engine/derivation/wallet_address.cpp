/*
 * Turns a 32-byte public key into the 48-character wallet address text. derive_wallet_address
 * chains the steps: it builds the data cell's hashing bytes and hashes them with SHA-256, puts
 * that hash beside the fixed code hash in the state-init bytes, and hashes again to get the
 * account id. It then adds the flag, the workchain and a CRC-16, and base64url-encodes the 36
 * bytes. The steps share no state, and each one writes into a fixed-size buffer sized by the
 * header constants.
 */
#include "miner/engine/derivation/wallet_address.h"

#include <sodium.h>

#include <cstring>

namespace corvanite {

void wallet_data_cell_repr(std::span<const std::uint8_t, 32> pk,
                           std::span<std::uint8_t, kDataCellReprBytes> out) noexcept {
  // 322 bits: signature allowed (1), seqno (32 x 0), wallet id (32), public key (256),
  // empty extensions (0); then the completion bit. The key therefore sits one bit off bytes.
  static constexpr std::uint8_t kHead[10] = {0x00, 0x51, 0x80, 0x00, 0x00, 0x00,
                                             static_cast<std::uint8_t>(kWalletId >> 25),
                                             static_cast<std::uint8_t>(kWalletId >> 17),
                                             static_cast<std::uint8_t>(kWalletId >> 9),
                                             static_cast<std::uint8_t>(kWalletId >> 1)};
  // kHead fills the two descriptor bytes and data bytes 0-7. The wallet id starts at data bit 33,
  // so each of its bytes straddles a byte boundary; the shifts by 25, 17, 9 and 1 place id bits
  // 31..1 in data bytes 4-7.
  std::memcpy(out.data(), kHead, sizeof kHead);
  // With the two descriptor bytes skipped, data[k] is data byte k of the cell.
  std::uint8_t* data = out.data() + 2;
  // Data byte 8 takes the last wallet id bit as its top bit, followed by the key's first seven
  // bits.
  data[8] = static_cast<std::uint8_t>(((kWalletId & 1U) << 7) | (pk[0] >> 1));
  // Each byte joins the low bit of the previous key byte with the top seven bits of the next one,
  // which shifts the whole key right by one bit across data bytes 9..39.
  for (std::size_t j = 1; j < 32; ++j) data[8 + j] = static_cast<std::uint8_t>(((pk[j - 1] & 1U) << 7) | (pk[j] >> 1));
  // Bit 320 is the key's last bit, bit 321 is the empty-extensions flag (0), and bit 322 is the
  // completion bit (0x20). This ends the representation at 2 + 41 = 43 bytes.
  data[40] = static_cast<std::uint8_t>(((pk[31] & 1U) << 7) | 0x20);
}

void wallet_state_init_repr(std::span<const std::uint8_t, 32> data_hash,
                            std::span<std::uint8_t, kStateInitReprBytes> out) noexcept {
  out[0] = 0x02;  // two references, ordinary, level 0
  out[1] = 0x01;  // five data bits
  out[2] = 0x34;  // no split depth, no special, code, data, no library, completion bit
  // The code cell's depth is written big-endian in two bytes, followed by the data cell's depth.
  out[3] = static_cast<std::uint8_t>(kV5R1CodeDepth >> 8);
  out[4] = static_cast<std::uint8_t>(kV5R1CodeDepth);
  out[5] = 0x00;  // the data cell has no references: depth 0
  out[6] = 0x00;
  // Code hash at offset 7 and data hash at offset 39, for 7 + 32 + 32 = 71 bytes.
  std::memcpy(out.data() + 7, kV5R1CodeHash, 32);
  std::memcpy(out.data() + 39, data_hash.data(), 32);
}

std::uint16_t crc16_xmodem(std::span<const std::uint8_t> bytes) noexcept {
  std::uint16_t crc = 0;
  // Each byte is xored into the high half and then shifted out bit by bit; whenever the top bit
  // leaves, the polynomial is xored in. Empty input returns 0.
  for (std::uint8_t b : bytes) {
    crc ^= static_cast<std::uint16_t>(b << 8);
    for (int i = 0; i < 8; ++i) crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

void raw_wallet_address(std::span<const std::uint8_t, 32> account_id,
                        std::span<std::uint8_t, kRawAddressBytes> out) noexcept {
  out[0] = kAddressFlagNonBounceable;
  // Workchain 0 is stored as its two's-complement byte.
  out[1] = static_cast<std::uint8_t>(kWorkchain);
  std::memcpy(out.data() + 2, account_id.data(), 32);
  // The CRC covers only the first 34 bytes: flag, workchain and account id. Its high byte goes
  // first, at offset 34.
  std::uint16_t crc = crc16_xmodem(out.first(34));
  out[34] = static_cast<std::uint8_t>(crc >> 8);
  out[35] = static_cast<std::uint8_t>(crc);
}

void encode_address_base64url(std::span<const std::uint8_t, kRawAddressBytes> raw, std::span<char, 48> out) noexcept {
  // 36 bytes make exactly 12 three-byte groups, so every group yields four characters and no
  // padding is needed: 12 × 4 = 48.
  for (std::size_t g = 0; g < kRawAddressBytes / 3; ++g) {
    std::uint32_t v = static_cast<std::uint32_t>(raw[3 * g]) << 16 | static_cast<std::uint32_t>(raw[3 * g + 1]) << 8 |
                      raw[3 * g + 2];
    // The 24 bits of the group are read big-endian, in 6-bit slices from the top: shifts 18, 12,
    // 6, 0.
    for (int k = 0; k < 4; ++k) out[4 * g + k] = kAddressAlphabet[(v >> (18 - 6 * k)) & 0x3F];
  }
}

void derive_wallet_address(std::span<const std::uint8_t, 32> public_key, std::span<char, 48> address_text) noexcept {
  std::uint8_t data_repr[kDataCellReprBytes];
  wallet_data_cell_repr(public_key, data_repr);
  std::uint8_t data_hash[32];
  // Both hashes are libsodium's SHA-256; the second one, over the state-init bytes, becomes the
  // account id.
  crypto_hash_sha256(data_hash, data_repr, sizeof data_repr);
  std::uint8_t state_repr[kStateInitReprBytes];
  wallet_state_init_repr(data_hash, state_repr);
  std::uint8_t account_id[32];
  crypto_hash_sha256(account_id, state_repr, sizeof state_repr);
  std::uint8_t raw[kRawAddressBytes];
  raw_wallet_address(account_id, raw);
  encode_address_base64url(raw, address_text);
}

}  // namespace corvanite
