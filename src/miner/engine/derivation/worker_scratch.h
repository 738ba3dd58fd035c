#pragma once

#include <cstddef>
#include <cstdint>

namespace corvanite {

inline constexpr std::size_t kPhraseWords = 24;
inline constexpr std::size_t kPhraseCapacity = 384;
inline constexpr std::size_t kAddressChars = 48;

// A word list may hold more than 65,536 words, so indices are 32 bits wide.
using WordIndex = std::uint32_t;

// A worker job's secret working record: all zero before the first phrase and after the job.
struct WorkerScratch {
  WordIndex word_indices[kPhraseWords];
  std::uint8_t phrase[kPhraseCapacity];
  std::uint64_t phrase_len;
  std::uint8_t entropy[64];
  std::uint8_t kdf_output[64];
  std::uint8_t secret_seed[32];
  std::uint8_t public_key[32];
  char address_text[kAddressChars];
};

// Writes zero to every field, in declaration order, with stores the optimiser may not drop.
void zeroize_worker_scratch(WorkerScratch& scratch) noexcept;

// Wipes a scratch record when it leaves scope, whichever way that happens.
class ScratchWipeGuard {
 public:
  explicit ScratchWipeGuard(WorkerScratch& scratch) noexcept : scratch_(scratch) {}
  ~ScratchWipeGuard() { zeroize_worker_scratch(scratch_); }
  ScratchWipeGuard(const ScratchWipeGuard&) = delete;
  ScratchWipeGuard& operator=(const ScratchWipeGuard&) = delete;

 private:
  WorkerScratch& scratch_;
};

}  // namespace corvanite
