// Super-sampling row kernels in SSE2 instructions that the generic class's
// x86 schedules (super_generic_x86_ops.h) and the SSE2 class
// (super_rows_sse2.cpp) share: the operations in which the two classes'
// arithmetic is the same.
//
// - Mode 0 row sums in 32-bit lanes, and the horizontal pass: column sums in
//   32-bit lanes (exact integers whatever the order), converted in packed
//   double with the output conversion of SuperOutputByte.
// - Whole rows with float accumulators: acc + p rounded once to float (the
//   double sum of a float and a byte is exact, so the single-precision sum),
//   four samples per single-precision addition.
// - Weighted rows: float(p x weight + acc) with the product and the sum in
//   packed double, two samples per operation; a power-of-two weight in
//   single precision, which gives the same floats (SuperPowerOfTwoScale).
//
// Internal linkage: each including file gets its own copy, built with its
// flags. The accumulators are read and written with unaligned loads and
// stores.
#ifndef TZM_RESIZE_SUPER_X86_ROW_KERNELS_H
#define TZM_RESIZE_SUPER_X86_ROW_KERNELS_H

#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include "resize/super_rows_driver.h"
#include "resize/super_scalar_ops.h"
#include "resize/super_schedule.h"

namespace tzm {
namespace {
// Mode 0: acc[j] += row[j] over `count` rows. Each group of four pixels keeps
// its twelve sums in three registers over all the rows; the last one to
// three pixels go one pixel at a time.
static inline void SuperX86AddRowsInt(uint32_t* acc, const uint8_t* row, intptr_t step,
                                      int32_t count, int32_t samples) {
  const __m128i zero = _mm_setzero_si128();
  int32_t j = 0;
  for (; j + 12 <= samples; j += 12) {
    __m128i* a = reinterpret_cast<__m128i*>(acc + j);
    __m128i s0 = _mm_loadu_si128(a);
    __m128i s1 = _mm_loadu_si128(a + 1);
    __m128i s2 = _mm_loadu_si128(a + 2);
    const uint8_t* p = row + j;
    for (int32_t r = 0; r < count; ++r, p += step) {
      int32_t tail;
      memcpy(&tail, p + 8, 4);
      const __m128i w8 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                           zero);                           // samples 0..7
      const __m128i w4 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(tail), zero);  // samples 8..11
      s0 = _mm_add_epi32(s0, _mm_unpacklo_epi16(w8, zero));
      s1 = _mm_add_epi32(s1, _mm_unpackhi_epi16(w8, zero));
      s2 = _mm_add_epi32(s2, _mm_unpacklo_epi16(w4, zero));
    }
    _mm_storeu_si128(a, s0);
    _mm_storeu_si128(a + 1, s1);
    _mm_storeu_si128(a + 2, s2);
  }
  SuperAddRowsU32Scalar(acc + j, row + j, step, count, samples - j);
}

// Four samples as 32-bit integers; reads exactly four bytes.
static inline __m128i SuperX86LoadFour(const uint8_t* p) {
  int32_t word;
  memcpy(&word, p, 4);
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
}

// acc[j] := float(acc[j] + row[j]) for `count` rows, as single-precision sums.
static inline void SuperX86AddRowsFloat(float* acc, const uint8_t* row, intptr_t step,
                                        int32_t count, int32_t samples) {
  const __m128i zero = _mm_setzero_si128();
  for (int32_t r = 0; r < count; ++r, row += step) {
    int32_t j = 0;
    for (; j + 16 <= samples; j += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
      const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
      const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
      const __m128 f0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero));
      const __m128 f1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero));
      const __m128 f2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero));
      const __m128 f3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero));
      _mm_storeu_ps(acc + j, _mm_add_ps(_mm_loadu_ps(acc + j), f0));
      _mm_storeu_ps(acc + j + 4, _mm_add_ps(_mm_loadu_ps(acc + j + 4), f1));
      _mm_storeu_ps(acc + j + 8, _mm_add_ps(_mm_loadu_ps(acc + j + 8), f2));
      _mm_storeu_ps(acc + j + 12, _mm_add_ps(_mm_loadu_ps(acc + j + 12), f3));
    }
    for (; j + 4 <= samples; j += 4) {
      const __m128 f = _mm_cvtepi32_ps(SuperX86LoadFour(row + j));
      _mm_storeu_ps(acc + j, _mm_add_ps(_mm_loadu_ps(acc + j), f));
    }
    SuperAddRowsF32Scalar(acc + j, row + j, step, 1, samples - j);
  }
}

