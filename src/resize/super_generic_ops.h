// The generic class's super-sampling operations: the scalar row arithmetic
// of super_scalar_ops.h and one double running sum per channel, rounded to
// float once per pixel. The MMX class and the generic class's vector
// schedules build on them (the same bytes).
//
// In an unnamed namespace: each class file gets its own copy, built with its
// own flags.
#ifndef TZM_RESIZE_SUPER_GENERIC_OPS_H
#define TZM_RESIZE_SUPER_GENERIC_OPS_H

#include <stdint.h>

#include "resize/super_rows_driver.h"
#include "resize/super_scalar_ops.h"
#include "resize/super_schedule.h"

namespace tzm {
namespace {

// The running sums of one pixel: one double per channel.
struct SuperDoubleSum {
  double s[3];
};

struct SuperGenericOps : SuperOpsBase<SuperGenericOps, SuperDoubleSum> {
  static void AddRowsU32(uint32_t* acc, const uint8_t* row, intptr_t step, int32_t count,
                         int32_t samples) {
    SuperAddRowsU32Scalar(acc, row, step, count, samples);
  }
  static void AddRowsF32(float* acc, const uint8_t* row, intptr_t step, int32_t count,
                         int32_t samples) {
    SuperAddRowsF32Scalar(acc, row, step, count, samples);
  }
  static void AddRowWeightedF32(float* acc, const uint8_t* row, double weight, int32_t samples) {
    SuperAddRowWeightedF32Scalar(acc, row, weight, samples);
  }

  static void SumZero(PixelSum& sum) { sum.s[0] = sum.s[1] = sum.s[2] = 0.0; }
  static void SumAddColumn(PixelSum& sum, const float* column) {
    for (int32_t ch = 0; ch < 3; ++ch) sum.s[ch] = sum.s[ch] + static_cast<double>(column[ch]);
  }
  static void SumAddColumnWeighted(PixelSum& sum, const float* column, double weight) {
    for (int32_t ch = 0; ch < 3; ++ch) {
      const double product = static_cast<double>(column[ch]) * weight;
      sum.s[ch] = sum.s[ch] + product;
    }
  }
  static void SumStore(const PixelSum& sum, float* out) {
    for (int32_t ch = 0; ch < 3; ++ch) out[ch] = static_cast<float>(sum.s[ch]);
  }
  static void HorizontalFractional(const SuperCall& c, const float* acc, uint8_t* dstRow,
                                   int32_t dstWidth, const SuperColumnStep* steps);
};
static_assert(SuperOpsComplete<SuperGenericOps>(), "incomplete super-sampling operations");

// Adds column `col` of the accumulated row times `weight` to three running
// sums held by the caller in locals (SumAddColumnWeighted's arithmetic).
inline void SuperGenericAddWeightedColumn(const float* acc, int32_t col, double weight,
                                          double& s0, double& s1, double& s2) {
  const float* const column = acc + 3 * static_cast<intptr_t>(col);
  s0 = s0 + static_cast<double>(column[0]) * weight;
  s1 = s1 + static_cast<double>(column[1]) * weight;
  s2 = s2 + static_cast<double>(column[2]) * weight;
}

// Modes 2 and 3 with the schedule: a pixel whose columns all lie inside the
// accumulated width is summed in local doubles, which stay in registers,
// with the same operations in the same order as SuperFractionalPixel (the
// leading column times its weight, the whole columns, the trailing column
// times its weight, each added to the running sum begun at 0.0), so the same
// bytes; any other pixel goes through SuperFractionalPixel.
inline void SuperGenericOps::HorizontalFractional(const SuperCall& c, const float* acc,
                                                  uint8_t* dstRow, int32_t dstWidth,
                                                  const SuperColumnStep* steps) {
  const auto insidePixel = [&c, acc](const SuperColumnStep& st, uint8_t* pixel, int32_t) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0;
    if (st.lead >= 0) SuperGenericAddWeightedColumn(acc, st.lead, st.leadWeight, s0, s1, s2);
    const float* col = acc + 3 * static_cast<intptr_t>(st.first);
    for (int32_t q = 0; q < st.count; ++q, col += 3) {
      s0 = s0 + static_cast<double>(col[0]);
      s1 = s1 + static_cast<double>(col[1]);
      s2 = s2 + static_cast<double>(col[2]);
    }
    if (st.trail >= 0) SuperGenericAddWeightedColumn(acc, st.trail, st.trailWeight, s0, s1, s2);
    const float f0 = static_cast<float>(s0), f1 = static_cast<float>(s1),
                f2 = static_cast<float>(s2);
    pixel[0] = SuperOutputByte(static_cast<double>(f0), c.area);
    pixel[1] = SuperOutputByte(static_cast<double>(f1), c.area);
    pixel[2] = SuperOutputByte(static_cast<double>(f2), c.area);
  };
  SuperHorizontalFractionalInside<SuperGenericOps>(c, acc, dstRow, dstWidth, steps, insidePixel);
}

}  // namespace
}  // namespace tzm

#endif  // TZM_RESIZE_SUPER_GENERIC_OPS_H
