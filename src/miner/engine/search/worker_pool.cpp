/*
 * Runs one search worker job per session thread, on a pool whose threads all exist before any job
 * is handed out. Each thread waits on the condition variable until the pool opens or closes. run
 * fills the job slots under the mutex, opens the pool and joins every thread, so run_worker_pool
 * returns only after all jobs end. If a thread fails to start, close wakes the started threads
 * with empty slots, and they return without running anything.
 */
#include "miner/engine/search/worker_pool.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/os/keep_awake.h"
#include "platform/os/named_thread.h"

namespace corvanite {

namespace {

// Threads that start first and take their job only once every thread of the pool exists, so
// that a pool which cannot be built runs nothing.
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t size) : jobs_(size) {}
  ~WorkerPool() { close(); }

  Outcome<Done> start() {
    threads_.reserve(jobs_.size());
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
      // The lambda captures this, so the pool must outlive its threads; close, also run by the
      // destructor, joins them first.
      auto thread = start_named_thread("corvanite-worker-" + std::to_string(i), [this, i] { serve(i); });
      if (!thread.ok()) {
        close();
        return Outcome<Done>::failure(thread.error());
      }
      threads_.push_back(std::move(*thread));
    }
    return Done{};
  }

  // Hands out every job and waits until all have ended.
  void run(std::vector<WorkerJob> jobs) {
    {
      std::lock_guard lock(mutex_);
      // Jobs beyond the slot count are ignored, and a slot left without a job makes its thread
      // return.
      for (std::size_t i = 0; i < jobs.size() && i < jobs_.size(); ++i) jobs_[i].emplace(std::move(jobs[i]));
      open_ = true;
    }
    changed_.notify_all();
    // close joins every thread here, so run blocks until each worker has finished its job.
    close();
  }

 private:
  void serve(std::size_t slot) {
    std::optional<WorkerJob> job;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return open_ || closing_; });
      // A thread woken by closing with an empty slot, as after a failed start, returns without
      // work.
      if (!jobs_[slot]) return;
      job.emplace(std::move(*jobs_[slot]));
      jobs_[slot].reset();
    }
    run_search_worker(std::move(*job));
  }

  void close() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    for (auto& thread : threads_) thread.join();
    threads_.clear();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<WorkerJob>> jobs_;
  std::vector<NamedThread> threads_;
  bool open_ = false;
  bool closing_ = false;
};

// One job per worker index, each with its own sender and shared references.
std::vector<WorkerJob> spawn_worker_jobs(const SessionRef& session, const WordlistRef& wordlist,
                                         const TargetsRef& targets, const FoundSender& sender,
                                         const Pbkdf2Kernel* kernel) {
  std::vector<WorkerJob> jobs;
  jobs.reserve(session->threads);
  for (std::size_t index = 0; index < session->threads; ++index)
    jobs.push_back(WorkerJob{FoundSender(sender), session, wordlist, targets, index, kernel});
  return jobs;
}

}  // namespace

Outcome<Done> run_worker_pool(const SessionRef& session, const WordlistRef& wordlist, const TargetsRef& targets,
                              FoundSender sender, const Pbkdf2Kernel* kernel) {
  WorkerPool pool(session->threads);
  if (auto started = pool.start(); !started) return started;
  pool.run(spawn_worker_jobs(session, wordlist, targets, sender, kernel));
  // Each job carries its own copy of the sender; this copy is released only after every job has
  // ended.
  sender.release();
  return Done{};
}

void run_generator_thread(FoundSender sender, SessionRef session, WordlistRef wordlist, TargetsRef targets) {
  auto result = run_worker_pool(session, wordlist, targets, std::move(sender));
  if (!result) std::fprintf(stderr, "generator thread failed: %s\n", result.error().c_str());
  set_thread_execution_state(kEsContinuous);
}

}  // namespace corvanite
