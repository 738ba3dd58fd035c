/*
 * Checks the worker random generator against reference ChaCha keystreams, then checks how a worker
 * is seeded and how its scratch memory is wiped. First detail::chacha_block is tied to libsodium
 * at twenty rounds. Then WorkerRng is tied to a twelve-round vector. The fixture then builds a
 * reference stream with chacha_block at the twelve-round setting, so draws and refills can be
 * compared word by word. seed_worker_rng gets its bytes from an injected source, so the exact key
 * is known in advance. The wipe tests fill WorkerScratch with a nonzero pattern and scan every
 * byte afterwards.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "miner/engine/derivation/worker_rng.h"
#include "test_support.h"

namespace corvanite {
namespace {

// Packs the 32 key bytes into eight 32-bit words, bytes 4*i to 4*i+3 forming word i, which is the
// form chacha_block takes.
void key_words(const std::uint8_t (&key)[32], std::uint32_t (&out)[8]) {
  for (int i = 0; i < 8; ++i) std::memcpy(&out[i], key + 4 * i, 4);  // little-endian machine
}

// The block layout (constants, key, 64-bit counter, stream id) is the original ChaCha one that
// libsodium's crypto_stream_chacha20 uses with a zero nonce; only the round count differs.
TEST(ChaChaBlock, TwentyRoundsMatchLibsodium) {
  std::uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
  std::uint32_t words[8];
  key_words(key, words);
  const std::uint8_t nonce[crypto_stream_chacha20_NONCEBYTES] = {};
  // 0xFFFFFFFF is the last counter whose upper 32 bits are zero, and 0x123456789 has a nonzero
  // upper word, so both halves of the 64-bit counter are exercised.
  for (std::uint64_t counter : {0ULL, 1ULL, 0xFFFFFFFFULL, 0x123456789ULL}) {
    std::uint8_t zeros[64] = {}, expected[64];
    // XOR of 64 zero bytes with the keystream is the keystream block at that counter.
    crypto_stream_chacha20_xor_ic(expected, zeros, 64, nonce, counter, key);
    std::uint32_t block[16];
    // A twenty-round match needs 10 here, so this argument counts double rounds.
    detail::chacha_block(words, counter, 10, block);
    EXPECT_EQ(0, std::memcmp(block, expected, 64)) << counter;
  }
}

// Published ChaCha12 keystream for the all-zero key and nonce, block 0.
TEST(ChaChaBlock, TwelveRoundsMatchThePublishedZeroKeyVector) {
  const std::uint8_t expected[64] = {
      0x9b, 0xf4, 0x9a, 0x6a, 0x07, 0x55, 0xf9, 0x53, 0x81, 0x1f, 0xce, 0x12, 0x5f, 0x26, 0x83, 0xd5,
      0x04, 0x29, 0xc3, 0xbb, 0x49, 0xe0, 0x74, 0x14, 0x7e, 0x00, 0x89, 0xa5, 0x2e, 0xae, 0x15, 0x5f,
      0x05, 0x64, 0xf8, 0x79, 0xd2, 0x7a, 0xe3, 0xc0, 0x2c, 0xe8, 0x28, 0x34, 0xac, 0xfa, 0x8c, 0x79,
      0x3a, 0x62, 0x9f, 0x2c, 0xa0, 0xde, 0x69, 0x19, 0x61, 0x0b, 0xe8, 0x2f, 0x41, 0x13, 0x26, 0xbe};
  const std::uint8_t key[32] = {};
  WorkerRng rng(key);
  std::uint32_t first[16];
  // Sixteen 32-bit draws cover one 64-byte block, compared bytewise on the same little-endian
  // assumption as key_words.
  for (auto& w : first) w = rng.next_u32();
  EXPECT_EQ(0, std::memcmp(first, expected, 64));
}

class WorkerRngDraws : public ::testing::Test {
 protected:
  // Builds 12 blocks of 16 words, 192 words in all, with 6 double rounds, the twelve-round count
  // WorkerRng reproduced above.
  void SetUp() override {
    for (int i = 0; i < 32; ++i) key_[i] = static_cast<std::uint8_t>(0xA0 + i);
    std::uint32_t words[8];
    key_words(key_, words);
    for (std::uint64_t c = 0; c < 12; ++c) {
      std::uint32_t block[16];
      detail::chacha_block(words, c, 6, block);
      stream_.insert(stream_.end(), block, block + 16);
    }
  }
  std::uint8_t key_[32];
  std::vector<std::uint32_t> stream_;  // keystream words in order, blocks 0..11
};

TEST_F(WorkerRngDraws, RefillsFourBlocksAtATime) {
  WorkerRng rng(key_);
  // A position of 64 on a new generator means its 64-word buffer starts used up, so the first draw
  // refills it.
  EXPECT_EQ(rng.read_position(), 64U);
  EXPECT_EQ(rng.block_counter(), 0U);
  EXPECT_EQ(rng.next_u32(), stream_[0]);
  // Each refill takes four blocks and moves block_counter on by 4.
  EXPECT_EQ(rng.block_counter(), 4U);
  for (std::size_t i = 1; i < 130; ++i) ASSERT_EQ(rng.next_u32(), stream_[i]) << i;
  // Draws 0 to 63 come from blocks 0 to 3 and draws 64 to 127 from blocks 4 to 7. Draw 128 starts
  // a third refill, so after 130 draws the counter is 12.
  EXPECT_EQ(rng.block_counter(), 12U);
}

TEST_F(WorkerRngDraws, SixtyFourBitDrawsTakeLowWordFirst) {
  WorkerRng rng(key_);
  // From a used-up buffer: refill, words 0 and 1, position 2.
  EXPECT_EQ(rng.next_u64(), std::uint64_t{stream_[1]} << 32 | stream_[0]);
  // Two words of the fresh buffer are used, so the position is 2.
  EXPECT_EQ(rng.read_position(), 2U);
  for (std::size_t i = 2; i < 62; i += 2) ASSERT_EQ(rng.next_u64(), std::uint64_t{stream_[i + 1]} << 32 | stream_[i]);
  // Position 62: the last two words of this refill; the buffer is then used up.
  EXPECT_EQ(rng.next_u64(), std::uint64_t{stream_[63]} << 32 | stream_[62]);
  EXPECT_EQ(rng.read_position(), 64U);
  EXPECT_EQ(rng.next_u64(), std::uint64_t{stream_[65]} << 32 | stream_[64]);
}

TEST_F(WorkerRngDraws, SixtyFourBitDrawAtPositionSixtyThreeStraddlesTheRefill) {
  WorkerRng rng(key_);
  for (std::size_t i = 0; i < 63; ++i) rng.next_u32();
  ASSERT_EQ(rng.read_position(), 63U);
  // At position 63 one word is left, and it becomes the low half. A refill then brings blocks 4 to
  // 7, and word 64 becomes the high half, leaving position 1 and counter 8.
  EXPECT_EQ(rng.next_u64(), std::uint64_t{stream_[64]} << 32 | stream_[63]);
  EXPECT_EQ(rng.read_position(), 1U);
  EXPECT_EQ(rng.block_counter(), 8U);
  EXPECT_EQ(rng.next_u32(), stream_[65]);
}

std::uint8_t g_fake_bytes[32];
// Copies g_fake_bytes so the seeded key is known to the test.
bool fake_source(std::span<std::uint8_t> out) noexcept {
  std::memcpy(out.data(), g_fake_bytes, out.size());
  return true;
}
// Zeroes the output and reports failure.
bool failing_source(std::span<std::uint8_t> out) noexcept {
  std::memset(out.data(), 0, out.size());
  return false;
}

// Gives the expected first draw for a key, so a seeded generator can be checked without reaching
// its key.
std::uint32_t first_word_for_key(const std::uint8_t (&key)[32]) {
  WorkerRng rng(key);
  return rng.next_u32();
}

// Scans the object's raw bytes, padding included.
bool all_zero(const WorkerScratch& scratch) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&scratch);
  for (std::size_t i = 0; i < sizeof scratch; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

TEST(SeedWorkerRng, MixesTheWorkerIndexIntoBytesZeroAndEight) {
  for (int i = 0; i < 32; ++i) g_fake_bytes[i] = static_cast<std::uint8_t>(i * 13);
  struct Case {
    std::size_t worker;
    int byte0_flip;
    int byte8_flip;
  };
  // The worker index's low byte is XORed into key byte 0 and its next byte into key byte 8. For
  // 0x1234, byte 0 flips by 0x34 and byte 8 by 0x12; for 256, only byte 8 changes.
  const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {255, 255, 0}, {256, 0, 1}, {0x1234, 0x34, 0x12}};
  for (const Case& c : cases) {
    WorkerScratch scratch{};
    WorkerRng rng;
    ASSERT_TRUE(seed_worker_rng(c.worker, scratch, rng, &fake_source));
    std::uint8_t expected_key[32];
    std::memcpy(expected_key, g_fake_bytes, 32);
    expected_key[0] ^= static_cast<std::uint8_t>(c.byte0_flip);
    expected_key[8] ^= static_cast<std::uint8_t>(c.byte8_flip);
    EXPECT_EQ(rng.next_u32(), first_word_for_key(expected_key)) << "worker " << c.worker;
    EXPECT_EQ(rng.block_counter(), 4U);
    // The scratch must be zero after a successful seed as well, so seed bytes do not linger.
    EXPECT_TRUE(all_zero(scratch));
  }
}

TEST(SeedWorkerRng, NoSystemRandomnessLeavesAZeroScratch) {
  WorkerScratch scratch;
  // The 0xAB fill means a zero result proves the failure path cleared the scratch.
  std::memset(&scratch, 0xAB, sizeof scratch);
  WorkerRng rng;
  EXPECT_FALSE(seed_worker_rng(3, scratch, rng, &failing_source));
  EXPECT_TRUE(all_zero(scratch));
}

TEST(SeedWorkerRng, SystemSourceGivesDifferentKeysEachTime) {
  WorkerScratch scratch{};
  WorkerRng a, b;
  // With no source argument the system source is used, and two seedings for the same worker index
  // must still differ.
  ASSERT_TRUE(seed_worker_rng(0, scratch, a));
  ASSERT_TRUE(seed_worker_rng(0, scratch, b));
  EXPECT_NE(a.next_u64(), b.next_u64());
}

TEST(WorkerScratch, ZeroizeClearsEveryFieldAlsoWhenTheJobUnwinds) {
  WorkerScratch scratch;
  std::memset(&scratch, 0x5A, sizeof scratch);
  try {
    // The guard clears the scratch while the stack unwinds from the throw.
    ScratchWipeGuard guard(scratch);
    throw std::runtime_error("worker failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(all_zero(scratch));
}

}  // namespace
}  // namespace corvanite
