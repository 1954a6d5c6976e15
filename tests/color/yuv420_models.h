// Plain scalar models of the colour conversion: the arithmetic of one pixel
// in each class's row-pair core, written out from the formulas (the generic
// class) and lane by lane from the 16-bit vector steps (SSE, SSE2).
#ifndef TZM_TESTS_YUV420_MODELS_H
#define TZM_TESTS_YUV420_MODELS_H

#include <stdint.h>

#include <algorithm>
#include <array>

#include "dispatch/types.h"

namespace tzm_model {

using Rgb = std::array<uint8_t, 3>;

// The generic arithmetic, written out from the formulas.
inline Rgb GenericPixel(int y, int u, int v) {
  auto sat = [](int x) { return static_cast<uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x); };
  const int du = u - 128, dv = v - 128;
  return {sat((y * 65536 + 74711 * dv) >> 16), sat((y * 65536 - 38076 * dv - 25821 * du) >> 16),
          sat((y * 65536 + 133169 * du) >> 16)};
}

// The 16-bit vector arithmetic of the SSE and SSE2 classes, lane by lane:
// luma 2Y, chroma 16c - 2048, S = 2Y + mulhi(U16, kU) + mulhi(V16, kV) with
// saturating 16-bit additions, channel = sat(S >> 1).
struct VectorCoefficients {
  int kU[3];  // R, G, B
  int kV[3];
};
constexpr VectorCoefficients kSseCoefficients{{0, -3228, 16646}, {9339, -4760, 0}};
constexpr VectorCoefficients kSse2Coefficients{{0, -3227, 16645}, {9338, -4759, 0}};

inline int Saturate16(int x) { return std::clamp(x, -32768, 32767); }
inline int Mulhi(int a, int k) { return (a * k) >> 16; }

template <const VectorCoefficients& K>
Rgb VectorPixel(int y, int u, int v) {
  const int y2 = 2 * y;
  const int u16 = Saturate16(16 * u - 2048);
  const int v16 = Saturate16(16 * v - 2048);
  Rgb rgb;
  for (int ch = 0; ch < 3; ++ch) {
    const int s = Saturate16(Saturate16(y2 + Mulhi(u16, K.kU[ch])) + Mulhi(v16, K.kV[ch]));
    rgb[ch] = static_cast<uint8_t>(std::clamp(s >> 1, 0, 255));
  }
  return rgb;
}

using PixelModel = Rgb (*)(int y, int u, int v);

// The arithmetic of each class's row-pair core; the MMX class uses the generic one.
inline PixelModel CoreModel(tzm::CpuClass cls) {
  switch (cls) {
    case tzm::CpuClassSse:
      return VectorPixel<kSseCoefficients>;
    case tzm::CpuClassSse2:
      return VectorPixel<kSse2Coefficients>;
    default:
      return GenericPixel;
  }
}

}  // namespace tzm_model

#endif  // TZM_TESTS_YUV420_MODELS_H
