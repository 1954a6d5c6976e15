// Super-sampling rows, generic class in NEON instructions: the generic
// arithmetic of super_generic_ops.h, the same bytes. Two reductions common
// enough to matter are produced whole here, straight from the source rows;
// every other call runs the scalar arithmetic (SuperGenericOps).
//
// Halving in both directions (mode 0, two whole columns and rows, area 1/4,
// every footprint inside): each byte is (s + 2) >> 2 of its four samples' sum
// s, as the generic table gives it (s x 0.25 + 0.5 is exact). Eight pixels
// per step: the two rows' sixteen source pixels split into channels, pairs
// added, rounded and shifted.
//
// Factor 1.5 in both directions (mode 3, every footprint inside): the
// weights are 1 and 1/2 only, so every float accumulator (p + q/2) and every
// double running sum is exact, a multiple of 1/4 below 2^10. A pixel's sum is
// S / 4 for the integer S = 2 V[3u] + V[3u + 1] (pixel 2u) or
// V[3u + 1] + 2 V[3u + 2] (pixel 2u + 1), V being 2 a + b (even destination
// rows: rows 3t and 3t + 1) or a + 2 b (odd ones: rows 3t + 1 and 3t + 2) of
// the source samples a and b of one column. The byte is then the generic
// output conversion of S / 4: trunc(S / 4 x area + 0.5) in double, clamped
// to 255, where S / 4 x area = S x (area / 4) exactly as rounded (scaling by
// 1/4 is exact). Thirty-two pixels per step: three rows of 48 source pixels
// split into channels and into columns 3u, 3u + 1, 3u + 2 by table lookups,
// S in 16-bit lanes (at most 9 x 255), the conversion in double lanes.
#include <arm_neon.h>

#include "resize/super_generic_ops.h"
#include "resize/super_rows_driver.h"
#include "resize/super_scalar_ops.h"
#include "resize/super_schedule.h"

