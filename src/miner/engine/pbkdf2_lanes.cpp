/*
 * Runs several PBKDF2-HMAC-SHA512 computations side by side, one per SIMD lane. Pbkdf2Lanes keeps,
 * per lane, the inner and outer key states, the running U and accumulated T words, a
 * remaining-iteration count and a busy bit. start computes U_1 on one buffer and loads it into a
 * lane. advance runs the kernel for at most the smallest remaining count, and finish writes out T
 * and clears the lane. run_pbkdf2_jobs drives this cycle and gives each freed lane the next job.
 */
#include "miner/engine/pbkdf2_lanes.h"

#include <sodium.h>

#include <algorithm>
#include <cassert>
#include <cstring>

#include "miner/engine/pbkdf2_kernels.h"
#include "miner/engine/sha512.h"

namespace corvanite {

namespace {

// The order matters: best_pbkdf2_kernel takes the first supported entry, so the widest kernel
// comes first. The third field is the lane count.
constexpr Pbkdf2Kernel kKernels[] = {
    {Pbkdf2KernelKind::avx512, "avx512", 8, &detail::pbkdf2_advance_avx512},
    {Pbkdf2KernelKind::avx2, "avx2", 4, &detail::pbkdf2_advance_avx2},
    {Pbkdf2KernelKind::portable, "portable", kPbkdf2PortableLanes, &detail::pbkdf2_advance_portable},
};

// SHA-512 works on big-endian 64-bit words; these helpers convert between digest bytes and lane
// words.
std::uint64_t load_be64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

void store_be64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 7; i >= 0; --i) {
    p[i] = static_cast<std::uint8_t>(v);
    v >>= 8;
  }
}

}  // namespace

std::span<const Pbkdf2Kernel> all_pbkdf2_kernels() noexcept { return kKernels; }

bool pbkdf2_kernel_supported(const Pbkdf2Kernel& kernel) noexcept {
  switch (kernel.kind) {
    case Pbkdf2KernelKind::avx512:
      // libgcc also checks that the operating system saves the wide registers.
      return __builtin_cpu_supports("avx512f");
    case Pbkdf2KernelKind::avx2:
      return __builtin_cpu_supports("avx2");
    case Pbkdf2KernelKind::portable:
      return true;
  }
  return false;
}

const Pbkdf2Kernel& best_pbkdf2_kernel() noexcept {
  // A function-local static, so the CPU is checked once, on the first call.
  static const Pbkdf2Kernel* best = [] {
    for (const Pbkdf2Kernel& k : kKernels) {
      if (pbkdf2_kernel_supported(k)) return &k;
    }
    return &kKernels[std::size(kKernels) - 1];
  }();
  return *best;
}

const Pbkdf2Kernel* find_pbkdf2_kernel(std::string_view name) noexcept {
  for (const Pbkdf2Kernel& k : kKernels) {
    // A known name whose kernel this CPU cannot run gives nullptr, just as an unknown name does.
    if (name == k.name) return pbkdf2_kernel_supported(k) ? &k : nullptr;
  }
  return nullptr;
}

Pbkdf2Lanes::Pbkdf2Lanes(const Pbkdf2Kernel& kernel) noexcept : kernel_(&kernel) {}

Pbkdf2Lanes::~Pbkdf2Lanes() { wipe(); }

std::uint32_t Pbkdf2Lanes::idle_mask() const noexcept {
  // One bit per lane; with 4 lanes, all is 0b1111.
  std::uint32_t all = (1U << kernel_->lanes) - 1;
  return all & ~busy_;
}

void Pbkdf2Lanes::start(std::size_t lane, std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::uint32_t iterations) noexcept {
  assert(lane < kernel_->lanes && (busy_ & (1U << lane)) == 0);
  assert(salt.size() <= kPbkdf2MaxSaltBytes && iterations >= 1);
  HmacSha512Key key;
  hmac_sha512_prepare(password, key);

  // U_1 = HMAC(P, salt || INT(1)), single-buffer: one iteration in hundreds or more.
  std::uint8_t message[kPbkdf2MaxSaltBytes + 4];
  std::memcpy(message, salt.data(), salt.size());
  // Block index 1 written big-endian as INT(1). Only the first 64-byte output block is ever
  // computed.
  const std::uint8_t block_index[4] = {0, 0, 0, 1};
  std::memcpy(message + salt.size(), block_index, 4);
  std::uint8_t u1[kSha512DigestBytes];
  hmac_sha512(key, std::span<const std::uint8_t>(message, salt.size() + 4), u1);

  // The state is word-major ([w][lane]), so a kernel handles word w of every lane together.
  for (int w = 0; w < 8; ++w) {
    state_.inner[w][lane] = key.inner.h[w];
    state_.outer[w][lane] = key.outer.h[w];
    std::uint64_t word = load_be64(u1 + 8 * w);
    state_.u[w][lane] = word;
    // T starts as U_1, because PBKDF2 xors U_1 through U_c into it.
    state_.t[w][lane] = word;
  }
  // With 1 iteration, nothing remains, so the next advance reports the lane done without running
  // the kernel.
  remaining_[lane] = iterations - 1;
  busy_ |= 1U << lane;
  sodium_memzero(&key, sizeof key);
  sodium_memzero(message, sizeof message);
  sodium_memzero(u1, sizeof u1);
}

