// 8x8 DCT: the per-class transform routines, their shared constants, and the
// class table that says which class runs which (dct_classes.cpp). The
// transforms live in dct_fwd_generic.cpp, dct_inv_generic.cpp (generic),
// dct_mmx.cpp and dct_sse.cpp (both over dct_m64.h), dct_fwd_sse2.cpp and
// dct_inv_sse2.cpp.
//
// Block layout: 64 int16 values, row-major. Samples f(y, x) sit at element
// 8y + x; coefficients F(u, v) (u vertical, v horizontal frequency) at 8u + v.
#ifndef TZM_DCT_DCT_H
#define TZM_DCT_DCT_H

#include <stdint.h>

#include "frame/types.h"

namespace tzm {

// The four 8x4 matrices of the vector classes' table-driven row stages, one
// per row group: M[g][v][n] = round(2^15 * kappa_g * lambda(v) * cos((2n+1) v pi / 16)),
// v the output frequency, n the position 0..3, lambda(0) = 1/sqrt(2), lambda(v) = 1
// otherwise. The group scales kappa_g are cos(4pi/16), cos(pi/16), cos(2pi/16),
// cos(3pi/16); they undo the scales the 16-bit column stages leave on each row.
extern const int16_t DctGroupMatrix[4][8][4];

// Bias added to each coefficient row before the inverse row stage's shift by 12.
extern const int32_t DctInvRowBias[8];

// Row group of each row of the intermediate (forward) or coefficient row (inverse).
constexpr int32_t kDctRowGroup[8] = {0, 1, 2, 3, 0, 3, 2, 1};

// Second operands of the vector classes' 16-bit multiply-highs.
constexpr int16_t kDctTan1 = 13036;     // tan(pi/16) * 2^16
constexpr int16_t kDctTan2 = 27146;     // tan(2pi/16) * 2^16
constexpr int16_t kDctTan3m1 = -21746;  // (tan(3pi/16) - 1) * 2^16; m + mulhi(m, .) ~ m tan(3pi/16)
constexpr int16_t kDctCos4 = 23170;     // cos(4pi/16) * 2^15
constexpr int16_t kDctCos4m1 = -19195;  // (cos(4pi/16) - 1) * 2^16; m + mulhi(m, .) ~ m cos(4pi/16)

// Rounding of the forward row stage: half of the final shift by 20.
constexpr int32_t kDctFwdRowRound = 1 << 19;
constexpr int32_t kDctFwdRowShift = 20;
constexpr int32_t kDctInvRowShift = 12;
constexpr int32_t kDctInvColumnShift = 5;

// Transform routines, one per class: read src, write dst. src and dst may be
// the same block; a distinct src is left unchanged.
#define TZM_DECLARE_DCT_CORES(ns)                       \
  namespace ns {                                        \
  void Dct8x8FwdCore(const int16_t* src, int16_t* dst); \
  void Dct8x8InvCore(const int16_t* src, int16_t* dst); \
  }
TZM_DECLARE_DCT_CORES(generic)
TZM_DECLARE_DCT_CORES(mmx)
TZM_DECLARE_DCT_CORES(sse)
TZM_DECLARE_DCT_CORES(sse2)
#undef TZM_DECLARE_DCT_CORES

using DctCoreFn = void (*)(const int16_t* src, int16_t* dst);

// The transforms one class runs.
struct DctClassCores {
  DctCoreFn fwd;
  DctCoreFn inv;
};

// Indexed by CpuClass: the transforms each class runs, with the reasons
// (dct_classes.cpp).
extern const DctClassCores kDctClassCores[kCpuClassCount];

}  // namespace tzm

#endif  // TZM_DCT_DCT_H
