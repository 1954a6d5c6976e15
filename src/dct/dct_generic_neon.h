// The parts the generic class's NEON transforms share: an 8x8 block of
// 16-bit values in eight vectors, its loads and stores through bytes (the
// caller's block may lie at any address), the transpose, the 16-bit inputs
// of a kernel widened into 32-bit lanes as they are first used, and the
// shifts that narrow its results back to 16 bits.
//
// Internal linkage: included only by the NEON files.
#ifndef TZM_DCT_DCT_GENERIC_NEON_H
#define TZM_DCT_DCT_GENERIC_NEON_H

#include <arm_neon.h>
#include <stdint.h>

namespace tzm {
namespace {

struct NeonBlock {
  int16x8_t row[8];
};

inline NeonBlock NeonLoadBlock(const int16_t* src) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(src);
  NeonBlock b;
  for (int32_t r = 0; r < 8; ++r) b.row[r] = vreinterpretq_s16_u8(vld1q_u8(bytes + 16 * r));
  return b;
}

inline void NeonStoreBlock(const NeonBlock& b, int16_t* dst) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(dst);
  for (int32_t r = 0; r < 8; ++r) vst1q_u8(bytes + 16 * r, vreinterpretq_u8_s16(b.row[r]));
}

// Rows become columns: element (r, c) moves to (c, r).
inline NeonBlock NeonTranspose(const NeonBlock& b) {
  int16x8_t t16[8];
  for (int32_t i = 0; i < 8; i += 2) {
    t16[i] = vtrn1q_s16(b.row[i], b.row[i + 1]);
    t16[i + 1] = vtrn2q_s16(b.row[i], b.row[i + 1]);
  }
  int32x4_t t32[8];
  for (int32_t i = 0; i < 8; i += 4) {
    for (int32_t k = 0; k < 2; ++k) {
      const int32x4_t a = vreinterpretq_s32_s16(t16[i + k]);
      const int32x4_t c = vreinterpretq_s32_s16(t16[i + k + 2]);
      t32[i + k] = vtrn1q_s32(a, c);
      t32[i + k + 2] = vtrn2q_s32(a, c);
    }
  }
  NeonBlock out;
  for (int32_t k = 0; k < 4; ++k) {
    const int64x2_t a = vreinterpretq_s64_s32(t32[k]);
    const int64x2_t c = vreinterpretq_s64_s32(t32[k + 4]);
    out.row[k] = vreinterpretq_s16_s64(vtrn1q_s64(a, c));
    out.row[k + 4] = vreinterpretq_s16_s64(vtrn2q_s64(a, c));
  }
  return out;
}

// Lanes 0..3 (H = 0) or 4..7 (H = 1) of 16-bit vectors, sign-extended to 32
// bits, alone, summed, subtracted or times a 16-bit constant: exact.
template <int H>
inline int32x4_t Wide(int16x8_t a) {
  return H == 0 ? vmovl_s16(vget_low_s16(a)) : vmovl_high_s16(a);
}
template <int H>
inline int32x4_t WideAdd(int16x8_t a, int16x8_t b) {
  return H == 0 ? vaddl_s16(vget_low_s16(a), vget_low_s16(b)) : vaddl_high_s16(a, b);
}
template <int H>
inline int32x4_t WideSub(int16x8_t a, int16x8_t b) {
  return H == 0 ? vsubl_s16(vget_low_s16(a), vget_low_s16(b)) : vsubl_high_s16(a, b);
}
template <int H>
inline int32x4_t WideMul(int16x8_t a, int16_t k) {
  return H == 0 ? vmull_n_s16(vget_low_s16(a), k) : vmull_high_n_s16(a, k);
}

// The low 16 bits of v (a truncation, not a saturation).
inline int16x8_t NeonLow16(int32x4_t low, int32x4_t high) {
  return vmovn_high_s32(vmovn_s32(low), high);
}

// The low 16 bits of (v + 2^(S-1)) >> S, v and the sum modulo 2^32: bits
// S .. S + 15 of the sum. For S <= 16 they are the same whether the sum
// wraps or not, so the rounding narrowing shift gives them; for S = 21 the
// sum is formed wrapping, its bits 16..31 taken, and those shifted by 5 with
// bit 31 copied into the top (the arithmetic shift of the 32-bit sum).
template <int S>
inline int16x8_t NeonRoundShift16(int32x4_t low, int32x4_t high) {
  static_assert(S <= 16 || S == 21, "shift");
  if (S <= 16) return vrshrn_high_n_s32(vrshrn_n_s32(low, S <= 16 ? S : 1), high, S <= 16 ? S : 1);
  const int32x4_t round = vdupq_n_s32(1 << (S - 1));
  const int16x8_t top =
      vshrn_high_n_s32(vshrn_n_s32(vaddq_s32(low, round), 16), vaddq_s32(high, round), 16);
  return vshrq_n_s16(top, S - 16 > 0 ? S - 16 : 1);
}

}  // namespace
}  // namespace tzm

#endif  // TZM_DCT_DCT_GENERIC_NEON_H
