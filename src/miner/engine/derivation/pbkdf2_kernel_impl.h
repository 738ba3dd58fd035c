#pragma once

// The PBKDF2-HMAC-SHA512 iteration loop, written once over a vector type. Each kernel source
// includes this with its own instruction-set flags and its own `Ops`; everything here has
// internal linkage, so no code compiled for one instruction set can be picked by the linker for
// another translation unit. Include nothing from the standard library here for the same reason.

#include <cstdint>
#include <utility>

#include "miner/engine/derivation/pbkdf2_lane_state.h"
#include "miner/engine/derivation/sha512_constants.h"

namespace corvanite {
namespace {

#define CORVANITE_INLINE inline __attribute__((always_inline))

// The message of every iteration after the first is a 64-byte digest inside a 192-byte HMAC
// message, so words 8..15 of the block are always the same: the 0x80 marker, zeros, the bit length.
constexpr std::uint64_t kPaddingWord(int t) {
  return t == 8 ? 0x8000000000000000ULL : t == 15 ? (128ULL + 64ULL) * 8ULL : 0ULL;
}
constexpr bool kIsPaddingWord(int t) { return t >= 8 && t <= 15; }

constexpr std::uint64_t c_rotr(std::uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }
constexpr std::uint64_t c_sigma0(std::uint64_t x) { return c_rotr(x, 1) ^ c_rotr(x, 8) ^ (x >> 7); }
constexpr std::uint64_t c_sigma1(std::uint64_t x) { return c_rotr(x, 19) ^ c_rotr(x, 61) ^ (x >> 6); }

template <class Ops>
struct Pbkdf2Loop {
  using V = typename Ops::V;

  static CORVANITE_INLINE V big_sigma0(V x) {
    return Ops::xor3(Ops::template rotr<28>(x), Ops::template rotr<34>(x), Ops::template rotr<39>(x));
  }
  static CORVANITE_INLINE V big_sigma1(V x) {
    return Ops::xor3(Ops::template rotr<14>(x), Ops::template rotr<18>(x), Ops::template rotr<41>(x));
  }
  static CORVANITE_INLINE V small_sigma0(V x) {
    return Ops::xor3(Ops::template rotr<1>(x), Ops::template rotr<8>(x), Ops::template shr<7>(x));
  }
  static CORVANITE_INLINE V small_sigma1(V x) {
    return Ops::xor3(Ops::template rotr<19>(x), Ops::template rotr<61>(x), Ops::template shr<6>(x));
  }

  // Round t on the rotating working variables s[(k - t) mod 8].
  template <int T>
  static CORVANITE_INLINE void round(V* s, V kw) {
    V& a = s[(0 - T) & 7];
    V& b = s[(1 - T) & 7];
    V& c = s[(2 - T) & 7];
    V& d = s[(3 - T) & 7];
    V& e = s[(4 - T) & 7];
    V& f = s[(5 - T) & 7];
    V& g = s[(6 - T) & 7];
    V& h = s[(7 - T) & 7];
    V t1 = Ops::add(Ops::add(h, big_sigma1(e)), Ops::add(Ops::ch(e, f, g), kw));
    V t2 = Ops::add(big_sigma0(a), Ops::maj(a, b, c));
    d = Ops::add(d, t1);
    h = Ops::add(t1, t2);
  }

