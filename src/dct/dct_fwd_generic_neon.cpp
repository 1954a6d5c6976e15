// Forward 8x8 DCT, generic class in NEON instructions: the scalar
// factorisation of dct_fwd_generic.cpp on four rows or columns at a time, one
// per 32-bit lane, each lane's operations those of the scalar kernel in its
// order. The lanes wrap modulo 2^32 as the scalar uint32_t arithmetic does,
// the shifts are arithmetic, and the stores between the passes keep the low
// 16 bits.
//
// The row pass takes its inputs from the transposed block (vector k holds
// element k of every row), so its outputs come out transposed; a second
// transpose brings them back, and the column pass works on whole rows.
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
constexpr int32_t kSqrt2 = 46341;
constexpr int32_t kS1 = 799;
constexpr int32_t kC1mS1 = 3218;
constexpr int32_t kC1pS1 = 4816;
constexpr int32_t kC3 = 3406;
constexpr int32_t kC3pS3 = 5681;
constexpr int32_t kS3mC3 = -1130;

template <int S>
inline int32x4_t RoundShift(int32x4_t v, int32x4_t round) {
  return vshrq_n_s32(vaddq_s32(v, round), S);
}

// The one-dimensional kernel on four lanes: x[k] in, y[k] out. Row mode:
// R = 2^11, S = 12, outputs 0 and 4 exact and scaled by 8. Column mode:
// R = 2^20, S = 21, outputs 0 and 4 rounded by a shift of 6.
template <bool kColumn>
inline void FwdKernel4(const int32x4_t x[8], int32x4_t y[8]) {
  constexpr int S = kColumn ? 21 : 12;
  const int32x4_t R = vdupq_n_s32(kColumn ? (1 << 20) : (1 << 11));
  const int32x4_t s07 = vaddq_s32(x[0], x[7]), s16 = vaddq_s32(x[1], x[6]);
  const int32x4_t s25 = vaddq_s32(x[2], x[5]), s34 = vaddq_s32(x[3], x[4]);
  const int32x4_t d07 = vsubq_s32(x[0], x[7]), d16 = vsubq_s32(x[1], x[6]);
  const int32x4_t d25 = vsubq_s32(x[2], x[5]), d34 = vsubq_s32(x[3], x[4]);

  // Even part.
  const int32x4_t a0 = vaddq_s32(s07, s34), a1 = vaddq_s32(s16, s25);
  const int32x4_t a2 = vsubq_s32(s16, s25), a3 = vsubq_s32(s07, s34);
  if (kColumn) {
    const int32x4_t r32 = vdupq_n_s32(32);
    y[0] = RoundShift<6>(vaddq_s32(a0, a1), r32);
    y[4] = RoundShift<6>(vsubq_s32(a0, a1), r32);
  } else {
    y[0] = vshlq_n_s32(vaddq_s32(a0, a1), 3);
    y[4] = vshlq_n_s32(vsubq_s32(a0, a1), 3);
  }
  const int32x4_t t = vmulq_n_s32(vaddq_s32(a2, a3), kC6);
  y[2] = RoundShift<S>(vaddq_s32(vmulq_n_s32(a3, kC2mC6), t), R);
  y[6] = RoundShift<S>(vsubq_s32(t, vmulq_n_s32(a2, kC2pC6)), R);

  // Odd part.
  const int32x4_t r12 = vdupq_n_s32(2048);
  const int32x4_t r07 = RoundShift<12>(vmulq_n_s32(d07, kSqrt2), r12);
  const int32x4_t r34 = RoundShift<12>(vmulq_n_s32(d34, kSqrt2), r12);
  const int32x4_t p = vshlq_n_s32(vaddq_s32(d16, d25), 3);
  const int32x4_t q = vshlq_n_s32(vsubq_s32(d16, d25), 3);
  const int32x4_t b = vaddq_s32(r07, p), d = vaddq_s32(r34, q);
  const int32x4_t bp = vsubq_s32(r07, p), dp = vsubq_s32(r34, q);
  const int32x4_t e1 = vmulq_n_s32(vaddq_s32(b, d), kS1);
  y[1] = RoundShift<S>(vaddq_s32(e1, vmulq_n_s32(b, kC1mS1)), R);
  y[7] = RoundShift<S>(vsubq_s32(e1, vmulq_n_s32(d, kC1pS1)), R);
  const int32x4_t e3 = vmulq_n_s32(vaddq_s32(bp, dp), kC3);
  y[3] = RoundShift<S>(vsubq_s32(e3, vmulq_n_s32(dp, kC3pS3)), R);
  y[5] = RoundShift<S>(vaddq_s32(e3, vmulq_n_s32(bp, kS3mC3)), R);
}

// The kernel along the vectors of `in`, lanes 0..3 and 4..7 apart; element
// k of every lane's output in vector k, kept to its low 16 bits.
template <bool kColumn>
inline NeonBlock FwdPass(const NeonBlock& in) {
  int32x4_t x[2][8], y[2][8];
  for (int32_t h = 0; h < 2; ++h) {
    for (int32_t k = 0; k < 8; ++k) x[h][k] = NeonLanes(in.row[k], h);
    FwdKernel4<kColumn>(x[h], y[h]);
  }
  NeonBlock out;
  for (int32_t k = 0; k < 8; ++k) out.row[k] = NeonLow16(y[0][k], y[1][k]);
  return out;
}

}  // namespace

void Dct8x8FwdCore(const int16_t* src, int16_t* dst) {
  const NeonBlock rowsDone = FwdPass<false>(NeonTranspose(NeonLoadBlock(src)));
  NeonStoreBlock(FwdPass<true>(NeonTranspose(rowsDone)), dst);
}

}  // namespace generic_neon
}  // namespace tzm
