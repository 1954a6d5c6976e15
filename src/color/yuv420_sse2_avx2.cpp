// Colour conversion, SSE2 class in AVX2 instructions: the SSE2 class's 16-bit
// arithmetic (yuv420_sse2.cpp) sixteen chroma pairs per step in 256-bit
// vectors. Every lane computes exactly what the SSE2 class's lanes compute,
// so the bytes are that class's. Rows of fewer than sixteen pairs go through
// the SSE2 class's own row core.
//
// AVX2's packs, unpacks and 32-bit shuffles work within each 128-bit half,
// so the low half carries pairs 0..7 of a step and the high half pairs
// 8..15, each laid out exactly as one SSE2 step; the halves are put in order
// only when the three output vectors are stored.
#include <immintrin.h>
#include <stdint.h>

#include "color/yuv420.h"
#include "color/yuv420_driver.h"
#include "color/yuv420_interleave_avx2.h"

namespace tzm {
namespace sse2_avx2 {
namespace {

// Per-channel coefficients, k / 8192 per unit of U - 128 or V - 128 (the
// SSE2 class's).
constexpr int16_t kVR = 9338;   // V into R, 1.13989258
constexpr int16_t kVG = -4759;  // V into G, -0.58093262
constexpr int16_t kUG = -3227;  // U into G, -0.39392090
constexpr int16_t kUB = 16645;  // U into B, 2.03186035

struct Coefficients256 {
  __m256i vr, vg, ug, ub;
};

// The halved chroma terms of sixteen pairs, one 16-bit lane per pair: t[0]
// R, t[1] G, t[2] B; pairs 0..7 in the low half. See the SSE2 class.
static inline void ChromaTerms(const uint8_t* uRow, const uint8_t* vRow,
                               const Coefficients256& k, __m256i* t) {
  const __m256i bias = _mm256_set1_epi16(2048);
  const __m256i u16 = _mm256_subs_epi16(
      _mm256_slli_epi16(
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(uRow))), 4),
      bias);
  const __m256i v16 = _mm256_subs_epi16(
      _mm256_slli_epi16(
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(vRow))), 4),
      bias);
  t[0] = _mm256_srai_epi16(_mm256_mulhi_epi16(v16, k.vr), 1);
  t[1] = _mm256_srai_epi16(
      _mm256_adds_epi16(_mm256_mulhi_epi16(u16, k.ug), _mm256_mulhi_epi16(v16, k.vg)), 1);
  t[2] = _mm256_srai_epi16(_mm256_mulhi_epi16(u16, k.ub), 1);
}

// Sixteen chroma pairs of both luma rows: 32 luma bytes of each row, 96
// output bytes per row; the SSE2 class's eight-pair step twice over.
static inline void SixteenPairs(const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow,
                                const uint8_t* vRow, uint8_t* dstRow0, uint8_t* dstRow1,
                                const Coefficients256& k) {
  __m256i t[3];
  ChromaTerms(uRow, vRow, k, t);
  const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
  const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(yRow0));
  const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(yRow1));
  const __m256i left0 = _mm256_and_si256(y0, lowBytes);
  const __m256i right0 = _mm256_srli_epi16(y0, 8);
  const __m256i left1 = _mm256_and_si256(y1, lowBytes);
  const __m256i right1 = _mm256_srli_epi16(y1, 8);
  const __m256i rLeft =
      _mm256_packus_epi16(_mm256_adds_epi16(left0, t[0]), _mm256_adds_epi16(left1, t[0]));
  const __m256i gLeft =
      _mm256_packus_epi16(_mm256_adds_epi16(left0, t[1]), _mm256_adds_epi16(left1, t[1]));
  const __m256i bLeft =
      _mm256_packus_epi16(_mm256_adds_epi16(left0, t[2]), _mm256_adds_epi16(left1, t[2]));
  const __m256i rRight =
      _mm256_packus_epi16(_mm256_adds_epi16(right0, t[0]), _mm256_adds_epi16(right1, t[0]));
  const __m256i gRight =
      _mm256_packus_epi16(_mm256_adds_epi16(right0, t[1]), _mm256_adds_epi16(right1, t[1]));
  const __m256i bRight =
      _mm256_packus_epi16(_mm256_adds_epi16(right0, t[2]), _mm256_adds_epi16(right1, t[2]));
  StoreSixteenPairsRow(_mm256_unpacklo_epi8(rLeft, gLeft), _mm256_unpacklo_epi8(bLeft, rRight),
                       _mm256_unpacklo_epi8(gRight, bRight), dstRow0);
  StoreSixteenPairsRow(_mm256_unpackhi_epi8(rLeft, gLeft), _mm256_unpackhi_epi8(bLeft, rRight),
                       _mm256_unpackhi_epi8(gRight, bRight), dstRow1);
}

// The SSE2 class's row core runs the narrow rows in MMX registers.
void AfterRowPairs() { _mm_empty(); }

}  // namespace

__attribute__((force_align_arg_pointer)) void Yuv420ToRgbRowPair(
    const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow, const uint8_t* vRow,
    uint8_t* dstRow0, uint8_t* dstRow1, int32_t pairs) {
  if (pairs < 16) {
    sse2::Yuv420ToRgbRowPair(yRow0, yRow1, uRow, vRow, dstRow0, dstRow1, pairs);
    return;
  }
  const Coefficients256 k = {_mm256_set1_epi16(kVR), _mm256_set1_epi16(kVG),
                             _mm256_set1_epi16(kUG), _mm256_set1_epi16(kUB)};
  // A count that is not a multiple of 16 ends with one more step over the
  // last sixteen pairs, overlapping the previous one: it reads only those
  // pairs' bytes and writes the same values again. Byte offsets reach
  // 6 x pairs: pointer-sized.
  intptr_t i = 0;
  for (; i + 16 <= pairs; i += 16) {
    SixteenPairs(yRow0 + 2 * i, yRow1 + 2 * i, uRow + i, vRow + i, dstRow0 + 6 * i,
                 dstRow1 + 6 * i, k);
  }
  if (i < pairs) {
    i = pairs - 16;
    SixteenPairs(yRow0 + 2 * i, yRow1 + 2 * i, uRow + i, vRow + i, dstRow0 + 6 * i,
                 dstRow1 + 6 * i, k);
  }
}

__attribute__((force_align_arg_pointer)) void Yuv420ToRgbPlanes(
    const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane, uint8_t* dst,
    int32_t width, int32_t height, intptr_t yStep, intptr_t uStep, intptr_t vStep,
    intptr_t dstStep) {
  Yuv420ToRgbPlanesWith(Yuv420ToRgbRowPair, AfterRowPairs, yPlane, uPlane, vPlane, dst, width,
                        height, yStep, uStep, vStep, dstStep);
}

}  // namespace sse2_avx2
}  // namespace tzm
