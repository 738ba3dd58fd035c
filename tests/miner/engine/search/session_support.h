/*
 * Shared fixtures for the search-engine tests: they load and cache the word list, compile pattern
 * targets, re-derive an address from a found phrase, run a worker pool on its own thread and
 * record emitted events. Tests build inputs with target(), compile them with compile(), hand them
 * with a session to RunningPool, and check found phrases against address_of(). bip39_wordlist()
 * builds its list once per process, so every caller shares one WordlistRef. Fixture failures throw
 * std::runtime_error instead of returning an error, so a broken setup stops the test.
 */
#pragma once

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "miner/engine/derivation/derivation.h"
#include "miner/engine/search/event_emitter.h"
#include "miner/engine/derivation/mnemonic_wordlist.h"
#include "miner/engine/derivation/wallet_address.h"
#include "miner/engine/search/worker_pool.h"
#include "miner/pattern/pattern_compiler.h"

namespace corvanite::testing {

inline WordlistRef bip39_wordlist() {
  // The function-local static is initialised once, and C++ makes that initialisation thread-safe,
  // so pool threads calling this at the same time share one build; if the lambda throws, the next
  // call runs it again.
  static WordlistRef list = [] {
    std::vector<std::string> words;
    std::ifstream in(CORVANITE_BIP39_LIST);
    // Each line of the file becomes one word, in file order; if the file cannot be opened, the
    // loop reads nothing and words stays empty.
    for (std::string w; std::getline(in, w);) words.push_back(w);
    auto built = build_mnemonic_wordlist(words);
    // A null list marks a failed build, and its error text goes into the exception message.
    if (!built.list) throw std::runtime_error("word list: " + built.error);
    return built.list;
  }();
  return list;
}

inline TargetsRef compile(std::vector<PatternTargetInput> inputs) {
  auto compiled = compile_targets(inputs);
  if (!compiled) throw std::runtime_error(compiled.error());
  // The compiled vector is moved, not copied, into one shared const vector that every holder of
  // the returned TargetsRef reads.
  return std::make_shared<const std::vector<CompiledTarget>>(std::move(*compiled));
}

// Test targets are always case-sensitive and default to Mask mode.
inline PatternTargetInput target(std::string id, std::string pattern, PatternMode mode = PatternMode::Mask) {
  PatternTargetInput in;
  in.id = std::move(id);
  in.pattern = std::move(pattern);
  in.patternMode = mode;
  in.caseSensitive = true;
  return in;
}

// A pattern no address can match: "UQ" is followed by one of A..D, never "_".
inline TargetsRef unmatchable() { return compile({target("never", "UQ_")}); }

// Re-derives the address of a found record's phrase on the single-buffer path.
inline std::string address_of(const std::vector<std::string>& mnemonic) {
  std::string phrase;
  // Words are joined with single spaces, the separator going before every word but the first, so
  // {"a", "b"} gives "a b".
  for (const auto& w : mnemonic) phrase += (phrase.empty() ? "" : " ") + w;
  std::uint8_t entropy[64], out[64], seed[32], key[32];
  derive_entropy({reinterpret_cast<const std::uint8_t*>(phrase.data()), phrase.size()}, entropy);
  // A phrase that fails the basic-seed check yields a marker text instead of an address, so a
  // comparison with a found address fails visibly.
  if (!basic_seed_check(entropy, out)) return "<fails basic-seed check>";
  derive_secret_seed(entropy, out, seed);
  derive_public_key(seed, key);
  char address[48];
  derive_wallet_address(key, address);
  // The 48 written characters are copied by length, so address needs no terminator.
  return std::string(address, 48);
}

// Runs a session's pool on a thread of its own, as the generator thread does.
class RunningPool {
 public:
  // The thread starts in the constructor and runs the pool to completion. A pool error is thrown
  // inside that thread, where an uncaught exception ends the process through std::terminate.
  RunningPool(SessionRef session, TargetsRef targets, FoundSender sender, const Pbkdf2Kernel* kernel = nullptr)
      : thread_([session, targets, kernel, s = std::move(sender)]() mutable {
          auto result = run_worker_pool(session, bip39_wordlist(), targets, std::move(s), kernel);
          if (!result) throw std::runtime_error(result.error());
        }) {}
  // Joining here keeps a still-joinable std::thread from calling std::terminate when it is
  // destroyed.
  ~RunningPool() { join(); }
  void join() {
    // The joinable() check lets a test call join() early and the destructor call it again.
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// Keeps every emitted event in arrival order under a mutex, so workers can emit while the test
// reads.
class RecordingEmitter : public EventEmitter {
 public:
  struct Event {
    std::string name;
    std::string payload;
  };
  bool emit(std::string_view name, std::string payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(name), std::move(payload)});
    // Delivery is always reported as successful.
    return true;
  }
  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so the caller can inspect it while emission goes on.
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<Event> events_;
};

}  // namespace corvanite::testing
