// Colour conversion, SSE2 class: 16-bit arithmetic in 128-bit vectors, eight
// chroma pairs per step; rows of fewer than eight pairs go pair by pair in
// 64-bit vectors. Differs from the generic class by at most 1 per channel (G
// and B by +-1, R never).
#include <emmintrin.h>
#include <stdint.h>
#include <xmmintrin.h>

#include "color/yuv420.h"
#include "color/yuv420_driver.h"
#include "color/yuv420_vector64.h"
#include "frame/implementations.h"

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
alignas(8) const int16_t kCoefU64[3][4] = {
    {0, kUG, kUB, 0},    // R G B R
    {kUG, kUB, 0, kUG},  // G B R G
    {kUB, 0, kUG, kUB},  // B R G B
};
alignas(8) const int16_t kCoefV64[3][4] = {
    {kVR, kVG, 0, kVR},  // R G B R
    {kVG, 0, kVR, kVG},  // G B R G
    {0, kVR, kVG, 0},    // B R G B
};

// Spreads eight per-pixel values w0..w7 (one 16-bit lane each) over the lane
// order of three output vectors, three lanes per pixel:
//   out[0] = w0 w0 w0 w1 w1 w1 w2 w2
//   out[1] = w2 w3 w3 w3 w4 w4 w4 w5
//   out[2] = w5 w5 w6 w6 w6 w7 w7 w7
static inline void SpreadPixels(__m128i w, __m128i* out) {
  const __m128i lowTwice = _mm_unpacklo_epi64(w, w);   // w0..w3 w0..w3
  const __m128i highTwice = _mm_unpackhi_epi64(w, w);  // w4..w7 w4..w7
  out[0] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lowTwice, _MM_SHUFFLE(1, 0, 0, 0)),
                               _MM_SHUFFLE(2, 2, 1, 1));
  out[1] =
      _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, _MM_SHUFFLE(3, 3, 3, 2)), _MM_SHUFFLE(1, 0, 0, 0));
  out[2] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(highTwice, _MM_SHUFFLE(2, 2, 1, 1)),
                               _MM_SHUFFLE(3, 3, 3, 2));
}

// Per-channel coefficient vectors, broadcast.
struct Coefficients128 {
  __m128i vr, vg, ug, ub;
};

// Selects 32-bit lanes (a[i], a[j], b[k], b[l]) of two vectors.
template <int I, int J, int K, int L>
static inline __m128i Select32(__m128i a, __m128i b) {
  return _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(L, K, J, I)));
}

// Interleaves the 32-bit lanes of three vectors a, b, c:
//   out[0] = a0 b0 c0 a1, out[1] = b1 c1 a2 b2, out[2] = c2 a3 b3 c3.
static inline void Interleave3(__m128i a, __m128i b, __m128i c, __m128i* out) {
  const __m128i p = Select32<0, 2, 0, 2>(a, b);  // a0 a2 b0 b2
  const __m128i q = Select32<0, 2, 1, 3>(c, a);  // c0 c2 a1 a3
  const __m128i r = Select32<1, 3, 1, 3>(b, c);  // b1 b3 c1 c3
  out[0] = Select32<0, 2, 0, 2>(p, q);
  out[1] = Select32<0, 2, 1, 3>(r, p);
  out[2] = Select32<1, 3, 1, 3>(q, r);
}

// The chroma terms of eight pairs, halved and laid out in output order:
// t[g] is lane group g of the 48 lanes (sixteen pixels) of one luma row, six
// lanes R G B R G B per pair.
//
// The vector arithmetic is S = 2Y + mulhi(U16, kU) + mulhi(V16, kV) per lane,
// channel = sat(S >> 1). The sums never saturate, so with c the chroma part,
// S >> 1 = Y + (c >> 1) exactly (2Y is even): the halved chroma term is formed
// once per pair and channel, shared by the pair's four pixels, and each lane
// then needs a single addition of its undoubled luma.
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
  const __m128i tR = _mm_srai_epi16(_mm_mulhi_epi16(v16, k.vr), 1);
  const __m128i tG =
      _mm_srai_epi16(_mm_adds_epi16(_mm_mulhi_epi16(u16, k.ug), _mm_mulhi_epi16(v16, k.vg)), 1);
  const __m128i tB = _mm_srai_epi16(_mm_mulhi_epi16(u16, k.ub), 1);
  // A pair's six lanes are the 32-bit lanes (R G) (B R) (G B).
  Interleave3(_mm_unpacklo_epi16(tR, tG), _mm_unpacklo_epi16(tB, tR), _mm_unpacklo_epi16(tG, tB),
              t);  // pairs 0..3
  Interleave3(_mm_unpackhi_epi16(tR, tG), _mm_unpackhi_epi16(tB, tR), _mm_unpackhi_epi16(tG, tB),
              t + 3);  // pairs 4..7
}

// One luma row of eight chroma pairs: 16 luma bytes (unaligned), 48 output
// bytes in three 16-byte stores; nothing around them is touched.
static inline void EightPairsRow(const uint8_t* yRow, const __m128i* t, uint8_t* dstRow) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yRow));
  __m128i luma[6];
  SpreadPixels(_mm_unpacklo_epi8(y, zero), luma);      // Y0..Y7
  SpreadPixels(_mm_unpackhi_epi8(y, zero), luma + 3);  // Y8..Y15
  __m128i* out = reinterpret_cast<__m128i*>(dstRow);
  _mm_storeu_si128(out,
                   _mm_packus_epi16(_mm_adds_epi16(luma[0], t[0]), _mm_adds_epi16(luma[1], t[1])));
  _mm_storeu_si128(out + 1,
                   _mm_packus_epi16(_mm_adds_epi16(luma[2], t[2]), _mm_adds_epi16(luma[3], t[3])));
  _mm_storeu_si128(out + 2,
                   _mm_packus_epi16(_mm_adds_epi16(luma[4], t[4]), _mm_adds_epi16(luma[5], t[5])));
}

// Eight chroma pairs of both luma rows.
static inline void EightPairs(const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow,
                              const uint8_t* vRow, uint8_t* dstRow0, uint8_t* dstRow1,
                              const Coefficients128& k) {
  __m128i t[6];
  ChromaTerms(uRow, vRow, k, t);
  EightPairsRow(yRow0, t, dstRow0);
  EightPairsRow(yRow1, t, dstRow1);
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
    int32_t i = 0;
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
  const Yuv420Coefficients64 k = Yuv420LoadCoefficients64(kCoefU64, kCoefV64);
  for (int32_t i = 0; i < pairs; ++i) {
    Yuv420PairStep64(yRow0 + 2 * i, yRow1 + 2 * i, uRow[i], vRow[i], dstRow0 + 6 * i,
                     dstRow1 + 6 * i, k);
  }
}

void Yuv420ToRgbPlanes(const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane,
                       uint8_t* dst, int32_t width, int32_t height, int32_t yStep, int32_t uStep,
                       int32_t vStep, int32_t dstStep) {
  Yuv420ToRgbPlanesWith(Yuv420ToRgbRowPair, AfterRowPairs, yPlane, uPlane, vPlane, dst, width,
                        height, yStep, uStep, vStep, dstStep);
}

Status TZM_CALL Yuv420ToRgb(const uint8_t* const* planes, uint8_t* dst, ImageSize size) {
  return Yuv420ToRgbEntry(Yuv420ToRgbPlanes, planes, dst, size);
}

}  // namespace sse2
}  // namespace tzm
