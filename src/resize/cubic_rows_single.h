// The single-precision cubic passes shared by the SSE and SSE2 classes: the
// four-lane vector parts and the scalar remainders, each with its own order
// of operations. Only the float-to-byte conversion of the vertical vector
// part differs per class and lives in the class files.
//
// Internal linkage: each class's file gets its own copy, built with its flags.
// Only SSE (not SSE2) instructions are used here. The pixel distance is
// always three bytes (three interleaved channels).
#ifndef TZM_RESIZE_CUBIC_ROWS_SINGLE_H
#define TZM_RESIZE_CUBIC_ROWS_SINGLE_H

#include <xmmintrin.h>

#include "resize/cubic_constants.h"
#include "resize/resize.h"

namespace tzm {
namespace cubic_single {

// Rounds a double to float where the compiler might otherwise keep excess
// precision (x87 evaluation); a plain conversion elsewhere.
static inline float NarrowToFloat(double value) {
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
  volatile float narrowed = static_cast<float>(value);
  return narrowed;
#else
  return static_cast<float>(value);
#endif
}

static inline __m128 ByteToFloat(uint8_t value) { return _mm_set_ss(static_cast<float>(value)); }

static inline void CubicHorizontalRemainder(const uint8_t* srcRow, int32_t begin, int32_t dstWidth,
                                            const ResizeOffset* colOffsets, const float* xWeights,
                                            float* out);

// One channel of the horizontal vector part, four pixels in the lanes, every
// operation in single precision.
static inline __m128 CubicLane(__m128 c1, __m128 c2, __m128 c3, __m128 p0, __m128 p1, __m128 p2,
                               __m128 p3) {
  const __m128 d1 = _mm_sub_ps(p1, p0);
  const __m128 d2 = _mm_sub_ps(_mm_sub_ps(p2, p1), d1);
  const __m128 d3 = _mm_add_ps(_mm_sub_ps(_mm_sub_ps(p3, p2), p2), _mm_sub_ps(p1, d2));
  return _mm_add_ps(_mm_add_ps(p0, _mm_mul_ps(c1, d1)),
                    _mm_add_ps(_mm_mul_ps(c2, d2), _mm_mul_ps(c3, d3)));
}

// Pixels x..x+3 of the horizontal vector part from their taps as floats,
// f[3 tap + c] holding channel c of tap -1..2 with one pixel per lane: the
// coefficients from the four xWeights, the three channels, and the results
// interleaved back into pixel order for three aligned stores.
static inline void CubicHorizontalFour(const __m128 f[12], const float* xWeights, int32_t x,
                                       float* out) {
  const __m128 one = _mm_set1_ps(1.0f);
  // xWeights is 32-byte aligned scratch and x a multiple of four.
  const __m128 t = _mm_load_ps(xWeights + x);
  const __m128 c1 = _mm_add_ps(t, one);
  const __m128 c2 = _mm_mul_ps(_mm_mul_ps(t, _mm_set1_ps(0.5f)), c1);
  const __m128 c3 = _mm_mul_ps(_mm_sub_ps(t, one), _mm_mul_ps(c2, _mm_set1_ps(kCubicThirdDown)));

  const __m128 v0 = CubicLane(c1, c2, c3, f[0], f[3], f[6], f[9]);
  const __m128 v1 = CubicLane(c1, c2, c3, f[1], f[4], f[7], f[10]);
  const __m128 v2 = CubicLane(c1, c2, c3, f[2], f[5], f[8], f[11]);

  // (v0, v1, v2) per pixel into x0c0 x0c1 x0c2 x1c0 | x1c1 x1c2 x2c0 x2c1 |
  // x2c2 x3c0 x3c1 x3c2.
  const __m128 t0 = _mm_unpacklo_ps(v0, v1);                        // a0 b0 a1 b1
  const __m128 t1 = _mm_unpackhi_ps(v0, v1);                        // a2 b2 a3 b3
  const __m128 u = _mm_shuffle_ps(v2, t0, _MM_SHUFFLE(2, 2, 0, 0));  // c0 c0 a1 a1
  const __m128 v = _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(1, 1, 1, 1));  // b1 b1 c1 c1
  const __m128 w = _mm_shuffle_ps(v2, t1, _MM_SHUFFLE(3, 2, 3, 2));  // c2 c3 a3 b3
  float* o = out + 3 * static_cast<intptr_t>(x);  // 16-byte aligned
  _mm_store_ps(o, _mm_shuffle_ps(t0, u, _MM_SHUFFLE(2, 0, 1, 0)));
  _mm_store_ps(o + 4, _mm_shuffle_ps(v, t1, _MM_SHUFFLE(1, 0, 2, 0)));
  _mm_store_ps(o + 8, _mm_shuffle_ps(w, w, _MM_SHUFFLE(1, 3, 2, 0)));
}

// Horizontal scalar remainder of pixels begin..dstWidth-1: scalar single-
// precision operations (the _ss forms, so that every step is rounded to float
// whatever unit does scalar arithmetic).
static inline void CubicHorizontalRemainder(const uint8_t* srcRow, int32_t begin, int32_t dstWidth,
                                            const ResizeOffset* colOffsets, const float* xWeights,
                                            float* out) {
  const __m128 oneS = _mm_set_ss(1.0f);
  const __m128 minusOneS = _mm_set_ss(-1.0f);
  const __m128 halfS = _mm_set_ss(0.5f);
  const __m128 twoS = _mm_set_ss(2.0f);
  const __m128 thirdS = _mm_set_ss(kCubicThird);
  for (int32_t x = begin; x < dstWidth; ++x) {
    const __m128 t = _mm_load_ss(xWeights + x);
    const __m128 c1 = _mm_add_ss(oneS, t);
    const __m128 c2 = _mm_mul_ss(_mm_mul_ss(t, c1), halfS);
    const __m128 c3 = _mm_mul_ss(_mm_mul_ss(_mm_add_ss(minusOneS, t), c2), thirdS);
    const uint8_t* s = srcRow + colOffsets[x];
    for (int32_t c = 0; c < 3; ++c) {
      const __m128 p0 = ByteToFloat(s[c - 3]);
      const __m128 p1 = ByteToFloat(s[c]);
      const __m128 p2 = ByteToFloat(s[c + 3]);
      const __m128 p3 = ByteToFloat(s[c + 6]);
      const __m128 d1 = _mm_sub_ss(p1, p0);
      const __m128 d2 = _mm_sub_ss(_mm_sub_ss(p2, p1), d1);
      const __m128 d3 = _mm_sub_ss(_mm_add_ss(_mm_sub_ss(p1, _mm_mul_ss(twoS, p2)), p3), d2);
      const __m128 value = _mm_add_ss(
          _mm_add_ss(_mm_add_ss(p0, _mm_mul_ss(d1, c1)), _mm_mul_ss(d2, c2)), _mm_mul_ss(d3, c3));
      _mm_store_ss(out + 3 * static_cast<intptr_t>(x) + c, value);
    }
  }
}

// Vertical vector part of four samples at k (a multiple of four; the rows are
// 32-byte aligned scratch): the sum S before the conversion to integers.
struct VerticalCoefficients {
  __m128 c1;
  __m128 c2;
  __m128 c3;
  __m128 lift;
};

static inline VerticalCoefficients CubicVerticalVectorCoefficients(float t) {
  const __m128 tv = _mm_set1_ps(t);
  const __m128 one = _mm_set1_ps(1.0f);
  VerticalCoefficients k;
  k.c1 = _mm_add_ps(tv, one);
  k.c2 = _mm_mul_ps(_mm_mul_ps(tv, _mm_set1_ps(0.5f)), k.c1);
  k.c3 = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(tv, one), _mm_set1_ps(kCubicThirdDown)), k.c2);
  k.lift = _mm_set1_ps(kCubicLift);
  return k;
}

