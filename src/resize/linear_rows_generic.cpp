// Linear rows, generic class: Q14 weights, rounding to nearest (halves up) in
// both passes. The vector classes truncate instead (linear_rows_mmx.cpp).
#include "resize/linear_rows_driver.h"

namespace tzm {
namespace generic {

void LinearHorizontalPass(const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets,
                          const uint16_t* xWeights, uint16_t* out) {
  for (int32_t x = 0; x < dstWidth; ++x) {
    const uint8_t* left = srcRow + colOffsets[x];
    const uint8_t* right = left + kResizeChannels;
    const int32_t w0 = xWeights[2 * static_cast<intptr_t>(x)];
    const int32_t w1 = xWeights[2 * static_cast<intptr_t>(x) + 1];
    uint16_t* o = out + 3 * static_cast<intptr_t>(x);
    for (int32_t c = 0; c < 3; ++c) {
      // Q14 x 8-bit is Q14; >> 8 leaves six fractional bits, + 2^7 rounds.
      o[c] = static_cast<uint16_t>((left[c] * w0 + right[c] * w1 + 128) >> 8);
    }
  }
}

void LinearVerticalPass(uint8_t* dstRow, int32_t sampleCount, int32_t weight,
                        const uint16_t* upper, const uint16_t* lower) {
  const int32_t upperWeight = kQ14One - weight;
  for (int32_t k = 0; k < sampleCount; ++k) {
    // Q6 x Q14 is Q20; + 2^19 rounds, >> 20 gives the byte (0..255).
    dstRow[k] = static_cast<uint8_t>((upper[k] * upperWeight + lower[k] * weight + 524288) >> 20);
  }
}

void ResizeLinearRows(const LinearRowsArgs& a) {
  const int32_t dstWidth = a.dstWidth;
  const ResizeOffset* const colOffsets = a.colOffsets;
  const uint16_t* const xWeights = a.xWeights;
  const int32_t sampleCount = 3 * dstWidth;
  DriveLinearRows(
      a,
      [=](const uint8_t* srcRow, uint16_t* out) {
        LinearHorizontalPass(srcRow, dstWidth, colOffsets, xWeights, out);
      },
      [=](uint8_t* dstRow, int32_t weight, const uint16_t* upper, const uint16_t* lower) {
        LinearVerticalPass(dstRow, sampleCount, weight, upper, lower);
      });
}

}  // namespace generic
}  // namespace tzm
