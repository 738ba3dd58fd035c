/*
 * Computes a session's elapsed time, which stays live until the first freeze and then reads the
 * frozen value, and ends a session by freezing that time before clearing its running and paused
 * flags.
 */
#include "miner/engine/search/miner_session.h"

namespace corvanite {

std::uint64_t session_live_elapsed_ms(const MinerSession& session) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  session.started_at)
                .count();
  // Clamped to at least 1 so a frozen value is never 0, which session_elapsed_ms reads as not yet
  // frozen.
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 1;
}

std::uint64_t session_elapsed_ms(const MinerSession& session) {
  std::uint64_t frozen = session.frozen_elapsed_ms.load(std::memory_order_acquire);
  return frozen != 0 ? frozen : session_live_elapsed_ms(session);
}

void freeze_session_elapsed(MinerSession& session) {
  std::uint64_t expected = 0;
  // The swap happens only while the value is still 0, so a later freeze keeps the first caller's
  // time.
  session.frozen_elapsed_ms.compare_exchange_strong(expected, session_live_elapsed_ms(session),
                                                    std::memory_order_acq_rel);
}

void end_session(MinerSession& session) {
  freeze_session_elapsed(session);
  session.running.store(false, std::memory_order_release);
  session.paused.store(false, std::memory_order_release);
}

}  // namespace corvanite
