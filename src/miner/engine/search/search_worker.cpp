#include "miner/engine/search/search_worker.h"

#include <array>
#include <chrono>
#include <cstring>
#include <span>
#include <thread>

#include "miner/engine/derivation/derivation.h"
#include "miner/engine/derivation/draw_phrase.h"
#include "miner/engine/derivation/pbkdf2_lanes.h"
#include "miner/engine/search/throttle.h"
#include "miner/engine/derivation/wallet_address.h"
#include "miner/engine/derivation/worker_rng.h"
#include "miner/engine/derivation/worker_scratch.h"
#include "miner/pattern/target_matcher.h"

namespace corvanite {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kPublishEveryRaw = 128;
constexpr std::size_t kFlagCheckEvery = 16;
// Bounds one kernel call (a few milliseconds) so a worker whose lanes all derive still looks at
// its session's flags.
constexpr std::uint32_t kMaxIterationsPerAdvance = 8192;

class Worker {
 public:
  explicit Worker(WorkerJob& job)
      : job_(job),
        session_(*job.session),
        words_(*job.wordlist),
        targets_(*job.targets),
        lanes_(job.kernel ? *job.kernel : best_pbkdf2_kernel()) {}

  void run() {
    // Every lane's scratch is wiped when the job ends, whichever way it ends.
    struct WipeAll {
      Worker& w;
      ~WipeAll() {
        w.lanes_.wipe();
        for (auto& scratch : w.scratch_) zeroize_worker_scratch(scratch);
      }
    } wipe_all{*this};
    for (auto& scratch : scratch_) zeroize_worker_scratch(scratch);
    if (!seed_worker_rng(job_.worker_index, scratch_[0], rng_)) return;
    if (!session_.running.load(std::memory_order_acquire)) return;
    search();
  }

 private:
  enum class LaneOutcome { none, check_ended, full_attempt, last_find };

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
          if (finder) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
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

