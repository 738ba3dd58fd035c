/*
 * Slows workers to a power percentage by resting after busy time, in short slices that end as soon
 * as the session stops, ends or is paused.
 */
#include "miner/engine/search/throttle.h"

#include <algorithm>
#include <thread>

namespace corvanite {

std::uint64_t throttle_rest_ms(std::uint64_t busy_ms, std::uint8_t power_percent) {
  if (power_percent >= 100 || busy_ms == 0) return 0;
  std::uint64_t p = std::max<std::uint64_t>(power_percent, 10);
  // Power below 10 counts as 10. For example, 30 ms busy at 40 percent rests 30 * 60 / 40 = 45 ms,
  // and any nonzero result is at least 1 ms.
  return std::max<std::uint64_t>(busy_ms * (100 - p) / p, 1);
}

void throttle_after_batch(MinerSession& session, std::chrono::nanoseconds busy) {
  std::uint8_t power = session.power_percent.load(std::memory_order_relaxed);
  if (!session.running.load(std::memory_order_acquire) || session.stop.load(std::memory_order_acquire) ||
      power >= 100 || busy.count() <= 0)
    return;
  // Busy time under 1 ms truncates to 0, and throttle_rest_ms then answers 0, so there is no rest.
  auto busy_ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(busy).count());
  std::uint64_t rest = throttle_rest_ms(busy_ms, power);
  if (rest == 0) return;
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + std::chrono::milliseconds(rest);
  for (;;) {
    auto now = clock::now();
    if (now >= until) return;
    if (!session.running.load(std::memory_order_acquire) || session.stop.load(std::memory_order_acquire) ||
        session.paused.load(std::memory_order_acquire))
      return;
    std::this_thread::sleep_for(std::min<clock::duration>(until - now, std::chrono::milliseconds(10)));
  }
}

}  // namespace corvanite
