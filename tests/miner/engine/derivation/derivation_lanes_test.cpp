// The lane pipeline against the plain single-buffer path: the same generator key must give the
// same phrases in the same order, and every phrase that passes the check must come out with the
// address the plain path derives for it: nothing lost, nothing mixed up between lanes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "miner/engine/derivation/derivation.h"
#include "miner/engine/derivation/derivation_lanes.h"
#include "miner/engine/derivation/draw_phrase.h"
#include "miner/engine/derivation/wallet_address.h"
#include "test_support.h"

namespace corvanite {
namespace {

const std::uint8_t kKey[32] = {0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST(DerivationLanes, EveryPassingPhraseComesOutWithItsOwnAddressOnEveryKernel) {
  auto built = build_mnemonic_wordlist(testing::bip39_words());
  ASSERT_NE(built.list, nullptr);
  const MnemonicWordlist& words = *built.list;
  for (const Pbkdf2Kernel* kernel : testing::supported_kernels()) {
    WorkerRng rng(kKey);
    DerivationLanes pipeline(*kernel, rng, words);
    std::map<std::string, std::string> derived;  // phrase -> address
    std::uint64_t drawn = 0, passed = 0;
    while (derived.size() < 2) {
      DerivationStep step = pipeline.step();
      drawn += step.drawn;
      passed += step.passed;
      for (std::size_t lane = 0; lane < pipeline.lane_count(); ++lane) {
        if ((step.derived & (1U << lane)) == 0) continue;
        const WorkerScratch& s = pipeline.lane(lane);
        std::string phrase(reinterpret_cast<const char*>(s.phrase), s.phrase_len);
        std::string joined;
        for (std::size_t i = 0; i < kPhraseWords; ++i) joined += (i ? " " : "") + words.words[s.word_indices[i]];
        EXPECT_EQ(phrase, joined) << kernel->name;
        derived[phrase] = std::string(s.address_text, kAddressChars);
      }
    }
    // Checks still running at the end have no outcome yet.
    std::map<std::string, int> unchecked;
    for (std::size_t lane = 0; lane < pipeline.lane_count(); ++lane) {
      if ((pipeline.lanes().busy_mask() & (1U << lane)) == 0 || pipeline.deriving(lane)) continue;
      const WorkerScratch& s = pipeline.lane(lane);
      ++unchecked[std::string(reinterpret_cast<const char*>(s.phrase), s.phrase_len)];
    }
    // Replay the same key on the plain path, phrase by phrase.
    WorkerRng replay(kKey);
    WorkerScratch s{};
    std::uint64_t replay_passed = 0;
    for (std::uint64_t n = 0; n < drawn; ++n) {
      ASSERT_EQ(draw_phrase(replay, words, s), DrawResult::drawn);
      std::string phrase(reinterpret_cast<const char*>(s.phrase), s.phrase_len);
      if (auto u = unchecked.find(phrase); u != unchecked.end() && u->second > 0) {
        --u->second;
        continue;
      }
      derive_entropy({s.phrase, s.phrase_len}, s.entropy);
      if (!basic_seed_check(s.entropy, s.kdf_output)) continue;
      ++replay_passed;
      auto it = derived.find(phrase);
      if (it == derived.end()) continue;  // still deriving when the run stopped
      derive_secret_seed(s.entropy, s.kdf_output, s.secret_seed);
      derive_public_key(s.secret_seed, s.public_key);
      derive_wallet_address(s.public_key, s.address_text);
      EXPECT_EQ(it->second, std::string(s.address_text, kAddressChars)) << kernel->name << ": " << phrase;
      derived.erase(it);
    }
    EXPECT_TRUE(derived.empty()) << kernel->name << ": addresses for phrases the generator never drew";
    EXPECT_EQ(passed, replay_passed) << kernel->name;
    zeroize_worker_scratch(s);
  }
}

}  // namespace
}  // namespace corvanite