// The part of the sum that depends only on the four rows: the first row and
// the three differences. Destination rows that take the same four buffered
// rows share it.
struct VerticalDifferences {
  __m128 r0;
  __m128 d1;
  __m128 d2;
  __m128 d3;
};

static inline VerticalDifferences CubicVerticalVectorDifferences(const float* row0,
                                                                 const float* row1,
                                                                 const float* row2,
                                                                 const float* row3) {
  const __m128 r0 = _mm_load_ps(row0);
  const __m128 r1 = _mm_load_ps(row1);
  const __m128 r2 = _mm_load_ps(row2);
  const __m128 r3 = _mm_load_ps(row3);
  VerticalDifferences d;
  d.r0 = r0;
  d.d1 = _mm_sub_ps(r1, r0);
  d.d2 = _mm_sub_ps(_mm_sub_ps(r2, r1), d.d1);
  d.d3 = _mm_add_ps(_mm_sub_ps(r3, d.d2), _mm_sub_ps(_mm_sub_ps(r1, r2), r2));
  return d;
}

static inline __m128 CubicVerticalVectorCombine(const VerticalCoefficients& k,
                                                const VerticalDifferences& d) {
  const __m128 sum = _mm_add_ps(_mm_add_ps(d.r0, _mm_mul_ps(k.c1, d.d1)),
                                _mm_add_ps(_mm_mul_ps(k.c2, d.d2), _mm_mul_ps(k.c3, d.d3)));
  return _mm_add_ps(sum, k.lift);
}

static inline __m128 CubicVerticalVectorSum(const VerticalCoefficients& k, const float* row0,
                                            const float* row1, const float* row2,
                                            const float* row3) {
  return CubicVerticalVectorCombine(k, CubicVerticalVectorDifferences(row0, row1, row2, row3));
}

// Vertical scalar remainder: double precision with the coefficients and the
// differences rounded to float where they are formed, then truncation.
static inline void CubicVerticalRemainder(uint8_t* dstRow, int32_t begin, int32_t sampleCount,
                                          float t, const float* row0, const float* row1,
                                          const float* row2, const float* row3) {
  if (begin >= sampleCount) return;
  const double td = t;
  const double c1 = NarrowToFloat(1.0 + td);
  const double c2 = NarrowToFloat((td * c1) * 0.5);
  const double c3 = NarrowToFloat(((td - 1.0) * c2) * static_cast<double>(kCubicThird));
  for (int32_t k = begin; k < sampleCount; ++k) {
    const double r0 = row0[k];
    const double r1 = row1[k];
    const double r2 = row2[k];
    const double r3 = row3[k];
    const double d1 = NarrowToFloat(r1 - r0);
    const double d2 = NarrowToFloat((r2 - r1) - d1);
    const double d3 = NarrowToFloat((((r3 - r2) - r2) + r1) - d2);
    const double sum = (((r0 + c1 * d1) + c2 * d2) + c3 * d3) + kResizeEpsilon;
    // Truncation toward zero, clamped to 0..255 (checked in double first, so
    // the conversion is always in range).
    uint8_t byte;
    if (!(sum > 0.0)) {
      byte = 0;
    } else if (sum >= 255.0) {
      byte = 255;
    } else {
      byte = static_cast<uint8_t>(static_cast<int32_t>(sum));
    }
    dstRow[k] = byte;
  }
}

}  // namespace cubic_single
}  // namespace tzm

#endif  // TZM_RESIZE_CUBIC_ROWS_SINGLE_H
