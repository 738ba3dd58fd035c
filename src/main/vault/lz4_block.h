#pragma once

// One raw LZ4 block: no frame, no checksum, no stored size.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "main/vault/secure_memory.h"

namespace corvanite::lz4 {

// Compresses the whole input into one block with liblz4 (an empty input gives the single zero token).
SecureBytes compress_block(std::span<const std::uint8_t> input);

// Decodes a block into output, which starts at 4 KiB and grows as needed. Accepts blocks that end
// right after a match and blocks that ignore the end-of-block restrictions of the reference encoder.
// Returns an error text, or nothing on success.
std::optional<std::string> decompress_block(std::span<const std::uint8_t> block, SecureBytes& output);

}  // namespace corvanite::lz4
