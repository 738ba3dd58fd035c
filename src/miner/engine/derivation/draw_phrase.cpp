/*
 * Turns generator output into a 24-word phrase in the worker's scratch, drawing all indices first
 * and then joining the words with single spaces, with a length check before each word.
 */
#include "miner/engine/derivation/draw_phrase.h"

#include <cstring>

namespace corvanite {

namespace {

void draw_indices(WorkerRng& rng, const MnemonicWordlist& words, WordIndex* out) {
  if (words.count == 2048) {
    std::size_t i = 0;
    for (int draw = 0; draw < 5; ++draw) {
      std::uint64_t bits = rng.next_u64();
      // Each 64-bit draw yields 11-bit indices taken from the low bits upward, 55 bits for five of
      // them. Four draws give 20 indices and the fifth gives the last 4, 24 in all.
      int take = draw < 4 ? 5 : 4;
      for (int k = 0; k < take; ++k) out[i++] = static_cast<WordIndex>((bits >> (11 * k)) & 0x7FF);
    }
    return;
  }
  for (std::size_t i = 0; i < kPhraseWords; ++i) {
    std::uint32_t draw = rng.next_u32();
    // A power-of-two count keeps the low bits through mask, and any other count uses the
    // remainder.
    out[i] = static_cast<WordIndex>(words.power_of_two ? (draw & words.mask) : (draw % words.count));
  }
}

}  // namespace

DrawResult draw_phrase(WorkerRng& rng, const MnemonicWordlist& words, WorkerScratch& scratch) noexcept {
  draw_indices(rng, words, scratch.word_indices);
  std::size_t len = 0;
  for (std::size_t i = 0; i < kPhraseWords; ++i) {
    const std::string& word = words.words[scratch.word_indices[i]];
    std::size_t need = word.size() + (i == 0 ? 0 : 1);
    // Writing the test as need > capacity - len keeps the sum from overflowing, and len never
    // exceeds kPhraseCapacity.
    if (need > kPhraseCapacity - len) return DrawResult::dropped;
    if (i != 0) scratch.phrase[len++] = ' ';
    std::memcpy(scratch.phrase + len, word.data(), word.size());
    len += word.size();
  }
  scratch.phrase_len = len;
  return DrawResult::drawn;
}

}  // namespace corvanite
