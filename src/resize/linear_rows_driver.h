// Row driving of the linear resize, shared by every class: each needed source
// row is filtered horizontally once into one of two row buffers, and each
// destination row blends the upper and lower buffered rows. Roles are
// exchanged by swapping pointers; rows are never copied.
//
// Internal linkage: each class's file gets its own copy, built with its flags.
#ifndef TZM_RESIZE_LINEAR_ROWS_DRIVER_H
#define TZM_RESIZE_LINEAR_ROWS_DRIVER_H

#include "resize/resize.h"

namespace tzm {

using LinearHorizontalPassFn = void (*)(const uint8_t* srcRow, int32_t dstWidth, int32_t nChannels,
                                        const ResizeOffset* colOffsets, const uint16_t* xWeights,
                                        uint16_t* out);
using LinearVerticalPassFn = void (*)(uint8_t* dstRow, int32_t sampleCount, int32_t weight,
                                      const uint16_t* upper, const uint16_t* lower);

static inline void DriveLinearRows(LinearHorizontalPassFn horizontal,
                                   LinearVerticalPassFn vertical, const uint8_t* srcRoiOrigin,
                                   uint8_t* dst, int32_t srcStep, int32_t dstStep,
                                   int32_t dstWidth, int32_t dstHeight,
                                   const ResizeOffset* rowOffsets, const ResizeOffset* colOffsets,
                                   const uint16_t* yWeights, const uint16_t* xWeights,
                                   uint16_t* bufA, uint16_t* bufB, int32_t nChannels) {
  uint16_t* lower = bufB;
  uint16_t* upper = bufA;
  horizontal(srcRoiOrigin, dstWidth, nChannels, colOffsets, xWeights, lower);
  ResizeOffset lastOffset = rowOffsets[0] - 1;
  for (int32_t i = 0; i < dstHeight; ++i) {
    const ResizeOffset v = rowOffsets[i];
    if (v > lastOffset) {
      uint16_t* held = upper;
      upper = lower;
      lower = held;
      horizontal(srcRoiOrigin + v + srcStep, dstWidth, nChannels, colOffsets, xWeights, lower);
      if (v > lastOffset + srcStep) {
        horizontal(srcRoiOrigin + v, dstWidth, nChannels, colOffsets, xWeights, upper);
      }
      lastOffset = v;
    }
    vertical(dst + static_cast<intptr_t>(i) * dstStep, 3 * dstWidth, yWeights[i], upper, lower);
  }
}

}  // namespace tzm

#endif  // TZM_RESIZE_LINEAR_ROWS_DRIVER_H
