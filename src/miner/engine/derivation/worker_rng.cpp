/*
 * Gives each worker job a ChaCha keystream and seeds it. seed_worker_rng reads system bytes into
 * the start of the job's scratch record, mixes in the worker index, keys a WorkerRng through
 * set_key, and then zeroes the scratch. WorkerRng fills a 64-word buffer with four consecutive
 * ChaCha blocks, advances its block counter by four, and hands out words in order. next_u32 and
 * next_u64 share one read position, so mixing the two calls still reads the stream without gaps.
 * wipe, which the destructor also calls, zeroes the key and the buffer.
 */
#include "miner/engine/derivation/worker_rng.h"

#include <sodium.h>

#include <cstring>

namespace corvanite {

namespace {

constexpr int kDoubleRounds = 6;  // ChaCha12

// Valid only for n in 1..31; the quarter round uses 16, 12, 8 and 7.
inline std::uint32_t rotl32(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline void quarter_round(std::uint32_t* x, int a, int b, int c, int d) {
  x[a] += x[b];
  x[d] = rotl32(x[d] ^ x[a], 16);
  x[c] += x[d];
  x[b] = rotl32(x[b] ^ x[c], 12);
  x[a] += x[b];
  x[d] = rotl32(x[d] ^ x[a], 8);
  x[c] += x[d];
  x[b] = rotl32(x[b] ^ x[c], 7);
}

}  // namespace

namespace detail {

void chacha_block(const std::uint32_t (&key)[8], std::uint64_t counter, int double_rounds,
                  std::uint32_t (&out)[16]) noexcept {
  std::uint32_t input[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};  // "expand 32-byte k"
  std::memcpy(input + 4, key, 32);
  // The 64-bit counter is split into a low word (12) and a high word (13).
  input[12] = static_cast<std::uint32_t>(counter);
  input[13] = static_cast<std::uint32_t>(counter >> 32);
  input[14] = 0;  // stream id
  input[15] = 0;
  std::uint32_t x[16];
  std::memcpy(x, input, sizeof x);
  for (int i = 0; i < double_rounds; ++i) {
    quarter_round(x, 0, 4, 8, 12);
    quarter_round(x, 1, 5, 9, 13);
    quarter_round(x, 2, 6, 10, 14);
    quarter_round(x, 3, 7, 11, 15);
    quarter_round(x, 0, 5, 10, 15);
    quarter_round(x, 1, 6, 11, 12);
    quarter_round(x, 2, 7, 8, 13);
    quarter_round(x, 3, 4, 9, 14);
  }
  // Adding the input words back in is what keeps the block from being run backward to recover the
  // key.
  for (int i = 0; i < 16; ++i) out[i] = x[i] + input[i];
  sodium_memzero(x, sizeof x);
  sodium_memzero(input, sizeof input);
}

}  // namespace detail

void WorkerRng::set_key(const std::uint8_t (&key)[32]) noexcept {
  for (int i = 0; i < 8; ++i) {
    // Key bytes are read little-endian: bytes 4i..4i+3 make up word i.
    key_[i] = static_cast<std::uint32_t>(key[4 * i]) | static_cast<std::uint32_t>(key[4 * i + 1]) << 8 |
              static_cast<std::uint32_t>(key[4 * i + 2]) << 16 | static_cast<std::uint32_t>(key[4 * i + 3]) << 24;
  }
  counter_ = 0;
  sodium_memzero(buffer_, sizeof buffer_);
  // A position at the buffer end forces a refill on the next read, so no word from an earlier key
  // is ever handed out.
  position_ = kBufferWords;
}

void WorkerRng::refill() noexcept {
  for (int b = 0; b < 4; ++b) {
    // Block b of a refill uses counter_ + b and fills words 16b..16b+15. For example, after two
    // refills counter_ is 8, and the third refill computes blocks 8 to 11.
    detail::chacha_block(key_, counter_ + static_cast<std::uint64_t>(b), kDoubleRounds,
                         *reinterpret_cast<std::uint32_t(*)[16]>(buffer_ + 16 * b));
  }
  counter_ += 4;
  position_ = 0;
}

std::uint32_t WorkerRng::next_u32() noexcept {
  if (position_ >= kBufferWords) refill();
  return buffer_[position_++];
}

std::uint64_t WorkerRng::next_u64() noexcept {
  // With at least two words left (position at most 62), both halves come from the current buffer.
  if (position_ < kBufferWords - 1) {
    std::uint64_t v = static_cast<std::uint64_t>(buffer_[position_ + 1]) << 32 | buffer_[position_];
    position_ += 2;
    return v;
  }
  // With the buffer used up, the refill supplies words 0 and 1.
  if (position_ >= kBufferWords) {
    refill();
    position_ = 2;
    return static_cast<std::uint64_t>(buffer_[1]) << 32 | buffer_[0];
  }
  // At position 63 the last word becomes the low half and the new buffer's word 0 the high half,
  // which leaves the position at 1.
  std::uint64_t low = buffer_[kBufferWords - 1];
  refill();
  position_ = 1;
  return static_cast<std::uint64_t>(buffer_[0]) << 32 | low;
}

void WorkerRng::wipe() noexcept {
  sodium_memzero(key_, sizeof key_);
  sodium_memzero(buffer_, sizeof buffer_);
  counter_ = 0;
  position_ = kBufferWords;
}

bool seed_worker_rng(std::size_t worker_index, WorkerScratch& scratch, WorkerRng& rng, RandomSource source) noexcept {
  static_assert(sizeof scratch.word_indices >= 32, "the seed passes through the first scratch bytes");
  // The seed uses the first 32 bytes of scratch; the static_assert keeps them inside word_indices.
  auto* seed = reinterpret_cast<std::uint8_t(*)[32]>(&scratch);
  bool ok = source(std::span<std::uint8_t>(*seed, 32));
  if (ok) {
    (*seed)[0] ^= static_cast<std::uint8_t>(worker_index & 0xFF);
    (*seed)[8] ^= static_cast<std::uint8_t>((worker_index >> 8) & 0xFF);
    rng.set_key(*seed);
  }
  // Zeroed whether or not the source succeeded, so no seed bytes are left behind.
  zeroize_worker_scratch(scratch);
  return ok;
}

}  // namespace corvanite
