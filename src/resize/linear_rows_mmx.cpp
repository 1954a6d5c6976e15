// Linear resize rows, MMX class (also run by the SSE class, see
// resize_classes.cpp): truncating Q14 passes with 16-bit pair multiply-adds;
// linear_rows_sse2.cpp is the same arithmetic in 128-bit registers.
//
// All operands are below 2^15 (weights at most 16384, intermediate samples at
// most 255 x 64), so the signed multiply-add equals the unsigned arithmetic.
// The pixel distance is always three bytes (three interleaved channels).
#include <mmintrin.h>
#include <string.h>

#include "resize/linear_rows_driver.h"
#include "resize/resize.h"

namespace tzm {
namespace mmx {

namespace {

inline __m64 Load32(const void* p) {
  int32_t v;
  memcpy(&v, p, 4);
  return _mm_cvtsi32_si64(v);
}

inline __m64 Load64(const void* p) {
  __m64 v;
  memcpy(&v, p, 8);
  return v;
}

inline void Store64(void* p, __m64 v) { memcpy(p, &v, 8); }

// A pair of 16-bit values (first in the low half) replicated into both
// 32-bit lanes.
inline __m64 ReplicatePair(uint32_t pair) {
  const __m64 p = _mm_cvtsi32_si64(static_cast<int32_t>(pair));
  return _mm_unpacklo_pi32(p, p);
}

// The three sums of one pixel, (pairs . (w0, w1)) >> 8, as 16-bit samples in
// lanes 0..2 (lane 3 unused). `bytePairs` holds l0 r0 l1 r1 l2 r2 in its low
// six bytes.
inline __m64 FilterPixel(__m64 bytePairs, __m64 weights) {
  const __m64 zero = _mm_setzero_si64();
  const __m64 sum01 = _mm_srai_pi32(_mm_madd_pi16(_mm_unpacklo_pi8(bytePairs, zero), weights), 8);
  const __m64 sum2 = _mm_srai_pi32(_mm_madd_pi16(_mm_unpackhi_pi8(bytePairs, zero), weights), 8);
  return _mm_packs_pi32(sum01, sum2);
}

// The byte pairs of the pixel pair at p from the seven bytes p[0..6]: the
// left pixel with the first byte of the right one, interleaved with the right
// pixel and the byte behind it.
inline __m64 WideBytePairs(const uint8_t* p) {
  return _mm_unpacklo_pi8(Load32(p), Load32(p + 3));
}

// The same from exactly the six bytes of the pair: the bytes interleaved
// with themselves moved down by one pixel.
inline __m64 ExactBytePairs(const uint8_t* p) {
  uint16_t last;
  memcpy(&last, p + 4, 2);
  const __m64 pixels = _mm_unpacklo_pi32(Load32(p), _mm_cvtsi32_si64(last));
  return _mm_unpacklo_pi8(pixels, _mm_srli_si64(pixels, 24));
}

// Pixels 0 .. wide - 1 must have their pair at an offset below the greatest
// one (their seven-byte reads stay inside the row) and lie before the last
// pixel: each of them is stored as four samples, the fourth of which the
// next pixel overwrites.
void HorizontalPass(const uint8_t* srcRow, int32_t dstWidth, int32_t wide,
                    const ResizeOffset* colOffsets, const uint16_t* xWeights, uint16_t* out) {
  int32_t x = 0;
  const __m64 zero = _mm_setzero_si64();
  for (; x + 2 <= wide; x += 2) {
    // The weight pairs (w0, w1) of both columns, a's in the low half, and
    // each of them replicated.
    const uint16_t* weights = xWeights + 2 * static_cast<intptr_t>(x);
    const __m64 w = Load64(weights);
    const __m64 wa = Load32(weights);
    const __m64 wb = Load32(weights + 2);
    const __m64 a = WideBytePairs(srcRow + colOffsets[x]);
    const __m64 b = WideBytePairs(srcRow + colOffsets[x + 1]);
    // Channels 0 and 1 of each pixel with its own weights; channel 2 of both
    // pixels together, with both pairs of weights as loaded.
    const __m64 a01 =
        _mm_srai_pi32(_mm_madd_pi16(_mm_unpacklo_pi8(a, zero), _mm_unpacklo_pi32(wa, wa)), 8);
    const __m64 b01 =
        _mm_srai_pi32(_mm_madd_pi16(_mm_unpacklo_pi8(b, zero), _mm_unpacklo_pi32(wb, wb)), 8);
    const __m64 pairs2 = _mm_unpacklo_pi16(_mm_srli_si64(a, 32), _mm_srli_si64(b, 32));
    const __m64 ab2 = _mm_srai_pi32(_mm_madd_pi16(_mm_unpacklo_pi8(pairs2, zero), w), 8);
    // a0 a1 a2 b2, then b0 b1 b2 0 three samples further: the second store
    // replaces the first one's fourth sample.
    uint16_t* o = out + 3 * static_cast<intptr_t>(x);
    Store64(o, _mm_packs_pi32(a01, ab2));
    Store64(o + 3, _mm_packs_pi32(b01, _mm_srli_si64(ab2, 32)));
  }
  for (; x < wide; ++x) {
    uint32_t weightPair;
    memcpy(&weightPair, xWeights + 2 * static_cast<intptr_t>(x), 4);
    Store64(out + 3 * static_cast<intptr_t>(x),
            FilterPixel(WideBytePairs(srcRow + colOffsets[x]), ReplicatePair(weightPair)));
  }
  // The remaining pixels read exactly their pair and write exactly their
  // three samples.
  for (; x < dstWidth; ++x) {
    uint32_t weightPair;
    memcpy(&weightPair, xWeights + 2 * static_cast<intptr_t>(x), 4);
    const __m64 samples =
        FilterPixel(ExactBytePairs(srcRow + colOffsets[x]), ReplicatePair(weightPair));
    uint16_t* o = out + 3 * static_cast<intptr_t>(x);
    const uint32_t c01 = static_cast<uint32_t>(_mm_cvtsi64_si32(samples));
    const uint16_t c2 = static_cast<uint16_t>(_mm_cvtsi64_si32(_mm_srli_si64(samples, 32)));
    memcpy(o, &c01, 4);
    memcpy(o + 2, &c2, 2);
  }
  _mm_empty();
}

// (U (16384 - w) + L w) >> 20 for w < 16384, as (U + mulhi(2 (L - U), 2 w)) >> 6
// (why these agree: LinearVerticalTruncatedTail).
inline __m64 Blend(__m64 u, __m64 l, __m64 twoWeights) {
  const __m64 d = _mm_sub_pi16(l, u);
  return _mm_srli_pi16(_mm_add_pi16(u, _mm_mulhi_pi16(_mm_add_pi16(d, d), twoWeights)), 6);
}

}  // namespace

void LinearHorizontalPass(const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets,
                          const uint16_t* xWeights, uint16_t* out) {
  HorizontalPass(srcRow, dstWidth, ResizeWideColumns(colOffsets, dstWidth), colOffsets, xWeights,
                 out);
}

void LinearVerticalPass(uint8_t* dstRow, int32_t sampleCount, int32_t weight, const uint16_t* upper,
                        const uint16_t* lower) {
  int32_t k = 0;
  if (weight == kQ14One) {
    // The whole weight on the lower row: L >> 6.
    for (; k + 8 <= sampleCount; k += 8) {
      const __m64 v0 = _mm_srli_pi16(Load64(lower + k), 6);
      const __m64 v1 = _mm_srli_pi16(Load64(lower + k + 4), 6);
      Store64(dstRow + k, _mm_packs_pu16(v0, v1));
    }
  } else {
    const __m64 w2 = _mm_set1_pi16(static_cast<int16_t>(2 * weight));
    for (; k + 8 <= sampleCount; k += 8) {
      const __m64 v0 = Blend(Load64(upper + k), Load64(lower + k), w2);
      const __m64 v1 = Blend(Load64(upper + k + 4), Load64(lower + k + 4), w2);
      Store64(dstRow + k, _mm_packs_pu16(v0, v1));
    }
    if (k + 4 <= sampleCount) {
      const __m64 v = Blend(Load64(upper + k), Load64(lower + k), w2);
      const int32_t bytes = _mm_cvtsi64_si32(_mm_packs_pu16(v, v));
      memcpy(dstRow + k, &bytes, 4);
      k += 4;
    }
  }
  _mm_empty();
  // The last few samples one at a time, with the 32-bit sums themselves.
  LinearVerticalTruncatedTail(dstRow, k, sampleCount, weight, upper, lower);
}

void ResizeLinearRows(const LinearRowsArgs& a) {
  const int32_t dstWidth = a.dstWidth;
  const ResizeOffset* const colOffsets = a.colOffsets;
  const uint16_t* const xWeights = a.xWeights;
  const int32_t wide = ResizeWideColumns(colOffsets, dstWidth);
  const int32_t sampleCount = 3 * dstWidth;
  DriveLinearRows(
      a,
      [=](const uint8_t* srcRow, uint16_t* out) {
        HorizontalPass(srcRow, dstWidth, wide, colOffsets, xWeights, out);
      },
      [=](uint8_t* dstRow, int32_t weight, const uint16_t* upper, const uint16_t* lower) {
        LinearVerticalPass(dstRow, sampleCount, weight, upper, lower);
      });
}

}  // namespace mmx
}  // namespace tzm