namespace tzm {
namespace generic_neon {
namespace {

bool HalveWholeCall(const SuperCall& c) {
  if (!SuperIsInsideHalving(c)) return false;
  const int32_t dstWidth = c.dstWidth;
  for (int32_t i = 0; i < c.dstHeight; ++i) {
    const uint8_t* r0 = c.origin + static_cast<intptr_t>(2 * i) * c.srcStep;
    const uint8_t* r1 = r0 + c.srcStep;
    uint8_t* out = c.dst + static_cast<intptr_t>(i) * c.dstStep;
    int32_t m = 0;
    // Source pixels 2m .. 2m + 15 lie inside: 2 dstWidth <= accColumns.
    for (; m + 8 <= dstWidth; m += 8) {
      const uint8x16x3_t a = vld3q_u8(r0 + 6 * static_cast<intptr_t>(m));
      const uint8x16x3_t b = vld3q_u8(r1 + 6 * static_cast<intptr_t>(m));
      uint8x8x3_t o;
      for (int32_t ch = 0; ch < 3; ++ch) {
        o.val[ch] = vrshrn_n_u16(vpadalq_u8(vpaddlq_u8(a.val[ch]), b.val[ch]), 2);
      }
      vst3_u8(out + 3 * static_cast<intptr_t>(m), o);
    }
    SuperHalvePixelsScalar(r0, r1, out, m, dstWidth);
  }
  return true;
}

// Whether a call is a factor 1.5 in both directions whose footprints all lie
// inside the ROI and the accumulated width: destination row or column i
// reads up to source row or column 3 i / 2 + 1.
bool IsInsideThreeHalves(const SuperCall& c) {
  return c.mode == SuperModeFractional && c.sx == 1.5 && c.sy == 1.5 &&
         3 * static_cast<int64_t>(c.dstHeight - 1) / 2 + 1 < c.srcRows &&
         3 * static_cast<int64_t>(c.dstWidth - 1) / 2 + 1 < c.accColumns;
}

// The output bytes of eight sums S: trunc(S x quarterArea + 0.5), clamped.
inline uint8x8_t BytesOfSums(uint16x8_t sums, float64x2_t quarterArea) {
  const float64x2_t half = vdupq_n_f64(0.5);
  int64x2_t v[4];
  const float32x4_t f[2] = {vcvtq_f32_u32(vmovl_u16(vget_low_u16(sums))),
                            vcvtq_f32_u32(vmovl_high_u16(sums))};
  for (int32_t h = 0; h < 2; ++h) {
    const float64x2_t low = vcvt_f64_f32(vget_low_f32(f[h]));
    const float64x2_t high = vcvt_high_f64_f32(f[h]);
    v[2 * h] = vcvtq_s64_f64(vaddq_f64(vmulq_f64(low, quarterArea), half));
    v[2 * h + 1] = vcvtq_s64_f64(vaddq_f64(vmulq_f64(high, quarterArea), half));
  }
  const int32x4_t w0 = vmovn_high_s64(vmovn_s64(v[0]), v[1]);
  const int32x4_t w1 = vmovn_high_s64(vmovn_s64(v[2]), v[3]);
  return vqmovn_u16(vqmovun_high_s32(vqmovun_s32(w0), w1));
}

// The scalar form of one pixel's channel, for the pixels after the last step.
inline uint8_t ByteOfSum(int32_t sum, double area) {
  return SuperOutputByte(static_cast<double>(sum) * 0.25, area);
}

// Indices of source pixels 3u + k, u = 0..15, among 48 pixels of one channel.
struct ThirdsIndex {
  uint8x16_t k[3];
};

inline ThirdsIndex MakeThirdsIndex() {
  uint8_t bytes[3][16];
  for (int32_t k = 0; k < 3; ++k) {
    for (int32_t u = 0; u < 16; ++u) bytes[k][u] = static_cast<uint8_t>(3 * u + k);
  }
  return {{vld1q_u8(bytes[0]), vld1q_u8(bytes[1]), vld1q_u8(bytes[2])}};
}

// Columns 3u, 3u + 1, 3u + 2 of one channel of 48 source pixels.
struct Thirds {
  uint8x16_t k[3];
};

inline void LoadThirds(const uint8_t* p, const ThirdsIndex& index, Thirds out[3]) {
  uint8x16x3_t channel[3];
  for (int32_t q = 0; q < 3; ++q) {
    const uint8x16x3_t part = vld3q_u8(p + 48 * q);
    for (int32_t ch = 0; ch < 3; ++ch) channel[ch].val[q] = part.val[ch];
  }
  for (int32_t ch = 0; ch < 3; ++ch) {
    for (int32_t k = 0; k < 3; ++k) out[ch].k[k] = vqtbl3q_u8(channel[ch], index.k[k]);
  }
}

// 2 x + y in 16-bit lanes, low and high halves.
inline void TwiceAndOne(uint8x16_t x, uint8x16_t y, uint16x8_t* low, uint16x8_t* high) {
  *low = vaddw_u8(vshll_n_u8(vget_low_u8(x), 1), vget_low_u8(y));
  *high = vaddw_high_u8(vshll_n_u8(vget_high_u8(x), 1), y);
}

bool ThreeHalvesWholeCall(const SuperCall& c) {
  if (!IsInsideThreeHalves(c)) return false;
  const int32_t dstWidth = c.dstWidth;
  const int32_t dstHeight = c.dstHeight;
  uint8_t* const dst = c.dst;
  const int32_t dstStep = c.dstStep;
  const ThirdsIndex index = MakeThirdsIndex();
  const float64x2_t quarterArea = vdupq_n_f64(c.area * 0.25);
  // Steps of 32 pixels while their 48 source columns lie inside.
  int32_t steps = dstWidth / 32;
  if (steps > c.accColumns / 48) steps = c.accColumns / 48;
  for (int32_t i = 0; i < dstHeight; ++i) {
    const int64_t t = i / 2;
    const bool odd = (i & 1) != 0;
    // The row counted twice, and the other one.
    const uint8_t* twice = c.origin + static_cast<intptr_t>(3 * t + (odd ? 2 : 0)) * c.srcStep;
    const uint8_t* once = c.origin + static_cast<intptr_t>(3 * t + 1) * c.srcStep;
    uint8_t* out = dst + static_cast<intptr_t>(i) * dstStep;
    for (int32_t s = 0; s < steps; ++s) {
      Thirds x[3], y[3];
      LoadThirds(twice + 144 * static_cast<intptr_t>(s), index, x);
      LoadThirds(once + 144 * static_cast<intptr_t>(s), index, y);
      uint8x16x3_t even, oddPixels;
      for (int32_t ch = 0; ch < 3; ++ch) {
        uint16x8_t v[3][2];
        for (int32_t k = 0; k < 3; ++k) TwiceAndOne(x[ch].k[k], y[ch].k[k], &v[k][0], &v[k][1]);
        uint8x8_t e[2], o[2];
        for (int32_t h = 0; h < 2; ++h) {
          e[h] = BytesOfSums(vmlaq_n_u16(v[1][h], v[0][h], 2), quarterArea);
          o[h] = BytesOfSums(vmlaq_n_u16(v[1][h], v[2][h], 2), quarterArea);
        }
        even.val[ch] = vcombine_u8(e[0], e[1]);
        oddPixels.val[ch] = vcombine_u8(o[0], o[1]);
      }
      // Pixels 2u and 2u + 1 side by side.
      uint8x16x3_t first, second;
      for (int32_t ch = 0; ch < 3; ++ch) {
        first.val[ch] = vzip1q_u8(even.val[ch], oddPixels.val[ch]);
        second.val[ch] = vzip2q_u8(even.val[ch], oddPixels.val[ch]);
      }
      uint8_t* o = out + 96 * static_cast<intptr_t>(s);
      vst3q_u8(o, first);
      vst3q_u8(o + 48, second);
    }
    for (int32_t m = 32 * steps; m < dstWidth; ++m) {
      const int32_t u = m / 2;
      for (int32_t ch = 0; ch < 3; ++ch) {
        int32_t v[3] = {0, 0, 0};
        for (int32_t k = (m & 1); k < (m & 1) + 2; ++k) {
          const intptr_t j = 3 * (3 * static_cast<intptr_t>(u) + k) + ch;
          v[k] = 2 * twice[j] + once[j];
        }
        const int32_t sum = (m & 1) == 0 ? 2 * v[0] + v[1] : v[1] + 2 * v[2];
        out[3 * static_cast<intptr_t>(m) + ch] = ByteOfSum(sum, c.area);
      }
    }
  }
  return true;
}

struct SuperNeonOps : SuperGenericOps {
  static bool WholeCall(const SuperCall& c) { return HalveWholeCall(c) || ThreeHalvesWholeCall(c); }
};
static_assert(SuperOpsComplete<SuperNeonOps>(), "incomplete super-sampling operations");

}  // namespace

Status ResizeSuperRows(const SuperRowsArgs& args) { return DriveSuperRows<SuperNeonOps>(args); }

}  // namespace generic_neon
}  // namespace tzm