// acc := p x scale + acc in single precision, for a power-of-two scale.
static inline void SuperX86AddRowScaledFloat(float* acc, const uint8_t* row, float scale,
                                             int32_t samples) {
  const __m128i zero = _mm_setzero_si128();
  const __m128 w = _mm_set1_ps(scale);
  int32_t j = 0;
  for (; j + 16 <= samples; j += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
    const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
    const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
    const __m128 f0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero));
    const __m128 f1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero));
    const __m128 f2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero));
    const __m128 f3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero));
    _mm_storeu_ps(acc + j, _mm_add_ps(_mm_mul_ps(f0, w), _mm_loadu_ps(acc + j)));
    _mm_storeu_ps(acc + j + 4, _mm_add_ps(_mm_mul_ps(f1, w), _mm_loadu_ps(acc + j + 4)));
    _mm_storeu_ps(acc + j + 8, _mm_add_ps(_mm_mul_ps(f2, w), _mm_loadu_ps(acc + j + 8)));
    _mm_storeu_ps(acc + j + 12, _mm_add_ps(_mm_mul_ps(f3, w), _mm_loadu_ps(acc + j + 12)));
  }
  for (; j + 4 <= samples; j += 4) {
    const __m128 f = _mm_cvtepi32_ps(SuperX86LoadFour(row + j));
    _mm_storeu_ps(acc + j, _mm_add_ps(_mm_mul_ps(f, w), _mm_loadu_ps(acc + j)));
  }
  SuperAddRowWeightedF32Scalar(acc + j, row + j, static_cast<double>(scale), samples - j);
}

// acc := float(p x weight + acc), product and sum in double, two samples per
// packed-double operation.
static inline void SuperX86AddRowWeightedDouble(float* acc, const uint8_t* row, double weight,
                                                int32_t samples) {
  const __m128d w = _mm_set1_pd(weight);
  int32_t j = 0;
  for (; j + 4 <= samples; j += 4) {
    const __m128i p = SuperX86LoadFour(row + j);
    const __m128 a = _mm_loadu_ps(acc + j);
    const __m128d p01 = _mm_cvtepi32_pd(p);
    const __m128d p23 = _mm_cvtepi32_pd(_mm_srli_si128(p, 8));
    const __m128d s01 = _mm_add_pd(_mm_mul_pd(p01, w), _mm_cvtps_pd(a));
    const __m128d s23 = _mm_add_pd(_mm_mul_pd(p23, w), _mm_cvtps_pd(_mm_movehl_ps(a, a)));
    _mm_storeu_ps(acc + j, _mm_movelh_ps(_mm_cvtpd_ps(s01), _mm_cvtpd_ps(s23)));
  }
  SuperAddRowWeightedF32Scalar(acc + j, row + j, weight, samples - j);
}

// SuperOutputByte of four double sums in two registers: trunc(s x area +
// 0.5), at least 0 and at most 255 (a NaN gives 255: minpd returns its
// second operand then). The four bytes in the low 32 bits.
static inline uint32_t SuperX86OutputBytes(__m128d s01, __m128d s23, __m128d area) {
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d top = _mm_set1_pd(255.0);
  const __m128d zero = _mm_setzero_pd();
  const __m128d r01 = _mm_max_pd(_mm_min_pd(_mm_add_pd(_mm_mul_pd(s01, area), half), top), zero);
  const __m128d r23 = _mm_max_pd(_mm_min_pd(_mm_add_pd(_mm_mul_pd(s23, area), half), top), zero);
  const __m128i v = _mm_unpacklo_epi64(_mm_cvttpd_epi32(r01), _mm_cvttpd_epi32(r23));
  const __m128i w = _mm_packs_epi32(v, v);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}

static inline void SuperX86StoreThree(uint8_t* pixel, uint32_t bytes) {
  pixel[0] = static_cast<uint8_t>(bytes);
  pixel[1] = static_cast<uint8_t>(bytes >> 8);
  pixel[2] = static_cast<uint8_t>(bytes >> 16);
}

// Mode 0, pixels whose kx columns lie inside the accumulated width with one
// more sample behind them (four-lane loads of the three sums of a column):
// the column sums added in 32-bit lanes, converted in packed double. The
// rest through the scalar code. Only when no sum can leave the int32 range
// of the conversion.
static inline void SuperX86HorizontalInt(const SuperCall& c, const uint32_t* acc, uint8_t* dstRow,
                                         int32_t dstWidth) {
  int32_t m = 0;
  const int64_t maxSum = static_cast<int64_t>(255) * c.kx * c.ky;
  if (c.kx >= 1 && maxSum <= INT32_MAX) {
    const int64_t limit = (static_cast<int64_t>(c.accColumns) - 1) / c.kx;
    const int32_t end = static_cast<int32_t>(limit < dstWidth ? limit : dstWidth);
    const __m128d area = _mm_set1_pd(c.area);
    const intptr_t stride = 3 * static_cast<intptr_t>(c.kx);
    const uint32_t* col = acc;
    for (; m < end; ++m, col += stride) {
      __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(col));
      for (int32_t q = 1; q < c.kx; ++q) {
        s = _mm_add_epi32(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + 3 * q)));
      }
      const uint32_t bytes =
          SuperX86OutputBytes(_mm_cvtepi32_pd(s), _mm_cvtepi32_pd(_mm_srli_si128(s, 8)), area);
      uint8_t* pixel = dstRow + 3 * static_cast<intptr_t>(m);
      if (m + 1 < dstWidth) {
        memcpy(pixel, &bytes, 4);  // the fourth byte is the next pixel's, written after
      } else {
        SuperX86StoreThree(pixel, bytes);
      }
    }
  }
  SuperHorizontalU32(c, acc, dstRow, m, dstWidth);
}

}  // namespace
}  // namespace tzm

#endif  // TZM_RESIZE_SUPER_X86_ROW_KERNELS_H
