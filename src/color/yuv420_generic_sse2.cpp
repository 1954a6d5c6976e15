// Colour conversion, generic class in SSE2 instructions: eight chroma pairs
// per step in 16-bit lanes (yuv420_generic_x86.h), rows of fewer than eight
// pairs through the scalar core. The same bytes as the scalar schedule.
#include <stdint.h>

#include "color/yuv420.h"
#include "color/yuv420_driver.h"
#include "color/yuv420_generic_x86.h"

namespace tzm {
namespace generic_sse2 {

// The entries realign the stack: a 32-bit caller guarantees only 4 bytes.
__attribute__((force_align_arg_pointer)) void Yuv420ToRgbRowPair(
    const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow, const uint8_t* vRow,
    uint8_t* dstRow0, uint8_t* dstRow1, int32_t pairs) {
  if (pairs < 8) {
    Yuv420RowPairScalar(yRow0, yRow1, uRow, vRow, dstRow0, dstRow1, pairs);
    return;
  }
  GenericRowPair128(yRow0, yRow1, uRow, vRow, dstRow0, dstRow1, 0, pairs);
}

__attribute__((force_align_arg_pointer)) void Yuv420ToRgbPlanes(
    const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane, uint8_t* dst,
    int32_t width, int32_t height, intptr_t yStep, intptr_t uStep, intptr_t vStep,
    intptr_t dstStep) {
  Yuv420ToRgbPlanesWith(Yuv420ToRgbRowPair, nullptr, yPlane, uPlane, vPlane, dst, width, height,
                        yStep, uStep, vStep, dstStep);
}

}  // namespace generic_sse2
}  // namespace tzm
