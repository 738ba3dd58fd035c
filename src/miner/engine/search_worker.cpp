/*
 * Runs one worker's search. It draws random mnemonics and passes each through a basic-seed check,
 * and only on a pass through the full seed derivation, both on a PBKDF2 kernel's SIMD lanes. The
 * resulting seed becomes a wallet address that is matched against the session's targets. A
 * per-lane table keeps each lane's word indices, entropy and task, while the shared scratch holds
 * only the current step's outputs. Counts stay local and go to the session's atomics every 128
 * draws, at batch ends and before a find is recorded; the worker that records the last target
 * stops the session.
 */
#include "miner/engine/search_worker.h"

#include <array>
#include <chrono>
#include <cstring>
#include <span>
#include <thread>

#include "miner/engine/derivation.h"
#include "miner/engine/draw_phrase.h"
#include "miner/engine/pbkdf2_lanes.h"
#include "miner/engine/secure_wipe.h"
#include "miner/engine/throttle.h"
#include "miner/engine/wallet_address.h"
#include "miner/engine/worker_rng.h"
#include "miner/engine/worker_scratch.h"
#include "miner/pattern/target_matcher.h"

namespace corvanite {

namespace {

using Clock = std::chrono::steady_clock;

// begin_mnemonic publishes and clears the local counts each time raw_ reaches this, so the session
// counters lag by fewer than 128 draws.
constexpr std::uint64_t kPublishEveryRaw = 128;
// Flags are read only when begun is a multiple of 16, so up to 15 more mnemonics can start after
// the session ends.
constexpr std::size_t kFlagCheckEvery = 16;
// Bounds one kernel call (a few milliseconds) so a worker whose lanes all derive still looks at
// its session's flags.
constexpr std::uint32_t kMaxIterationsPerAdvance = 8192;

// idle lanes take a new mnemonic; check lanes run the basic-seed derivation; derive lanes run the
// full seed derivation.
enum class LaneTask : std::uint8_t { idle, check, derive };

// The secrets that ride with each lane: which words it is working on and their entropy.
struct LaneSecrets {
  std::array<WordIndex, kPhraseWords> word_indices;
  std::uint8_t entropy[64];
};

struct LaneTable {
  LaneSecrets secrets[kPbkdf2MaxLanes];
  LaneTask task[kPbkdf2MaxLanes];
};

class LaneTableWipe {
 public:
  explicit LaneTableWipe(LaneTable& table) : table_(table) {}
  // Wipes every lane's words and entropy on scope exit, including the early returns in run.
  ~LaneTableWipe() { secure_wipe(&table_, sizeof table_); }
  LaneTableWipe(const LaneTableWipe&) = delete;
  LaneTableWipe& operator=(const LaneTableWipe&) = delete;

 private:
  LaneTable& table_;
};

class Worker {
 public:
  explicit Worker(WorkerJob& job)
      : job_(job),
        session_(*job.session),
        words_(*job.wordlist),
        targets_(*job.targets),
        lanes_(job.kernel ? *job.kernel : best_pbkdf2_kernel()) {
    // Zeroing sets every task to idle, the first enumerator.
    std::memset(&table_, 0, sizeof table_);
  }

  void run() {
    // The guards are declared before seeding, so the scratch and the table are wiped on every
    // return path.
    ScratchWipeGuard scratch_wipe(scratch_);
    LaneTableWipe table_wipe(table_);
    std::memset(&scratch_, 0, sizeof scratch_);
    if (!seed_worker_rng(job_.worker_index, scratch_, rng_)) return;
    if (!session_.running.load(std::memory_order_acquire)) return;
    search();
    lanes_.wipe();
  }

 private:
  bool ended() const {
    return !session_.running.load(std::memory_order_acquire) || session_.stop.load(std::memory_order_acquire);
  }

  void publish() {
    if (raw_) session_.raw_attempts.fetch_add(raw_, std::memory_order_relaxed);
    if (basic_) session_.basic_attempts.fetch_add(basic_, std::memory_order_relaxed);
    if (full_) session_.full_attempts.fetch_add(full_, std::memory_order_relaxed);
  }
  void clear_counts() { raw_ = basic_ = full_ = 0; }

