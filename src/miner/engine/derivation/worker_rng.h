#pragma once

#include <cstddef>
#include <cstdint>

#include "miner/engine/derivation/worker_scratch.h"
#include "platform/os/random_source.h"

namespace corvanite {

// A worker job's random generator: the ChaCha12 keystream (64-bit block counter in words 12-13,
// stream id 0 in words 14-15), four blocks per refill, handed out as 32-bit words.
class WorkerRng {
 public:
  static constexpr std::size_t kBufferWords = 64;

  WorkerRng() noexcept = default;
  explicit WorkerRng(const std::uint8_t (&key)[32]) noexcept { set_key(key); }
  ~WorkerRng() { wipe(); }
  WorkerRng(const WorkerRng&) = delete;
  WorkerRng& operator=(const WorkerRng&) = delete;

  // Block counter 0, stream id 0, buffer used up.
  void set_key(const std::uint8_t (&key)[32]) noexcept;

  std::uint32_t next_u32() noexcept;
  // Two consecutive words, the first as the low half, across a refill when at word 63.
  std::uint64_t next_u64() noexcept;

  std::uint64_t block_counter() const noexcept { return counter_; }
  std::size_t read_position() const noexcept { return position_; }

  void wipe() noexcept;

 private:
  void refill() noexcept;

  std::uint32_t key_[8] = {};
  std::uint64_t counter_ = 0;
  std::uint32_t buffer_[kBufferWords] = {};
  std::size_t position_ = kBufferWords;
};

// Keys `rng` from 32 system random bytes mixed with the worker index (byte 0 ^= index bits 0-7,
// byte 8 ^= bits 8-15). The bytes pass through the start of `scratch`, which is zeroed
// afterwards either way. Answers false, with `rng` untouched, when the system gives no bytes.
namespace detail {
// One ChaCha block (key in words 4-11, 64-bit counter in 12-13, stream id 0); WorkerRng uses
// six double rounds. Open for tests against other ChaCha implementations.
void chacha_block(const std::uint32_t (&key)[8], std::uint64_t counter, int double_rounds,
                  std::uint32_t (&out)[16]) noexcept;
}  // namespace detail

bool seed_worker_rng(std::size_t worker_index, WorkerScratch& scratch, WorkerRng& rng,
                     RandomSource source = &fill_system_random) noexcept;

}  // namespace corvanite