std::uint32_t Pbkdf2Lanes::advance(std::uint32_t max_iterations) noexcept {
  std::uint32_t running = 0;
  std::uint32_t completed = 0;
  // n is capped by the smallest remaining count among running lanes, so no lane overshoots. For
  // example, with remaining counts 5 and 2000 and a cap of 1000, n is 5.
  std::uint32_t n = max_iterations;
  for (std::size_t lane = 0; lane < kernel_->lanes; ++lane) {
    if ((busy_ & (1U << lane)) == 0) continue;
    if (remaining_[lane] == 0) {
      completed |= 1U << lane;
    } else {
      running |= 1U << lane;
      n = std::min(n, remaining_[lane]);
    }
  }
  // Nothing to run, so only lanes that are already done are reported.
  if (running == 0 || n == 0) return completed;

  // The kernel moves every lane; completed lanes keep their result aside meanwhile.
  const std::uint32_t held = completed;
  // Saves the T words of finished lanes, because the kernel moves every lane. Idle lanes are not
  // saved, since start overwrites all of their words.
  std::uint64_t kept[kPbkdf2MaxLanes][8];
  for (std::size_t lane = 0; lane < kernel_->lanes; ++lane) {
    if ((held & (1U << lane)) == 0) continue;
    for (int w = 0; w < 8; ++w) kept[lane][w] = state_.t[w][lane];
  }
  kernel_->advance(state_, n);
  for (std::size_t lane = 0; lane < kernel_->lanes; ++lane) {
    if ((held & (1U << lane)) != 0) {
      for (int w = 0; w < 8; ++w) state_.t[w][lane] = kept[lane][w];
    } else if ((running & (1U << lane)) != 0) {
      // For example, 5 − 5 = 0 marks the lane completed in this same call.
      remaining_[lane] -= n;
      if (remaining_[lane] == 0) completed |= 1U << lane;
    }
  }
  if (held != 0) sodium_memzero(kept, sizeof kept);
  return completed;
}

void Pbkdf2Lanes::finish(std::size_t lane, std::span<std::uint8_t, 64> out) noexcept {
  assert(lane < kernel_->lanes && (busy_ & (1U << lane)) != 0 && remaining_[lane] == 0);
  // T goes back to bytes big-endian, giving the 64-byte derived key.
  for (int w = 0; w < 8; ++w) store_be64(out.data() + 8 * w, state_.t[w][lane]);
  wipe_lane(lane);
}

void Pbkdf2Lanes::wipe_lane(std::size_t lane) noexcept {
  for (int w = 0; w < 8; ++w) {
    state_.inner[w][lane] = 0;
    state_.outer[w][lane] = 0;
    state_.u[w][lane] = 0;
    state_.t[w][lane] = 0;
  }
  // Keep the compiler from treating the stores above as dead.
  __asm__ __volatile__("" : : "r"(&state_) : "memory");
  remaining_[lane] = 0;
  busy_ &= ~(1U << lane);
}

void Pbkdf2Lanes::wipe() noexcept {
  sodium_memzero(&state_, sizeof state_);
  // Together with the zeroed state, clearing the counts and the busy mask leaves every lane idle
  // and empty.
  std::fill(std::begin(remaining_), std::end(remaining_), 0U);
  busy_ = 0;
}

void run_pbkdf2_jobs(const Pbkdf2Kernel& kernel, std::span<const Pbkdf2Job> jobs) noexcept {
  Pbkdf2Lanes lanes(kernel);
  // Records which job each lane is working on, so that finish writes to that job's output.
  std::size_t job_of_lane[kPbkdf2MaxLanes] = {};
  std::size_t next = 0;
  // Once the jobs run out, the freed lane simply stays idle, and the loop ends when every lane is
  // idle.
  auto refill = [&](std::size_t lane) {
    if (next == jobs.size()) return;
    const Pbkdf2Job& job = jobs[next];
    lanes.start(lane, job.password, job.salt, job.iterations);
    job_of_lane[lane] = next++;
  };
  for (std::size_t lane = 0; lane < lanes.lane_count(); ++lane) refill(lane);
  while (lanes.busy_mask() != 0) {
    std::uint32_t done = lanes.advance();
    for (std::size_t lane = 0; lane < lanes.lane_count(); ++lane) {
      if ((done & (1U << lane)) == 0) continue;
      // finish comes before refill because it clears the busy bit that start asserts is clear.
      lanes.finish(lane, std::span<std::uint8_t, 64>(jobs[job_of_lane[lane]].out, 64));
      refill(lane);
    }
  }
}

}  // namespace corvanite
