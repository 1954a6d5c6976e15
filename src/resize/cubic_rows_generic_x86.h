// The vertical pass of the generic class's x86 cubic schedules
// (cubic_rows_generic_sse2.cpp, cubic_rows_generic_avx2.cpp), over the
// four-sample operations each schedule gives in a struct V:
//   V::Coefficients V::CoefficientsOf(float t)   the pass's c1, c2, c3;
//   V::Taps V::TapsOf(row0, row1, row2, row3, i) the first row and the
//                                                differences of samples i..i+3;
//   __m128i V::Ints(k, taps)                     their truncated sums as
//                                                32-bit integers.
// Sixteen samples per step, clamped by signed 16-bit and then unsigned 8-bit
// saturation; the samples left over through the scalar operations.
//
// Internal linkage: each including file gets its own copy, built with its
// flags.
#ifndef TZM_RESIZE_CUBIC_ROWS_GENERIC_X86_H
#define TZM_RESIZE_CUBIC_ROWS_GENERIC_X86_H

#include <emmintrin.h>

#include "resize/cubic_double.h"

namespace tzm {
namespace {

// Samples i..sampleCount-1 one at a time, the scalar pass's operations.
static inline void CubicGenericVerticalTail(uint8_t* dstRow, int32_t i, int32_t sampleCount,
                                            float t, const float* row0, const float* row1,
                                            const float* row2, const float* row3) {
  const CubicCoefficients k = CubicCoefficientsOf(t);
  for (; i < sampleCount; ++i) {
    const CubicVerticalTaps taps = CubicVerticalTapsOf(row0, row1, row2, row3, i);
    dstRow[i] = CubicVerticalByte(k, taps.r0, taps.d1, taps.d2, taps.d3);
  }
}

template <class V>
static inline void CubicGenericVerticalPass(uint8_t* dstRow, int32_t sampleCount, float t,
                                            const float* row0, const float* row1,
                                            const float* row2, const float* row3) {
  const typename V::Coefficients k = V::CoefficientsOf(t);
  int32_t i = 0;
  for (; i + 16 <= sampleCount; i += 16) {
    const __m128i a = V::Ints(k, V::TapsOf(row0, row1, row2, row3, i));
    const __m128i b = V::Ints(k, V::TapsOf(row0, row1, row2, row3, i + 4));
    const __m128i c = V::Ints(k, V::TapsOf(row0, row1, row2, row3, i + 8));
    const __m128i d = V::Ints(k, V::TapsOf(row0, row1, row2, row3, i + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + i),
                     _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
  }
  CubicGenericVerticalTail(dstRow, i, sampleCount, t, row0, row1, row2, row3);
}

// kCount destination rows from the same four buffered rows: the taps of
// each eight samples are formed once and combined by each row with its own
// coefficients, the operations of CubicGenericVerticalPass, so the same
// bytes. The rows must not overlap.
template <class V, int32_t kCount>
static void CubicGenericVerticalRun(uint8_t* const* dstRows, const float* ts, int32_t sampleCount,
                                    const float* row0, const float* row1, const float* row2,
                                    const float* row3) {
  typename V::Coefficients k[kCount];
  for (int32_t r = 0; r < kCount; ++r) k[r] = V::CoefficientsOf(ts[r]);
  int32_t i = 0;
  for (; i + 8 <= sampleCount; i += 8) {
    const typename V::Taps a = V::TapsOf(row0, row1, row2, row3, i);
    const typename V::Taps b = V::TapsOf(row0, row1, row2, row3, i + 4);
    for (int32_t r = 0; r < kCount; ++r) {
      const __m128i w = _mm_packs_epi32(V::Ints(k[r], a), V::Ints(k[r], b));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dstRows[r] + i), _mm_packus_epi16(w, w));
    }
  }
  for (int32_t r = 0; r < kCount; ++r) {
    CubicGenericVerticalTail(dstRows[r], i, sampleCount, ts[r], row0, row1, row2, row3);
  }
}

// The verticalRows of DriveCubicRowGroups: rows in groups of 1 to 4.
template <class V>
constexpr CubicVerticalRowsFn kCubicGenericVerticalRows =
    CubicVerticalGroup<CubicGenericVerticalPass<V>, CubicGenericVerticalRun<V, 2>,
                       CubicGenericVerticalRun<V, 3>, CubicGenericVerticalRun<V, 4>>;

}  // namespace
}  // namespace tzm

#endif  // TZM_RESIZE_CUBIC_ROWS_GENERIC_X86_H
