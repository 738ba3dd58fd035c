#pragma once

#include "miner/engine/derivation/mnemonic_wordlist.h"
#include "miner/engine/derivation/worker_rng.h"
#include "miner/engine/derivation/worker_scratch.h"

namespace corvanite {

enum class DrawResult { drawn, dropped };

// Draws 24 word indices (five 64-bit draws for a list of exactly 2048 words, else one 32-bit
// draw per word, masked for a power-of-two count and reduced modulo the count otherwise) and
// joins the words with single spaces into `phrase`. A phrase that would exceed 384 bytes is
// dropped; its partial bytes stay until the next draw overwrites them.
DrawResult draw_phrase(WorkerRng& rng, const MnemonicWordlist& words, WorkerScratch& scratch) noexcept;

}  // namespace corvanite
