#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace corvanite {

// Wallet V5R1, wallet id 2147483409, seqno 0, no extensions; non-bounceable mainnet address
// on workchain 0.
inline constexpr std::uint32_t kWalletId = 2147483409U;
inline constexpr std::uint8_t kAddressFlagNonBounceable = 0x51;
inline constexpr std::int8_t kWorkchain = 0;
inline constexpr std::uint16_t kV5R1CodeDepth = 6;
inline constexpr std::uint8_t kV5R1CodeHash[32] = {
    0x20, 0x83, 0x4b, 0x7b, 0x72, 0xb1, 0x12, 0x14, 0x7e, 0x1b, 0x2f, 0xb4, 0x57, 0xb8, 0x4e, 0x74,
    0xd1, 0xa3, 0x0f, 0x04, 0xf7, 0x37, 0xd4, 0xf6, 0x2a, 0x66, 0x8e, 0x95, 0x52, 0xd2, 0xb7, 0x2f};
inline constexpr std::string_view kAddressAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

inline constexpr std::size_t kDataCellReprBytes = 43;
inline constexpr std::size_t kStateInitReprBytes = 71;
inline constexpr std::size_t kRawAddressBytes = 36;

// Hashing representation of the wallet's data cell (descriptors 00 51, then 41 data bytes).
void wallet_data_cell_repr(std::span<const std::uint8_t, 32> public_key,
                           std::span<std::uint8_t, kDataCellReprBytes> out) noexcept;

// Hashing representation of the state-init cell (code and data references).
void wallet_state_init_repr(std::span<const std::uint8_t, 32> data_hash,
                            std::span<std::uint8_t, kStateInitReprBytes> out) noexcept;

// CRC-16/XMODEM: polynomial 0x1021, initial 0, no reflection, no final xor.
std::uint16_t crc16_xmodem(std::span<const std::uint8_t> bytes) noexcept;

// Flag, workchain, account id and the big-endian CRC of those 34 bytes.
void raw_wallet_address(std::span<const std::uint8_t, 32> account_id,
                        std::span<std::uint8_t, kRawAddressBytes> out) noexcept;

// URL-safe base64 without padding of exactly 36 bytes: 48 characters.
void encode_address_base64url(std::span<const std::uint8_t, kRawAddressBytes> raw,
                              std::span<char, 48> out) noexcept;

// The 48-character user-friendly address of the wallet of `public_key`.
void derive_wallet_address(std::span<const std::uint8_t, 32> public_key, std::span<char, 48> address_text) noexcept;

}  // namespace corvanite
