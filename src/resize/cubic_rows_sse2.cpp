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

}  // namespace

// The vector part takes four pixels per step with all three channels at
// once: each pixel's twelve tap bytes are loaded whole, transposed so that
// every lane holds one pixel, widened to floats, filtered per channel with the
// same operations as the shared single-precision part, and interleaved back
// into pixel order for three aligned stores. The remainder is the shared
// scalar one.
void CubicHorizontalPass(const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets,
                         const float* xWeights, float* out) {
  const int32_t m = dstWidth - dstWidth % 4;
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

    cubic_single::CubicHorizontalFour(f, xWeights, x, out);
  }
  cubic_single::CubicHorizontalRemainder(srcRow, m, dstWidth, colOffsets, xWeights, out);
}

namespace {

// Samples i.. of one row after the blocks: four at a time, then the shared
// scalar remainder.
void VerticalTail(uint8_t* dstRow, int32_t i, int32_t sampleCount, float t,
                  const cubic_single::VerticalCoefficients& k, const float* row0,
                  const float* row1, const float* row2, const float* row3) {
  const int32_t m = sampleCount - sampleCount % 4;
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

}  // namespace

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
  VerticalTail(dstRow, i, sampleCount, t, k, row0, row1, row2, row3);
}

namespace {

// kCount destination rows from the same four buffered rows: each eight
// samples' first row and differences are formed once for all of them, and
// each row then combines them with its own coefficients, the operations of
// CubicVerticalPass in the same order, so each byte is the one it gives. The
// rows must not overlap (each is written block by block in turn).
template <int32_t kCount>
void VerticalRun(uint8_t* const* dstRows, const float* ts, int32_t sampleCount, const float* row0,
                 const float* row1, const float* row2, const float* row3) {
  cubic_single::VerticalCoefficients k[kCount];
  for (int32_t r = 0; r < kCount; ++r) k[r] = cubic_single::CubicVerticalVectorCoefficients(ts[r]);
  const int32_t m = sampleCount - sampleCount % 4;
  int32_t i = 0;
  for (; i + 8 <= m; i += 8) {
    const cubic_single::VerticalDifferences a =
        cubic_single::CubicVerticalVectorDifferences(row0 + i, row1 + i, row2 + i, row3 + i);
    const cubic_single::VerticalDifferences b = cubic_single::CubicVerticalVectorDifferences(
        row0 + i + 4, row1 + i + 4, row2 + i + 4, row3 + i + 4);
    for (int32_t r = 0; r < kCount; ++r) {
      const __m128i w = _mm_packs_epi32(_mm_cvtps_epi32(cubic_single::CubicVerticalVectorCombine(k[r], a)),
                                        _mm_cvtps_epi32(cubic_single::CubicVerticalVectorCombine(k[r], b)));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dstRows[r] + i), _mm_packus_epi16(w, w));
    }
  }
  for (int32_t r = 0; r < kCount; ++r) {
    VerticalTail(dstRows[r], i, sampleCount, ts[r], k[r], row0, row1, row2, row3);
  }
}

// Rows in groups of one to four.
constexpr CubicVerticalRowsFn kVerticalRows =
    CubicVerticalGroup<CubicVerticalPass, VerticalRun<2>, VerticalRun<3>, VerticalRun<4>>;

}  // namespace

void ResizeCubicRows(const CubicRowsArgs& a) {
  DriveCubicRowGroups<kVerticalRows>(a, &CubicHorizontalPass, &CubicVerticalPass);
}

}  // namespace sse2
}  // namespace tzm
