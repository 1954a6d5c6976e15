// The parts the generic class's NEON transforms share: an 8x8 block of
// 16-bit values in eight vectors, its loads and stores through bytes (the
// caller's block may lie at any address), the transpose, and the 32-bit
// lanes of one vector.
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

// Lanes 0..3 or 4..7 of a vector, sign-extended to 32 bits.
inline int32x4_t NeonLanes(int16x8_t v, int32_t half) {
  return half == 0 ? vmovl_s16(vget_low_s16(v)) : vmovl_high_s16(v);
}

// The low 16 bits of two vectors of 32-bit lanes (a truncation, not a
// saturation).
inline int16x8_t NeonLow16(int32x4_t low, int32x4_t high) {
  return vcombine_s16(vmovn_s32(low), vmovn_s32(high));
}

}  // namespace
}  // namespace tzm

#endif  // TZM_DCT_DCT_GENERIC_NEON_H
