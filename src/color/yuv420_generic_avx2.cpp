// Colour conversion, generic class in AVX2 instructions: sixteen chroma pairs
// per step in 16-bit lanes, the arithmetic of yuv420_generic_x86.h in 256-bit
// vectors; rows of 8 to 15 pairs in its 128-bit steps, rows of fewer than
// eight pairs through the scalar core. The same bytes as the scalar schedule.
#include <immintrin.h>
#include <stdint.h>

#include "color/yuv420.h"
#include "color/yuv420_driver.h"
#include "color/yuv420_generic_x86.h"
#include "color/yuv420_interleave_avx2.h"

namespace tzm {
namespace generic_avx2 {
namespace {

// One luma row of sixteen pairs: GenericEightPairsRow in 256-bit vectors,
// pairs 0..7 in the low 128-bit halves, 8..15 in the high ones.
inline void SixteenPairsRow(const uint8_t* yRow, const __m256i* t, uint8_t* dstRow) {
  const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(yRow));
  const __m256i left = _mm256_and_si256(y, _mm256_set1_epi16(0x00FF));
  const __m256i right = _mm256_srli_epi16(y, 8);
  const __m256i r =
      _mm256_packus_epi16(_mm256_add_epi16(left, t[0]), _mm256_add_epi16(right, t[0]));
  const __m256i g =
      _mm256_packus_epi16(_mm256_add_epi16(left, t[1]), _mm256_add_epi16(right, t[1]));
  const __m256i b =
      _mm256_packus_epi16(_mm256_add_epi16(left, t[2]), _mm256_add_epi16(right, t[2]));
  StoreSixteenPairsRow(_mm256_unpacklo_epi8(r, g),
                       _mm256_unpacklo_epi8(b, _mm256_srli_si256(r, 8)),
                       _mm256_unpackhi_epi8(g, b), dstRow);
}

// Sixteen chroma pairs of both luma rows: GenericEightPairs in 256-bit
// vectors. The chroma lanes are widened in order, so lane i of every term is
// pair i, and the luma lanes of the left and right pixels follow the same
// order.
inline void SixteenPairs(const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow,
                         const uint8_t* vRow, uint8_t* dstRow0, uint8_t* dstRow1) {
  const __m256i bias = _mm256_set1_epi16(128);
  const __m256i du = _mm256_sub_epi16(
      _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(uRow))), bias);
  const __m256i dv = _mm256_sub_epi16(
      _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(vRow))), bias);
  __m256i t[3];
  t[0] = _mm256_add_epi16(dv, _mm256_mulhi_epi16(dv, _mm256_set1_epi16(kYuvVToRFraction)));
  const __m256i gk = _mm256_set1_epi32(static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<uint16_t>(kYuvUToGNegated)) << 16 |
      static_cast<uint16_t>(kYuvVToGFraction)));
  // Pairs 0..3 and 8..11, then 4..7 and 12..15; the pack restores the order.
  const __m256i g0 = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(dv, du), gk), 16);
  const __m256i g1 = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(dv, du), gk), 16);
  t[1] = _mm256_sub_epi16(_mm256_packs_epi32(g0, g1), dv);
  t[2] = _mm256_add_epi16(_mm256_add_epi16(du, du),
                          _mm256_mulhi_epi16(du, _mm256_set1_epi16(kYuvUToBFraction)));
  SixteenPairsRow(yRow0, t, dstRow0);
  SixteenPairsRow(yRow1, t, dstRow1);
}

}  // namespace

// The entries realign the stack: a 32-bit caller guarantees only 4 bytes.
__attribute__((force_align_arg_pointer)) void Yuv420ToRgbRowPair(
    const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow, const uint8_t* vRow,
    uint8_t* dstRow0, uint8_t* dstRow1, int32_t pairs) {
  if (pairs < 8) {
    Yuv420RowPairScalar(yRow0, yRow1, uRow, vRow, dstRow0, dstRow1, pairs);
    return;
  }
  if (pairs < 16) {
    GenericRowPair128(yRow0, yRow1, uRow, vRow, dstRow0, dstRow1, 0, pairs);
    return;
  }
  // Sixteen pairs per step; a remainder ends with one more step over the last
  // sixteen pairs, overlapping the previous one (see GenericRowPair128).
  // Byte offsets reach 6 x pairs: pointer-sized.
  intptr_t i = 0;
  for (; i + 16 <= pairs; i += 16) {
    SixteenPairs(yRow0 + 2 * i, yRow1 + 2 * i, uRow + i, vRow + i, dstRow0 + 6 * i,
                 dstRow1 + 6 * i);
  }
  if (i < pairs) {
    i = pairs - 16;
    SixteenPairs(yRow0 + 2 * i, yRow1 + 2 * i, uRow + i, vRow + i, dstRow0 + 6 * i,
                 dstRow1 + 6 * i);
  }
}

__attribute__((force_align_arg_pointer)) void Yuv420ToRgbPlanes(
    const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane, uint8_t* dst,
    int32_t width, int32_t height, intptr_t yStep, intptr_t uStep, intptr_t vStep,
    intptr_t dstStep) {
  Yuv420ToRgbPlanesWith(Yuv420ToRgbRowPair, nullptr, yPlane, uPlane, vPlane, dst, width, height,
                        yStep, uStep, vStep, dstStep);
}

}  // namespace generic_avx2
}  // namespace tzm