  // Message word t >= 16. With `Fold`, words 8..15 are the fixed padding of a 64-byte message,
  // and terms that fall on them are folded into one constant.
  template <bool Fold, int T>
  static CORVANITE_INLINE V expand(const V* w) {
    constexpr int i2 = T - 2, i7 = T - 7, i15 = T - 15, i16 = T - 16;
    constexpr bool p2 = Fold && T < 32 && kIsPaddingWord(i2);
    constexpr bool p7 = Fold && T < 32 && kIsPaddingWord(i7);
    constexpr bool p15 = Fold && T < 32 && kIsPaddingWord(i15);
    constexpr bool p16 = Fold && T < 32 && kIsPaddingWord(i16);
    constexpr std::uint64_t folded = (p2 ? c_sigma1(kPaddingWord(i2)) : 0) + (p7 ? kPaddingWord(i7) : 0) +
                                     (p15 ? c_sigma0(kPaddingWord(i15)) : 0) + (p16 ? kPaddingWord(i16) : 0);
    static_assert(!(p2 && p16), "some word of the sum must be a message word");
    V sum;
    if constexpr (!p2) {
      sum = small_sigma1(w[i2 & 15]);
      if constexpr (!p16) sum = Ops::add(sum, w[i16 & 15]);
    } else {
      sum = w[i16 & 15];
    }
    if constexpr (!p7) sum = Ops::add(sum, w[i7 & 15]);
    if constexpr (!p15) sum = Ops::add(sum, small_sigma0(w[i15 & 15]));
    if constexpr (folded != 0) sum = Ops::add(sum, Ops::set1(folded));
    return sum;
  }

  template <bool Fold, int T>
  static CORVANITE_INLINE void step(V* s, V* w) {
    if constexpr (T < 8 || (!Fold && T < 16)) {
      round<T>(s, Ops::add(w[T], Ops::set1(kSha512K[T])));
    } else if constexpr (T < 16) {
      round<T>(s, Ops::set1(kSha512K[T] + kPaddingWord(T)));
    } else {
      w[T & 15] = expand<Fold, T>(w);
      round<T>(s, Ops::add(w[T & 15], Ops::set1(kSha512K[T])));
    }
  }

  template <bool Fold, int... T>
  static CORVANITE_INLINE void all_rounds(V* s, V* w, std::integer_sequence<int, T...>) {
    (step<Fold, T>(s, w), ...);
  }

  // out = compress(start, msg || padding) for a 64-byte message inside a 192-byte HMAC message.
  static CORVANITE_INLINE void compress(const std::uint64_t (*start)[kPbkdf2MaxLanes], const V* msg, V* out) {
    V s[8];
    V w[16];
    for (int i = 0; i < 8; ++i) {
      s[i] = Ops::load(start[i]);
      w[i] = msg[i];
    }
    all_rounds<true>(s, w, std::make_integer_sequence<int, 80>{});
    for (int i = 0; i < 8; ++i) out[i] = Ops::add(s[i], Ops::load(start[i]));
  }

  // out = compress(start, block) for any 128-byte block given as 16 native-order word rows.
  static CORVANITE_INLINE void compress_block(const std::uint64_t (*start)[kPbkdf2MaxLanes],
                                              const std::uint64_t (*block)[kPbkdf2MaxLanes],
                                              std::uint64_t (*out)[kPbkdf2MaxLanes]) {
    V s[8];
    V w[16];
    for (int i = 0; i < 8; ++i) s[i] = Ops::load(start[i]);
    for (int i = 0; i < 16; ++i) w[i] = Ops::load(block[i]);
    all_rounds<false>(s, w, std::make_integer_sequence<int, 80>{});
    for (int i = 0; i < 8; ++i) Ops::store(out[i], Ops::add(s[i], Ops::load(start[i])));
    for (int i = 0; i < 16; ++i) w[i] = V{};
  }

  static CORVANITE_INLINE void run(Pbkdf2LaneState& state, std::uint32_t iterations) {
    V u[8], t[8], inner[8];
    for (int i = 0; i < 8; ++i) {
      u[i] = Ops::load(state.u[i]);
      t[i] = Ops::load(state.t[i]);
    }
    for (std::uint32_t it = 0; it < iterations; ++it) {
      compress(state.inner, u, inner);
      compress(state.outer, inner, u);
      for (int i = 0; i < 8; ++i) t[i] = Ops::bxor(t[i], u[i]);
    }
    for (int i = 0; i < 8; ++i) {
      Ops::store(state.u[i], u[i]);
      Ops::store(state.t[i], t[i]);
      u[i] = V{};
      inner[i] = V{};
    }
  }
};

}  // namespace
}  // namespace corvanite
