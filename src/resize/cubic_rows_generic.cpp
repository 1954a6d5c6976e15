// Cubic rows, generic class (run by the MMX class too): the double-precision
// passes of cubic_double.h, truncated result.
#include "resize/cubic_double.h"
#include "resize/cubic_rows_driver.h"

namespace tzm {
namespace generic {

void CubicHorizontalPass(const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets,
                         const float* xWeights, float* out) {
  CubicHorizontalDouble(srcRow, dstWidth, colOffsets, xWeights, out);
}

void CubicVerticalPass(uint8_t* dstRow, int32_t sampleCount, float t, const float* row0,
                       const float* row1, const float* row2, const float* row3) {
  CubicVerticalDouble(dstRow, sampleCount, t, row0, row1, row2, row3);
}

void ResizeCubicRows(const CubicRowsArgs& a) {
  const int32_t sampleCount = 3 * a.dstWidth;
  // The rows that share the four buffered rows (an enlargement) form the
  // taps once.
  DriveCubicRowRuns(a, CubicHorizontalPass, CubicVerticalPass,
                    [&](int32_t first, int32_t count, const float* r0, const float* r1,
                        const float* r2, const float* r3) {
                      uint8_t* const rows = a.dst + static_cast<intptr_t>(first) * a.dstStep;
                      if (count == 1) {
                        CubicVerticalPass(rows, sampleCount, a.yWeights[first], r0, r1, r2, r3);
                      } else {
                        CubicVerticalRunDouble(rows, a.dstStep, a.yWeights + first, count,
                                               sampleCount, r0, r1, r2, r3);
                      }
                    });
}

}  // namespace generic
}  // namespace tzm
