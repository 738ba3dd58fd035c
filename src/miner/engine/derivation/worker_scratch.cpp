/*
 * Zeroes every field of a worker's secret record, the phrase length included, through
 * sodium_memzero, so no phrase, key or address outlives the job.
 */
#include "miner/engine/derivation/worker_scratch.h"

#include <sodium.h>

namespace corvanite {

void zeroize_worker_scratch(WorkerScratch& s) noexcept {
  sodium_memzero(s.word_indices, sizeof s.word_indices);
  sodium_memzero(s.phrase, sizeof s.phrase);
  sodium_memzero(&s.phrase_len, sizeof s.phrase_len);
  sodium_memzero(s.entropy, sizeof s.entropy);
  sodium_memzero(s.kdf_output, sizeof s.kdf_output);
  sodium_memzero(s.secret_seed, sizeof s.secret_seed);
  sodium_memzero(s.public_key, sizeof s.public_key);
  sodium_memzero(s.address_text, sizeof s.address_text);
}

}  // namespace corvanite
