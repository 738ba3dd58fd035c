#pragma once

#include "miner/engine/search/found_channel.h"
#include "platform/os/outcome.h"
#include "miner/engine/search/search_worker.h"

namespace corvanite {

// Runs one worker job per thread of the session on exactly `threads` threads named
// "corvanite-worker-<index>", and returns when every job has ended. When a thread cannot start,
// no job runs and the answer is the operating system's error text.
Outcome<Done> run_worker_pool(const SessionRef& session, const WordlistRef& wordlist, const TargetsRef& targets,
                              FoundSender sender, const Pbkdf2Kernel* kernel = nullptr);

// The body of "corvanite-generator": the pool, its error on standard error, then the thread's
// keep-awake request withdrawn.
void run_generator_thread(FoundSender sender, SessionRef session, WordlistRef wordlist, TargetsRef targets);

}  // namespace corvanite
