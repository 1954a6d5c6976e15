// The double-precision cubic passes of the generic class (which the MMX class
// runs too, see resize_classes.cpp): the Lagrange cubic through taps -1, 0,
// 1, 2 in forward-difference form, every operation in double in the order
// written. cubic_rows_single.h has the single-precision form of the SSE and
// SSE2 classes.
//
// The 32-bit build keeps these doubles in x87 registers (no -ffloat-store),
// which rounds every operation as in double as long as each result is zero
// or a normal double. Here they are:
// - large: the weights t lie in [-1 - 1e-7, 2] (the cubic tables), so
//   |c1| <= 3, |c2| <= 3 and |c3| <= 1 + 2^-23; with bytes as taps
//   |d1| <= 255, |d2| <= 510, |d3| <= 1020 and |v| < 3600 < 2^12; with those
//   results as taps of the vertical pass, |s| < 3600 x 27 < 2^17;
// - small: the taps and weights are floats, bytes or exact differences of
//   them, so zero or at least 2^-149 in magnitude; c1, c2, c3 and every
//   product are zero or at least 2^-600, and a nonzero sum or difference is a
//   multiple of the unit in the last place of its smaller operand: no nonzero
//   value comes near the smallest normal double, 2^-1022.
// Floats are only loaded, converted exactly, and rounded by the explicit
// conversions to float (through memory).
//
// Internal linkage: each including file gets its own copy, built with its
// class's flags.
#ifndef TZM_RESIZE_CUBIC_DOUBLE_H
#define TZM_RESIZE_CUBIC_DOUBLE_H

#include "resize/cubic_constants.h"
#include "resize/resize.h"

namespace tzm {

struct CubicCoefficients {
  double c1, c2, c3;
};

static inline CubicCoefficients CubicCoefficientsOf(float t) {
  const double td = t;
  CubicCoefficients k;
  k.c1 = 1.0 + td;
  k.c2 = (td * k.c1) * 0.5;
  k.c3 = ((td - 1.0) * k.c2) * static_cast<double>(kCubicThird);
  return k;
}

static inline void CubicHorizontalDouble(const uint8_t* srcRow, int32_t dstWidth,
                                         const ResizeOffset* colOffsets, const float* xWeights,
                                         float* out) {
  for (int32_t x = 0; x < dstWidth; ++x) {
    const CubicCoefficients k = CubicCoefficientsOf(xWeights[x]);
    const uint8_t* tap0 = srcRow + colOffsets[x];
    float* o = out + 3 * static_cast<intptr_t>(x);
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t p0 = tap0[c - kResizeChannels];
      const int32_t p1 = tap0[c];
      const int32_t p2 = tap0[c + kResizeChannels];
      const int32_t p3 = tap0[c + 2 * kResizeChannels];
      const int32_t d1 = p1 - p0;
      const int32_t d2 = (p2 - p1) - d1;
      const int32_t d3 = ((p1 - 2 * p2) + p3) - d2;
      const double v = ((static_cast<double>(p0) + k.c1 * d1) + k.c2 * d2) + k.c3 * d3;
      o[c] = static_cast<float>(v);
    }
  }
}

// The first row and the three differences of one vertical sample, formed
// once however many destination rows use them.
struct CubicVerticalTaps {
  double r0, d1, d2, d3;
};

static inline CubicVerticalTaps CubicVerticalTapsOf(const float* row0, const float* row1,
                                                    const float* row2, const float* row3,
                                                    intptr_t i) {
  const double r0 = row0[i];
  const double r1 = row1[i];
  const double r2 = row2[i];
  const double r3 = row3[i];
  CubicVerticalTaps taps;
  taps.r0 = r0;
  taps.d1 = r1 - r0;
  taps.d2 = (r2 - r1) - taps.d1;
  taps.d3 = (((r3 - r2) - r2) + r1) - taps.d2;
  return taps;
}

static inline uint8_t CubicVerticalByte(const CubicCoefficients& k, double r0, double d1, double d2,
                                        double d3) {
  // kResizeEpsilon lifts results a hair below a whole number; the byte is
  // truncated.
  // |s| < 2^17 (see the bounds above), so TruncToInt32Small applies; for a
  // negative s it may give trunc(s) - 1, which clamps to 0 as trunc(s) does.
  const double s = (((r0 + k.c1 * d1) + k.c2 * d2) + k.c3 * d3) + kResizeEpsilon;
  const int32_t v = TruncToInt32Small(s);
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

static inline void CubicVerticalDouble(uint8_t* dstRow, int32_t sampleCount, float t,
                                       const float* row0, const float* row1, const float* row2,
                                       const float* row3) {
  const CubicCoefficients k = CubicCoefficientsOf(t);
  for (int32_t i = 0; i < sampleCount; ++i) {
    const CubicVerticalTaps taps = CubicVerticalTapsOf(row0, row1, row2, row3, i);
    dstRow[i] = CubicVerticalByte(k, taps.r0, taps.d1, taps.d2, taps.d3);
  }
}

// `count` destination rows, `dstStep` apart, from the same four buffered
// rows: the taps of each block of samples are formed once and kept as
// doubles (a stored double is the value formed, each being a normal double
// or zero, see above), then every row combines them with its own
// coefficients. Each byte is the one CubicVerticalDouble gives. The rows
// must not overlap.
static inline void CubicVerticalRunDouble(uint8_t* dst, intptr_t dstStep, const float* ts,
                                          int32_t count, int32_t sampleCount, const float* row0,
                                          const float* row1, const float* row2,
                                          const float* row3) {
  // 128 samples: 4 KB of taps on the stack, which stay in the first-level
  // data cache while every row of the run reads them.
  constexpr int32_t kBlock = 128;
  double r0[kBlock], d1[kBlock], d2[kBlock], d3[kBlock];
  for (int32_t base = 0; base < sampleCount; base += kBlock) {
    const int32_t n = sampleCount - base < kBlock ? sampleCount - base : kBlock;
    for (int32_t i = 0; i < n; ++i) {
      const CubicVerticalTaps taps = CubicVerticalTapsOf(row0, row1, row2, row3, base + i);
      r0[i] = taps.r0;
      d1[i] = taps.d1;
      d2[i] = taps.d2;
      d3[i] = taps.d3;
    }
    for (int32_t r = 0; r < count; ++r) {
      const CubicCoefficients k = CubicCoefficientsOf(ts[r]);
      uint8_t* out = dst + r * dstStep + base;
      for (int32_t i = 0; i < n; ++i) out[i] = CubicVerticalByte(k, r0[i], d1[i], d2[i], d3[i]);
    }
  }
}

}  // namespace tzm

#endif  // TZM_RESIZE_CUBIC_DOUBLE_H
