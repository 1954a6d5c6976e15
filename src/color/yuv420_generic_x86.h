// The generic class's colour arithmetic in 128-bit vectors: eight chroma
// pairs per step in 16-bit lanes, exactly the bytes of the scalar core.
// Shared by the generic class's SSE2 and AVX2 schedules (the AVX2 one runs it
// for rows of 8 to 15 pairs).
//
// Each channel is Y + floor(k d / 65536) saturated (d = U - 128 or V - 128),
// and G is Y + floor((-38076 dv - 25821 du) / 65536). The 16.16 constants are
// split into a whole part and a 16-bit fraction, so that the floor of the
// fraction's product is one signed multiply-high:
//   74711 = 65536 + 9175:       R term = dv + mulhi(dv, 9175)
//   133169 = 2 x 65536 + 2097:  B term = 2 du + mulhi(du, 2097)
//   -38076 = -65536 + 27460:    G term = -dv + floor((27460 dv - 25821 du) / 65536)
// G's two products are summed in 32 bits (one multiply-add per pair of
// lanes) and floored once by the arithmetic shift. Adding a whole multiple of
// 65536 commutes with the floor, so each term equals the scalar core's. The
// sums with the luma lie within -261..513 (no 16-bit lane overflows), and the
// unsigned saturating pack to bytes clamps them to 0..255 as the clamp table
// does.
//
// Everything here has internal linkage: each schedule file compiles its own
// copy with its own instruction-set flags.
#ifndef TZM_COLOR_YUV420_GENERIC_X86_H
#define TZM_COLOR_YUV420_GENERIC_X86_H

#include <emmintrin.h>
#include <stdint.h>

#include "color/yuv420_interleave_sse2.h"

namespace tzm {
namespace {

// The fractions of the split coefficients.
constexpr int16_t kYuvVToRFraction = 9175;   // 74711 - 65536
constexpr int16_t kYuvUToBFraction = 2097;   // 133169 - 2 x 65536
constexpr int16_t kYuvVToGFraction = 27460;  // 65536 - 38076, with -65536 dv apart
constexpr int16_t kYuvUToGNegated = -25821;

// R, G and B chroma terms of eight pairs, one 16-bit lane per pair, from
// du and dv (U - 128 and V - 128 in 16-bit lanes).
inline void GenericChromaTerms128(__m128i du, __m128i dv, __m128i* t) {
  t[0] = _mm_add_epi16(dv, _mm_mulhi_epi16(dv, _mm_set1_epi16(kYuvVToRFraction)));
  // (dv, du) pairs times (27460, -25821), summed in 32 bits, floored by the shift.
  const __m128i gk = _mm_set1_epi32(static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<uint16_t>(kYuvUToGNegated)) << 16 |
      static_cast<uint16_t>(kYuvVToGFraction)));
  const __m128i g0 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(dv, du), gk), 16);
  const __m128i g1 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(dv, du), gk), 16);
  t[1] = _mm_sub_epi16(_mm_packs_epi32(g0, g1), dv);
  t[2] = _mm_add_epi16(_mm_add_epi16(du, du),
                       _mm_mulhi_epi16(du, _mm_set1_epi16(kYuvUToBFraction)));
}

// One luma row of eight chroma pairs: 16 luma bytes, 48 output bytes.
//
// The left and right pixels of the pairs are taken apart (the low and high
// byte of each 16-bit lane), so each channel of eight pixels is one addition
// of the pairs' terms. One unsigned saturating pack clamps a channel of the
// left and the right pixels (bytes 0..7 and 8..15); interleaving the packs
// gives the byte pairs R G of the left pixel, B of the left and R of the
// right pixel, G B of the right pixel, three 16-bit lanes per pair.
inline void GenericEightPairsRow(const uint8_t* yRow, const __m128i* t, uint8_t* dstRow) {
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yRow));
  const __m128i left = _mm_and_si128(y, _mm_set1_epi16(0x00FF));
  const __m128i right = _mm_srli_epi16(y, 8);
  const __m128i r = _mm_packus_epi16(_mm_add_epi16(left, t[0]), _mm_add_epi16(right, t[0]));
  const __m128i g = _mm_packus_epi16(_mm_add_epi16(left, t[1]), _mm_add_epi16(right, t[1]));
  const __m128i b = _mm_packus_epi16(_mm_add_epi16(left, t[2]), _mm_add_epi16(right, t[2]));
  StoreEightPairsRow(_mm_unpacklo_epi8(r, g), _mm_unpacklo_epi8(b, _mm_srli_si128(r, 8)),
                     _mm_unpackhi_epi8(g, b), dstRow);
}

// Eight chroma pairs of both luma rows: 8 chroma bytes of each plane (all
// unaligned), the terms formed once for both rows.
inline void GenericEightPairs(const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow,
                              const uint8_t* vRow, uint8_t* dstRow0, uint8_t* dstRow1) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi16(128);
  const __m128i du = _mm_sub_epi16(
      _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(uRow)), zero), bias);
  const __m128i dv = _mm_sub_epi16(
      _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(vRow)), zero), bias);
  __m128i t[3];
  GenericChromaTerms128(du, dv, t);
  GenericEightPairsRow(yRow0, t, dstRow0);
  GenericEightPairsRow(yRow1, t, dstRow1);
}

// Rows of at least eight pairs, eight per step. A count that is not a
// multiple of 8 ends with one more step over the last eight pairs,
// overlapping the previous one: it reads only bytes of those pairs and writes
// the very bytes the previous step wrote, with the same values (every output
// byte depends only on its own pixel's samples). Byte offsets reach 6 x
// pairs: pointer-sized.
inline void GenericRowPair128(const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow,
                              const uint8_t* vRow, uint8_t* dstRow0, uint8_t* dstRow1,
                              intptr_t first, intptr_t pairs) {
  intptr_t i = first;
  for (; i + 8 <= pairs; i += 8) {
    GenericEightPairs(yRow0 + 2 * i, yRow1 + 2 * i, uRow + i, vRow + i, dstRow0 + 6 * i,
                      dstRow1 + 6 * i);
  }
  if (i < pairs) {
    i = pairs - 8;
    GenericEightPairs(yRow0 + 2 * i, yRow1 + 2 * i, uRow + i, vRow + i, dstRow0 + 6 * i,
                      dstRow1 + 6 * i);
  }
}

}  // namespace
}  // namespace tzm

#endif  // TZM_COLOR_YUV420_GENERIC_X86_H
