// The scalar arithmetic of super-sampling that every class builds on: whole
// and weighted rows added to the accumulation row, the output conversion of
// a sum, and the halving of pixel pairs that ends the classes' vector
// halvings. The vector code of each class gives the same values on several
// samples at once and falls back to these for its last samples.
//
// Internal linkage: each class's file gets its own copy, built with its own
// flags.
#ifndef TZM_RESIZE_SUPER_SCALAR_OPS_H
#define TZM_RESIZE_SUPER_SCALAR_OPS_H

#include <stdint.h>

#include "resize/resize.h"

namespace tzm {

// ---- rows into the accumulation row

// Mode 0: acc += p for `count` whole rows.
static inline void SuperAddRowsU32Scalar(uint32_t* acc, const uint8_t* row, intptr_t step,
                                         int32_t count, int32_t samples) {
  for (int32_t r = 0; r < count; ++r, row += step) {
    for (int32_t j = 0; j < samples; ++j) acc[j] += row[j];
  }
}

// Mode 0, a row counted `times` times at once (the missing rows below the ROI).
static inline void SuperAddRowTimesU32(uint32_t* acc, const uint8_t* row, uint32_t times,
                                       int32_t samples) {
  for (int32_t j = 0; j < samples; ++j) acc[j] += static_cast<uint32_t>(row[j]) * times;
}

// Float accumulators, whole row: the exact sum acc + p rounded once to float
// (the double sum of a float and a byte is exact here).
static inline void SuperAddRowsF32Scalar(float* acc, const uint8_t* row, intptr_t step,
                                         int32_t count, int32_t samples) {
  for (int32_t r = 0; r < count; ++r, row += step) {
    for (int32_t j = 0; j < samples; ++j) {
      const double sum = static_cast<double>(acc[j]) + static_cast<double>(row[j]);
      acc[j] = static_cast<float>(sum);
    }
  }
}

// Float accumulators, weighted row: acc := float(p x weight + acc), product
// and sum in double.
static inline void SuperAddRowWeightedF32Scalar(float* acc, const uint8_t* row, double weight,
                                                int32_t samples) {
  for (int32_t j = 0; j < samples; ++j) {
    const double product = static_cast<double>(row[j]) * weight;
    const double sum = product + static_cast<double>(acc[j]);
    acc[j] = static_cast<float>(sum);
  }
}

// ---- output

// The output conversion: trunc(s x area + 0.5). The sums are weighted means
// times the footprint, so the value is the mean rounded to nearest, 0 to
// 255. Single-precision running sums over a very wide footprint (hundreds of
// thousands of columns) can drift a few parts in a thousand above the exact
// sum; such a white pixel would give 256, and it is kept at 255 instead of
// wrapping to 0.
//
// s x area + 0.5 is at least 1/2 (no sum, weight or area is negative) and
// below 2^11: a float running sum of n terms exceeds the exact sum at most
// by the factor (1 + 2^-24)^n < e^2 for the n < 2^25 terms of a footprint,
// so the scaled mean stays below 8 x 255. TruncToInt32Small applies, and
// clamping its integer to 0..255 gives the byte that comparing the double
// with 0 and 255 would.
static inline uint8_t SuperOutputByte(double s, double area) {
  const int32_t v = TruncToInt32Small(s * area + 0.5);
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Pixels m..dstWidth-1 of a halving in both directions, one at a time: the
// rounded mean (s + 2) >> 2 of each channel's four samples, from the source
// rows r0 and r1. The classes' vector halvings end with it.
static inline void SuperHalvePixelsScalar(const uint8_t* r0, const uint8_t* r1, uint8_t* out,
                                          int32_t m, int32_t dstWidth) {
  for (; m < dstWidth; ++m) {
    const uint8_t* p0 = r0 + 6 * static_cast<intptr_t>(m);
    const uint8_t* p1 = r1 + 6 * static_cast<intptr_t>(m);
    for (int32_t ch = 0; ch < 3; ++ch) {
      const uint32_t sum = static_cast<uint32_t>(p0[ch]) + p0[ch + 3] + p1[ch] + p1[ch + 3];
      out[3 * m + ch] = static_cast<uint8_t>((sum + 2) >> 2);
    }
  }
}

}  // namespace tzm

#endif  // TZM_RESIZE_SUPER_SCALAR_OPS_H
