/*
 * Checks each PBKDF2-HMAC-SHA512 kernel this machine can run against libcrypto's PKCS5_PBKDF2_HMAC
 * and HMAC. The lane tests follow one cycle: start loads a job into a lane, advance runs
 * iterations and returns a bit mask of lanes that have completed, and finish reads the 64-byte
 * output and frees the lane for the next start. Other cases cover batched jobs through
 * run_pbkdf2_jobs, entropy derivation with single and batched keys, the basic-seed pass rule and
 * the secret seed. Random inputs come from mt19937_64 with fixed seeds, so every run sees the same
 * bytes.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "miner/engine/derivation/derivation.h"
#include "miner/engine/derivation/pbkdf2_lanes.h"
#include "miner/engine/derivation/sha512.h"
#include "test_support.h"

namespace corvanite {
namespace {

using Output = std::array<std::uint8_t, 64>;

// The reference always produces 64 bytes of SHA-512 output; the EXPECT on the return value flags a
// libcrypto failure inside whichever test called it.
Output openssl_pbkdf2(const std::vector<std::uint8_t>& password, const std::vector<std::uint8_t>& salt,
                      std::uint32_t iterations) {
  Output out{};
  EXPECT_EQ(1, PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                                 salt.data(), static_cast<int>(salt.size()), static_cast<int>(iterations),
                                 EVP_sha512(), 64, out.data()));
  return out;
}

// Each byte is the low 8 bits of one 64-bit generator output.
std::vector<std::uint8_t> random_bytes(std::mt19937_64& gen, std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(gen());
  return v;
}

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// The dispatched kernel must be the first supported one, an unknown name must return null, and
// every kernel's lane count must fit within kPbkdf2MaxLanes.
TEST(Pbkdf2Kernels, MachineRunsPortableAndDispatchPicksFastest) {
  auto kernels = testing::supported_kernels();
  ASSERT_FALSE(kernels.empty());
  EXPECT_EQ(&best_pbkdf2_kernel(), kernels.front());
  EXPECT_NE(find_pbkdf2_kernel("portable"), nullptr);
  EXPECT_EQ(find_pbkdf2_kernel("sse9"), nullptr);
  if (__builtin_cpu_supports("avx512f")) {
    EXPECT_STREQ(best_pbkdf2_kernel().name, "avx512");
  }
  for (const Pbkdf2Kernel* k : kernels) EXPECT_LE(k->lanes, kPbkdf2MaxLanes);
}

// The cases cover passwords of 0, 1, 64, 128, 129 and 300 bytes, salts from 0 to 107 bytes, and 1
// to 390 iterations.
struct SingleCase {
  std::size_t password_len;
  std::size_t salt_len;
  std::uint32_t iterations;
};

// Password lengths around the 128-byte HMAC block, salts up to the one-block limit.
const SingleCase kSingleCases[] = {
    {64, 16, 1}, {64, 16, 2}, {64, 16, 390}, {0, 0, 3}, {1, 107, 17}, {128, 16, 5}, {129, 16, 5}, {300, 40, 9},
};

TEST(Pbkdf2Kernels, SingleBufferReferenceMatchesLibcrypto) {
  std::mt19937_64 gen(1);
  for (const SingleCase& c : kSingleCases) {
    auto password = random_bytes(gen, c.password_len);
    auto salt = random_bytes(gen, c.salt_len);
    Output ours{};
    pbkdf2_hmac_sha512_single(password, salt, c.iterations, ours.data());
    EXPECT_EQ(ours, openssl_pbkdf2(password, salt, c.iterations)) << c.password_len << "/" << c.salt_len;
  }
}

TEST(Pbkdf2Kernels, EveryKernelMatchesLibcryptoOnEveryLane) {
  std::mt19937_64 gen(2);
  for (const Pbkdf2Kernel* kernel : testing::supported_kernels()) {
    for (const SingleCase& c : kSingleCases) {
      Pbkdf2Lanes lanes(*kernel);
      std::vector<std::vector<std::uint8_t>> passwords, salts;
      for (std::size_t lane = 0; lane < lanes.lane_count(); ++lane) {
        passwords.push_back(random_bytes(gen, c.password_len));
        salts.push_back(random_bytes(gen, c.salt_len));
        lanes.start(lane, passwords.back(), salts.back(), c.iterations);
      }
      // One bit per lane; with 8 lanes this is 0xFF, since every lane got the same iteration count
      // and finishes in the same advance.
      std::uint32_t all = (1U << lanes.lane_count()) - 1;
      ASSERT_EQ(lanes.advance(), all);
      for (std::size_t lane = 0; lane < lanes.lane_count(); ++lane) {
        Output out{};
        lanes.finish(lane, out);
        EXPECT_EQ(out, openssl_pbkdf2(passwords[lane], salts[lane], c.iterations))
            << kernel->name << " lane " << lane << " iterations " << c.iterations;
      }
      // A zero busy mask after every finish shows that finish frees the lane.
      EXPECT_EQ(lanes.busy_mask(), 0U);
    }
  }
}

// Jobs of mixed lengths, each lane retired and refilled on its own, as the search runs them.
TEST(Pbkdf2Kernels, MixedJobsRetiredAndRefilledMatchLibcrypto) {
  std::mt19937_64 gen(3);
  // These are iteration counts; mixing them makes lanes complete at different times, so each must
  // be refilled on its own. Salts alternate between the two seed salts by job parity.
  const std::uint32_t lengths[] = {390, 1, 7, 390, 1200, 2, 390, 55, 390, 3, 800, 390, 9, 390, 1, 260, 390, 33};
  std::vector<std::vector<std::uint8_t>> passwords;
  for (std::size_t i = 0; i < std::size(lengths); ++i) passwords.push_back(random_bytes(gen, 64));
  std::vector<Output> expected;
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    expected.push_back(openssl_pbkdf2(passwords[i], bytes_of(i % 2 ? kSeedSalt : kBasicSeedSalt), lengths[i]));
  }
  for (const Pbkdf2Kernel* kernel : testing::supported_kernels()) {
    std::vector<Output> got(std::size(lengths));
    std::vector<Pbkdf2Job> jobs;
    for (std::size_t i = 0; i < std::size(lengths); ++i) {
      jobs.push_back({passwords[i], salt_bytes(i % 2 ? kSeedSalt : kBasicSeedSalt), lengths[i], got[i].data()});
    }
    // Each output is written through the pointer held in its job, straight into got.
    run_pbkdf2_jobs(*kernel, jobs);
    for (std::size_t i = 0; i < std::size(lengths); ++i) EXPECT_EQ(got[i], expected[i]) << kernel->name << " job " << i;
  }
}

TEST(Pbkdf2Kernels, AdvanceStopsAtFirstCompletionAndLeavesCompletedLanesAlone) {
  std::mt19937_64 gen(4);
  for (const Pbkdf2Kernel* kernel : testing::supported_kernels()) {
    ASSERT_GE(kernel->lanes, 2U);
    Pbkdf2Lanes lanes(*kernel);
    auto p0 = random_bytes(gen, 64), p1 = random_bytes(gen, 64);
    auto salt = salt_bytes(kBasicSeedSalt);
    // Across the calls below, lane 0's remaining count falls from 10 to 5 after advance(4), and
    // lane 1's to 15 after 5 more, so one iteration is already counted before the first advance.
    lanes.start(0, p0, salt, 10);
    lanes.start(1, p1, salt, 25);
    EXPECT_EQ(lanes.advance(4), 0U);  // bounded by the caller
    EXPECT_EQ(lanes.remaining(0), 5U);
    EXPECT_EQ(lanes.advance(), 1U);  // lane 0 done after 5 more
    EXPECT_EQ(lanes.remaining(1), 15U);
    EXPECT_EQ(lanes.advance(), 3U);  // lane 0 left unfinished while lane 1 runs to its end
    Output out0{}, out1{};
    lanes.finish(0, out0);
    lanes.finish(1, out1);
    EXPECT_EQ(out0, openssl_pbkdf2(p0, bytes_of(kBasicSeedSalt), 10)) << kernel->name;
    EXPECT_EQ(out1, openssl_pbkdf2(p1, bytes_of(kBasicSeedSalt), 25)) << kernel->name;
    // After both lanes are finished nothing is busy, so advance reports no completions.
    EXPECT_EQ(lanes.advance(), 0U);
  }
}

// A lane is reused after finish and its result compared with a fresh Pbkdf2Lanes running the same
// job; any state carried over from the first job would show as a mismatch.
TEST(Pbkdf2Kernels, FinishedLaneStartsCleanAgain) {
  Pbkdf2Lanes lanes(best_pbkdf2_kernel());
  std::uint8_t password[64] = {7};
  lanes.start(0, password, salt_bytes(kBasicSeedSalt), 1);
  EXPECT_EQ(lanes.advance() & 1U, 1U);
  Output out{};
  lanes.finish(0, out);
  EXPECT_NE(lanes.idle_mask() & 1U, 0U);
  lanes.start(0, password, salt_bytes(kBasicSeedSalt), 3);
  lanes.advance();
  Output again{}, fresh{};
  lanes.finish(0, again);
  Pbkdf2Lanes other(best_pbkdf2_kernel());
  other.start(0, password, salt_bytes(kBasicSeedSalt), 3);
  other.advance();
  other.finish(0, fresh);
  EXPECT_EQ(again, fresh);
}

// HMAC keys of at most one block are padded; longer ones are hashed first.
TEST(DeriveEntropy, MatchesLibcryptoHmacAroundTheBlockSize) {
  std::mt19937_64 gen(5);
  // 127, 128 and 129 sit around the 128-byte HMAC block, where a key stops being padded and starts
  // being hashed first.
  for (std::size_t len : {0, 1, 127, 128, 129, 200, 384}) {
    auto key = random_bytes(gen, len);
    Output ours{};
    derive_entropy(key, ours);
    Output ref{};
    unsigned int ref_len = 0;
    const std::uint8_t none = 0;  // libcrypto refuses a null key even of length 0
    // Entropy is HMAC-SHA512 keyed with the input over an empty message.
    HMAC(EVP_sha512(), key.empty() ? &none : key.data(), static_cast<int>(key.size()), &none, 0, ref.data(), &ref_len);
    EXPECT_EQ(ref_len, 64U);
    EXPECT_EQ(ours, ref) << "key length " << len;
  }
}

// The batched entropy: each lane hashes its own key for its own number of blocks.
TEST(DeriveEntropies, EveryKernelMatchesLibcryptoForMixedKeyLengths) {
  std::mt19937_64 gen(7);
  // SHA-512 padding adds a marker byte and a 16-byte length, so a 111-byte key hashes in one block
  // and 112 needs two; hashed keys of 239 and 240 bytes likewise need two and three blocks.
  const std::size_t lengths[] = {150, 0, 128, 129, 384, 64, 111, 112, 239, 240, 255, 256, 200, 1, 300};
  std::vector<std::vector<std::uint8_t>> keys;
  std::vector<Output> expected;
  for (std::size_t len : lengths) {
    keys.push_back(random_bytes(gen, len));
    const std::uint8_t none = 0;
    unsigned int ref_len = 0;
    expected.emplace_back();
    HMAC(EVP_sha512(), keys.back().empty() ? &none : keys.back().data(), static_cast<int>(len), &none, 0,
         expected.back().data(), &ref_len);
  }
  // The spans only view keys, which stays alive and unchanged for the whole loop.
  std::vector<std::span<const std::uint8_t>> spans(keys.begin(), keys.end());
  for (const Pbkdf2Kernel* kernel : testing::supported_kernels()) {
    std::vector<Output> got(keys.size());
    std::vector<std::uint8_t*> outs;
    for (auto& g : got) outs.push_back(g.data());
    derive_entropies(spans, outs.data(), *kernel);
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(got[i], expected[i]) << kernel->name << " key " << lengths[i];
  }
}

TEST(Pbkdf2Kernels, StartLanesMatchesStartingOneLaneAtATime) {
  std::mt19937_64 gen(8);
  for (const Pbkdf2Kernel* kernel : testing::supported_kernels()) {
    for (std::size_t salt_len : {0UL, 16UL, 107UL}) {
      Pbkdf2Lanes lanes(*kernel);
      std::vector<std::vector<std::uint8_t>> passwords;
      std::span<const std::uint8_t> by_lane[kPbkdf2MaxLanes];
      for (std::size_t lane = 0; lane < lanes.lane_count(); ++lane) {
        // Every third lane gets a 130-byte password, longer than one HMAC block, so start_lanes
        // must handle mixed key lengths in one call.
        passwords.push_back(random_bytes(gen, lane % 3 == 2 ? 130 : 64));
      }
      for (std::size_t lane = 0; lane < lanes.lane_count(); ++lane) by_lane[lane] = passwords[lane];
      auto salt = random_bytes(gen, salt_len);
      // Lane 0 runs already; the rest start together.
      lanes.start(0, passwords[0], salt, 12);
      // Every lane bit except lane 0: with 4 lanes, 0b1111 & ~1 gives 0b1110.
      std::uint32_t rest = ((1U << lanes.lane_count()) - 1) & ~1U;
      lanes.start_lanes(rest, by_lane, salt, 12);
      // After start_lanes, lane 0's earlier job and the new ones together make every lane busy.
      EXPECT_EQ(lanes.busy_mask(), (1U << lanes.lane_count()) - 1);
      lanes.advance();
      for (std::size_t lane = 0; lane < lanes.lane_count(); ++lane) {
        Output out{};
        lanes.finish(lane, out);
        EXPECT_EQ(out, openssl_pbkdf2(passwords[lane], salt, 12)) << kernel->name << " lane " << lane;
      }
    }
  }
}

TEST(BasicSeedCheck, PassesExactlyWhenTheFirstByteIsZero) {
  Output out{};
  // An all-zero output passes; only the first byte decides, as the 0xFF fill with a zero first
  // byte shows.
  EXPECT_TRUE(basic_seed_output_passes(out));
  out.fill(0xFF);
  out[0] = 0;
  EXPECT_TRUE(basic_seed_output_passes(out));
  for (int first : {1, 0x80, 0xFF}) {
    out.fill(0);
    out[0] = static_cast<std::uint8_t>(first);
    EXPECT_FALSE(basic_seed_output_passes(out));
  }
}

TEST(DeriveSecretSeed, EveryKernelAgreesWithLibcrypto) {
  std::mt19937_64 gen(6);
  auto entropy = random_bytes(gen, 64);
  Output expected = openssl_pbkdf2(entropy, bytes_of(kSeedSalt), kSeedIterations);
  for (const Pbkdf2Kernel* kernel : testing::supported_kernels()) {
    Output kdf{};
    std::uint8_t seed[32];
    // kdf receives the full 64-byte output and seed its first 32 bytes.
    derive_secret_seed(std::span<const std::uint8_t, 64>(entropy.data(), 64), kdf, seed, *kernel);
    EXPECT_EQ(kdf, expected) << kernel->name;
    EXPECT_EQ(0, std::memcmp(seed, expected.data(), 32));
  }
}

}  // namespace
}  // namespace corvanite
