// Inverse 8x8 DCT, generic class in NEON instructions: the scalar
// factorisation of dct_inv_generic.cpp on four columns or rows at a time, one
// per 32-bit lane, each lane's operations those of the scalar kernel in its
// order. The lanes wrap modulo 2^32 as the scalar uint32_t arithmetic does,
// the shifts are arithmetic, and the stores between the passes keep the low
// 16 bits.
//
// The column pass works on whole rows of the block; the row pass on the
// transposed result, whose outputs a second transpose puts back in place.
#include <arm_neon.h>

#include "dct/dct.h"
#include "dct/dct_generic_neon.h"

namespace tzm {
namespace generic_neon {
namespace {

// The constants of the scalar kernel, as 32-bit patterns.
constexpr int32_t kC6 = 17734;
constexpr int32_t kC2mC6 = 25080;
constexpr int32_t kC2pC6 = 60547;
constexpr int32_t kSqrt2 = 5793;
constexpr int32_t kS1 = 6393;
constexpr int32_t kC1mS1 = 25746;
constexpr int32_t kC1pS1 = 38531;
constexpr int32_t kC3 = 27246;
constexpr int32_t kC3pS3 = 45451;
constexpr int32_t kS3mC3 = -9041;

template <int S>
inline int32x4_t RoundShift(int32x4_t v, int32x4_t round) {
  return vshrq_n_s32(vaddq_s32(v, round), S);
}

// The one-dimensional kernel on four lanes: c[k] in, o[k] out. Column mode:
// R = 2^11, S = 12; row mode: R = 2^20, S = 21.
template <bool kRow>
inline void InvKernel4(const int32x4_t c[8], int32x4_t o[8]) {
  constexpr int S = kRow ? 21 : 12;
  const int32x4_t R = vdupq_n_s32(kRow ? (1 << 20) : (1 << 11));

  // Odd rotations.
  const int32x4_t t = vmulq_n_s32(vaddq_s32(c[3], c[5]), kC3);
  const int32x4_t t5 = vaddq_s32(t, vmulq_n_s32(c[5], kS3mC3));
  const int32x4_t t3 = vsubq_s32(t, vmulq_n_s32(c[3], kC3pS3));
  const int32x4_t q = vmulq_n_s32(vaddq_s32(c[1], c[7]), kS1);
  const int32x4_t t1 = vaddq_s32(q, vmulq_n_s32(c[1], kC1mS1));
  const int32x4_t t7 = vsubq_s32(q, vmulq_n_s32(c[7], kC1pS1));

  // Odd combinations.
  const int32x4_t r12 = vdupq_n_s32(2048);
  const int32x4_t a = vmulq_n_s32(RoundShift<12>(vaddq_s32(t1, t5), r12), kSqrt2);
  const int32x4_t h = vmulq_n_s32(RoundShift<12>(vaddq_s32(t3, t7), r12), kSqrt2);
  const int32x4_t d15 = vsubq_s32(t1, t5), d73 = vsubq_s32(t7, t3);
  const int32x4_t p = vaddq_s32(d15, d73);
  const int32x4_t qq = vsubq_s32(d15, d73);

  // Even part.
  const int32x4_t e = vmulq_n_s32(vaddq_s32(c[2], c[6]), kC6);
  const int32x4_t e2 = vaddq_s32(vmulq_n_s32(c[2], kC2mC6), e);
  const int32x4_t e6 = vsubq_s32(e, vmulq_n_s32(c[6], kC2pC6));
  const int32x4_t s0 = vshlq_n_s32(vaddq_s32(c[0], c[4]), 15);
  const int32x4_t d0 = vshlq_n_s32(vsubq_s32(c[0], c[4]), 15);
  const int32x4_t E0 = vaddq_s32(s0, e2), E3 = vsubq_s32(s0, e2);
  const int32x4_t E1 = vaddq_s32(d0, e6), E2 = vsubq_s32(d0, e6);

  o[0] = RoundShift<S>(vaddq_s32(E0, a), R);
  o[7] = RoundShift<S>(vsubq_s32(E0, a), R);
  o[1] = RoundShift<S>(vaddq_s32(E1, p), R);
  o[6] = RoundShift<S>(vsubq_s32(E1, p), R);
  o[2] = RoundShift<S>(vaddq_s32(E2, qq), R);
  o[5] = RoundShift<S>(vsubq_s32(E2, qq), R);
  o[3] = RoundShift<S>(vaddq_s32(E3, h), R);
  o[4] = RoundShift<S>(vsubq_s32(E3, h), R);
}

// The kernel along the vectors of `in`, lanes 0..3 and 4..7 apart; element
// k of every lane's output in vector k, kept to its low 16 bits.
template <bool kRow>
inline NeonBlock InvPass(const NeonBlock& in) {
  int32x4_t c[2][8], o[2][8];
  for (int32_t h = 0; h < 2; ++h) {
    for (int32_t k = 0; k < 8; ++k) c[h][k] = NeonLanes(in.row[k], h);
    InvKernel4<kRow>(c[h], o[h]);
  }
  NeonBlock out;
  for (int32_t k = 0; k < 8; ++k) out.row[k] = NeonLow16(o[0][k], o[1][k]);
  return out;
}

}  // namespace

void Dct8x8InvCore(const int16_t* src, int16_t* dst) {
  const NeonBlock columnsDone = InvPass<false>(NeonLoadBlock(src));
  NeonStoreBlock(NeonTranspose(InvPass<true>(NeonTranspose(columnsDone))), dst);
}

}  // namespace generic_neon
}  // namespace tzm
