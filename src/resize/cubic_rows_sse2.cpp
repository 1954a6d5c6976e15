// Cubic resize rows, SSE2 class: the single-precision passes of the SSE class
// (shared code), converted to bytes in 128-bit integer registers. Bit for bit
// the same results as the SSE class.
#include <emmintrin.h>
#include <string.h>

#include "resize/cubic_rows_driver.h"
#include "resize/cubic_rows_single.h"
#include "resize/resize.h"

namespace tzm {
namespace sse2 {

void CubicHorizontalPass(const uint8_t* srcRow, int32_t dstWidth, int32_t /*nChannels*/,
                         const ResizeOffset* colOffsets, const float* xWeights, float* out) {
  cubic_single::CubicHorizontalSingle(srcRow, dstWidth, colOffsets, xWeights, out);
}

void CubicVerticalPass(uint8_t* dstRow, int32_t sampleCount, float t, const float* row0,
                       const float* row1, const float* row2, const float* row3) {
  const int32_t m = sampleCount - sampleCount % 4;
  const cubic_single::VerticalCoefficients k = cubic_single::CubicVerticalVectorCoefficients(t);
  for (int32_t i = 0; i < m; i += 4) {
    const __m128 sum =
        cubic_single::CubicVerticalVectorSum(k, row0 + i, row1 + i, row2 + i, row3 + i);
    // Round to nearest even into 32 bits, narrow with signed 16-bit and then
    // unsigned 8-bit saturation: a clamp to 0..255.
    const __m128i words = _mm_packs_epi32(_mm_cvtps_epi32(sum), _mm_setzero_si128());
    const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    memcpy(dstRow + i, &bytes, 4);
  }
  cubic_single::CubicVerticalRemainder(dstRow, m, sampleCount, t, row0, row1, row2, row3);
}

void ResizeCubicRows(const uint8_t* srcRoiOrigin, uint8_t* dst, int32_t srcStep, int32_t dstStep,
                     int32_t dstWidth, int32_t dstHeight, const ResizeOffset* rowOffsets,
                     const ResizeOffset* colOffsets, const float* yWeights, const float* xWeights,
                     float* bufA, float* bufB, float* bufC, float* bufD, int32_t nChannels,
                     int32_t /*layout*/) {
  DriveCubicRows(&CubicHorizontalPass, &CubicVerticalPass, srcRoiOrigin, dst, srcStep, dstStep,
                 dstWidth, dstHeight, rowOffsets, colOffsets, yWeights, xWeights, bufA, bufB, bufC,
                 bufD, nChannels);
}

}  // namespace sse2
}  // namespace tzm
