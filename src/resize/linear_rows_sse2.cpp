// Linear resize rows, SSE2 class: the truncating Q14 passes of the MMX class
// in 128-bit registers, bit for bit the same results.
//
// All operands are below 2^15 (weights at most 16384, intermediate samples at
// most 255 x 64), so the signed multiply-add equals the unsigned arithmetic,
// and the saturating packs never saturate. The pixel distance is always three
// bytes (three interleaved channels).
#include <emmintrin.h>
#include <string.h>

#include "resize/linear_rows_driver.h"
#include "resize/resize.h"

namespace tzm {
namespace sse2 {

namespace {

// The left and right pixel at p widened to the 16-bit per-channel pairs
// (l0, r0), (l1, r1), (l2, r2) in lanes 0..5; lanes 6 and 7 are unused.
// Reads exactly six bytes.
inline __m128i LoadChannelPairs(const uint8_t* p) {
  uint32_t first;
  uint16_t last;
  memcpy(&first, p, 4);
  memcpy(&last, p + 4, 2);
  const __m128i pixels =
      _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(first)), _mm_cvtsi32_si128(last));
  // Interleaving the bytes with themselves moved down by one pixel pairs
  // each left sample with its right neighbour.
  const __m128i pairs = _mm_unpacklo_epi8(pixels, _mm_srli_epi64(pixels, 24));
  return _mm_unpacklo_epi8(pairs, _mm_setzero_si128());
}

}  // namespace

void LinearHorizontalPass(const uint8_t* srcRow, int32_t dstWidth, int32_t /*nChannels*/,
                          const ResizeOffset* colOffsets, const uint16_t* xWeights, uint16_t* out) {
  const __m128i lanes012 = _mm_setr_epi32(-1, -1, -1, 0);
  int32_t x = 0;
  for (; x + 2 <= dstWidth; x += 2) {
    const __m128i a = LoadChannelPairs(srcRow + colOffsets[x]);
    const __m128i b = LoadChannelPairs(srcRow + colOffsets[x + 1]);
    // The six pairs of both pixels in two registers: a0 a1 a2 b0 | b1 b2.
    const __m128i pairsLow = _mm_or_si128(_mm_and_si128(a, lanes012), _mm_slli_si128(b, 12));
    const __m128i pairsHigh = _mm_srli_si128(b, 4);
    // Weight pairs of both columns, (w0, w1) each, w0 in the low half.
    const __m128i weightPairs =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(xWeights + 2 * static_cast<intptr_t>(x)));
    const __m128i weightsLow = _mm_shuffle_epi32(weightPairs, _MM_SHUFFLE(1, 0, 0, 0));
    const __m128i weightsHigh = _mm_shuffle_epi32(weightPairs, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128i sumLow = _mm_srai_epi32(_mm_madd_epi16(pairsLow, weightsLow), 8);
    const __m128i sumHigh = _mm_srai_epi32(_mm_madd_epi16(pairsHigh, weightsHigh), 8);
    // a0 a1 a2 b0 b1 b2, then two unused lanes: store twelve bytes.
    const __m128i samples = _mm_packs_epi32(sumLow, sumHigh);
    uint16_t* o = out + 3 * static_cast<intptr_t>(x);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), samples);
    const uint32_t b12 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(samples, 8)));
    memcpy(o + 4, &b12, 4);
  }
  if (x < dstWidth) {
    const __m128i a = LoadChannelPairs(srcRow + colOffsets[x]);
    uint32_t weightPair;
    memcpy(&weightPair, xWeights + 2 * static_cast<intptr_t>(x), 4);
    const __m128i weights = _mm_set1_epi32(static_cast<int32_t>(weightPair));
    const __m128i sum = _mm_srai_epi32(_mm_madd_epi16(a, weights), 8);
    const __m128i samples = _mm_packs_epi32(sum, sum);
    uint16_t* o = out + 3 * static_cast<intptr_t>(x);
    const uint32_t a01 = static_cast<uint32_t>(_mm_cvtsi128_si32(samples));
    const uint16_t a2 = static_cast<uint16_t>(_mm_extract_epi16(samples, 2));
    memcpy(o, &a01, 4);
    memcpy(o + 2, &a2, 2);
  }
}

void LinearVerticalPass(uint8_t* dstRow, int32_t sampleCount, int32_t weight, const uint16_t* upper,
                        const uint16_t* lower) {
  // (16384 - w, w): the upper sample is the first of each pair.
  const uint32_t pair =
      static_cast<uint32_t>(16384 - weight) | (static_cast<uint32_t>(weight) << 16);
  const __m128i weights = _mm_set1_epi32(static_cast<int32_t>(pair));
  int32_t k = 0;
  // The row buffers are 32-byte aligned scratch, so every eighth sample
  // starts a 16-byte aligned block.
  for (; k + 8 <= sampleCount; k += 8) {
    const __m128i u = _mm_load_si128(reinterpret_cast<const __m128i*>(upper + k));
    const __m128i l = _mm_load_si128(reinterpret_cast<const __m128i*>(lower + k));
    const __m128i sumLow = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(u, l), weights), 20);
    const __m128i sumHigh = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(u, l), weights), 20);
    const __m128i words = _mm_packs_epi32(sumLow, sumHigh);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dstRow + k), _mm_packus_epi16(words, words));
  }
  if (k + 4 <= sampleCount) {
    const __m128i u = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + k));
    const __m128i l = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + k));
    const __m128i sum = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(u, l), weights), 20);
    const __m128i words = _mm_packs_epi32(sum, sum);
    const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    memcpy(dstRow + k, &bytes, 4);
    k += 4;
  }
  if (k + 2 <= sampleCount) {
    uint32_t u;
    uint32_t l;
    memcpy(&u, upper + k, 4);
    memcpy(&l, lower + k, 4);
    const __m128i interleaved = _mm_unpacklo_epi16(_mm_cvtsi32_si128(static_cast<int32_t>(u)),
                                                   _mm_cvtsi32_si128(static_cast<int32_t>(l)));
    const __m128i sum = _mm_srai_epi32(_mm_madd_epi16(interleaved, weights), 20);
    const __m128i words = _mm_packs_epi32(sum, sum);
    const uint16_t bytes = static_cast<uint16_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    memcpy(dstRow + k, &bytes, 2);
    k += 2;
  }
  if (k < sampleCount) {
    const uint32_t ul = static_cast<uint32_t>(upper[k]) | (static_cast<uint32_t>(lower[k]) << 16);
    const __m128i sum =
        _mm_srai_epi32(_mm_madd_epi16(_mm_cvtsi32_si128(static_cast<int32_t>(ul)), weights), 20);
    dstRow[k] = static_cast<uint8_t>(_mm_cvtsi128_si32(sum));
  }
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

}  // namespace sse2
}  // namespace tzm
