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

namespace {

// The twelve bytes of one pixel's four taps (s[o - 3] to s[o + 8]) in bytes
// 0..11, zero above; reads exactly those twelve bytes.
static inline __m128i LoadTaps(const uint8_t* tapMinus1) {
  int32_t tail;
  memcpy(&tail, tapMinus1 + 8, 4);
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tapMinus1)),
                            _mm_cvtsi32_si128(tail));
}

// Bytes 4k..4k+3 of four pixels (one pixel per lane, after the transposition)
// as four float vectors.
static inline void WidenToFloats(__m128i bytes, __m128* f) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
  const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
  f[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero));
  f[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero));
  f[2] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero));
  f[3] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero));
}

// One channel of the vector part: the shared single-precision formula.
static inline __m128 CubicLane(__m128 c1, __m128 c2, __m128 c3, __m128 p0, __m128 p1, __m128 p2,
                               __m128 p3) {
  const __m128 d1 = _mm_sub_ps(p1, p0);
  const __m128 d2 = _mm_sub_ps(_mm_sub_ps(p2, p1), d1);
  const __m128 d3 = _mm_add_ps(_mm_sub_ps(_mm_sub_ps(p3, p2), p2), _mm_sub_ps(p1, d2));
  return _mm_add_ps(_mm_add_ps(p0, _mm_mul_ps(c1, d1)),
                    _mm_add_ps(_mm_mul_ps(c2, d2), _mm_mul_ps(c3, d3)));
}

}  // namespace

// The vector part takes four pixels per step with all three channels at
// once: each pixel's twelve tap bytes are loaded whole, transposed so that
// every lane holds one pixel, widened to floats, filtered per channel with the
// same operations as the shared single-precision part, and interleaved back
// into pixel order for three aligned stores. The remainder is the shared
// scalar one.
void CubicHorizontalPass(const uint8_t* srcRow, int32_t dstWidth, int32_t /*nChannels*/,
                         const ResizeOffset* colOffsets, const float* xWeights, float* out) {
  const int32_t m = dstWidth - dstWidth % 4;
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 thirdDown = _mm_set1_ps(cubic_single::kThirdDown);
  const uint8_t* base = srcRow - 3;
  for (int32_t x = 0; x < m; x += 4) {
    const __m128i x0 = LoadTaps(base + colOffsets[x]);
    const __m128i x1 = LoadTaps(base + colOffsets[x + 1]);
    const __m128i x2 = LoadTaps(base + colOffsets[x + 2]);
    const __m128i x3 = LoadTaps(base + colOffsets[x + 3]);
    const __m128i a01 = _mm_unpacklo_epi8(x0, x1);
    const __m128i b01 = _mm_unpackhi_epi8(x0, x1);
    const __m128i a23 = _mm_unpacklo_epi8(x2, x3);
    const __m128i b23 = _mm_unpackhi_epi8(x2, x3);
    // f[3 tap + c]: tap byte of channel c, pixels x..x+3 in lanes 0..3.
    __m128 f[12];
    WidenToFloats(_mm_unpacklo_epi16(a01, a23), f);
    WidenToFloats(_mm_unpackhi_epi16(a01, a23), f + 4);
    WidenToFloats(_mm_unpacklo_epi16(b01, b23), f + 8);

    // xWeights is 32-byte aligned scratch and x a multiple of four.
    const __m128 t = _mm_load_ps(xWeights + x);
    const __m128 c1 = _mm_add_ps(t, one);
    const __m128 c2 = _mm_mul_ps(_mm_mul_ps(t, half), c1);
    const __m128 c3 = _mm_mul_ps(_mm_sub_ps(t, one), _mm_mul_ps(c2, thirdDown));

    const __m128 v0 = CubicLane(c1, c2, c3, f[0], f[3], f[6], f[9]);
    const __m128 v1 = CubicLane(c1, c2, c3, f[1], f[4], f[7], f[10]);
    const __m128 v2 = CubicLane(c1, c2, c3, f[2], f[5], f[8], f[11]);

    // (v0, v1, v2) per pixel into x0c0 x0c1 x0c2 x1c0 | x1c1 x1c2 x2c0 x2c1 |
    // x2c2 x3c0 x3c1 x3c2.
    const __m128 t0 = _mm_unpacklo_ps(v0, v1);                        // a0 b0 a1 b1
    const __m128 t1 = _mm_unpackhi_ps(v0, v1);                        // a2 b2 a3 b3
    const __m128 u = _mm_shuffle_ps(v2, t0, _MM_SHUFFLE(2, 2, 0, 0));  // c0 c0 a1 a1
    const __m128 v = _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(1, 1, 1, 1));  // b1 b1 c1 c1
    const __m128 w = _mm_shuffle_ps(v2, t1, _MM_SHUFFLE(3, 2, 3, 2));  // c2 c3 a3 b3
    float* o = out + 3 * static_cast<intptr_t>(x);  // 16-byte aligned
    _mm_store_ps(o, _mm_shuffle_ps(t0, u, _MM_SHUFFLE(2, 0, 1, 0)));
    _mm_store_ps(o + 4, _mm_shuffle_ps(v, t1, _MM_SHUFFLE(1, 0, 2, 0)));
    _mm_store_ps(o + 8, _mm_shuffle_ps(w, w, _MM_SHUFFLE(1, 3, 2, 0)));
  }
  cubic_single::CubicHorizontalRemainder(srcRow, m, dstWidth, colOffsets, xWeights, out);
}

void CubicVerticalPass(uint8_t* dstRow, int32_t sampleCount, float t, const float* row0,
                       const float* row1, const float* row2, const float* row3) {
  const int32_t m = sampleCount - sampleCount % 4;
  const cubic_single::VerticalCoefficients k = cubic_single::CubicVerticalVectorCoefficients(t);
  int32_t i = 0;
  // Sixteen samples per step, one 16-byte store; the saturating packs act
  // lane by lane, as in the four-sample step.
  for (; i + 16 <= m; i += 16) {
    const __m128 s0 =
        cubic_single::CubicVerticalVectorSum(k, row0 + i, row1 + i, row2 + i, row3 + i);
    const __m128 s1 = cubic_single::CubicVerticalVectorSum(k, row0 + i + 4, row1 + i + 4,
                                                           row2 + i + 4, row3 + i + 4);
    const __m128 s2 = cubic_single::CubicVerticalVectorSum(k, row0 + i + 8, row1 + i + 8,
                                                           row2 + i + 8, row3 + i + 8);
    const __m128 s3 = cubic_single::CubicVerticalVectorSum(k, row0 + i + 12, row1 + i + 12,
                                                           row2 + i + 12, row3 + i + 12);
    const __m128i w01 = _mm_packs_epi32(_mm_cvtps_epi32(s0), _mm_cvtps_epi32(s1));
    const __m128i w23 = _mm_packs_epi32(_mm_cvtps_epi32(s2), _mm_cvtps_epi32(s3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + i), _mm_packus_epi16(w01, w23));
  }
  for (; i < m; i += 4) {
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
