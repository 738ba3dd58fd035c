/*
 * Names the pattern modes and gives FoundAddress its move and copy rules. A FoundAddress holds a
 * mnemonic, so the move assignment and the destructor wipe the old words through secure_wipe, and
 * copies are made only through clone_found_address.
 */
#include "miner/engine/records/miner_records.h"

#include "miner/engine/records/secure_wipe.h"

namespace corvanite {

const char* pattern_mode_name(PatternMode mode) {
  switch (mode) {
    case PatternMode::Prefix: return "PREFIX";
    case PatternMode::Suffix: return "SUFFIX";
    case PatternMode::Contains: return "CONTAINS";
    case PatternMode::Mask: return "MASK";
  }
  // A value outside the four enumerators falls back to "PREFIX".
  return "PREFIX";
}

// Strings and the word list are moved and scalars are copied; the source's own destructor later
// wipes whatever it still holds.
FoundAddress::FoundAddress(FoundAddress&& other) noexcept
    : address(std::move(other.address)),
      mnemonic(std::move(other.mnemonic)),
      targetId(std::move(other.targetId)),
      foundTargets(other.foundTargets),
      totalTargets(other.totalTargets),
      attempts(other.attempts),
      rawAttempts(other.rawAttempts),
      elapsedMs(other.elapsedMs),
      workerId(other.workerId),
      walletId(other.walletId) {}

FoundAddress& FoundAddress::operator=(FoundAddress&& other) noexcept {
  // The self-move guard matters here: without it, the wipe would destroy the only copy of the
  // phrase.
  if (this != &other) {
    // The current phrase is wiped first, because assigning the moved vector would release its
    // storage without clearing it.
    secure_wipe(mnemonic);
    address = std::move(other.address);
    mnemonic = std::move(other.mnemonic);
    targetId = std::move(other.targetId);
    foundTargets = other.foundTargets;
    totalTargets = other.totalTargets;
    attempts = other.attempts;
    rawAttempts = other.rawAttempts;
    elapsedMs = other.elapsedMs;
    workerId = other.workerId;
    walletId = other.walletId;
  }
  return *this;
}

FoundAddress::~FoundAddress() { secure_wipe(mnemonic); }

FoundAddress clone_found_address(const FoundAddress& found) {
  FoundAddress copy;
  copy.address = std::string(found.address);
  copy.mnemonic.reserve(found.mnemonic.size());
  // Each word is rebuilt as a new string, so the clone owns separate storage that its own
  // destructor wipes.
  for (const auto& word : found.mnemonic) copy.mnemonic.emplace_back(word);
  if (found.targetId) copy.targetId = std::string(*found.targetId);
  copy.foundTargets = found.foundTargets;
  copy.totalTargets = found.totalTargets;
  copy.attempts = found.attempts;
  copy.rawAttempts = found.rawAttempts;
  copy.elapsedMs = found.elapsedMs;
  copy.workerId = found.workerId;
  copy.walletId = found.walletId;
  return copy;
}

}  // namespace corvanite
