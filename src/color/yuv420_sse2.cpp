// Colour conversion, SSE2 class: 16-bit arithmetic in 128-bit vectors, eight
// chroma pairs per step; rows of fewer than eight pairs go pair by pair in
// 64-bit vectors. Differs from the generic class by at most 1 per channel (G
// and B by +-1, R never).
//
// The eight-pair step computes each pair's chroma terms once per channel and
// each channel of the pairs' left and right pixels with one addition, then
// interleaves the bytes into packed RGB; every lane holds exactly the value
// the per-lane arithmetic gives, so the output is the same byte for byte.
#include <emmintrin.h>
#include <stdint.h>
#include <xmmintrin.h>

#include "color/yuv420.h"
#include "color/yuv420_driver.h"
#include "color/yuv420_interleave_sse2.h"
#include "color/yuv420_vector64.h"

namespace tzm {
namespace sse2 {
namespace {

// Per-channel coefficients, k / 8192 per unit of U - 128 or V - 128.
constexpr int16_t kVR = 9338;   // V into R, 1.13989258
constexpr int16_t kVG = -4759;  // V into G, -0.58093262
constexpr int16_t kUG = -3227;  // U into G, -0.39392090
constexpr int16_t kUB = 16645;  // U into B, 2.03186035

// The same coefficients in four-lane groups (R G B R | G B R G | B R G B) for
// the single-pair steps.
alignas(8) constexpr Yuv420LaneCoefficients kCoef64 = Yuv420LayOutCoefficients(kVR, kVG, kUG, kUB);

// Per-channel coefficient vectors, broadcast.
struct Coefficients128 {
  __m128i vr, vg, ug, ub;
};

// The chroma terms of eight pairs, halved, one lane per pair: t[0] R, t[1] G,
// t[2] B.
//
// The vector arithmetic is S = 2Y + mulhi(U16, kU) + mulhi(V16, kV) per
// pixel and channel, channel = sat(S >> 1). The sums never saturate, so with c
// the chroma part, S >> 1 = Y + (c >> 1) exactly (2Y is even): the halved
// chroma term is formed once per pair and channel and shared by the pair's
// four pixels, each of which then needs a single addition of its luma.
static inline void ChromaTerms(const uint8_t* uRow, const uint8_t* vRow,
                               const Coefficients128& k, __m128i* t) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi16(2048);
  // U16 = 16 * U - 2048, one lane per pair; the subtraction never saturates.
  const __m128i u16 = _mm_subs_epi16(
      _mm_slli_epi16(
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(uRow)), zero), 4),
      bias);
  const __m128i v16 = _mm_subs_epi16(
      _mm_slli_epi16(
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(vRow)), zero), 4),
      bias);
  // R has no U term and B no V term (their coefficients are 0).
  t[0] = _mm_srai_epi16(_mm_mulhi_epi16(v16, k.vr), 1);
  t[1] = _mm_srai_epi16(_mm_adds_epi16(_mm_mulhi_epi16(u16, k.ug), _mm_mulhi_epi16(v16, k.vg)), 1);
  t[2] = _mm_srai_epi16(_mm_mulhi_epi16(u16, k.ub), 1);
}

