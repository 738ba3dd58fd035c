/*
 * Drives one worker's PBKDF2 lanes through two phases. Each lane first runs the 390-iteration
 * basic-seed check on a freshly drawn phrase, and only a lane whose check passes goes on to the
 * 100000-iteration seed derivation, then the public key and address. deriving_ records each lane's
 * phase, held_ stops a lane whose result the caller is still reading from being refilled, and
 * started_ makes the first step a pure fill. Refills are gathered into batches so that entropy for
 * several phrases is computed together.
 */
#include "miner/engine/derivation/derivation_lanes.h"

#include <cstring>

#include "miner/engine/derivation/derivation.h"
#include "miner/engine/derivation/draw_phrase.h"
#include "miner/engine/derivation/wallet_address.h"

namespace corvanite {

DerivationLanes::DerivationLanes(const Pbkdf2Kernel& kernel, WorkerRng& rng, const MnemonicWordlist& words) noexcept
    : lanes_(kernel), rng_(rng), words_(words) {}

DerivationLanes::~DerivationLanes() { wipe(); }

void DerivationLanes::wipe() noexcept {
  lanes_.wipe();
  for (WorkerScratch& s : scratch_) zeroize_worker_scratch(s);
  for (bool& d : deriving_) d = false;
  held_ = 0;
  started_ = false;
}

// Draws repeat until a phrase fits, and only drawn phrases are started. phrases and entropies are
// packed densely for derive_entropies, while passwords is indexed by lane to match the lane bits
// of mask passed to start_lanes.
void DerivationLanes::refill(std::uint32_t mask, DerivationStep& step) noexcept {
  std::span<const std::uint8_t> phrases[kPbkdf2MaxLanes];
  std::uint8_t* entropies[kPbkdf2MaxLanes];
  std::span<const std::uint8_t> passwords[kPbkdf2MaxLanes];
  std::size_t n = 0;
  for (std::size_t lane = 0; lane < lanes_.lane_count(); ++lane) {
    if ((mask & (1U << lane)) == 0) continue;
    WorkerScratch& s = scratch_[lane];
    while (draw_phrase(rng_, words_, s) != DrawResult::drawn) ++step.dropped;
    ++step.drawn;
    phrases[n] = {s.phrase, s.phrase_len};
    entropies[n++] = s.entropy;
    passwords[lane] = s.entropy;
    deriving_[lane] = false;
  }
  derive_entropies(std::span(phrases, n), entropies, lanes_.kernel());
  lanes_.start_lanes(mask, passwords, salt_bytes(kBasicSeedSalt), kBasicSeedIterations);
}

DerivationStep DerivationLanes::step(std::uint32_t max_iterations) noexcept {
  DerivationStep step;
  held_ = 0;
  if (!started_) {
    started_ = true;
    refill(lanes_.idle_mask(), step);
    return step;
  }
  // done has one bit set for each lane whose job ended during this advance.
  std::uint32_t done = lanes_.advance(max_iterations);
  bool check_ended = false;
  for (std::size_t lane = 0; lane < lanes_.lane_count(); ++lane) {
    if ((done & (1U << lane)) == 0) continue;
    WorkerScratch& s = scratch_[lane];
    lanes_.finish(lane, s.kdf_output);
    // A lane that is not deriving has just ended its check. A passing lane reuses the same entropy
    // for the seed derivation at once, and a failing lane goes idle until a refill.
    if (!deriving_[lane]) {
      check_ended = true;
      if (basic_seed_output_passes(s.kdf_output)) {
        lanes_.start(lane, s.entropy, salt_bytes(kSeedSalt), kSeedIterations);
        deriving_[lane] = true;
        ++step.passed;
      }
      continue;
    }
    // The secret seed is the first 32 bytes of the 64-byte derivation output.
    std::memcpy(s.secret_seed, s.kdf_output, sizeof s.secret_seed);
    derive_public_key(s.secret_seed, s.public_key);
    derive_wallet_address(s.public_key, s.address_text);
    deriving_[lane] = false;
    step.derived |= 1U << lane;
  }
  // held_ is set before free is computed, so a lane that just produced an address keeps its
  // scratch intact until the next step clears held_.
  held_ = step.derived;
  // Refill when the checks end, so all refills stay one batch; a lane whose derivation ended
  // meanwhile waits for that (or refills at once when no check runs at all).
  bool checks_running = false;
  for (std::size_t lane = 0; lane < lanes_.lane_count(); ++lane) {
    if ((lanes_.busy_mask() & (1U << lane)) != 0 && !deriving_[lane]) checks_running = true;
  }
  std::uint32_t free = lanes_.idle_mask() & ~held_;
  if (free != 0 && (check_ended || !checks_running)) refill(free, step);
  return step;
}

}  // namespace corvanite
