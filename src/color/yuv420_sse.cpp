// Colour conversion, SSE class: 16-bit arithmetic in 64-bit vectors, four
// chroma pairs per step, non-temporal stores. Differs from the generic class by
// at most 1 per channel (R by +-1, G by -1, B never).
#include <stdint.h>
#include <string.h>
#include <xmmintrin.h>

#include "color/yuv420.h"
#include "color/yuv420_driver.h"
#include "color/yuv420_vector64.h"

namespace tzm {
namespace sse {
namespace {

// Per-channel coefficients, k / 8192 per unit of U - 128 or V - 128.
constexpr int16_t kVR = 9339;   // V into R, 1.14001465
constexpr int16_t kVG = -4760;  // V into G, -0.58105469
constexpr int16_t kUG = -3228;  // U into G, -0.39404297
constexpr int16_t kUB = 16646;  // U into B, 2.03198242

// In lane order for a run of four pixels, twelve output bytes in three groups
// of four lanes: R G B R | G B R G | B R G B.
alignas(8) constexpr Yuv420LaneCoefficients kCoef = Yuv420LayOutCoefficients(kVR, kVG, kUG, kUB);

// Prefetch distance ahead of the current input position, in bytes. A step
// reads 8 bytes of each luma row and 4 of each chroma row, so 32 bytes is four
// steps ahead on the luma rows and eight on the chroma rows: far enough for a
// line to arrive while the steps before it compute, near enough that it is
// still cached when they reach it (the hint is non-temporal: the planes are
// read once).
constexpr uintptr_t kPrefetchAhead = 32;

// Prefetching never faults, so the address may lie beyond the row; it is
// formed as an integer so no out-of-range pointer is computed.
inline void PrefetchAhead(const uint8_t* p) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + kPrefetchAhead),
               _MM_HINT_NTA);
}

inline __m64 Load64(const uint8_t* p) {
  __m64 v;
  memcpy(&v, p, 8);
  return v;
}

// Four bytes into the low half, as two word inserts straight from memory. (A
// 32-bit value moved in with _mm_cvtsi32_si64 goes through an SSE register
// and the stack when the compiler may use SSE but not SSE2.)
inline __m64 Load32(const uint8_t* p) {
  uint16_t lo, hi;
  memcpy(&lo, p, 2);
  memcpy(&hi, p + 2, 2);
  return _mm_insert_pi16(_mm_insert_pi16(_mm_setzero_si64(), lo, 0), hi, 1);
}

inline void Stream64(uint8_t* p, __m64 v) { _mm_stream_pi(reinterpret_cast<__m64*>(p), v); }

// One luma row of four chroma pairs: 8 luma bytes, 24 output bytes as three
// 8-byte non-temporal stores. `t` holds the six lane groups' halved chroma
// terms, so each lane needs only its luma added (see ChromaTerms).
inline void FourPairsRow(const uint8_t* yRow, const __m64 t[6], uint8_t* dstRow) {
  const __m64 zero = _mm_setzero_si64();
  const __m64 y = Load64(yRow);
  const __m64 lo = _mm_unpacklo_pi8(y, zero);  // Y0..Y3
  const __m64 hi = _mm_unpackhi_pi8(y, zero);  // Y4..Y7
  // Luma lanes by pixel: 0 0 0 1 | 1 1 2 2 | 2 3 3 3, then the same for 4..7.
  const __m64 s0 = _mm_adds_pi16(_mm_shuffle_pi16(lo, _MM_SHUFFLE(1, 0, 0, 0)), t[0]);
  const __m64 s1 = _mm_adds_pi16(_mm_shuffle_pi16(lo, _MM_SHUFFLE(2, 2, 1, 1)), t[1]);
  const __m64 s2 = _mm_adds_pi16(_mm_shuffle_pi16(lo, _MM_SHUFFLE(3, 3, 3, 2)), t[2]);
  const __m64 s3 = _mm_adds_pi16(_mm_shuffle_pi16(hi, _MM_SHUFFLE(1, 0, 0, 0)), t[3]);
  const __m64 s4 = _mm_adds_pi16(_mm_shuffle_pi16(hi, _MM_SHUFFLE(2, 2, 1, 1)), t[4]);
  const __m64 s5 = _mm_adds_pi16(_mm_shuffle_pi16(hi, _MM_SHUFFLE(3, 3, 3, 2)), t[5]);
  Stream64(dstRow, _mm_packs_pu16(s0, s1));
  Stream64(dstRow + 8, _mm_packs_pu16(s2, s3));
  Stream64(dstRow + 16, _mm_packs_pu16(s4, s5));
}

