/*
 * Compresses a whole buffer into one raw LZ4 block with liblz4, and decodes such a block with a
 * hand-written decoder that checks every length and offset against the bytes it has. The decoder
 * walks sequences: a token whose high nibble is the literal count and low nibble the match length
 * minus 4, then the literals, then a two-byte little-endian offset and a match copied from earlier
 * output. Both directions work in guarded memory.
 */
#include "main/vault/lz4_block.h"

#include <lz4.h>

#include <limits>
#include <new>
#include <stdexcept>

namespace corvanite::lz4 {

SecureBytes compress_block(std::span<const std::uint8_t> input) {
  if (input.size() > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE)) throw std::length_error("LZ4 input too large");
  const int size = static_cast<int>(input.size());
  SecureBytes out(static_cast<std::size_t>(LZ4_compressBound(size)));
  const int written = LZ4_compress_default(reinterpret_cast<const char*>(input.data()),
                                           reinterpret_cast<char*>(out.data()), size, static_cast<int>(out.size()));
  if (written <= 0) throw std::bad_alloc();
  // Shrinking keeps the same guarded buffer; the unused tail is wiped when it is freed.
  out.resize(static_cast<std::size_t>(written));
  return out;
}

namespace {

// Reads the extension bytes of a length whose nibble was 15.
bool read_extension(std::span<const std::uint8_t> block, std::size_t& pos, std::size_t& length) {
  while (true) {
    if (pos >= block.size()) return false;
    const std::uint8_t b = block[pos++];
    // Extension bytes add up until one is below 255. For example, nibble 15 followed by bytes 255
    // and 10 gives 15 + 255 + 10 = 280. The sum is checked so that it cannot wrap.
    if (length > std::numeric_limits<std::size_t>::max() - b) return false;
    length += b;
    if (b != 255) return true;
  }
}

}  // namespace

std::optional<std::string> decompress_block(std::span<const std::uint8_t> block, SecureBytes& output) {
  output.clear();
  output.reserve(4096);
  std::size_t pos = 0;
  while (pos < block.size()) {
    const std::uint8_t token = block[pos++];
    std::size_t literals = token >> 4;
    if (literals == 15 && !read_extension(block, pos, literals)) return "LZ4 block ends inside a literal length";
    if (literals > block.size() - pos) return "LZ4 block ends inside its literals";
    output.insert(output.end(), block.begin() + static_cast<std::ptrdiff_t>(pos),
                  block.begin() + static_cast<std::ptrdiff_t>(pos + literals));
    pos += literals;
    // A block may end right after its literals, because the last sequence carries no match.
    if (pos == block.size()) break;
    if (block.size() - pos < 2) return "LZ4 block ends inside a match offset";
    const std::size_t offset = block[pos] | (std::size_t{block[pos + 1]} << 8);
    pos += 2;
    std::size_t match = (token & 15u);
    if (match == 15 && !read_extension(block, pos, match)) return "LZ4 block ends inside a match length";
    // Stored match lengths are four less than the real length, so a nibble of 0 copies 4 bytes.
    match += 4;
    if (offset == 0) return "LZ4 match offset is zero";
    if (offset > output.size()) return "LZ4 match offset reaches before the start of the output";
    // Byte by byte: a match may overlap the bytes it produces.
    for (std::size_t i = 0; i < match; ++i) {
      const std::uint8_t b = output[output.size() - offset];
      output.push_back(b);
    }
  }
  return std::nullopt;
}

}  // namespace corvanite::lz4
