// Inverse 8x8 DCT, generic class in NEON instructions: the scalar
// factorisation of dct_inv_generic.cpp on four columns or rows at a time, one
// per 32-bit lane, each lane's operations those of the scalar kernel in its
// order. The lanes wrap modulo 2^32 as the scalar uint32_t arithmetic does,
// the shifts are arithmetic, and the stores between the passes keep the low
// 16 bits. The 16-bit inputs are widened by their first sums, differences
// and products, and the last shift of each output narrows it
// (dct_generic_neon.h).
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

// The one-dimensional kernel on lanes 0..3 (H = 0) or 4..7 (H = 1) of the
// inputs c[k]: the sums o[k] before the final rounding shift of every output.
// Products of an input and a constant below 2^15 are formed widening, exact
// as the scalar product modulo 2^32.
template <int H>
inline void InvKernel4(const int16x8_t c[8], int32x4_t o[8]) {
  // Odd rotations.
  const int32x4_t t = vmulq_n_s32(WideAdd<H>(c[3], c[5]), kC3);
  const int32x4_t t5 = vaddq_s32(t, WideMul<H>(c[5], kS3mC3));
  const int32x4_t t3 = vsubq_s32(t, vmulq_n_s32(Wide<H>(c[3]), kC3pS3));
  const int32x4_t q = vmulq_n_s32(WideAdd<H>(c[1], c[7]), kS1);
  const int32x4_t t1 = vaddq_s32(q, WideMul<H>(c[1], kC1mS1));
  const int32x4_t t7 = vsubq_s32(q, vmulq_n_s32(Wide<H>(c[7]), kC1pS1));

  // Odd combinations.
  const int32x4_t r12 = vdupq_n_s32(2048);
  const int32x4_t a = vmulq_n_s32(RoundShift<12>(vaddq_s32(t1, t5), r12), kSqrt2);
  const int32x4_t h = vmulq_n_s32(RoundShift<12>(vaddq_s32(t3, t7), r12), kSqrt2);
  const int32x4_t d15 = vsubq_s32(t1, t5), d73 = vsubq_s32(t7, t3);
  const int32x4_t p = vaddq_s32(d15, d73);
  const int32x4_t qq = vsubq_s32(d15, d73);

  // Even part.
  const int32x4_t e = vmulq_n_s32(WideAdd<H>(c[2], c[6]), kC6);
  const int32x4_t e2 = vaddq_s32(WideMul<H>(c[2], kC2mC6), e);
  const int32x4_t e6 = vsubq_s32(e, vmulq_n_s32(Wide<H>(c[6]), kC2pC6));
  const int32x4_t s0 = vshlq_n_s32(WideAdd<H>(c[0], c[4]), 15);
  const int32x4_t d0 = vshlq_n_s32(WideSub<H>(c[0], c[4]), 15);
  const int32x4_t E0 = vaddq_s32(s0, e2), E3 = vsubq_s32(s0, e2);
  const int32x4_t E1 = vaddq_s32(d0, e6), E2 = vsubq_s32(d0, e6);

  o[0] = vaddq_s32(E0, a);
  o[7] = vsubq_s32(E0, a);
  o[1] = vaddq_s32(E1, p);
  o[6] = vsubq_s32(E1, p);
  o[2] = vaddq_s32(E2, qq);
  o[5] = vsubq_s32(E2, qq);
  o[3] = vaddq_s32(E3, h);
  o[4] = vsubq_s32(E3, h);
}

// The kernel along the vectors of `in`; element k of every lane's output in
// vector k, kept to its low 16 bits: (o + 2^11) >> 12 in column mode,
// (o + 2^20) >> 21 in row mode.
template <bool kRow>
inline NeonBlock InvPass(const NeonBlock& in) {
  int32x4_t low[8], high[8];
  InvKernel4<0>(in.row, low);
  InvKernel4<1>(in.row, high);
  NeonBlock out;
  for (int32_t k = 0; k < 8; ++k) {
    out.row[k] = kRow ? NeonRoundShift16<21>(low[k], high[k]) : NeonRoundShift16<12>(low[k], high[k]);
  }
  return out;
}

}  // namespace

void Dct8x8InvCore(const int16_t* src, int16_t* dst) {
  const NeonBlock columnsDone = InvPass<false>(NeonLoadBlock(src));
  NeonStoreBlock(NeonTranspose(InvPass<true>(NeonTranspose(columnsDone))), dst);
}

}  // namespace generic_neon
}  // namespace tzm
