// The single-precision super-sampling operations of the SSE and SSE2 classes
// (super_rows_sse.cpp, super_rows_sse2.cpp): the three channel sums of one
// pixel in the low lanes of an SSE register, rounded to float after every
// addition; the operations both classes form the same way from their own
// row kernels (SuperSingleOps); and the sums of a pixel whose columns lie
// inside (SuperSinglePixelSums).
//
// Internal linkage: each including file gets its own copy, built with its flags.
#ifndef TZM_RESIZE_SUPER_SINGLE_OPS_H
#define TZM_RESIZE_SUPER_SINGLE_OPS_H

#include <stdint.h>
#include <xmmintrin.h>

#include "resize/super_rows_driver.h"
#include "resize/super_schedule.h"

namespace tzm {

// The three floats of one accumulator column in lanes 0..2, lane 3 zero;
// reads exactly three floats.
static inline __m128 SuperLoadColumn(const float* p) {
  const __m128 lo = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
  return _mm_movelh_ps(lo, _mm_load_ss(p + 2));
}

// The running sums of one pixel: lanes 0..2 (lane 3 rides along unused).
struct SuperFloatSum {
  __m128 a;
};

// Row additions into the float accumulators: `count` rows `step` bytes apart
// at weight 1; one row times a power-of-two float; one row at any weight,
// product and sum in double.
using SuperAddRowsFloatFn = void (*)(float* acc, const uint8_t* row, intptr_t step, int32_t count,
                                     int32_t samples);
using SuperAddRowScaledFloatFn = void (*)(float* acc, const uint8_t* row, float scale,
                                          int32_t samples);
using SuperAddRowWeightedFloatFn = void (*)(float* acc, const uint8_t* row, double weight,
                                            int32_t samples);

// The single-precision part of the SSE and SSE2 classes' operations Ops,
// from their row kernels; each class adds its integer, weighted-column and
// output operations.
template <class Ops, SuperAddRowsFloatFn kAddRows, SuperAddRowScaledFloatFn kAddRowScaled,
          SuperAddRowWeightedFloatFn kAddRowWeighted>
struct SuperSingleOps : SuperOpsBase<Ops, SuperFloatSum> {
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

  static void SumZero(SuperFloatSum& sum) { sum.a = _mm_setzero_ps(); }
  // a := float(a + column), each channel.
  static void SumAddColumn(SuperFloatSum& sum, const float* column) {
    sum.a = _mm_add_ps(sum.a, SuperLoadColumn(column));
  }
  static void SumStore(const SuperFloatSum& sum, float* out) {
    float lanes[4];
    _mm_storeu_ps(lanes, sum.a);
    out[0] = lanes[0];
    out[1] = lanes[1];
    out[2] = lanes[2];
  }
};

// The float sums of one pixel m >= 1 of modes 2 and 3 whose step is inside
// (every column it reads lies at least two before the end of the
// accumulated width, so each column is read as four floats, the fourth
// riding along unused), with the operations of Ops in their order: begun at
// 0.0, the leading column times its weight, the whole columns, the trailing
// column times its weight. Weights 1.0 and powers of two in single
// precision (the same floats, see SuperPowerOfTwoScale); any other through
// Ops::InsideAddColumnWeighted(sums, column, weight), float(column x weight +
// sums) in double.
template <class Ops>
static inline __m128 SuperSinglePixelSums(const float* acc, const SuperColumnStep& st) {
  __m128 a;
  switch (st.leadKind) {
    case SuperWeightOne:  // column x 1.0 + 0.0: the column's floats (never -0.0)
      a = _mm_loadu_ps(acc + 3 * static_cast<intptr_t>(st.lead));
      break;
    case SuperWeightPowerOfTwo:
      a = _mm_mul_ps(_mm_loadu_ps(acc + 3 * static_cast<intptr_t>(st.lead)),
                     _mm_set1_ps(st.leadScale));
      break;
    case SuperWeightOther:
      a = Ops::InsideAddColumnWeighted(_mm_setzero_ps(), acc + 3 * static_cast<intptr_t>(st.lead),
                                       st.leadWeight);
      break;
    default:
      a = _mm_setzero_ps();
      break;
  }
  const float* col = acc + 3 * static_cast<intptr_t>(st.first);
  for (int32_t q = 0; q < st.count; ++q, col += 3) a = _mm_add_ps(a, _mm_loadu_ps(col));
  if (st.trailKind == SuperWeightOther) {
    a = Ops::InsideAddColumnWeighted(a, acc + 3 * static_cast<intptr_t>(st.trail),
                                     st.trailWeight);
  } else if (st.trailKind != SuperWeightNone) {
    a = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(acc + 3 * static_cast<intptr_t>(st.trail)),
                              _mm_set1_ps(st.trailScale)),
                   a);
  }
  return a;
}

}  // namespace tzm

#endif  // TZM_RESIZE_SUPER_SINGLE_OPS_H
