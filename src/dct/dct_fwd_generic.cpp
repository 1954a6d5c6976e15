// Forward 8x8 DCT, generic class: a separable integer factorisation with
// 32-bit intermediates, rows first, then columns.
//
// Every sum, difference and product wraps modulo 2^32 (computed in uint32_t,
// so that out-of-range blocks give the same values under every compiler and
// sanitizer); every stored value keeps its low 16 bits; nothing saturates.
#include <string.h>

#include "dct/dct.h"

namespace tzm {
namespace generic {
namespace {

// Even part: 2^15-scaled rotation of (a2, a3).
constexpr uint32_t kC6 = 17734;     // sqrt(2) cos(6pi/16), shared by outputs 2 and 6
constexpr uint32_t kC2mC6 = 25080;  // sqrt(2) (cos(2pi/16) - cos(6pi/16)), output 2
constexpr uint32_t kC2pC6 = 60547;  // sqrt(2) (cos(2pi/16) + cos(6pi/16)), output 6
// Odd part.
constexpr uint32_t kSqrt2 = 46341;  // sqrt(2) * 2^15, used with a shift of 12: 8 sqrt(2)
constexpr uint32_t kS1 = 799;       // sin(pi/16) * 2^12, outputs 1 and 7
constexpr uint32_t kC1mS1 = 3218;   // (cos(pi/16) - sin(pi/16)) * 2^12, output 1
constexpr uint32_t kC1pS1 = 4816;   // (cos(pi/16) + sin(pi/16)) * 2^12, output 7
constexpr uint32_t kC3 = 3406;      // cos(3pi/16) * 2^12, outputs 3 and 5
constexpr uint32_t kC3pS3 = 5681;   // (cos(3pi/16) + sin(3pi/16)) * 2^12, output 3
// (sin(3pi/16) - cos(3pi/16)) * 2^12, output 5; a negative constant, used modulo 2^32.
constexpr uint32_t kS3mC3 = static_cast<uint32_t>(-1130);

// Arithmetic right shift of a 32-bit pattern.
inline int32_t Sar(uint32_t v, int s) { return static_cast<int32_t>(v) >> s; }

inline uint32_t U(int16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }

inline int16_t Low16(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
inline int16_t Low16(int32_t v) { return Low16(static_cast<uint32_t>(v)); }

// One-dimensional kernel on x[0], x[step], ..., x[7 step]; writes y_k to
// out[k step]. Reads all eight inputs before writing. Row mode: R = 2^11,
// S = 12, outputs 0 and 4 exact and scaled by 8. Column mode: R = 2^20,
// S = 21, outputs 0 and 4 rounded by a shift of 6.
template <bool kColumn>
void FwdKernel(const int16_t* x, int16_t* out, intptr_t step) {
  constexpr uint32_t R = kColumn ? (1u << 20) : (1u << 11);
  constexpr int S = kColumn ? 21 : 12;
  const uint32_t x0 = U(x[0]), x1 = U(x[step]), x2 = U(x[2 * step]), x3 = U(x[3 * step]);
  const uint32_t x4 = U(x[4 * step]), x5 = U(x[5 * step]), x6 = U(x[6 * step]);
  const uint32_t x7 = U(x[7 * step]);

  const uint32_t s07 = x0 + x7, s16 = x1 + x6, s25 = x2 + x5, s34 = x3 + x4;
  const uint32_t d07 = x0 - x7, d16 = x1 - x6, d25 = x2 - x5, d34 = x3 - x4;

  // Even part.
  const uint32_t a0 = s07 + s34, a1 = s16 + s25, a2 = s16 - s25, a3 = s07 - s34;
  uint32_t y0, y4;
  if (kColumn) {
    y0 = static_cast<uint32_t>(Sar(a0 + a1 + 32u, 6));
    y4 = static_cast<uint32_t>(Sar(a0 - a1 + 32u, 6));
  } else {
    y0 = 8u * (a0 + a1);
    y4 = 8u * (a0 - a1);
  }
  const uint32_t t = (a2 + a3) * kC6;
  const int32_t y2 = Sar(a3 * kC2mC6 + t + R, S);
  const int32_t y6 = Sar(t - a2 * kC2pC6 + R, S);

  // Odd part: the outer differences scaled by 8 sqrt(2), the inner ones by 8.
  const uint32_t r07 = static_cast<uint32_t>(Sar(d07 * kSqrt2 + 2048u, 12));
  const uint32_t r34 = static_cast<uint32_t>(Sar(d34 * kSqrt2 + 2048u, 12));
  const uint32_t p = 8u * (d16 + d25), q = 8u * (d16 - d25);
  const uint32_t b = r07 + p, d = r34 + q, bp = r07 - p, dp = r34 - q;
  const uint32_t e1 = (b + d) * kS1;
  const int32_t y1 = Sar(e1 + b * kC1mS1 + R, S);
  const int32_t y7 = Sar(e1 - d * kC1pS1 + R, S);
  const uint32_t e3 = (bp + dp) * kC3;
  const int32_t y3 = Sar(e3 - dp * kC3pS3 + R, S);
  const int32_t y5 = Sar(e3 + bp * kS3mC3 + R, S);

  out[0] = Low16(y0);
  out[step] = Low16(y1);
  out[2 * step] = Low16(y2);
  out[3 * step] = Low16(y3);
  out[4 * step] = Low16(y4);
  out[5 * step] = Low16(y5);
  out[6 * step] = Low16(y6);
  out[7 * step] = Low16(y7);
}

}  // namespace

// The caller's block may lie at any address, odd ones included, so it is
// read and written only bytewise; the passes work on an aligned copy.
void Dct8x8FwdCore(const int16_t* src, int16_t* dst) {
  int16_t block[64];
  memcpy(block, src, sizeof(block));
  for (int32_t y = 0; y < 8; ++y) FwdKernel<false>(block + 8 * y, block + 8 * y, 1);
  for (int32_t v = 0; v < 8; ++v) FwdKernel<true>(block + v, block + v, 8);
  memcpy(dst, block, sizeof(block));
}

}  // namespace generic
}  // namespace tzm
