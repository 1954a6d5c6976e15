// Inverse 8x8 DCT, generic class: a separable integer factorisation with
// 32-bit intermediates, columns first, then rows (the reverse of the forward
// order).
//
// Every sum, difference and product wraps modulo 2^32 (computed in uint32_t);
// every stored value keeps its low 16 bits; nothing saturates.
#include <string.h>

#include "dct/dct.h"

namespace tzm {
namespace generic {
namespace {

// Even part, 2^15 scale.
constexpr uint32_t kC6 = 17734;     // sqrt(2) cos(6pi/16), shared by inputs 2 and 6
constexpr uint32_t kC2mC6 = 25080;  // sqrt(2) (cos(2pi/16) - cos(6pi/16)), input 2
constexpr uint32_t kC2pC6 = 60547;  // sqrt(2) (cos(2pi/16) + cos(6pi/16)), input 6
// Odd part.
constexpr uint32_t kSqrt2 = 5793;   // sqrt(2) * 2^12, the two outer sums
constexpr uint32_t kS1 = 6393;      // sin(pi/16) * 2^15, inputs 1 and 7
constexpr uint32_t kC1mS1 = 25746;  // (cos(pi/16) - sin(pi/16)) * 2^15, input 1
constexpr uint32_t kC1pS1 = 38531;  // (cos(pi/16) + sin(pi/16)) * 2^15, input 7
constexpr uint32_t kC3 = 27246;     // cos(3pi/16) * 2^15, inputs 3 and 5
constexpr uint32_t kC3pS3 = 45451;  // (cos(3pi/16) + sin(3pi/16)) * 2^15, input 3
// (sin(3pi/16) - cos(3pi/16)) * 2^15, input 5; a negative constant, used modulo 2^32.
constexpr uint32_t kS3mC3 = static_cast<uint32_t>(-9041);

inline int32_t Sar(uint32_t v, int s) { return static_cast<int32_t>(v) >> s; }

inline uint32_t U(int16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }

inline int16_t Low16(int32_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

// One-dimensional kernel on c[0], c[step], ..., c[7 step]; writes o_k to
// out[k step]. Reads all eight inputs before writing. Column mode: R = 2^11,
// S = 12; row mode: R = 2^20, S = 21.
template <bool kRow>
void InvKernel(const int16_t* c, int16_t* out, intptr_t step) {
  constexpr uint32_t R = kRow ? (1u << 20) : (1u << 11);
  constexpr int S = kRow ? 21 : 12;
  const uint32_t c0 = U(c[0]), c1 = U(c[step]), c2 = U(c[2 * step]), c3 = U(c[3 * step]);
  const uint32_t c4 = U(c[4 * step]), c5 = U(c[5 * step]), c6 = U(c[6 * step]);
  const uint32_t c7 = U(c[7 * step]);

  // Odd rotations.
  const uint32_t t = (c3 + c5) * kC3;
  const uint32_t t5 = t + c5 * kS3mC3;
  const uint32_t t3 = t - c3 * kC3pS3;
  const uint32_t q = (c1 + c7) * kS1;
  const uint32_t t1 = q + c1 * kC1mS1;
  const uint32_t t7 = q - c7 * kC1pS1;

  // Odd combinations: the outer sums rounded to 1/8 units, then scaled by sqrt(2).
  const uint32_t a = static_cast<uint32_t>(Sar(t1 + t5 + 2048u, 12)) * kSqrt2;
  const uint32_t h = static_cast<uint32_t>(Sar(t3 + t7 + 2048u, 12)) * kSqrt2;
  const uint32_t p = (t1 - t5) + (t7 - t3);
  const uint32_t qq = (t1 - t5) - (t7 - t3);

  // Even part.
  const uint32_t e = (c2 + c6) * kC6;
  const uint32_t e2 = c2 * kC2mC6 + e;
  const uint32_t e6 = e - c6 * kC2pC6;
  const uint32_t s0 = (c0 + c4) * 32768u;
  const uint32_t d0 = (c0 - c4) * 32768u;
  const uint32_t E0 = s0 + e2, E3 = s0 - e2, E1 = d0 + e6, E2 = d0 - e6;

  const int32_t o0 = Sar(E0 + a + R, S), o7 = Sar(E0 - a + R, S);
  const int32_t o1 = Sar(E1 + p + R, S), o6 = Sar(E1 - p + R, S);
  const int32_t o2 = Sar(E2 + qq + R, S), o5 = Sar(E2 - qq + R, S);
  const int32_t o3 = Sar(E3 + h + R, S), o4 = Sar(E3 - h + R, S);

  out[0] = Low16(o0);
  out[step] = Low16(o1);
  out[2 * step] = Low16(o2);
  out[3 * step] = Low16(o3);
  out[4 * step] = Low16(o4);
  out[5 * step] = Low16(o5);
  out[6 * step] = Low16(o6);
  out[7 * step] = Low16(o7);
}

}  // namespace

// The caller's block may lie at any address, odd ones included, so it is
// read and written only bytewise; the passes work on an aligned copy.
void Dct8x8InvCore(const int16_t* src, int16_t* dst) {
  int16_t block[64];
  memcpy(block, src, sizeof(block));
  for (int32_t v = 0; v < 8; ++v) InvKernel<false>(block + v, block + v, 8);
  for (int32_t y = 0; y < 8; ++y) InvKernel<true>(block + 8 * y, block + 8 * y, 1);
  memcpy(dst, block, sizeof(block));
}

}  // namespace generic
}  // namespace tzm
