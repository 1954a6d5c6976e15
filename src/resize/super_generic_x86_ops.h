// The generic class's super-sampling operations in SSE2 instructions,
// shared by its SSE2 and AVX2 schedules (super_rows_generic_sse2.cpp,
// super_rows_generic_avx2.cpp): the same operations as the scalar code of
// super_generic_ops.h on several samples at once, so the same bytes.
//
// - The row kernels and the mode-0 horizontal pass of
//   super_x86_row_kernels.h, halving and factor 1.5 of
//   super_x86_whole_calls.h (which the SSE2 class shares).
// - The column sums of modes 2 and 3: each pixel's three double running
//   sums in packed-double lanes, the scalar code's operations in its order;
//   mode 1 keeps the scalar code.
//
// Internal linkage: each including file gets its own copy, built with its
// flags.
#ifndef TZM_RESIZE_SUPER_GENERIC_X86_OPS_H
#define TZM_RESIZE_SUPER_GENERIC_X86_OPS_H

#include <emmintrin.h>
#include <string.h>

#include "resize/super_generic_ops.h"
#include "resize/super_rows_driver.h"
#include "resize/super_schedule.h"
#include "resize/super_x86_row_kernels.h"
#include "resize/super_x86_whole_calls.h"

namespace tzm {
namespace {

// acc := float(p x weight + acc): a power-of-two weight in single precision
// (the same floats), any other with the product and the sum in double.
static inline void GenericAddRowWeightedFloat(float* acc, const uint8_t* row, double weight,
                                              int32_t samples) {
  const float scale = SuperPowerOfTwoScale(weight);
  if (scale != 0.0f) {
    SuperX86AddRowScaledFloat(acc, row, scale, samples);
  } else {
    SuperX86AddRowWeightedDouble(acc, row, weight, samples);
  }
}

// Modes 2 and 3 with the column schedule: each pixel whose columns lie
// inside keeps its three double running sums in two
// packed-double registers (channels 0 and 1, channel 2 and an unused lane),
// with the scalar code's operations in its order: begun at 0.0, the leading
// column times its weight, the whole columns, the trailing column times its
// weight; then rounded to float and converted to bytes. `PixelBytes(acc,
// step, area)` gives the four bytes of one such pixel (the fourth unused).
// Pixel 0 and the other pixels go through the scalar code.
template <class PixelBytes>
static void GenericHorizontalFractionalWith(const SuperCall& c, const float* acc,
                                            uint8_t* dstRow, int32_t dstWidth,
                                            const SuperColumnStep* steps,
                                            const PixelBytes& pixelBytes) {
  const auto insidePixel = [&c, acc, &pixelBytes, dstWidth](const SuperColumnStep& st,
                                                              uint8_t* pixel, int32_t m) {
    const uint32_t bytes = pixelBytes(acc, st, c.area);
    if (m + 1 < dstWidth) {
      memcpy(pixel, &bytes, 4);  // the fourth byte is the next pixel's, written after
    } else {
      SuperX86StoreThree(pixel, bytes);
    }
  };
  SuperHorizontalFractionalInside<SuperGenericOps>(c, acc, dstRow, dstWidth, steps, insidePixel);
}

// The three floats of a column (exactly those) as doubles: channels 0 and 1,
// channel 2 and 0.
static inline void GenericColumnPd(const float* column, __m128d* lo, __m128d* hi) {
  const __m128 f = _mm_movelh_ps(
      _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(column)),
      _mm_load_ss(column + 2));
  *lo = _mm_cvtps_pd(f);
  *hi = _mm_cvtps_pd(_mm_movehl_ps(f, f));
}

static inline uint32_t GenericPixelBytesSse2(const float* acc, const SuperColumnStep& st,
                                             double area) {
  __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();
  __m128d clo, chi;
  if (st.lead >= 0) {
    const __m128d w = _mm_set1_pd(st.leadWeight);
    GenericColumnPd(acc + 3 * static_cast<intptr_t>(st.lead), &clo, &chi);
    lo = _mm_add_pd(lo, _mm_mul_pd(clo, w));
    hi = _mm_add_pd(hi, _mm_mul_pd(chi, w));
  }
  const float* col = acc + 3 * static_cast<intptr_t>(st.first);
  for (int32_t q = 0; q < st.count; ++q, col += 3) {
    GenericColumnPd(col, &clo, &chi);
    lo = _mm_add_pd(lo, clo);
    hi = _mm_add_pd(hi, chi);
  }
  if (st.trail >= 0) {
    const __m128d w = _mm_set1_pd(st.trailWeight);
    GenericColumnPd(acc + 3 * static_cast<intptr_t>(st.trail), &clo, &chi);
    lo = _mm_add_pd(lo, _mm_mul_pd(clo, w));
    hi = _mm_add_pd(hi, _mm_mul_pd(chi, w));
  }
  // Each sum rounded to float once, then converted back exactly.
  const __m128d flo = _mm_cvtps_pd(_mm_cvtpd_ps(lo));
  const __m128d fhi = _mm_cvtps_pd(_mm_cvtpd_ps(hi));
  return SuperX86OutputBytes(flo, fhi, _mm_set1_pd(area));
}

// The generic arithmetic with the row kernels above; the column sums of
// mode 1 are the scalar code's.
struct SuperGenericSse2Ops : SuperGenericOps {
  static void AddRowsU32(uint32_t* acc, const uint8_t* row, intptr_t step, int32_t count,
                         int32_t samples) {
    SuperX86AddRowsInt(acc, row, step, count, samples);
  }
  static void AddRowsF32(float* acc, const uint8_t* row, intptr_t step, int32_t count,
                         int32_t samples) {
    SuperX86AddRowsFloat(acc, row, step, count, samples);
  }
  static void AddRowWeightedF32(float* acc, const uint8_t* row, double weight, int32_t samples) {
    GenericAddRowWeightedFloat(acc, row, weight, samples);
  }
  static void HorizontalU32(const SuperCall& c, const uint32_t* acc, uint8_t* dstRow,
                            int32_t dstWidth) {
    SuperX86HorizontalInt(c, acc, dstRow, dstWidth);
  }
  static void HorizontalFractional(const SuperCall& c, const float* acc, uint8_t* dstRow,
                                   int32_t dstWidth, const SuperColumnStep* steps) {
    GenericHorizontalFractionalWith(c, acc, dstRow, dstWidth, steps, GenericPixelBytesSse2);
  }
  static bool WholeCall(const SuperCall& c) { return SuperX86WholeCall(c); }
};
static_assert(SuperOpsComplete<SuperGenericSse2Ops>(), "incomplete super-sampling operations");

}  // namespace
}  // namespace tzm

#endif  // TZM_RESIZE_SUPER_GENERIC_X86_OPS_H
