// The parts of the colour conversion that every class's kernel file shares:
// the whole-picture driver around a class's row-pair core, the generic pixel
// arithmetic used for the odd last column and row, and the scalar row-pair
// core of the generic class.
//
// Everything here has internal linkage, so each class's translation unit gets
// its own copy compiled with that class's instruction-set flags.
#ifndef TZM_COLOR_YUV420_DRIVER_H
#define TZM_COLOR_YUV420_DRIVER_H

#include <stdint.h>

#include "color/clamp_table.h"
#include "color/yuv420.h"
#include "dispatch/types.h"

namespace tzm {

// Unsigned 16.16 coefficients of the generic arithmetic.
constexpr int32_t kYuvVToR = 74711;   // 1.13999939
constexpr int32_t kYuvVToG = 38076;   // 0.58099365, subtracted
constexpr int32_t kYuvUToG = 25821;   // 0.39399719, subtracted
constexpr int32_t kYuvUToB = 133169;  // 2.03199768

static inline uint8_t Yuv420Saturate(int32_t v) {
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One pixel with the generic arithmetic: the chroma term is rounded toward
// minus infinity, no rounding constant.
static inline void Yuv420PixelGeneric(int32_t y, int32_t u, int32_t v, uint8_t* out) {
  const int32_t du = u - 128;
  const int32_t dv = v - 128;
  const int32_t luma = y * 65536;
  out[0] = Yuv420Saturate((luma + kYuvVToR * dv) >> 16);
  out[1] = Yuv420Saturate((luma - kYuvVToG * dv - kYuvUToG * du) >> 16);
  out[2] = Yuv420Saturate((luma + kYuvUToB * du) >> 16);
}

// The scalar row-pair core: two luma rows sharing one chroma row, each
// chroma pair's terms formed once for its four pixels, saturation through the
// clamp table. The index is pointer-sized: the byte offsets reach 6 x pairs.
static inline void Yuv420RowPairScalar(const uint8_t* yRow0, const uint8_t* yRow1,
                                       const uint8_t* uRow, const uint8_t* vRow,
                                       uint8_t* dstRow0, uint8_t* dstRow1, int32_t pairs) {
  for (intptr_t i = 0; i < pairs; ++i) {
    const int32_t du = uRow[i] - 128;
    const int32_t dv = vRow[i] - 128;
    const int32_t termR = kYuvVToR * dv;
    const int32_t termG = -kYuvVToG * dv - kYuvUToG * du;
    const int32_t termB = kYuvUToB * du;
    const int32_t luma[4] = {yRow0[2 * i], yRow0[2 * i + 1], yRow1[2 * i], yRow1[2 * i + 1]};
    uint8_t* const out[4] = {dstRow0 + 6 * i, dstRow0 + 6 * i + 3, dstRow1 + 6 * i,
                             dstRow1 + 6 * i + 3};
    for (int32_t p = 0; p < 4; ++p) {
      const int32_t y = luma[p] * 65536;
      out[p][0] = ClampTableAt((y + termR) >> 16);
      out[p][1] = ClampTableAt((y + termG) >> 16);
      out[p][2] = ClampTableAt((y + termB) >> 16);
    }
  }
}

// Runs between the row pairs and the driver's own scalar steps (store fence,
// end of the MMX state); null when a class needs nothing there.
using Yuv420AfterRowPairsFn = void (*)();

// The whole picture: row pairs through `core`, then the odd last column top
// to bottom, then the odd last row left to right, both with the generic
// arithmetic. Every row and column offset is formed pointer-sized.
static inline void Yuv420ToRgbPlanesWith(Yuv420RowPairFn core, Yuv420AfterRowPairsFn after,
                                         const uint8_t* yPlane, const uint8_t* uPlane,
                                         const uint8_t* vPlane, uint8_t* dst, int32_t width,
                                         int32_t height, intptr_t yStep, intptr_t uStep,
                                         intptr_t vStep, intptr_t dstStep) {
  const int32_t pairs = width / 2;
  const int32_t rowPairs = height / 2;
  for (int32_t j = 0; j < rowPairs; ++j) {
    const uint8_t* yRow0 = yPlane + static_cast<intptr_t>(2 * j) * yStep;
    uint8_t* dstRow0 = dst + static_cast<intptr_t>(2 * j) * dstStep;
    core(yRow0, yRow0 + yStep, uPlane + static_cast<intptr_t>(j) * uStep,
         vPlane + static_cast<intptr_t>(j) * vStep, dstRow0, dstRow0 + dstStep, pairs);
  }
  if (after != nullptr) after();
  if ((width & 1) != 0) {
    const intptr_t c = width - 1;
    for (int32_t j = 0; j < rowPairs; ++j) {
      const int32_t u = uPlane[static_cast<intptr_t>(j) * uStep + pairs];
      const int32_t v = vPlane[static_cast<intptr_t>(j) * vStep + pairs];
      for (int32_t r = 2 * j; r <= 2 * j + 1; ++r) {
        Yuv420PixelGeneric(yPlane[static_cast<intptr_t>(r) * yStep + c], u, v,
                           dst + static_cast<intptr_t>(r) * dstStep + 3 * c);
      }
    }
  }
  if ((height & 1) != 0) {
    const int32_t r = height - 1;
    const uint8_t* yRow = yPlane + static_cast<intptr_t>(r) * yStep;
    const uint8_t* uRow = uPlane + static_cast<intptr_t>(rowPairs) * uStep;
    const uint8_t* vRow = vPlane + static_cast<intptr_t>(rowPairs) * vStep;
    uint8_t* dstRow = dst + static_cast<intptr_t>(r) * dstStep;
    for (intptr_t i = 0; i < pairs; ++i) {
      Yuv420PixelGeneric(yRow[2 * i], uRow[i], vRow[i], dstRow + 6 * i);
      Yuv420PixelGeneric(yRow[2 * i + 1], uRow[i], vRow[i], dstRow + 6 * i + 3);
    }
    if ((width & 1) != 0) {
      const intptr_t c = width - 1;
      Yuv420PixelGeneric(yRow[c], uRow[pairs], vRow[pairs], dstRow + 3 * c);
    }
  }
}

}  // namespace tzm

#endif  // TZM_COLOR_YUV420_DRIVER_H