  void search() {
    for (;;) {
      if (session_.stop.load(std::memory_order_acquire)) break;
      if (session_.paused.load(std::memory_order_acquire)) {
        // Finish what the lanes hold first, so the counters stand still while paused.
        if (lanes_.busy_mask() != 0) {
          clear_counts();
          bool finder = drain(/*derive_passed_checks=*/true);
          publish();
          clear_counts();
          // The lanes are already empty, so the drain after the loop adds nothing.
          if (finder) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // While still running but paused, the loop keeps waiting; once running is cleared, it
        // leaves.
        if (session_.running.load(std::memory_order_acquire)) continue;
        break;
      }
      if (!run_batch()) return;  // this worker recorded the last target
      if (!session_.running.load(std::memory_order_acquire)) break;
    }
    // Leaving: derivations already counted as basic are completed; checks still running are dropped.
    clear_counts();
    drain(/*derive_passed_checks=*/false);
    publish();
  }

  // One batch; false when this worker recorded the last target and must end at once.
  bool run_batch() {
    throttle_point_ = Clock::now();
    const std::size_t n = session_.batch_size;
    std::size_t begun = 0;
    clear_counts();
    // begun counts every start, dropped draws included, so a batch ends after n starts however
    // many draws are dropped.
    while (begun < n) {
      std::uint32_t idle = lanes_.idle_mask();
      // Idle lanes are all filled before the next advance, so the lanes run together.
      if (idle != 0) {
        if (begun % kFlagCheckEvery == 0 && ended()) break;
        ++begun;
        begin_mnemonic(static_cast<std::size_t>(__builtin_ctz(idle)));
        continue;
      }
      // done is a mask of lanes that finished; 0 means none finished within the iteration bound.
      std::uint32_t done = lanes_.advance(kMaxIterationsPerAdvance);
      if (done == 0) {
        if (ended()) break;
        continue;
      }
      // done &= done - 1 clears the lowest set bit; mask 0b0110 completes lane 1, then lane 2.
      for (; done != 0; done &= done - 1) {
        LaneOutcome outcome = complete_lane(static_cast<std::size_t>(__builtin_ctz(done)), /*may_derive=*/true);
        if (outcome == LaneOutcome::last_find) return finish_as_finder();
        // Throttles mid-batch after a full attempt while begun is a multiple of 16, timing busy
        // work from the last throttle point.
        if (outcome == LaneOutcome::full_attempt && begun % kFlagCheckEvery == 0) {
          throttle_after_batch(session_, Clock::now() - throttle_point_);
          throttle_point_ = Clock::now();
        }
      }
    }
    publish();
    throttle_after_batch(session_, Clock::now() - throttle_point_);
    return true;
  }

  bool finish_as_finder() {
    // The session has ended; what the lanes still derive was counted as basic and is completed.
    clear_counts();
    drain(/*derive_passed_checks=*/false);
    publish();
    clear_counts();
    return false;
  }

  void begin_mnemonic(std::size_t lane) {
    // A dropped draw leaves the lane idle and uncounted as raw, though run_batch has already
    // counted it in begun.
    if (draw_phrase(rng_, words_, scratch_) == DrawResult::dropped) return;
    if (++raw_ == kPublishEveryRaw) {
      publish();
      clear_counts();
    }
    LaneSecrets& secrets = table_.secrets[lane];
    // The words are copied into the lane's own entry because the next draw overwrites scratch_
    // before this lane finishes.
    std::memcpy(secrets.word_indices.data(), scratch_.word_indices, sizeof scratch_.word_indices);
    derive_entropy(std::span<const std::uint8_t>(scratch_.phrase, scratch_.phrase_len),
                   std::span<std::uint8_t, 64>(secrets.entropy));
    lanes_.start(lane, secrets.entropy, salt_bytes(kBasicSeedSalt), kBasicSeedIterations);
    table_.task[lane] = LaneTask::check;
  }

  enum class LaneOutcome { none, full_attempt, last_find };

  LaneOutcome complete_lane(std::size_t lane, bool may_derive) {
    lanes_.finish(lane, std::span<std::uint8_t, 64>(scratch_.kdf_output));
    LaneSecrets& secrets = table_.secrets[lane];
    if (table_.task[lane] == LaneTask::check) {
      bool passed = basic_seed_output_passes(std::span<const std::uint8_t, 64>(scratch_.kdf_output));
      if (passed && may_derive) {
        ++basic_;  // counted when its derivation starts, so every basic attempt becomes a full one
        lanes_.start(lane, secrets.entropy, salt_bytes(kSeedSalt), kSeedIterations);
        table_.task[lane] = LaneTask::derive;
        return LaneOutcome::none;
      }
      // A failed check, or any check completed while draining without derivation, wipes the lane's
      // secrets and frees the lane.
      secure_wipe(&secrets, sizeof secrets);
      table_.task[lane] = LaneTask::idle;
      return LaneOutcome::none;
    }
    std::memcpy(scratch_.secret_seed, scratch_.kdf_output, sizeof scratch_.secret_seed);
    derive_public_key(std::span<const std::uint8_t, 32>(scratch_.secret_seed),
                      std::span<std::uint8_t, 32>(scratch_.public_key));
    derive_wallet_address(std::span<const std::uint8_t, 32>(scratch_.public_key),
                          std::span<char, 48>(scratch_.address_text));
    // The lane's words go back into scratch_ so that record_find builds the mnemonic of this
    // address.
    std::memcpy(scratch_.word_indices, secrets.word_indices.data(), sizeof scratch_.word_indices);
    secure_wipe(&secrets, sizeof secrets);
    table_.task[lane] = LaneTask::idle;
    return full_attempt() ? LaneOutcome::last_find : LaneOutcome::full_attempt;
  }

  // Matches the address in the scratch; true when it recorded the session's last target.
  bool full_attempt() {
    std::string_view address(scratch_.address_text, kAddressChars);
    const CompiledTarget* matched = nullptr;
    {
      std::lock_guard lock(session_.session_mutex);
      // full_ counts every derived address under the mutex, whether or not it matches.
      ++full_;
      const bool any_found = !session_.found_ids.empty();
      for (const auto& target : targets_) {
        // Targets already found are skipped, so a later address cannot match the same target again
        // here.
        if (any_found && session_.found_ids.count(target.id) != 0) continue;
        if (target_matches(target, address)) {
          matched = &target;
          break;
        }
      }
      if (matched == nullptr) return false;
    }
    // The mutex is released before record_find takes it again to insert; if two workers match the
    // same target in between, the second loses at the insert.
    return record_find(*matched);
  }

  bool record_find(const CompiledTarget& target) {
    std::string id = target.id;
    // Local counts reach the session before the record reads the session totals, so the attempts
    // it reports include this find.
    publish();
    std::size_t found = 0;
    const std::size_t total = session_.total_targets;
    {
      std::lock_guard lock(session_.session_mutex);
      if (!session_.found_ids.insert(id).second) {
        clear_counts();  // another worker recorded it first; our counts are published
        return false;
      }
      found = session_.found_ids.size();
    }
    // With total 1, as in the benchmark, the first find is the last.
    const bool last = found >= total;
    if (last) {
      // stop is set first so ended sees the end at once, and the freeze precedes clearing running,
      // so this record's elapsed time is the frozen one.
      session_.stop.store(true, std::memory_order_release);
      freeze_session_elapsed(session_);
      session_.running.store(false, std::memory_order_release);
      session_.paused.store(false, std::memory_order_release);
    }
    FoundAddress record;
    record.address.assign(scratch_.address_text, kAddressChars);
    record.mnemonic.reserve(kPhraseWords);
    for (WordIndex index : scratch_.word_indices) record.mnemonic.push_back(words_.words[index]);
    record.targetId = std::move(id);
    record.foundTargets = found;
    record.totalTargets = total;
    record.attempts = session_.full_attempts.load(std::memory_order_relaxed);
    record.rawAttempts = session_.raw_attempts.load(std::memory_order_relaxed);
    record.elapsedMs = session_elapsed_ms(session_);
    record.workerId = job_.worker_index;
    record.walletId = kWalletIdV5R1;
    job_.sender.try_send(std::move(record));
    clear_counts();
    return last;
  }

  // Runs the lanes until they are empty. Passed checks start their derivation only when asked;
  // otherwise they are dropped uncounted. True when this worker recorded the last target.
  bool drain(bool derive_passed_checks) {
    bool finder = false;
    while (lanes_.busy_mask() != 0) {
      // No iteration bound here: draining runs until every lane has finished.
      std::uint32_t done = lanes_.advance();
      for (; done != 0; done &= done - 1) {
        LaneOutcome outcome = complete_lane(static_cast<std::size_t>(__builtin_ctz(done)), derive_passed_checks);
        if (outcome == LaneOutcome::last_find) {
          finder = true;
          // After the last find, checks that still complete are wiped instead of starting a
          // derivation.
          derive_passed_checks = false;
        }
      }
    }
    return finder;
  }

  WorkerJob& job_;
  MinerSession& session_;
  const MnemonicWordlist& words_;
  const std::vector<CompiledTarget>& targets_;
  Pbkdf2Lanes lanes_;
  WorkerRng rng_;
  WorkerScratch scratch_;
  LaneTable table_;
  Clock::time_point throttle_point_{};
  std::uint64_t raw_ = 0, basic_ = 0, full_ = 0;
};

}  // namespace

// The worker is destroyed inside this block, before the sender and the shared references it points
// into are released.
void run_search_worker(WorkerJob job) {
  {
    auto worker = std::make_unique<Worker>(job);
    worker->run();
  }
  job.sender.release();
  job.session.reset();
  job.wordlist.reset();
  job.targets.reset();
}

}  // namespace corvanite
