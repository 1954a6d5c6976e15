// The byte interleave of the 256-bit colour cores: Interleave3x16
// (yuv420_interleave_sse2.h) in each 128-bit half, and the stores of one
// luma row of sixteen chroma pairs. Shared by the generic class's and the
// SSE2 class's AVX2 schedules, whose steps both carry pairs 0..7 in the low
// halves and pairs 8..15 in the high ones.
//
// Everything here has internal linkage: each file compiles its own copy with
// its own instruction-set flags.
#ifndef TZM_COLOR_YUV420_INTERLEAVE_AVX2_H
#define TZM_COLOR_YUV420_INTERLEAVE_AVX2_H

#include <immintrin.h>
#include <stdint.h>

namespace tzm {
namespace {

// Selects 32-bit lanes (a[i], a[j], b[k], b[l]) within each 128-bit half.
template <int I, int J, int K, int L>
inline __m256i Select32x2(__m256i a, __m256i b) {
  return _mm256_castps_si256(
      _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(L, K, J, I)));
}

// Interleave3x16 (yuv420_interleave_sse2.h) in each 128-bit half.
inline void Interleave3x16x2(__m256i a, __m256i b, __m256i c, __m256i* out) {
  const __m256i low = _mm256_set1_epi32(0x0000FFFF);
  const __m256i x = _mm256_or_si256(_mm256_and_si256(a, low), _mm256_slli_epi32(b, 16));
  const __m256i y = _mm256_or_si256(_mm256_and_si256(c, low), _mm256_andnot_si256(low, a));
  const __m256i z = _mm256_or_si256(_mm256_srli_epi32(b, 16), _mm256_andnot_si256(low, c));
  const __m256i xy01 = _mm256_unpacklo_epi32(x, y);
  const __m256i xy23 = _mm256_unpackhi_epi32(x, y);
  const __m256i t0 = Select32x2<0, 0, 2, 2>(z, xy01);
  out[0] = Select32x2<0, 1, 0, 2>(xy01, t0);
  const __m256i t1 = Select32x2<3, 3, 1, 1>(xy01, z);
  out[1] = Select32x2<0, 2, 0, 1>(t1, xy23);
  const __m256i t2 = Select32x2<2, 3, 2, 3>(xy23, z);
  out[2] = _mm256_shuffle_epi32(t2, _MM_SHUFFLE(3, 1, 0, 2));
}

// One luma row of sixteen pairs from its three vectors of byte pairs (pairs
// 0..7 in the low halves, 8..15 in the high ones): 96 bytes in three 32-byte
// stores, the low halves first.
inline void StoreSixteenPairsRow(__m256i rgLeft, __m256i brPair, __m256i gbRight, uint8_t* dstRow) {
  __m256i out[3];
  Interleave3x16x2(rgLeft, brPair, gbRight, out);
  __m256i* dst = reinterpret_cast<__m256i*>(dstRow);
  _mm256_storeu_si256(dst, _mm256_permute2x128_si256(out[0], out[1], 0x20));
  _mm256_storeu_si256(dst + 1, _mm256_permute2x128_si256(out[2], out[0], 0x30));
  _mm256_storeu_si256(dst + 2, _mm256_permute2x128_si256(out[1], out[2], 0x31));
}

}  // namespace
}  // namespace tzm

#endif  // TZM_COLOR_YUV420_INTERLEAVE_AVX2_H
