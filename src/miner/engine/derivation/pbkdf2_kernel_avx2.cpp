// Four lanes in one 256-bit register. Built with AVX2 enabled for this file only; called only
// after the CPU reported AVX2.
#include <immintrin.h>

#include "miner/engine/derivation/pbkdf2_kernel_impl.h"
#include "miner/engine/derivation/pbkdf2_kernels.h"

namespace corvanite {
namespace {

// Supplies the vector primitives that Pbkdf2Loop needs, with each 64-bit element of a 256-bit
// register carrying one lane.
struct Avx2Ops {
  using V = __m256i;
  // The aligned load and store forms require every row to be 32-byte aligned.
  static CORVANITE_INLINE V load(const std::uint64_t* row) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(row));
  }
  static CORVANITE_INLINE void store(std::uint64_t* row, V v) { _mm256_store_si256(reinterpret_cast<__m256i*>(row), v); }
  static CORVANITE_INLINE V set1(std::uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }
  static CORVANITE_INLINE V add(V a, V b) { return _mm256_add_epi64(a, b); }
  static CORVANITE_INLINE V bxor(V a, V b) { return _mm256_xor_si256(a, b); }
  static CORVANITE_INLINE V xor3(V a, V b, V c) { return _mm256_xor_si256(_mm256_xor_si256(a, b), c); }
  // ((f ^ g) & e) ^ g takes f where e is 1 and g where e is 0, using three operations.
  static CORVANITE_INLINE V ch(V e, V f, V g) { return _mm256_xor_si256(_mm256_and_si256(_mm256_xor_si256(f, g), e), g); }
  // A bit is set when at least two of a, b and c have it set.
  static CORVANITE_INLINE V maj(V a, V b, V c) {
    return _mm256_or_si256(_mm256_and_si256(a, b), _mm256_and_si256(_mm256_or_si256(a, b), c));
  }
  template <int N>
  static CORVANITE_INLINE V rotr(V x) {
    if constexpr (N == 8) {
      // A whole-byte rotation is one shuffle instead of two shifts and an or.
      const V bytes = _mm256_setr_epi8(1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8, 1, 2, 3, 4, 5, 6, 7, 0, 9,
                                       10, 11, 12, 13, 14, 15, 8);
      return _mm256_shuffle_epi8(x, bytes);
    } else {
      // AVX2 has no 64-bit rotate, so a right shift by N is ORed with a left shift by 64 - N.
      return _mm256_or_si256(_mm256_srli_epi64(x, N), _mm256_slli_epi64(x, 64 - N));
    }
  }
  template <int N>
  static CORVANITE_INLINE V shr(V x) { return _mm256_srli_epi64(x, N); }
};

}  // namespace

namespace detail {

// Runs the shared iteration loop with these primitives on up to four lanes.
void pbkdf2_advance_avx2(Pbkdf2LaneState& state, std::uint32_t iterations) noexcept {
  Pbkdf2Loop<Avx2Ops>::run(state, iterations);
}

void sha512_compress_avx2(const std::uint64_t (*start)[kPbkdf2MaxLanes], const std::uint64_t (*block)[kPbkdf2MaxLanes],
                        std::uint64_t (*out)[kPbkdf2MaxLanes]) noexcept {
  Pbkdf2Loop<Avx2Ops>::compress_block(start, block, out);
}

}  // namespace detail
}  // namespace corvanite