  // One batch of `batch_size` begun mnemonics; false when this worker recorded the last target.
  bool run_batch() {
    throttle_point_ = Clock::now();
    const std::size_t n = session_.batch_size;
    std::size_t begun = 0;
    clear_counts();
    while (begun < n) {
      // Idle lanes are refilled together, when checks end or when none runs, so that the lanes
      // stay in step and the key set-up runs on the SIMD lanes too.
      std::uint32_t idle = lanes_.idle_mask();
      if (idle != 0 && (refill_due_ || !checks_running())) {
        refill_due_ = false;
        if (!refill(idle, begun, n)) break;
        continue;
      }
      std::uint32_t done = lanes_.advance(kMaxIterationsPerAdvance);
      if (done == 0) {
        if (ended()) break;
        continue;
      }
      for (; done != 0; done &= done - 1) {
        LaneOutcome outcome = complete_lane(static_cast<std::size_t>(__builtin_ctz(done)), /*may_derive=*/true);
        if (outcome == LaneOutcome::last_find) return finish_as_finder();
        if (outcome == LaneOutcome::check_ended) refill_due_ = true;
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

  bool checks_running() const {
    std::uint32_t busy = lanes_.busy_mask();
    for (std::size_t lane = 0; lane < lanes_.lane_count(); ++lane)
      if ((busy >> lane & 1u) && task_[lane] == LaneTask::check) return true;
    return false;
  }

  // Begins mnemonics on idle lanes, as many as the batch has left; false when the session's end
  // was seen at a multiple of 16.
  bool refill(std::uint32_t idle, std::size_t& begun, std::size_t n) {
    std::span<const std::uint8_t> phrases[kPbkdf2MaxLanes];
    std::uint8_t* entropies[kPbkdf2MaxLanes];
    std::span<const std::uint8_t> passwords[kPbkdf2MaxLanes];
    std::uint32_t mask = 0;
    std::size_t count = 0;
    bool go_on = true;
    for (; idle != 0 && begun < n; idle &= idle - 1) {
      if (begun % kFlagCheckEvery == 0 && ended()) {
        go_on = false;
        break;
      }
      ++begun;
      auto lane = static_cast<std::size_t>(__builtin_ctz(idle));
      WorkerScratch& scratch = scratch_[lane];
      if (draw_phrase(rng_, words_, scratch) == DrawResult::dropped) continue;  // the lane waits
      if (++raw_ == kPublishEveryRaw) {
        publish();
        clear_counts();
      }
      phrases[count] = {scratch.phrase, scratch.phrase_len};
      entropies[count++] = scratch.entropy;
      passwords[lane] = scratch.entropy;
      task_[lane] = LaneTask::check;
      mask |= 1u << lane;
    }
    if (mask != 0) {
      derive_entropies(std::span(phrases, count), entropies, lanes_.kernel());
      lanes_.start_lanes(mask, passwords, salt_bytes(kBasicSeedSalt), kBasicSeedIterations);
    }
    return go_on;
  }

  bool finish_as_finder() {
    // The session has ended; what the lanes still derive was counted as basic and is completed.
    clear_counts();
    drain(/*derive_passed_checks=*/false);
    publish();
    clear_counts();
    return false;
  }

  LaneOutcome complete_lane(std::size_t lane, bool may_derive) {
    WorkerScratch& scratch = scratch_[lane];
    lanes_.finish(lane, std::span<std::uint8_t, 64>(scratch.kdf_output));
    if (task_[lane] == LaneTask::check) {
      task_[lane] = LaneTask::idle;
      if (may_derive && basic_seed_output_passes(std::span<const std::uint8_t, 64>(scratch.kdf_output))) {
        ++basic_;  // counted when its derivation starts, so every basic attempt becomes a full one
        lanes_.start(lane, scratch.entropy, salt_bytes(kSeedSalt), kSeedIterations);
        task_[lane] = LaneTask::derive;
      }
      return LaneOutcome::check_ended;
    }
    task_[lane] = LaneTask::idle;
    std::memcpy(scratch.secret_seed, scratch.kdf_output, sizeof scratch.secret_seed);
    derive_public_key(std::span<const std::uint8_t, 32>(scratch.secret_seed),
                      std::span<std::uint8_t, 32>(scratch.public_key));
    derive_wallet_address(std::span<const std::uint8_t, 32>(scratch.public_key),
                          std::span<char, 48>(scratch.address_text));
    return full_attempt(scratch) ? LaneOutcome::last_find : LaneOutcome::full_attempt;
  }

  // Matches the lane's address; true when it recorded the session's last target.
  bool full_attempt(const WorkerScratch& scratch) {
    std::string_view address(scratch.address_text, kAddressChars);
    const CompiledTarget* matched = nullptr;
    {
      std::lock_guard lock(session_.session_mutex);
      ++full_;
      const bool any_found = !session_.found_ids.empty();
      for (const auto& target : targets_) {
        if (any_found && session_.found_ids.count(target.id) != 0) continue;
        if (target_matches(target, address)) {
          matched = &target;
          break;
        }
      }
      if (matched == nullptr) return false;
    }
    return record_find(*matched, scratch);
  }

  bool record_find(const CompiledTarget& target, const WorkerScratch& scratch) {
    std::string id = target.id;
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
    const bool last = found >= total;
    if (last) {
      session_.stop.store(true, std::memory_order_release);
      freeze_session_elapsed(session_);
      session_.running.store(false, std::memory_order_release);
      session_.paused.store(false, std::memory_order_release);
    }
    FoundAddress record;
    record.address.assign(scratch.address_text, kAddressChars);
    record.mnemonic.reserve(kPhraseWords);
    for (WordIndex index : scratch.word_indices) record.mnemonic.push_back(words_.words[index]);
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
      std::uint32_t done = lanes_.advance();
      for (; done != 0; done &= done - 1) {
        LaneOutcome outcome = complete_lane(static_cast<std::size_t>(__builtin_ctz(done)), derive_passed_checks);
        if (outcome == LaneOutcome::last_find) {
          finder = true;
          derive_passed_checks = false;
        }
      }
    }
    refill_due_ = false;
    return finder;
  }

  enum class LaneTask : std::uint8_t { idle, check, derive };

  WorkerJob& job_;
  MinerSession& session_;
  const MnemonicWordlist& words_;
  const std::vector<CompiledTarget>& targets_;
  Pbkdf2Lanes lanes_;
  WorkerRng rng_;
  WorkerScratch scratch_[kPbkdf2MaxLanes];  // one per lane: its phrase, entropy, key and address
  LaneTask task_[kPbkdf2MaxLanes] = {};
  bool refill_due_ = false;
  Clock::time_point throttle_point_{};
  std::uint64_t raw_ = 0, basic_ = 0, full_ = 0;
};

}  // namespace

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
