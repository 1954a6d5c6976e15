// 64-bit vector pieces of the colour conversion, shared by the SSE and SSE2
// classes (both have the integer shuffle pshufw on MMX registers).
//
// The arithmetic works in signed 16-bit lanes laid out in packed output order,
// so one saturating pack yields interleaved RGB bytes:
//   luma   Y2  = 2 * Y                      (one fraction bit)
//   chroma U16 = 16 * U - 2048, V16 likewise (four fraction bits)
//   S = Y2 + mulhi(U16, kU) + mulhi(V16, kV), channel = sat(S >> 1)
// where each lane carries the coefficients of its own channel. The sums stay
// within -521..1026, so the saturating additions never saturate.
//
// Everything here has internal linkage: each class file compiles its own copy
// with its own instruction-set flags. The caller clears the MMX state.
#ifndef TZM_COLOR_YUV420_VECTOR64_H
#define TZM_COLOR_YUV420_VECTOR64_H

#include <stdint.h>
#include <string.h>
#include <xmmintrin.h>

namespace tzm {

// Coefficient vectors of the 64-bit arithmetic for one run of four pixels,
// twelve bytes R G B R | G B R G | B R G B: lane group g holds the kU and kV
// of the channels of its four lanes.
struct Yuv420Coefficients64 {
  __m64 kU[3];
  __m64 kV[3];
};

// A class's four coefficients (k / 8192 per unit of U - 128 or V - 128) laid
// out in lane order, lane 0 first; a channel without a U (or V) term has 0.
struct Yuv420LaneCoefficients {
  int16_t u[3][4];
  int16_t v[3][4];
};

constexpr Yuv420LaneCoefficients Yuv420LayOutCoefficients(int16_t vr, int16_t vg, int16_t ug,
                                                          int16_t ub) {
  return {{
              {0, ug, ub, 0},   // R G B R
              {ug, ub, 0, ug},  // G B R G
              {ub, 0, ug, ub},  // B R G B
          },
          {
              {vr, vg, 0, vr},  // R G B R
              {vg, 0, vr, vg},  // G B R G
              {0, vr, vg, 0},   // B R G B
          }};
}

// Loads the vectors from a class's lane-ordered coefficients.
static inline Yuv420Coefficients64 Yuv420LoadCoefficients64(const Yuv420LaneCoefficients& c) {
  Yuv420Coefficients64 k;
  for (int g = 0; g < 3; ++g) {
    memcpy(&k.kU[g], c.u[g], 8);
    memcpy(&k.kV[g], c.v[g], 8);
  }
  return k;
}

// Chroma samples in 16-bit lanes scaled to 16 * c - 2048, that is
// 16 * (c - 128); the saturating subtraction never saturates.
static inline __m64 Yuv420ScaleChroma64(__m64 words) {
  return _mm_subs_pi16(_mm_slli_pi16(words, 4), _mm_set1_pi16(2048));
}

// The chroma part of one lane group: mulhi(U16, kU) + mulhi(V16, kV).
static inline __m64 Yuv420ChromaTerm64(__m64 u16, __m64 v16, __m64 kU, __m64 kV) {
  return _mm_adds_pi16(_mm_mulhi_pi16(u16, kU), _mm_mulhi_pi16(v16, kV));
}

// sat((Y2 + chroma) >> 1) for one lane group; packing two groups gives eight
// output bytes.
static inline __m64 Yuv420Lanes64(__m64 luma2, __m64 chroma) {
  return _mm_srai_pi16(_mm_adds_pi16(luma2, chroma), 1);
}

// One chroma pair: the two upper pixels from yRow0[0..1], the two lower from
// yRow1[0..1], written as 6 bytes to each of dstRow0 and dstRow1 (a 4-byte and
// a 2-byte store). Reads exactly 2 luma bytes per row and one U and one V.
static inline void Yuv420PairStep64(const uint8_t* yRow0, const uint8_t* yRow1, uint8_t u,
                                    uint8_t v, uint8_t* dstRow0, uint8_t* dstRow1,
                                    const Yuv420Coefficients64& k) {
  const __m64 zero = _mm_setzero_si64();
  // Lanes U, V, 0, 0 scaled together, then each broadcast to four lanes.
  const __m64 uv = Yuv420ScaleChroma64(_mm_cvtsi32_si64(u | (static_cast<int32_t>(v) << 16)));
  const __m64 u16 = _mm_shuffle_pi16(uv, _MM_SHUFFLE(0, 0, 0, 0));
  const __m64 v16 = _mm_shuffle_pi16(uv, _MM_SHUFFLE(1, 1, 1, 1));
  // Six lanes R G B R | G B: the first group's coefficients, then the first
  // two lanes of the second group's.
  const __m64 chroma0 = Yuv420ChromaTerm64(u16, v16, k.kU[0], k.kV[0]);
  const __m64 chroma1 = Yuv420ChromaTerm64(u16, v16, k.kU[1], k.kV[1]);
  const uint8_t* const yRows[2] = {yRow0, yRow1};
  uint8_t* const dstRows[2] = {dstRow0, dstRow1};
  for (int row = 0; row < 2; ++row) {
    uint16_t twoLuma;
    memcpy(&twoLuma, yRows[row], 2);
    __m64 luma = _mm_unpacklo_pi8(_mm_cvtsi32_si64(twoLuma), zero);  // Y0 Y1 0 0
    luma = _mm_add_pi16(luma, luma);
    const __m64 luma0 = _mm_shuffle_pi16(luma, _MM_SHUFFLE(1, 0, 0, 0));  // Y0 Y0 Y0 Y1
    const __m64 luma1 = _mm_shuffle_pi16(luma, _MM_SHUFFLE(1, 1, 1, 1));  // Y1 Y1 (unused)
    const __m64 bytes =
        _mm_packs_pu16(Yuv420Lanes64(luma0, chroma0), Yuv420Lanes64(luma1, chroma1));
    const int32_t low = _mm_cvtsi64_si32(bytes);
    const uint16_t high = static_cast<uint16_t>(_mm_cvtsi64_si32(_mm_srli_si64(bytes, 32)));
    memcpy(dstRows[row], &low, 4);
    memcpy(dstRows[row] + 4, &high, 2);
  }
}

}  // namespace tzm

#endif  // TZM_COLOR_YUV420_VECTOR64_H
