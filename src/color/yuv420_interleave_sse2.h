// The byte interleave of the 128-bit colour cores: three vectors of 16-bit
// lanes into packed 48-byte runs, with SSE2 shuffles only, and the stores of
// one luma row of eight chroma pairs. Shared by the SSE2
// class and the generic class's SSE2 and AVX2 schedules.
//
// Everything here has internal linkage: each file compiles its own copy with
// its own instruction-set flags.
#ifndef TZM_COLOR_YUV420_INTERLEAVE_SSE2_H
#define TZM_COLOR_YUV420_INTERLEAVE_SSE2_H

#include <emmintrin.h>
#include <stdint.h>
#include <xmmintrin.h>

namespace tzm {
namespace {

// Selects 32-bit lanes (a[i], a[j], b[k], b[l]) of two vectors.
template <int I, int J, int K, int L>
inline __m128i Select32(__m128i a, __m128i b) {
  return _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(L, K, J, I)));
}

// Interleaves the 16-bit lanes of three vectors a, b, c of eight lanes into
// the 24 lanes a0 b0 c0 a1 b1 c1 ... a7 b7 c7 of out[0..2].
//
// As 32-bit lanes the sequence is (a0 b0) (c0 a1) (b1 c1) (a2 b2) (c2 a3)
// (b3 c3) ..., that is X0 Y0 Z0 X1 | Y1 Z1 X2 Y2 | Z2 X3 Y3 Z3 with
// Xk = (a2k b2k), Yk = (c2k a2k+1) and Zk = (b2k+1 c2k+1). Each of X, Y, Z
// takes one 16-bit half of every 32-bit lane of two of the inputs, so it is
// formed with masks and 32-bit shifts; seven 32-bit shuffles then place them.
inline void Interleave3x16(__m128i a, __m128i b, __m128i c, __m128i* out) {
  const __m128i low = _mm_set1_epi32(0x0000FFFF);
  const __m128i x = _mm_or_si128(_mm_and_si128(a, low), _mm_slli_epi32(b, 16));
  const __m128i y = _mm_or_si128(_mm_and_si128(c, low), _mm_andnot_si128(low, a));
  const __m128i z = _mm_or_si128(_mm_srli_epi32(b, 16), _mm_andnot_si128(low, c));
  const __m128i xy01 = _mm_unpacklo_epi32(x, y);            // X0 Y0 X1 Y1
  const __m128i xy23 = _mm_unpackhi_epi32(x, y);            // X2 Y2 X3 Y3
  const __m128i t0 = Select32<0, 0, 2, 2>(z, xy01);         // Z0 Z0 X1 X1
  out[0] = Select32<0, 1, 0, 2>(xy01, t0);                  // X0 Y0 Z0 X1
  const __m128i t1 = Select32<3, 3, 1, 1>(xy01, z);         // Y1 Y1 Z1 Z1
  out[1] = Select32<0, 2, 0, 1>(t1, xy23);                  // Y1 Z1 X2 Y2
  const __m128i t2 = Select32<2, 3, 2, 3>(xy23, z);         // X3 Y3 Z2 Z3
  out[2] = _mm_shuffle_epi32(t2, _MM_SHUFFLE(3, 1, 0, 2));  // Z2 X3 Y3 Z3
}

// Writes one luma row of eight chroma pairs from its three vectors of byte
// pairs: 48 output bytes in three 16-byte stores; nothing around them is
// touched.
inline void StoreEightPairsRow(__m128i rgLeft, __m128i brPair, __m128i gbRight, uint8_t* dstRow) {
  __m128i out[3];
  Interleave3x16(rgLeft, brPair, gbRight, out);
  __m128i* dst = reinterpret_cast<__m128i*>(dstRow);
  _mm_storeu_si128(dst, out[0]);
  _mm_storeu_si128(dst + 1, out[1]);
  _mm_storeu_si128(dst + 2, out[2]);
}

}  // namespace
}  // namespace tzm

#endif  // TZM_COLOR_YUV420_INTERLEAVE_SSE2_H
