#pragma once

#include <cstddef>
#include <cstdint>

#include "miner/engine/derivation/mnemonic_wordlist.h"
#include "miner/engine/derivation/pbkdf2_lanes.h"
#include "miner/engine/derivation/worker_rng.h"
#include "miner/engine/derivation/worker_scratch.h"

namespace corvanite {

// What one DerivationLanes::step did.
struct DerivationStep {
  std::uint32_t drawn = 0;    // phrases drawn within 384 bytes and started on a check (raw attempts)
  std::uint32_t dropped = 0;  // phrases dropped for length
  std::uint32_t passed = 0;   // checks passed, derivations started (basic attempts)
  std::uint32_t derived = 0;  // mask of lanes whose address is ready (full attempts): see lane()
};

// The whole derivation path of one worker on one lane set, refilled as pbkdf2_lanes.h explains:
// draw, entropy and check in batches, the seed derivation on the lane whose check passed, then
// key and address. Every lane has its own WorkerScratch; all of them are wiped by wipe() and the
// destructor. Uses the generator given; holds references to it and to the word list.
//
//   WorkerRng rng;  seed_worker_rng(index, scratch, rng) first
//   DerivationLanes path(best_pbkdf2_kernel(), rng, words);
//   while (running) {
//     DerivationStep step = path.step();           // one call: up to ~250 us on AVX-512
//     raw += step.drawn; basic += step.passed;
//     for each bit i of step.derived:              // full attempt
//       match path.lane(i).address_text; a find takes path.lane(i).word_indices
//   }
//
// A phrase is drawn (raw attempt) when its lane is refilled and its check ends about 390
// iterations later, so the counts of one step belong to different phrases; over a run they add
// up exactly (the tests replay the generator and find every passing phrase with its address).
class DerivationLanes {
 public:
  DerivationLanes(const Pbkdf2Kernel& kernel, WorkerRng& rng, const MnemonicWordlist& words) noexcept;
  ~DerivationLanes();
  DerivationLanes(const DerivationLanes&) = delete;
  DerivationLanes& operator=(const DerivationLanes&) = delete;

  std::size_t lane_count() const noexcept { return lanes_.lane_count(); }
  const Pbkdf2Lanes& lanes() const noexcept { return lanes_; }

  // Runs the lanes for at most `max_iterations` iterations, until at least one lane ends its job
  // (or the bound), and refills. The first call only fills the lanes.
  DerivationStep step(std::uint32_t max_iterations = UINT32_MAX) noexcept;

  // The scratch of lane i. For a lane in the last step's `derived` mask, `word_indices`,
  // `phrase`, `public_key` and `address_text` describe its result until the next step().
  const WorkerScratch& lane(std::size_t i) const noexcept { return scratch_[i]; }

  // Whether lane i runs a seed derivation (otherwise a check, when busy).
  bool deriving(std::size_t i) const noexcept { return deriving_[i]; }

  void wipe() noexcept;

 private:
  void refill(std::uint32_t mask, DerivationStep& step) noexcept;

  Pbkdf2Lanes lanes_;
  WorkerRng& rng_;
  const MnemonicWordlist& words_;
  WorkerScratch scratch_[kPbkdf2MaxLanes] = {};
  bool deriving_[kPbkdf2MaxLanes] = {};
  std::uint32_t held_ = 0;  // lanes whose result the caller may still be reading
  bool started_ = false;
};

}  // namespace corvanite
