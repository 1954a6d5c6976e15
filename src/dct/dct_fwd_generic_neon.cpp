// Forward 8x8 DCT, generic class in NEON instructions: the scalar
// factorisation of dct_fwd_generic.cpp on four rows or columns at a time, one
// per 32-bit lane, each lane's operations those of the scalar kernel in its
// order. The lanes wrap modulo 2^32 as the scalar uint32_t arithmetic does,
// the shifts are arithmetic, and the stores between the passes keep the low
// 16 bits. The 16-bit inputs are widened by the first sums and differences,
// and the last shift of each output narrows it (dct_generic_neon.h).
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

// The one-dimensional kernel on lanes 0..3 (H = 0) or 4..7 (H = 1) of the
// inputs x[k]: the sums v[k] before the final rounding shift of every output
// (outputs 0 and 4: a0 + a1 and a0 - a1).
template <int H>
inline void FwdKernel4(const int16x8_t x[8], int32x4_t v[8]) {
  const int32x4_t s07 = WideAdd<H>(x[0], x[7]), s16 = WideAdd<H>(x[1], x[6]);
  const int32x4_t s25 = WideAdd<H>(x[2], x[5]), s34 = WideAdd<H>(x[3], x[4]);
  const int32x4_t d07 = WideSub<H>(x[0], x[7]), d16 = WideSub<H>(x[1], x[6]);
  const int32x4_t d25 = WideSub<H>(x[2], x[5]), d34 = WideSub<H>(x[3], x[4]);

  // Even part.
  const int32x4_t a0 = vaddq_s32(s07, s34), a1 = vaddq_s32(s16, s25);
  const int32x4_t a2 = vsubq_s32(s16, s25), a3 = vsubq_s32(s07, s34);
  v[0] = vaddq_s32(a0, a1);
  v[4] = vsubq_s32(a0, a1);
  const int32x4_t t = vmulq_n_s32(vaddq_s32(a2, a3), kC6);
  v[2] = vaddq_s32(vmulq_n_s32(a3, kC2mC6), t);
  v[6] = vsubq_s32(t, vmulq_n_s32(a2, kC2pC6));

  // Odd part.
  const int32x4_t r12 = vdupq_n_s32(2048);
  const int32x4_t r07 = RoundShift<12>(vmulq_n_s32(d07, kSqrt2), r12);
  const int32x4_t r34 = RoundShift<12>(vmulq_n_s32(d34, kSqrt2), r12);
  const int32x4_t p = vshlq_n_s32(vaddq_s32(d16, d25), 3);
  const int32x4_t q = vshlq_n_s32(vsubq_s32(d16, d25), 3);
  const int32x4_t b = vaddq_s32(r07, p), d = vaddq_s32(r34, q);
  const int32x4_t bp = vsubq_s32(r07, p), dp = vsubq_s32(r34, q);
  const int32x4_t e1 = vmulq_n_s32(vaddq_s32(b, d), kS1);
  v[1] = vaddq_s32(e1, vmulq_n_s32(b, kC1mS1));
  v[7] = vsubq_s32(e1, vmulq_n_s32(d, kC1pS1));
  const int32x4_t e3 = vmulq_n_s32(vaddq_s32(bp, dp), kC3);
  v[3] = vsubq_s32(e3, vmulq_n_s32(dp, kC3pS3));
  v[5] = vaddq_s32(e3, vmulq_n_s32(bp, kS3mC3));
}

// The kernel along the vectors of `in`; element k of every lane's output in
// vector k, kept to its low 16 bits. Row mode: outputs 0 and 4 are 8 v,
// the others (v + 2^11) >> 12. Column mode: outputs 0 and 4 are
// (v + 32) >> 6, the others (v + 2^20) >> 21.
template <bool kColumn>
inline NeonBlock FwdPass(const NeonBlock& in) {
  int32x4_t low[8], high[8];
  FwdKernel4<0>(in.row, low);
  FwdKernel4<1>(in.row, high);
  NeonBlock out;
  for (int32_t k = 0; k < 8; ++k) {
    if (k % 4 == 0) {
      out.row[k] = kColumn ? NeonRoundShift16<6>(low[k], high[k])
                           : vshlq_n_s16(NeonLow16(low[k], high[k]), 3);
    } else {
      out.row[k] = kColumn ? NeonRoundShift16<21>(low[k], high[k])
                           : NeonRoundShift16<12>(low[k], high[k]);
    }
  }
  return out;
}

}  // namespace

void Dct8x8FwdCore(const int16_t* src, int16_t* dst) {
  const NeonBlock rowsDone = FwdPass<false>(NeonTranspose(NeonLoadBlock(src)));
  NeonStoreBlock(FwdPass<true>(NeonTranspose(rowsDone)), dst);
}

}  // namespace generic_neon
}  // namespace tzm
