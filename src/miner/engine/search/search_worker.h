#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "miner/engine/search/found_channel.h"
#include "miner/engine/search/miner_session.h"
#include "miner/engine/derivation/mnemonic_wordlist.h"
#include "miner/pattern/compiled_target.h"

namespace corvanite {

struct Pbkdf2Kernel;

using WordlistRef = std::shared_ptr<const MnemonicWordlist>;
using TargetsRef = std::shared_ptr<const std::vector<CompiledTarget>>;

// What one worker job is started with.
struct WorkerJob {
  FoundSender sender;
  SessionRef session;
  WordlistRef wordlist;
  TargetsRef targets;
  std::size_t worker_index = 0;
  const Pbkdf2Kernel* kernel = nullptr;  // null: the fastest this CPU runs
};

// The body of one worker job: draws, checks and derives on every SIMD lane of its kernel, matches,
// publishes its counts and hands each target's first find to the channel.
void run_search_worker(WorkerJob job);

}  // namespace corvanite
