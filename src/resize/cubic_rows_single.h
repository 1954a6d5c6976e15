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

#include "resize/resize.h"

namespace tzm {
namespace cubic_single {

// 0.333333343, bits 0x3EAAAAAB: 1/3 rounded to nearest.
static const float kThird = 0x1.555556p-2f;
// 0.333333313, bits 0x3EAAAAAA: 1/3 rounded toward zero (the vector parts).
static const float kThirdDown = 0x1.555554p-2f;
// 9.99999975e-06, bits 0x3727C5AC: the float nearest to 1e-5, lifts exact
// halves above the tie before the vertical vector part rounds to nearest.
static const float kLift = 0x1.4f8b58p-17f;
// The double nearest to 1e-7, added before the remainder truncates.
static const double kRemainderLift = 1e-7;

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

// Horizontal pass: pixels 0..m-1 (m = dstWidth rounded down to a multiple of
// four) in the vector part, one channel sweep at a time; the rest in the
// scalar remainder.
static inline void CubicHorizontalSingle(const uint8_t* srcRow, int32_t dstWidth,
                                         const ResizeOffset* colOffsets, const float* xWeights,
                                         float* out) {
  const int32_t m = dstWidth - dstWidth % 4;
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 thirdDown = _mm_set1_ps(kThirdDown);
  for (int32_t c = 0; c < 3; ++c) {
    const uint8_t* s = srcRow + c;
    for (int32_t x = 0; x < m; x += 4) {
      const ResizeOffset o0 = colOffsets[x];
      const ResizeOffset o1 = colOffsets[x + 1];
      const ResizeOffset o2 = colOffsets[x + 2];
      const ResizeOffset o3 = colOffsets[x + 3];
      // xWeights is 32-byte aligned scratch and x a multiple of four.
      const __m128 t = _mm_load_ps(xWeights + x);
      const __m128 p0 = _mm_setr_ps(s[o0 - 3], s[o1 - 3], s[o2 - 3], s[o3 - 3]);
      const __m128 p1 = _mm_setr_ps(s[o0], s[o1], s[o2], s[o3]);
      const __m128 p2 = _mm_setr_ps(s[o0 + 3], s[o1 + 3], s[o2 + 3], s[o3 + 3]);
      const __m128 p3 = _mm_setr_ps(s[o0 + 6], s[o1 + 6], s[o2 + 6], s[o3 + 6]);

      const __m128 c1 = _mm_add_ps(t, one);
      const __m128 c2 = _mm_mul_ps(_mm_mul_ps(t, half), c1);
      const __m128 c3 = _mm_mul_ps(_mm_sub_ps(t, one), _mm_mul_ps(c2, thirdDown));

      const __m128 d1 = _mm_sub_ps(p1, p0);
      const __m128 d2 = _mm_sub_ps(_mm_sub_ps(p2, p1), d1);
      const __m128 d3 = _mm_add_ps(_mm_sub_ps(_mm_sub_ps(p3, p2), p2), _mm_sub_ps(p1, d2));

      const __m128 value = _mm_add_ps(_mm_add_ps(p0, _mm_mul_ps(c1, d1)),
                                      _mm_add_ps(_mm_mul_ps(c2, d2), _mm_mul_ps(c3, d3)));
      alignas(16) float lanes[4];
      _mm_store_ps(lanes, value);
      float* o = out + 3 * static_cast<intptr_t>(x) + c;
      o[0] = lanes[0];
      o[3] = lanes[1];
      o[6] = lanes[2];
      o[9] = lanes[3];
    }
  }

  CubicHorizontalRemainder(srcRow, m, dstWidth, colOffsets, xWeights, out);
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
  const __m128 thirdS = _mm_set_ss(kThird);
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
  k.c3 = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(tv, one), _mm_set1_ps(kThirdDown)), k.c2);
  k.lift = _mm_set1_ps(kLift);
  return k;
}

static inline __m128 CubicVerticalVectorSum(const VerticalCoefficients& k, const float* row0,
                                            const float* row1, const float* row2,
                                            const float* row3) {
  const __m128 r0 = _mm_load_ps(row0);
  const __m128 r1 = _mm_load_ps(row1);
  const __m128 r2 = _mm_load_ps(row2);
  const __m128 r3 = _mm_load_ps(row3);
  const __m128 d1 = _mm_sub_ps(r1, r0);
  const __m128 d2 = _mm_sub_ps(_mm_sub_ps(r2, r1), d1);
  const __m128 d3 = _mm_add_ps(_mm_sub_ps(r3, d2), _mm_sub_ps(_mm_sub_ps(r1, r2), r2));
  const __m128 sum = _mm_add_ps(_mm_add_ps(r0, _mm_mul_ps(k.c1, d1)),
                                _mm_add_ps(_mm_mul_ps(k.c2, d2), _mm_mul_ps(k.c3, d3)));
  return _mm_add_ps(sum, k.lift);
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
  const double c3 = NarrowToFloat(((td - 1.0) * c2) * static_cast<double>(kThird));
  for (int32_t k = begin; k < sampleCount; ++k) {
    const double r0 = row0[k];
    const double r1 = row1[k];
    const double r2 = row2[k];
    const double r3 = row3[k];
    const double d1 = NarrowToFloat(r1 - r0);
    const double d2 = NarrowToFloat((r2 - r1) - d1);
    const double d3 = NarrowToFloat((((r3 - r2) - r2) + r1) - d2);
    const double sum = (((r0 + c1 * d1) + c2 * d2) + c3 * d3) + kRemainderLift;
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
