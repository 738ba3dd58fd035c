// Eight lanes in one 512-bit register. Built with AVX-512F enabled for this file only; called
// only after the CPU reported AVX-512F.
#include <immintrin.h>

#include "miner/engine/derivation/pbkdf2_kernel_impl.h"
#include "miner/engine/derivation/pbkdf2_kernels.h"

namespace corvanite {
namespace {

struct Avx512Ops {
  using V = __m512i;
  static CORVANITE_INLINE V load(const std::uint64_t* row) { return _mm512_load_si512(row); }
  static CORVANITE_INLINE void store(std::uint64_t* row, V v) { _mm512_store_si512(row, v); }
  static CORVANITE_INLINE V set1(std::uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }
  static CORVANITE_INLINE V add(V a, V b) { return _mm512_add_epi64(a, b); }
  static CORVANITE_INLINE V bxor(V a, V b) { return _mm512_xor_si512(a, b); }
  static CORVANITE_INLINE V xor3(V a, V b, V c) { return _mm512_ternarylogic_epi64(a, b, c, 0x96); }
  static CORVANITE_INLINE V ch(V e, V f, V g) { return _mm512_ternarylogic_epi64(e, f, g, 0xCA); }
  static CORVANITE_INLINE V maj(V a, V b, V c) { return _mm512_ternarylogic_epi64(a, b, c, 0xE8); }
  template <int N>
  // The masked forms with a full mask are the plain instructions; the unmasked intrinsics trip GCC 12's
  // uninitialised-value warnings on its undefined pass-through operand.
  static CORVANITE_INLINE V rotr(V x) { return _mm512_mask_ror_epi64(x, 0xFF, x, N); }
  template <int N>
  static CORVANITE_INLINE V shr(V x) { return _mm512_mask_srli_epi64(x, 0xFF, x, N); }
};

}  // namespace

namespace detail {

void pbkdf2_advance_avx512(Pbkdf2LaneState& state, std::uint32_t iterations) noexcept {
  Pbkdf2Loop<Avx512Ops>::run(state, iterations);
}

void sha512_compress_avx512(const std::uint64_t (*start)[kPbkdf2MaxLanes], const std::uint64_t (*block)[kPbkdf2MaxLanes],
                        std::uint64_t (*out)[kPbkdf2MaxLanes]) noexcept {
  Pbkdf2Loop<Avx512Ops>::compress_block(start, block, out);
}

}  // namespace detail
}  // namespace corvanite
