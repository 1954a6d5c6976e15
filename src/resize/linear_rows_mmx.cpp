// Linear resize rows, MMX class (also used by the SSE class): truncating
// Q14 passes with 16-bit pair multiply-adds.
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

// The two adjacent pixels at p (six bytes) in the low six bytes; the top two
// are zero. Reads exactly six bytes.
inline __m64 LoadPixelPair(const uint8_t* p) {
  uint32_t first;
  uint16_t last;
  memcpy(&first, p, 4);
  memcpy(&last, p + 4, 2);
  return _mm_unpacklo_pi32(_mm_cvtsi32_si64(static_cast<int32_t>(first)), _mm_cvtsi32_si64(last));
}

// A pair of 16-bit values (first in the low half) replicated into both
// 32-bit lanes.
inline __m64 ReplicatePair(uint32_t pair) {
  const __m64 p = _mm_cvtsi32_si64(static_cast<int32_t>(pair));
  return _mm_unpacklo_pi32(p, p);
}

}  // namespace

void LinearHorizontalPass(const uint8_t* srcRow, int32_t dstWidth, int32_t /*nChannels*/,
                          const ResizeOffset* colOffsets, const uint16_t* xWeights, uint16_t* out) {
  const __m64 zero = _mm_setzero_si64();
  for (int32_t x = 0; x < dstWidth; ++x) {
    // Bytes l0 l1 l2 r0 r1 r2 0 0 of the left and right pixel; interleaved
    // with themselves moved down by one pixel they become the per-channel
    // pairs l0 r0 l1 r1 l2 r2 (r0 0 is unused).
    const __m64 pixels = LoadPixelPair(srcRow + colOffsets[x]);
    const __m64 pairs = _mm_unpacklo_pi8(pixels, _mm_srli_si64(pixels, 24));
    const __m64 channels01 = _mm_unpacklo_pi8(pairs, zero);
    const __m64 channel2 = _mm_unpackhi_pi8(pairs, zero);

    uint32_t weightPair;  // (w0, w1): w0 in the low half
    memcpy(&weightPair, xWeights + 2 * static_cast<intptr_t>(x), 4);
    const __m64 weights = ReplicatePair(weightPair);

    const __m64 sum01 = _mm_srai_pi32(_mm_madd_pi16(channels01, weights), 8);
    const __m64 sum2 = _mm_srai_pi32(_mm_madd_pi16(channel2, weights), 8);
    const __m64 samples = _mm_packs_pi32(sum01, sum2);  // c0 c1 c2 (unused)

    uint16_t* o = out + 3 * static_cast<intptr_t>(x);
    const uint32_t c01 = static_cast<uint32_t>(_mm_cvtsi64_si32(samples));
    const uint16_t c2 = static_cast<uint16_t>(_mm_cvtsi64_si32(_mm_srli_si64(samples, 32)));
    memcpy(o, &c01, 4);
    memcpy(o + 2, &c2, 2);
  }
  _mm_empty();
}

void LinearVerticalPass(uint8_t* dstRow, int32_t sampleCount, int32_t weight, const uint16_t* upper,
                        const uint16_t* lower) {
  // (16384 - w, w): the upper sample is the first of each pair.
  const uint32_t pair =
      static_cast<uint32_t>(16384 - weight) | (static_cast<uint32_t>(weight) << 16);
  const __m64 weights = ReplicatePair(pair);
  int32_t k = 0;
  for (; k + 4 <= sampleCount; k += 4) {
    __m64 u;
    __m64 l;
    memcpy(&u, upper + k, 8);
    memcpy(&l, lower + k, 8);
    const __m64 sum01 = _mm_srai_pi32(_mm_madd_pi16(_mm_unpacklo_pi16(u, l), weights), 20);
    const __m64 sum23 = _mm_srai_pi32(_mm_madd_pi16(_mm_unpackhi_pi16(u, l), weights), 20);
    const __m64 words = _mm_packs_pi32(sum01, sum23);
    const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi64_si32(_mm_packs_pu16(words, words)));
    memcpy(dstRow + k, &bytes, 4);
  }
  if (k + 2 <= sampleCount) {
    uint32_t u;
    uint32_t l;
    memcpy(&u, upper + k, 4);
    memcpy(&l, lower + k, 4);
    const __m64 interleaved = _mm_unpacklo_pi16(_mm_cvtsi32_si64(static_cast<int32_t>(u)),
                                                _mm_cvtsi32_si64(static_cast<int32_t>(l)));
    const __m64 sum = _mm_srai_pi32(_mm_madd_pi16(interleaved, weights), 20);
    const uint32_t value0 = static_cast<uint32_t>(_mm_cvtsi64_si32(sum));
    const uint32_t value1 = static_cast<uint32_t>(_mm_cvtsi64_si32(_mm_srli_si64(sum, 32)));
    dstRow[k] = static_cast<uint8_t>(value0);
    dstRow[k + 1] = static_cast<uint8_t>(value1);
    k += 2;
  }
  if (k < sampleCount) {
    const uint32_t ul = static_cast<uint32_t>(upper[k]) | (static_cast<uint32_t>(lower[k]) << 16);
    const __m64 sum =
        _mm_srai_pi32(_mm_madd_pi16(_mm_cvtsi32_si64(static_cast<int32_t>(ul)), weights), 20);
    dstRow[k] = static_cast<uint8_t>(_mm_cvtsi64_si32(sum));
  }
  _mm_empty();
}

void ResizeLinearRows(const uint8_t* srcRoiOrigin, uint8_t* dst, int32_t srcStep, int32_t dstStep,
                      int32_t dstWidth, int32_t dstHeight, const ResizeOffset* rowOffsets,
                      const ResizeOffset* colOffsets, const uint16_t* yWeights,
                      const uint16_t* xWeights, uint16_t* bufA, uint16_t* bufB, int32_t nChannels,
                      int32_t /*layout*/) {
  DriveLinearRows(&LinearHorizontalPass, &LinearVerticalPass, srcRoiOrigin, dst, srcStep, dstStep,
                  dstWidth, dstHeight, rowOffsets, colOffsets, yWeights, xWeights, bufA, bufB,
                  nChannels);
}

}  // namespace mmx
}  // namespace tzm
