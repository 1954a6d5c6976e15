// Colour conversion, generic class: scalar 16.16 arithmetic, saturation by
// the clamp table in the core.
#include "color/yuv420.h"
#include "color/yuv420_driver.h"

namespace tzm {
namespace generic {

void Yuv420ToRgbRowPair(const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow,
                        const uint8_t* vRow, uint8_t* dstRow0, uint8_t* dstRow1, int32_t pairs) {
  Yuv420RowPairScalar(yRow0, yRow1, uRow, vRow, dstRow0, dstRow1, pairs);
}

void Yuv420ToRgbPlanes(const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane,
                       uint8_t* dst, int32_t width, int32_t height, intptr_t yStep,
                       intptr_t uStep, intptr_t vStep, intptr_t dstStep) {
  Yuv420ToRgbPlanesWith(Yuv420ToRgbRowPair, nullptr, yPlane, uPlane, vPlane, dst, width, height,
                        yStep, uStep, vStep, dstStep);
}

}  // namespace generic
}  // namespace tzm
