// Linear resize rows: the SSE2 class's per-pixel horizontal filter and the
// short vertical steps after its blocks, shared by the class
// (linear_rows_sse2.cpp) and its AVX2 schedule (linear_rows_sse2_avx2.cpp),
// which use them for the pixels and samples their wider steps leave.
//
// All operands are below 2^15 (weights at most 16384, intermediate samples at
// most 255 x 64), so the signed multiply-add equals the unsigned arithmetic,
// and the saturating packs never saturate. The pixel distance is always three
// bytes (three interleaved channels).
//
// Internal linkage: each including file gets its own copy, built with its
// flags.
#ifndef TZM_RESIZE_LINEAR_ROWS_SSE2_STEPS_H
#define TZM_RESIZE_LINEAR_ROWS_SSE2_STEPS_H

#include <emmintrin.h>
#include <string.h>

#include "resize/linear_rows_driver.h"
#include "resize/resize.h"

namespace tzm {

static inline __m128i LinearSse2Load32(const void* p) {
  int32_t v;
  memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

// The pixel pair at p as the 16-bit channel pairs (l0, r0), (l1, r1),
// (l2, r2) in lanes 0..5; lanes 6 and 7 are unused. Reads the seven bytes
// p[0..6]: the left pixel with the first byte of the right one, then the
// right pixel with the byte behind it.
static inline __m128i LinearSse2WideChannelPairs(const uint8_t* p) {
  const __m128i bytePairs = _mm_unpacklo_epi8(LinearSse2Load32(p), LinearSse2Load32(p + 3));
  return _mm_unpacklo_epi8(bytePairs, _mm_setzero_si128());
}

// The same from exactly the six bytes of the pair.
static inline __m128i LinearSse2ExactChannelPairs(const uint8_t* p) {
  uint16_t last;
  memcpy(&last, p + 4, 2);
  const __m128i pixels = _mm_unpacklo_epi32(LinearSse2Load32(p), _mm_cvtsi32_si128(last));
  // Interleaving the bytes with themselves moved down by one pixel pairs
  // each left sample with its right neighbour.
  const __m128i bytePairs = _mm_unpacklo_epi8(pixels, _mm_srli_epi64(pixels, 24));
  return _mm_unpacklo_epi8(bytePairs, _mm_setzero_si128());
}

// (pairs . weights) >> 8 per channel: lanes 0..2 hold the three sums.
static inline __m128i LinearSse2FilterPixel(__m128i pairs, __m128i weights) {
  return _mm_srai_epi32(_mm_madd_epi16(pairs, weights), 8);
}

// Pixels x.. of one row after the four-pixel steps, one at a time: those
// before `wide` (their pair below the greatest offset, before the last
// pixel) read seven bytes and store four samples, the fourth of which the
// next pixel overwrites; the remaining pixels read exactly their pair and
// write exactly their three samples.
static inline void LinearSse2HorizontalTail(const uint8_t* srcRow, int32_t x, int32_t dstWidth,
                                            int32_t wide, const ResizeOffset* colOffsets,
                                            const uint16_t* xWeights, uint16_t* out) {
  for (; x < wide; ++x) {
    int32_t weightPair;
    memcpy(&weightPair, xWeights + 2 * static_cast<intptr_t>(x), 4);
    const __m128i s = LinearSse2FilterPixel(LinearSse2WideChannelPairs(srcRow + colOffsets[x]),
                                            _mm_set1_epi32(weightPair));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * static_cast<intptr_t>(x)),
                     _mm_packs_epi32(s, s));
  }
  for (; x < dstWidth; ++x) {
    uint32_t weightPair;
    memcpy(&weightPair, xWeights + 2 * static_cast<intptr_t>(x), 4);
    const __m128i s = LinearSse2FilterPixel(LinearSse2ExactChannelPairs(srcRow + colOffsets[x]),
                                            _mm_set1_epi32(static_cast<int32_t>(weightPair)));
    const __m128i samples = _mm_packs_epi32(s, s);
    uint16_t* o = out + 3 * static_cast<intptr_t>(x);
    const uint32_t c01 = static_cast<uint32_t>(_mm_cvtsi128_si32(samples));
    const uint16_t c2 = static_cast<uint16_t>(_mm_extract_epi16(samples, 2));
    memcpy(o, &c01, 4);
    memcpy(o + 2, &c2, 2);
  }
}

// (U (16384 - w) + L w) >> 20 for w < 16384, as (U + mulhi(2 (L - U), 2 w)) >> 6
// (why these agree: LinearVerticalTruncatedTail).
static inline __m128i LinearSse2Blend(__m128i u, __m128i l, __m128i twoWeights) {
  const __m128i d = _mm_sub_epi16(l, u);
  return _mm_srli_epi16(_mm_add_epi16(u, _mm_mulhi_epi16(_mm_add_epi16(d, d), twoWeights)), 6);
}

static inline __m128i LinearSse2LoadAligned(const uint16_t* p) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

// Samples k.. of one row after the 16-sample blocks (k a multiple of 16, so
// the buffers' blocks stay aligned): eight and four at a time, the last few
// one at a time with the 32-bit sums themselves.
static inline void LinearSse2VerticalTail(uint8_t* dstRow, int32_t k, int32_t sampleCount,
                                          int32_t weight, const uint16_t* upper,
                                          const uint16_t* lower) {
  if (weight != kQ14One) {
    const __m128i w2 = _mm_set1_epi16(static_cast<int16_t>(2 * weight));
    if (k + 8 <= sampleCount) {
      const __m128i v =
          LinearSse2Blend(LinearSse2LoadAligned(upper + k), LinearSse2LoadAligned(lower + k), w2);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dstRow + k), _mm_packus_epi16(v, v));
      k += 8;
    }
    if (k + 4 <= sampleCount) {
      const __m128i u = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + k));
      const __m128i l = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + k));
      const __m128i v = LinearSse2Blend(u, l, w2);
      const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
      memcpy(dstRow + k, &bytes, 4);
      k += 4;
    }
  }
  LinearVerticalTruncatedTail(dstRow, k, sampleCount, weight, upper, lower);
}

}  // namespace tzm

#endif  // TZM_RESIZE_LINEAR_ROWS_SSE2_STEPS_H