// Eight chroma pairs of both luma rows: 16 luma bytes of each row
// (unaligned), 48 output bytes per row.
//
// The left and right pixels of the pairs are taken apart (the low and the
// high byte of each 16-bit lane), so every channel is one addition per eight
// pixels with the pairs' chroma terms as they are. The two rows' values of one
// channel are saturated to bytes together by one unsigned saturating pack (the
// same as clamping each lane to 0..255); interleaving the bytes of two such
// packs gives, per row, the pairs' byte pairs R G of the left pixel, B of the
// left and R of the right pixel, G B of the right pixel. The six bytes of pair
// i are then three 16-bit lanes, interleaved once per row.
static inline void EightPairs(const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow,
                              const uint8_t* vRow, uint8_t* dstRow0, uint8_t* dstRow1,
                              const Coefficients128& k) {
  __m128i t[3];
  ChromaTerms(uRow, vRow, k, t);
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  const __m128i y0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yRow0));
  const __m128i y1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yRow1));
  const __m128i left0 = _mm_and_si128(y0, lowBytes);  // Y0 Y2 .. Y14 of row 0
  const __m128i right0 = _mm_srli_epi16(y0, 8);       // Y1 Y3 .. Y15 of row 0
  const __m128i left1 = _mm_and_si128(y1, lowBytes);
  const __m128i right1 = _mm_srli_epi16(y1, 8);
  // Bytes 0..7 row 0, bytes 8..15 row 1, one channel of the left or right pixels.
  const __m128i rLeft = _mm_packus_epi16(_mm_adds_epi16(left0, t[0]), _mm_adds_epi16(left1, t[0]));
  const __m128i gLeft = _mm_packus_epi16(_mm_adds_epi16(left0, t[1]), _mm_adds_epi16(left1, t[1]));
  const __m128i bLeft = _mm_packus_epi16(_mm_adds_epi16(left0, t[2]), _mm_adds_epi16(left1, t[2]));
  const __m128i rRight =
      _mm_packus_epi16(_mm_adds_epi16(right0, t[0]), _mm_adds_epi16(right1, t[0]));
  const __m128i gRight =
      _mm_packus_epi16(_mm_adds_epi16(right0, t[1]), _mm_adds_epi16(right1, t[1]));
  const __m128i bRight =
      _mm_packus_epi16(_mm_adds_epi16(right0, t[2]), _mm_adds_epi16(right1, t[2]));
  StoreEightPairsRow(_mm_unpacklo_epi8(rLeft, gLeft), _mm_unpacklo_epi8(bLeft, rRight),
                     _mm_unpacklo_epi8(gRight, bRight), dstRow0);
  StoreEightPairsRow(_mm_unpackhi_epi8(rLeft, gLeft), _mm_unpackhi_epi8(bLeft, rRight),
                     _mm_unpackhi_epi8(gRight, bRight), dstRow1);
}

void AfterRowPairs() { _mm_empty(); }

}  // namespace

// Leaves the MMX state in use (the single-pair steps run in MMX registers);
// the driver clears it after the last row pair.
void Yuv420ToRgbRowPair(const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow,
                        const uint8_t* vRow, uint8_t* dstRow0, uint8_t* dstRow1, int32_t pairs) {
  if (pairs <= 0) return;
  if (pairs >= 8) {
    // Eight pairs per step. A count that is not a multiple of 8 ends with one
    // more step over the last eight pairs, overlapping the previous one: it
    // reads only bytes of those pairs and writes the very bytes the previous
    // step wrote, with the same values, since every output byte depends only
    // on its own pixel's samples and the arithmetic is the same in every step.
    const Coefficients128 k = {_mm_set1_epi16(kVR), _mm_set1_epi16(kVG), _mm_set1_epi16(kUG),
                               _mm_set1_epi16(kUB)};
    // Byte offsets reach 6 x pairs: pointer-sized.
    intptr_t i = 0;
    for (; i + 8 <= pairs; i += 8) {
      EightPairs(yRow0 + 2 * i, yRow1 + 2 * i, uRow + i, vRow + i, dstRow0 + 6 * i, dstRow1 + 6 * i,
                 k);
    }
    if (i < pairs) {
      i = pairs - 8;
      EightPairs(yRow0 + 2 * i, yRow1 + 2 * i, uRow + i, vRow + i, dstRow0 + 6 * i, dstRow1 + 6 * i,
                 k);
    }
    return;
  }
  // Fewer than eight pairs: one pair per step in 64-bit vectors, with the
  // same arithmetic.
  const Yuv420Coefficients64 k = Yuv420LoadCoefficients64(kCoef64);
  for (intptr_t i = 0; i < pairs; ++i) {
    Yuv420PairStep64(yRow0 + 2 * i, yRow1 + 2 * i, uRow[i], vRow[i], dstRow0 + 6 * i,
                     dstRow1 + 6 * i, k);
  }
}

void Yuv420ToRgbPlanes(const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane,
                       uint8_t* dst, int32_t width, int32_t height, intptr_t yStep,
                       intptr_t uStep, intptr_t vStep, intptr_t dstStep) {
  Yuv420ToRgbPlanesWith(Yuv420ToRgbRowPair, AfterRowPairs, yPlane, uPlane, vPlane, dst, width,
                        height, yStep, uStep, vStep, dstStep);
}

}  // namespace sse2
}  // namespace tzm
