/*
 * Runs whole search sessions and checks finds, counters, pausing, ending and worker threads.
 * Sessions start through the RunningPool helper or run_generator_thread. Finds are read from the
 * found channel until every sender is released, and each record is checked by recomputing its
 * address from the phrase and matching it against its target again. Several tests use targets that
 * never match, so only an end from outside stops the workers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "miner/pattern/target_matcher.h"
#include "platform/os/named_thread.h"
#include "session_support.h"

namespace corvanite {
namespace {

using namespace std::chrono_literals;
using testing::address_of;
using testing::compile;
using testing::RunningPool;
using testing::target;

// Blocks on receive until the channel is disconnected, so it returns only after every sender has
// been released.
std::vector<FoundAddress> drain(FoundReceiver& receiver) {
  std::vector<FoundAddress> records;
  while (auto record = receiver.receive()) records.push_back(std::move(*record));
  return records;
}

// Waits until the counters stand still for a while (a pause has taken effect), up to a limit.
bool counters_settle(const MinerSession& session) {
  // Polls every 250 ms and returns true when two readings in a row agree, or false after 30 s.
  auto deadline = std::chrono::steady_clock::now() + 30s;
  std::uint64_t last = session.raw_attempts.load() + session.full_attempts.load();
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(250ms);
    std::uint64_t now = session.raw_attempts.load() + session.full_attempts.load();
    if (now == last) return true;
    last = now;
  }
  return false;
}

// A genuine find has a 48-character address beginning "UQ", a 24-word phrase that recomputes to
// that address, the fixed wallet id, and a target with the record's id that matches the address.
void expect_record_is_genuine(const FoundAddress& record, const std::vector<CompiledTarget>& targets) {
  ASSERT_EQ(record.address.size(), 48u);
  EXPECT_EQ(record.address.substr(0, 2), "UQ");
  ASSERT_EQ(record.mnemonic.size(), 24u);
  EXPECT_EQ(address_of(record.mnemonic), record.address) << "the address must belong to its phrase";
  EXPECT_EQ(record.walletId, 2147483409u);
  bool matches_its_target = false;
  for (const auto& t : targets)
    if (t.id == record.targetId && target_matches(t, record.address)) matches_its_target = true;
  EXPECT_TRUE(matches_its_target) << record.address;
}

TEST(SearchSession, OnEveryKernelTheFindEndsTheSessionAndBelongsToItsPhrase) {
  // Every kernel the machine supports runs the same single-target search, and unsupported kernels
  // are skipped.
  for (const Pbkdf2Kernel& kernel : all_pbkdf2_kernels()) {
    if (!pbkdf2_kernel_supported(kernel)) continue;
    SCOPED_TRACE(kernel.name);
    auto targets = compile({target("only", "UQ[AB]")});
    auto session = std::make_shared<MinerSession>(1, 2, 64, 100);
    auto channel = make_found_channel(1);
    { RunningPool pool(session, targets, std::move(channel.sender), &kernel); }
    auto records = drain(channel.receiver);
    ASSERT_EQ(records.size(), 1u);
    const auto& record = records[0];
    expect_record_is_genuine(record, *targets);
    EXPECT_EQ(record.targetId, "only");
    EXPECT_EQ(record.foundTargets, 1u);
    EXPECT_EQ(record.totalTargets, 1u);
    EXPECT_EQ(record.elapsedMs, session->frozen_elapsed_ms.load());
    EXPECT_LT(record.workerId, 2u);
    EXPECT_GE(record.attempts, 1u);
    EXPECT_GE(record.rawAttempts, record.attempts);
    // Finding the only target sets stop and clears running.
    EXPECT_TRUE(session->stop);
    EXPECT_FALSE(session->running);
    // Equal full and basic counts mean no phrase was left half-processed, and basic never exceeds
    // raw.
    EXPECT_EQ(session->full_attempts.load(), session->basic_attempts.load());
    EXPECT_LE(session->basic_attempts.load(), session->raw_attempts.load());
  }
}

TEST(SearchSession, EachDistinctIdIsRecordedOnceAndTheLastEndsTheSession) {
  // Two inputs share the id "a"; the third character of an address is one of A..D.
  auto targets = compile({target("a", "UQA"), target("b", "UQB"), target("a", "UQC"), target("c", "UQD")});
  // Three distinct ids make totalTargets 3, and each find raises foundTargets by one, through 1, 2
  // and 3.
  auto session = std::make_shared<MinerSession>(3, 4, 32, 100);
  auto channel = make_found_channel(3);
  { RunningPool pool(session, targets, std::move(channel.sender)); }
  auto records = drain(channel.receiver);
  ASSERT_EQ(records.size(), 3u);
  std::set<std::string> ids;
  std::set<std::uint64_t> found_counts;
  for (const auto& record : records) {
    expect_record_is_genuine(record, *targets);
    ids.insert(*record.targetId);
    found_counts.insert(record.foundTargets);
    EXPECT_EQ(record.totalTargets, 3u);
  }
  EXPECT_EQ(ids, (std::set<std::string>{"a", "b", "c"}));
  EXPECT_EQ(found_counts, (std::set<std::uint64_t>{1, 2, 3}));
  for (const auto& record : records) {
    if (record.foundTargets == 3) {
      // Only the find that completes the set carries the frozen session time.
      EXPECT_EQ(record.elapsedMs, session->frozen_elapsed_ms.load());
    }
  }
  EXPECT_TRUE(session->stop);
  EXPECT_EQ(session->full_attempts.load(), session->basic_attempts.load());
  // found_ids is read under the session mutex.
  std::lock_guard lock(session->session_mutex);
  EXPECT_EQ(session->found_ids.size(), 3u);
}

TEST(SearchSession, AnAddressRecordsOnlyTheFirstMatchingTargetInCompiledOrder) {
  // Every address matches both; the first find must be "first", and "second" comes from a later phrase.
  auto targets = compile({target("first", "U"), target("second", "U")});
  auto session = std::make_shared<MinerSession>(2, 3, 16, 100);
  auto channel = make_found_channel(2);
  { RunningPool pool(session, targets, std::move(channel.sender)); }
  auto records = drain(channel.receiver);
  ASSERT_EQ(records.size(), 2u);
  for (const auto& record : records) {
    // The find counted 1 is "first"; "second" must come from another address, since one address
    // records only its first matching target.
    EXPECT_EQ(record.targetId, record.foundTargets == 1 ? "first" : "second");
  }
  EXPECT_NE(records[0].address, records[1].address);
}

TEST(SearchSession, OneInputWithAlternativesIsOneTarget) {
  // The alternation is a single target, so one find ends the session.
  auto targets = compile({target("alts", "UQ(A|B|C|D)")});
  auto session = std::make_shared<MinerSession>(1, 1, 16, 100);
  auto channel = make_found_channel(1);
  { RunningPool pool(session, targets, std::move(channel.sender)); }
  EXPECT_EQ(drain(channel.receiver).size(), 1u);
}

TEST(SearchSession, PauseHoldsTheCountersAndStopWhilePausedEndsTheWorkers) {
  auto session = std::make_shared<MinerSession>(1, 2, 8, 100);
  auto channel = make_found_channel(1);
  // No target can match, so no find ends the session, and the test drives pause and end itself.
  RunningPool pool(session, testing::unmatchable(), std::move(channel.sender));
  while (session->raw_attempts.load() == 0) std::this_thread::sleep_for(5ms);

  session->paused = true;
  // The pause takes effect only when the workers next check it, so readings wait until the
  // counters stand still.
  ASSERT_TRUE(counters_settle(*session));
  std::uint64_t raw = session->raw_attempts.load(), full = session->full_attempts.load();
  std::uint64_t elapsed = session_elapsed_ms(*session);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(session->raw_attempts.load(), raw);
  EXPECT_EQ(session->full_attempts.load(), full);
  EXPECT_EQ(session->full_attempts.load(), session->basic_attempts.load()) << "nothing half-done while paused";
  // Elapsed time keeps running while paused.
  EXPECT_GE(session_elapsed_ms(*session), elapsed + 300) << "paused time still counts";

  session->paused = false;
  while (session->raw_attempts.load() == raw) std::this_thread::sleep_for(5ms);
  session->paused = true;
  ASSERT_TRUE(counters_settle(*session));

  // Paused workers poll every 10 ms and leave as soon as the session ends.
  auto before = std::chrono::steady_clock::now();
  end_session(*session);
  pool.join();
  // One second bounds the join, far above the pause poll.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  EXPECT_EQ(session->full_attempts.load(), session->basic_attempts.load());
  EXPECT_TRUE(drain(channel.receiver).empty());
}

TEST(SearchSession, EndingFromOutsideStopsTheWorkersWithConsistentCounters) {
  auto session = std::make_shared<MinerSession>(1, 3, 4096, 100);
  auto channel = make_found_channel(1);
  RunningPool pool(session, testing::unmatchable(), std::move(channel.sender));
  while (session->full_attempts.load() < 3) std::this_thread::sleep_for(5ms);
  end_session(*session);
  pool.join();
  // Ending from outside leaves stop false; in these tests stop was set only after finds.
  EXPECT_FALSE(session->stop);
  EXPECT_GE(session->raw_attempts.load(), 128u);
  EXPECT_EQ(session->full_attempts.load(), session->basic_attempts.load());
}

TEST(SearchSession, LowPowerStillSearchesAndHonoursTheEnd) {
  // At powerPercent 10 the search must still reach 128 raw attempts before the end.
  auto session = std::make_shared<MinerSession>(1, 1, 1, 10);
  auto channel = make_found_channel(1);
  RunningPool pool(session, testing::unmatchable(), std::move(channel.sender));
  while (session->raw_attempts.load() < 128) std::this_thread::sleep_for(5ms);
  end_session(*session);
  pool.join();
  EXPECT_EQ(session->full_attempts.load(), session->basic_attempts.load());
}

TEST(WorkerPool, APoolThatCannotStartRunsNothing) {
  auto session = std::make_shared<MinerSession>(1, 3, 64, 100);
  auto channel = make_found_channel(1);
  // The next thread start is made to fail, so the pool cannot start.
  fail_next_thread_starts_for_testing(1);
  auto targets = compile({target("t", "UQ")});
  ::testing::internal::CaptureStderr();
  run_generator_thread(std::move(channel.sender), session, testing::bip39_wordlist(), targets);
  std::string err = ::testing::internal::GetCapturedStderr();
  // The message starts with "generator thread failed: ", holds the OS error in "(os error ...)"
  // form and ends with a newline.
  EXPECT_EQ(err.rfind("generator thread failed: ", 0), 0u) << err;
  EXPECT_NE(err.find("(os error "), std::string::npos) << err;
  EXPECT_EQ(err.back(), '\n');
  EXPECT_TRUE(session->running) << "the session stays until the user stops it";
  EXPECT_EQ(session->raw_attempts.load(), 0u);
  FoundAddress out;
  // The sender was released without sending anything, so the receiver reports disconnected at
  // once.
  EXPECT_EQ(channel.receiver.try_receive(out), ReceiveStatus::disconnected);
}

#ifndef _WIN32  // the system's thread names as /proc lists them
// Names are read from each task's comm file while the workers still run, before end_session. Three
// threads give worker-0 to worker-2, and the prefix filter drops every other thread.
TEST(WorkerPool, ExactlyThreadsWorkersWithTheirIndexInTheName) {
  auto session = std::make_shared<MinerSession>(1, 3, 64, 100);
  auto channel = make_found_channel(1);
  RunningPool pool(session, testing::unmatchable(), std::move(channel.sender));
  while (session->raw_attempts.load() == 0) std::this_thread::sleep_for(5ms);
  std::multiset<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("worker-", 0) == 0) names.insert(name);
  }
  end_session(*session);
  pool.join();
  EXPECT_EQ(names, (std::multiset<std::string>{"worker-0", "worker-1", "worker-2"}));
}
#endif

}  // namespace
}  // namespace corvanite
