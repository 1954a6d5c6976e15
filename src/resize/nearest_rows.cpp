// Nearest-neighbour rows: every destination pixel is a copy of the source
// pixel its two table offsets name. The same code serves every class.
#include "resize/resize.h"

namespace tzm {

void ResizeNearestRows(const uint8_t* srcRoiOrigin, uint8_t* dst, int32_t dstStep,
                       int32_t dstWidth, int32_t dstHeight, const ResizeOffset* rowOffsets,
                       const ResizeOffset* colOffsets, int32_t nChannels) {
  for (int32_t i = 0; i < dstHeight; ++i) {
    const uint8_t* srcRow = srcRoiOrigin + rowOffsets[i];
    uint8_t* out = dst + static_cast<intptr_t>(i) * dstStep;
    for (int32_t k = 0; k < dstWidth; ++k) {
      const uint8_t* p = srcRow + colOffsets[k];
      out[0] = p[0];
      out[1] = p[1];
      out[2] = p[2];
      out += nChannels;
    }
  }
}

}  // namespace tzm
