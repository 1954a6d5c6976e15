// The generic class's DCT in SSE2 instructions: the 32-bit lane operations of
// dct_generic_vector.h on four lanes, each row or column of the block in two
// vectors (positions 0..3 and 4..7), and the transpose and the 16-bit
// conversions around the passes.
//
// SSE2 has no 32-bit low product. For a lane x = 65536 xh + xl and a
// constant 0 <= c < 65536, x c = 65536 (xh c) + xl c modulo 2^32, so with c
// in both 16-bit halves of the lane the 16-bit low products give the low
// half xl c mod 2^16 and, in the high half, xh c mod 2^16, and the unsigned
// high product of the low half, shifted up by 16, adds the carry of xl c.
//
// Everything here has internal linkage (see dct_generic_vector.h).
#ifndef TZM_DCT_DCT_GENERIC_SSE2_H
#define TZM_DCT_DCT_GENERIC_SSE2_H

#include <emmintrin.h>
#include <stdint.h>

#include "dct/dct_generic_vector.h"

namespace tzm {
namespace {

struct Lanes128 {
  using T = __m128i;
  static T Add(T a, T b) { return _mm_add_epi32(a, b); }
  static T Sub(T a, T b) { return _mm_sub_epi32(a, b); }
  template <uint32_t kC>
  static T Set() {
    return _mm_set1_epi32(static_cast<int32_t>(kC));
  }
  // The low 32 bits of the product, from 16-bit products (see above).
  template <uint32_t kC>
  static T MulBy(T a) {
    static_assert(kC < 65536, "the constant must fit 16 unsigned bits");
    const __m128i c = _mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(kC)));
    return _mm_add_epi32(_mm_mullo_epi16(a, c), _mm_slli_epi32(_mm_mulhi_epu16(a, c), 16));
  }
  template <int kS>
  static T Sar(T a) {
    return _mm_srai_epi32(a, kS);
  }
  template <int kS>
  static T Shl(T a) {
    return _mm_slli_epi32(a, kS);
  }
};

// A block of 32-bit lanes: row k in r[k] (positions 0..3) and r[8 + k]
// (positions 4..7).
struct Block128 {
  __m128i r[16];
};

// The 64 16-bit values at any address (unaligned, odd addresses included),
// sign-extended to 32-bit lanes.
inline void LoadBlock128(const int16_t* src, Block128* b) {
  for (int32_t k = 0; k < 8; ++k) {
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 8 * k));
    b->r[k] = _mm_srai_epi32(_mm_unpacklo_epi16(row, row), 16);
    b->r[8 + k] = _mm_srai_epi32(_mm_unpackhi_epi16(row, row), 16);
  }
}

// The sign-extended low 16 bits of every lane: the value a 16-bit store
// keeps, as the next pass reads it.
inline __m128i Low16(__m128i a) { return _mm_srai_epi32(_mm_slli_epi32(a, 16), 16); }

// Transposes the 4x4 lanes of a[0..3] into o[0..3].
inline void Transpose4x4(__m128i a0, __m128i a1, __m128i a2, __m128i a3, __m128i* o0,
                         __m128i* o1, __m128i* o2, __m128i* o3) {
  const __m128i t0 = _mm_unpacklo_epi32(a0, a1), t1 = _mm_unpackhi_epi32(a0, a1);
  const __m128i t2 = _mm_unpacklo_epi32(a2, a3), t3 = _mm_unpackhi_epi32(a2, a3);
  *o0 = _mm_unpacklo_epi64(t0, t2);
  *o1 = _mm_unpackhi_epi64(t0, t2);
  *o2 = _mm_unpacklo_epi64(t1, t3);
  *o3 = _mm_unpackhi_epi64(t1, t3);
}

// The transposed block: quadrant by quadrant, the off-diagonal ones swapped.
inline void Transpose8x8(const Block128& in, Block128* out) {
  const __m128i* r = in.r;
  __m128i* o = out->r;
  Transpose4x4(r[0], r[1], r[2], r[3], &o[0], &o[1], &o[2], &o[3]);
  Transpose4x4(r[8], r[9], r[10], r[11], &o[4], &o[5], &o[6], &o[7]);
  Transpose4x4(r[4], r[5], r[6], r[7], &o[8], &o[9], &o[10], &o[11]);
  Transpose4x4(r[12], r[13], r[14], r[15], &o[12], &o[13], &o[14], &o[15]);
}

// One pass of a kernel over the rows r[0..7] (positions 0..3) and r[8..15]
// (positions 4..7), the eight inputs of a lane being the eight rows.
template <void (*kKernel)(const __m128i*, __m128i*)>
inline void Pass128(const Block128& in, Block128* out) {
  kKernel(in.r, out->r);
  kKernel(in.r + 8, out->r + 8);
}

// Stores the low 16 bits of every lane as the 64 values of the block (any
// address).
inline void StoreBlock128(const Block128& b, int16_t* dst) {
  for (int32_t k = 0; k < 8; ++k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8 * k),
                     _mm_packs_epi32(Low16(b.r[k]), Low16(b.r[8 + k])));
  }
}

}  // namespace
}  // namespace tzm

#endif  // TZM_DCT_DCT_GENERIC_SSE2_H
