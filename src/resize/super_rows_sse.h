// The single-precision pieces shared by the SSE and SSE2 super-sampling rows
// (super_rows_sse.cpp, super_rows_sse2.cpp): the three channel sums of one
// pixel in the low lanes of an SSE register, rounded to float after every
// addition, and the operations of SuperOps (super_rows_driver.h) that both
// classes form the same way from their own row kernels.
//
// Internal linkage: each including file gets its own copy, built with its flags.
#ifndef TZM_RESIZE_SUPER_ROWS_SSE_H
#define TZM_RESIZE_SUPER_ROWS_SSE_H

#include <stdint.h>
#include <xmmintrin.h>

#include "resize/super_rows_driver.h"

namespace tzm {

// The three floats of one accumulator column in lanes 0..2, lane 3 zero;
// reads exactly three floats.
static inline __m128 SuperLoadColumn(const float* p) {
  const __m128 lo = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
  return _mm_movelh_ps(lo, _mm_load_ss(p + 2));
}

struct SuperFloatSum {
  __m128 a;
};

static inline void SuperFloatSumZero(SuperFloatSum& sum) { sum.a = _mm_setzero_ps(); }

// a := float(a + column), each channel.
static inline void SuperFloatSumAddColumn(SuperFloatSum& sum, const float* column) {
  sum.a = _mm_add_ps(sum.a, SuperLoadColumn(column));
}

static inline void SuperFloatSumStore(const SuperFloatSum& sum, float* out) {
  float lanes[4];
  _mm_storeu_ps(lanes, sum.a);
  out[0] = lanes[0];
  out[1] = lanes[1];
  out[2] = lanes[2];
}

// Row additions into the float accumulators: `count` rows `step` bytes apart
// at weight 1; one row times a power-of-two float; one row at any weight,
// product and sum in double.
using SuperAddRowsFloatFn = void (*)(float* acc, const uint8_t* row, intptr_t step, int32_t count,
                                     int32_t samples);
using SuperAddRowScaledFloatFn = void (*)(float* acc, const uint8_t* row, float scale,
                                          int32_t samples);
using SuperAddRowWeightedFloatFn = void (*)(float* acc, const uint8_t* row, double weight,
                                            int32_t samples);

// The single-precision part of the SSE and SSE2 classes' SuperOps, from
// their row kernels; each class adds its integer, weighted-column and output
// operations.
template <SuperAddRowsFloatFn kAddRows, SuperAddRowScaledFloatFn kAddRowScaled,
          SuperAddRowWeightedFloatFn kAddRowWeighted>
struct SuperSingleOps {
  static void AddRowsF32(float* acc, const uint8_t* row, intptr_t step, int32_t count,
                         int32_t samples) {
    kAddRows(acc, row, step, count, samples);
  }
  // A power-of-two weight (1.0 above all) in single precision: the same
  // floats as the double-precision weighted addition (SuperPowerOfTwoScale).
  static void AddRowWeightedF32(float* acc, const uint8_t* row, double weight, int32_t samples) {
    const float scale = SuperPowerOfTwoScale(weight);
    if (scale == 1.0f) {
      kAddRows(acc, row, 0, 1, samples);
    } else if (scale != 0.0f) {
      kAddRowScaled(acc, row, scale, samples);
    } else {
      kAddRowWeighted(acc, row, weight, samples);
    }
  }

  using PixelSum = SuperFloatSum;
  static void SumZero(PixelSum& sum) { SuperFloatSumZero(sum); }
  static void SumAddColumn(PixelSum& sum, const float* column) {
    SuperFloatSumAddColumn(sum, column);
  }
  static void SumStore(const PixelSum& sum, float* out) { SuperFloatSumStore(sum, out); }
};

}  // namespace tzm

#endif  // TZM_RESIZE_SUPER_ROWS_SSE_H
