// Reads one mnemonic phrase a line on standard input and answers, a line each, "fail" when the
// phrase fails the TON basic-seed check, or "pass " and its wallet V5R1 address. Nothing secret
// beyond the phrases themselves is printed.
//
//   derive-address [--kernel avx512|avx2|portable] < phrases.txt
//
// Exit status: 0 done, 2 bad arguments, 3 the named kernel cannot run on this CPU.
#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "miner/engine/derivation/derivation.h"
#include "miner/engine/derivation/pbkdf2_lanes.h"
#include "miner/engine/derivation/wallet_address.h"

namespace {

using namespace corvanite;

// Words separated by single spaces, as the derivation takes a phrase.
std::string normalized_phrase(const std::string& line) {
  std::istringstream in(line);
  std::string phrase, word;
  while (in >> word) {
    if (!phrase.empty()) phrase += ' ';
    phrase += word;
  }
  sodium_memzero(word.data(), word.size());
  return phrase;
}

struct Entry {
  std::string phrase;
  std::uint8_t entropy[64];
  std::uint8_t kdf[64];
  bool passes = false;
  char address[48];
};

void run_chunk(const Pbkdf2Kernel& kernel, std::vector<Entry>& entries) {
  std::vector<std::span<const std::uint8_t>> phrases;
  std::vector<std::uint8_t*> entropies;
  std::vector<Pbkdf2Job> jobs;
  for (Entry& e : entries) {
    phrases.push_back({reinterpret_cast<const std::uint8_t*>(e.phrase.data()), e.phrase.size()});
    entropies.push_back(e.entropy);
    jobs.push_back({e.entropy, salt_bytes(kBasicSeedSalt), kBasicSeedIterations, e.kdf});
  }
  derive_entropies(phrases, entropies.data(), kernel);
  run_pbkdf2_jobs(kernel, jobs);
  jobs.clear();
  std::vector<Entry*> passing;
  for (Entry& e : entries) {
    e.passes = basic_seed_output_passes(e.kdf);
    if (!e.passes) continue;
    jobs.push_back({e.entropy, salt_bytes(kSeedSalt), kSeedIterations, e.kdf});
    passing.push_back(&e);
  }
  run_pbkdf2_jobs(kernel, jobs);
  for (Entry* e : passing) {
    std::uint8_t public_key[32];
    derive_public_key(std::span<const std::uint8_t, 32>(e->kdf, 32), public_key);
    derive_wallet_address(public_key, e->address);
  }
  for (Entry& e : entries) {
    if (e.passes) {
      std::fwrite("pass ", 1, 5, stdout);
      std::fwrite(e.address, 1, sizeof e.address, stdout);
      std::fputc('\n', stdout);
    } else {
      std::fputs("fail\n", stdout);
    }
    sodium_memzero(e.phrase.data(), e.phrase.size());
    sodium_memzero(e.entropy, sizeof e.entropy);
    sodium_memzero(e.kdf, sizeof e.kdf);
  }
  std::fflush(stdout);
  entries.clear();
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) {
    std::fputs("derive-address: libsodium failed to initialise\n", stderr);
    return 1;
  }
  const Pbkdf2Kernel* kernel = &best_pbkdf2_kernel();
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--kernel" && i + 1 < argc) {
      std::string_view name = argv[++i];
      kernel = find_pbkdf2_kernel(name);
      if (kernel == nullptr) {
        std::fprintf(stderr, "derive-address: kernel %.*s is not available on this CPU\n", static_cast<int>(name.size()),
                     name.data());
        return 3;
      }
    } else {
      std::fputs("usage: derive-address [--kernel avx512|avx2|portable] < phrases\n", stderr);
      return 2;
    }
  }
  // Phrases are batched so the lane set stays full; a chunk keeps memory bounded on long input.
  constexpr std::size_t kChunk = 1024;
  std::vector<Entry> entries;
  entries.reserve(kChunk);
  std::string line;
  while (std::getline(std::cin, line)) {
    entries.emplace_back();
    entries.back().phrase = normalized_phrase(line);
    sodium_memzero(line.data(), line.size());
    if (entries.size() == kChunk) run_chunk(*kernel, entries);
  }
  if (!entries.empty()) run_chunk(*kernel, entries);
  return 0;
}
