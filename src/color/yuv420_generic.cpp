// Colour conversion, generic class: scalar 16.16 arithmetic, saturation by
// the clamp table in the core.
#include "color/clamp_table.h"
#include "color/yuv420.h"
#include "color/yuv420_driver.h"
#include "frame/implementations.h"

namespace tzm {
namespace generic {

void Yuv420ToRgbRowPair(const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow,
                        const uint8_t* vRow, uint8_t* dstRow0, uint8_t* dstRow1, int32_t pairs) {
  for (int32_t i = 0; i < pairs; ++i) {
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

void Yuv420ToRgbPlanes(const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane,
                       uint8_t* dst, int32_t width, int32_t height, int32_t yStep, int32_t uStep,
                       int32_t vStep, int32_t dstStep) {
  Yuv420ToRgbPlanesWith(Yuv420ToRgbRowPair, nullptr, yPlane, uPlane, vPlane, dst, width, height,
                        yStep, uStep, vStep, dstStep);
}

Status TZM_CALL Yuv420ToRgb(const uint8_t* const* planes, uint8_t* dst, ImageSize size) {
  return Yuv420ToRgbEntry(Yuv420ToRgbPlanes, planes, dst, size);
}

}  // namespace generic
}  // namespace tzm
