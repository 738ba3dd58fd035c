// The project's LZ4 block decoder against liblz4, and blocks made by hand for what liblz4 never
// writes: a block ending right after a match, overlapping matches, and every malformed shape.

#include <gtest/gtest.h>
#include <lz4.h>

#include <random>
#include <string>
#include <vector>

#include "main/vault/lz4_block.h"

namespace corvanite::lz4 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Plain byte copies for comparison, since SecureBytes and Bytes are different types.
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes to_bytes(const SecureBytes& s) { return Bytes(s.begin(), s.end()); }

std::vector<Bytes> sample_inputs() {
  // A fixed seed makes the random inputs the same on every run.
  std::mt19937 rng(7);
  // The inputs cover the empty case, one byte, short repeats, a long run of zeros, incompressible
  // random bytes, and repetitive text larger than LZ4's 64 KiB match window.
  std::vector<Bytes> out;
  out.push_back({});
  out.push_back({42});
  out.push_back(bytes_of("hello hello hello hello hello hello"));
  Bytes zeros(100000, 0);
  out.push_back(zeros);
  Bytes random(70000);
  for (auto& b : random) b = static_cast<std::uint8_t>(rng());
  out.push_back(random);
  Bytes text;
  while (text.size() < 300000) {
    const std::string word = "word" + std::to_string(rng() % 500) + " ";
    text.insert(text.end(), word.begin(), word.end());
  }
  out.push_back(text);
  return out;
}

TEST(Lz4Block, ReadsWhatLiblz4Writes) {
  for (const auto& input : sample_inputs()) {
    // LZ4_compressBound gives the worst-case block size, so compression cannot run out of room;
    // the block is then cut to the n bytes written.
    Bytes block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(input.size()))));
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(input.data()), reinterpret_cast<char*>(block.data()),
                                       static_cast<int>(input.size()), static_cast<int>(block.size()));
    ASSERT_GT(n, 0);
    block.resize(static_cast<std::size_t>(n));
    SecureBytes out;
    // decompress_block answers an error only on failure, so a false result means success.
    ASSERT_FALSE(decompress_block(block, out)) << input.size();
    EXPECT_EQ(to_bytes(out), input);
  }
}

TEST(Lz4Block, Liblz4ReadsWhatTheWriterWrites) {
  for (const auto& input : sample_inputs()) {
    const SecureBytes block = compress_block(input);
    // One spare byte keeps the buffer non-empty for empty input and lets output longer than the
    // input show up as a wrong count.
    Bytes out(input.size() + 1);
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(out.data()),
                                      static_cast<int>(block.size()), static_cast<int>(out.size()));
    ASSERT_EQ(n, static_cast<int>(input.size()));
    out.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(out, input);
  }
}

// Empty input becomes a single zero token, with no literals and no match.
TEST(Lz4Block, EmptyInputIsOneZeroToken) { EXPECT_EQ(to_bytes(compress_block({})), Bytes{0}); }

struct HandCase {
  const char* name;
  Bytes block;
  std::string expected;  // output on success
};

// Token: literal length high nibble, match length - 4 low nibble.
TEST(Lz4Block, AcceptsHandMadeBlocks) {
  // Each block must decode without error to exactly the expected text. A match may overlap the
  // bytes it produces, and a nibble of 15 takes extension bytes that add to the length, where a
  // byte of 255 means another extension byte follows.
  const std::vector<HandCase> cases = {
      {"ends right after a match", {0x30, 'a', 'b', 'c', 0x03, 0x00}, "abcabca"},
      {"overlapping run of one byte", {0x1f, 'x', 0x01, 0x00, 0x05}, std::string(1 + 15 + 4 + 5, 'x')},
      {"match then literals-only zero token", {0x20, 'a', 'b', 0x02, 0x00, 0x00}, "ababab"},
      {"literal length extension", [] {
         Bytes b{0xf0, 0x05};
         for (int i = 0; i < 20; ++i) b.push_back(static_cast<std::uint8_t>('A' + i));
         return b;
       }(),
       "ABCDEFGHIJKLMNOPQRST"},
      {"extension byte of 255 continues", [] {
         Bytes b{0x1f, 'z', 0x01, 0x00, 0xff, 0x00};
         return b;
       }(),
       std::string(1 + 4 + 15 + 255, 'z')},
      {"match in the last bytes (no end-of-block restriction)", {0x40, 'a', 'b', 'c', 'd', 0x04, 0x00, 0x10, 'e'},
       "abcdabcde"},
      {"empty block", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SecureBytes out;
    const auto error = decompress_block(c.block, out);
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(std::string(out.begin(), out.end()), c.expected);
  }
}

TEST(Lz4Block, RefusesMalformedBlocks) {
  // Each block must be refused: offsets of zero or reaching before the start of the output,
  // offsets cut short, fewer literals than announced, and length extensions that run past the end.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"offset zero", {0x10, 'a', 0x00, 0x00}},
      {"offset beyond the output", {0x10, 'a', 0x02, 0x00}},
      {"offset at the very start", {0x00, 0x01, 0x00}},
      {"offset far beyond", {0x20, 'a', 'b', 0xff, 0xff}},
      {"one byte left for the offset", {0x10, 'a', 0x01}},
      {"fewer literals than announced", {0x50, 'a', 'b'}},
      {"ends inside literal length extension", {0xf0}},
      {"ends inside a long literal length extension", {0xf0, 0xff, 0xff}},
      {"ends inside match length extension", {0x1f, 'a', 0x01, 0x00}},
      {"ends inside a continued match length extension", {0x1f, 'a', 0x01, 0x00, 0xff}},
      {"literal extension past the data", {0xf0, 0x10, 'a'}},
  };
  for (const auto& [name, block] : cases) {
    SCOPED_TRACE(name);
    SecureBytes out;
    EXPECT_TRUE(decompress_block(block, out));
  }
}

// Every prefix of a real block either decodes to a prefix of the input or is refused; none crashes.
TEST(Lz4Block, TruncatedBlocksNeverCrash) {
  // The word text, holding many matches, cut to 5000 bytes before compression.
  const Bytes input = sample_inputs()[5];
  const SecureBytes block = compress_block(Bytes(input.begin(), input.begin() + 5000));
  // Every strict prefix of the block is tried, from empty up to one byte short.
  for (std::size_t len = 0; len < block.size(); ++len) {
    SecureBytes out;
    if (!decompress_block(std::span(block.data(), len), out)) {
      // An accepted prefix may not produce more than the input, and what it produces must be the
      // input's start.
      ASSERT_LE(out.size(), 5000u);
      EXPECT_TRUE(std::equal(out.begin(), out.end(), input.begin()));
    }
  }
}

}  // namespace
}  // namespace corvanite::lz4