// Lane groups of two pairs' halved chroma terms, from the lane pairs
// rg = (Ri Gi Rj Gj), br = (Bi Ri Bj Rj), gb = (Gi Bi Gj Bj):
//   R G B R | G B R G | B R G B  (pixels of pair i, then pair j)
inline void SpreadTwoPairs(__m64 rg, __m64 br, __m64 gb, __m64* t) {
  t[0] = _mm_unpacklo_pi32(rg, br);                       // Ri Gi Bi Ri
  t[1] = _mm_unpacklo_pi32(gb, _mm_srli_si64(rg, 32));  // Gi Bi Rj Gj
  t[2] = _mm_unpackhi_pi32(br, gb);                       // Bj Rj Gj Bj
}

// The chroma terms of four pairs, halved and laid out in the lane order of
// the eight pixels of one luma row.
//
// The vector arithmetic is S = 2Y + mulhi(U16, kU) + mulhi(V16, kV) per lane,
// channel = sat(S >> 1). The sums never saturate, so with c the chroma part,
// S >> 1 = Y + (c >> 1) exactly (2Y is even): the halved chroma term is formed
// once per pair and channel and shared by the pair's four pixels.
inline void ChromaTerms(const uint8_t* uRow, const uint8_t* vRow, __m64* t) {
  const __m64 zero = _mm_setzero_si64();
  const __m64 u16 = Yuv420ScaleChroma64(_mm_unpacklo_pi8(Load32(uRow), zero));  // U0..U3
  const __m64 v16 = Yuv420ScaleChroma64(_mm_unpacklo_pi8(Load32(vRow), zero));  // V0..V3
  // R has no U term and B no V term (their coefficients are 0).
  const __m64 tR = _mm_srai_pi16(_mm_mulhi_pi16(v16, _mm_set1_pi16(kVR)), 1);
  const __m64 tG = _mm_srai_pi16(_mm_adds_pi16(_mm_mulhi_pi16(u16, _mm_set1_pi16(kUG)),
                                               _mm_mulhi_pi16(v16, _mm_set1_pi16(kVG))),
                                 1);
  const __m64 tB = _mm_srai_pi16(_mm_mulhi_pi16(u16, _mm_set1_pi16(kUB)), 1);
  SpreadTwoPairs(_mm_unpacklo_pi16(tR, tG), _mm_unpacklo_pi16(tB, tR), _mm_unpacklo_pi16(tG, tB),
                 t);
  SpreadTwoPairs(_mm_unpackhi_pi16(tR, tG), _mm_unpackhi_pi16(tB, tR), _mm_unpackhi_pi16(tG, tB),
                 t + 3);
}

// Four chroma pairs: 4 U and 4 V bytes shared by both luma rows.
inline void FourPairs(const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow,
                      const uint8_t* vRow, uint8_t* dstRow0, uint8_t* dstRow1) {
  __m64 t[6];
  ChromaTerms(uRow, vRow, t);
  FourPairsRow(yRow0, t, dstRow0);
  FourPairsRow(yRow1, t, dstRow1);
}

// The streaming stores are complete and ordered before the driver's scalar
// steps; then the MMX state is cleared for any x87 code that follows.
void AfterRowPairs() {
  _mm_sfence();
  _mm_empty();
}

}  // namespace

// Leaves the MMX state in use and the streaming stores unfenced; the driver
// fences and clears it after the last row pair.
void Yuv420ToRgbRowPair(const uint8_t* yRow0, const uint8_t* yRow1, const uint8_t* uRow,
                        const uint8_t* vRow, uint8_t* dstRow0, uint8_t* dstRow1, int32_t pairs) {
  if (pairs <= 0) return;
  // Byte offsets reach 6 x pairs: pointer-sized.
  const intptr_t vectorPairs = pairs / 4 * 4;
  intptr_t i = 0;
  for (; i < vectorPairs; i += 4) {
    PrefetchAhead(yRow0 + 2 * i);
    PrefetchAhead(yRow1 + 2 * i);
    PrefetchAhead(uRow + i);
    PrefetchAhead(vRow + i);
    FourPairs(yRow0 + 2 * i, yRow1 + 2 * i, uRow + i, vRow + i, dstRow0 + 6 * i, dstRow1 + 6 * i);
  }
  if (i == pairs) return;
  const Yuv420Coefficients64 k = Yuv420LoadCoefficients64(kCoef);
  for (; i < pairs; ++i) {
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

}  // namespace sse
}  // namespace tzm
