// Cubic resize rows, SSE class: single-precision four-lane vector parts with
// scalar remainders (shared with the SSE2 class), converted to bytes with the
// SSE forms that produce 64-bit MMX results.
#include <mmintrin.h>
#include <string.h>
#include <xmmintrin.h>

#include "mmx/m64.h"
#include "resize/cubic_rows_driver.h"
#include "resize/cubic_rows_single.h"
#include "resize/resize.h"

namespace tzm {
namespace sse {

namespace {

// Two bytes of four pixels (the first in bytes 0..3, the second in 4..7) as
// two float vectors.
static inline void PairToFloats(__m64 pair, __m128* f) {
  f[0] = _mm_cvtpu8_ps(pair);
  f[1] = _mm_cvtpu8_ps(_mm_srli_si64(pair, 32));
}

// The twelve tap bytes p[0..11] of one pixel: eight into `lo`, four into the
// low half of `hi`. Both are loaded straight into MMX registers (an 8-byte
// copy may otherwise go through two 32-bit registers and the stack, and a
// 32-bit value moved in with _mm_cvtsi32_si64 through an SSE register).
static inline void TapBytes(const uint8_t* p, __m64* lo, __m64* hi) {
  *lo = *reinterpret_cast<const M64Unaligned*>(p);
  uint16_t t0, t1;
  memcpy(&t0, p + 8, 2);
  memcpy(&t1, p + 10, 2);
  *hi = _mm_insert_pi16(_mm_insert_pi16(_mm_setzero_si64(), t0, 0), t1, 1);
}

// Vector part of pixels 0..m-1, four per step with all three channels: each
// pixel's twelve tap bytes (s[o - 3] to s[o + 8]) are read as one 8-byte and
// one 4-byte load, transposed in MMX registers so that every lane holds one
// pixel, converted to floats and interleaved back into pixel order.
TZM_MMX_OUT_OF_LINE void HorizontalVector(const uint8_t* srcRow, int32_t m,
                                          const ResizeOffset* colOffsets, const float* xWeights,
                                          float* out) {
  const uint8_t* base = srcRow - 3;
  for (int32_t x = 0; x < m; x += 4) {
    __m64 lo[4], hi[4];
    TapBytes(base + colOffsets[x], &lo[0], &hi[0]);
    TapBytes(base + colOffsets[x + 1], &lo[1], &hi[1]);
    TapBytes(base + colOffsets[x + 2], &lo[2], &hi[2]);
    TapBytes(base + colOffsets[x + 3], &lo[3], &hi[3]);
    const __m64 a01 = _mm_unpacklo_pi8(lo[0], lo[1]);  // bytes 0..3 of pixels 0, 1
    const __m64 b01 = _mm_unpackhi_pi8(lo[0], lo[1]);  // bytes 4..7
    const __m64 c01 = _mm_unpacklo_pi8(hi[0], hi[1]);  // bytes 8..11
    const __m64 a23 = _mm_unpacklo_pi8(lo[2], lo[3]);
    const __m64 b23 = _mm_unpackhi_pi8(lo[2], lo[3]);
    const __m64 c23 = _mm_unpacklo_pi8(hi[2], hi[3]);
    // f[3 tap + c]: tap byte of channel c, pixels x..x+3 in lanes 0..3.
    __m128 f[12];
    PairToFloats(_mm_unpacklo_pi16(a01, a23), f);
    PairToFloats(_mm_unpackhi_pi16(a01, a23), f + 2);
    PairToFloats(_mm_unpacklo_pi16(b01, b23), f + 4);
    PairToFloats(_mm_unpackhi_pi16(b01, b23), f + 6);
    PairToFloats(_mm_unpacklo_pi16(c01, c23), f + 8);
    PairToFloats(_mm_unpackhi_pi16(c01, c23), f + 10);

    cubic_single::CubicHorizontalFour(f, xWeights, x, out);
  }
  _mm_empty();  // the remainder may use x87 arithmetic
}

}  // namespace

void CubicHorizontalPass(const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets,
                         const float* xWeights, float* out) {
  const int32_t m = dstWidth - dstWidth % 4;
  if (m > 0) HorizontalVector(srcRow, m, colOffsets, xWeights, out);
  cubic_single::CubicHorizontalRemainder(srcRow, m, dstWidth, colOffsets, xWeights, out);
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
    const __m64 words = _mm_cvtps_pi16(sum);
    const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi64_si32(_mm_packs_pu16(words, words)));
    memcpy(dstRow + i, &bytes, 4);
  }
  // The remainder may use x87 arithmetic: leave the MMX state first.
  _mm_empty();
  cubic_single::CubicVerticalRemainder(dstRow, m, sampleCount, t, row0, row1, row2, row3);
}

void ResizeCubicRows(const CubicRowsArgs& a) {
  DriveCubicRows(a, &CubicHorizontalPass, &CubicVerticalPass);
}

}  // namespace sse
}  // namespace tzm
