// The 8x8 DCT in 64-bit MMX registers, shared by the MMX and SSE classes.
//
// The two classes differ only in how they reverse the four values of a
// half-row (the Reverse functor: shifts and unpacks, or one shuffle), so the
// kernels are templates instantiated in each class's own source file, with
// that class's instruction-set flags. Everything here has internal linkage:
// each class file gets its own copy of code and tables.
//
// Notation of the comments: (+) and (-) are 16-bit additions and subtractions
// with signed saturation, << keeps the low 16 bits, mulhi(a, k) is the upper
// half of the signed 32-bit product.
#ifndef TZM_DCT_DCT_M64_H
#define TZM_DCT_DCT_M64_H

#include <mmintrin.h>
#include <stdint.h>
#include <string.h>

#include "dct/dct.h"
#include "mmx/m64.h"

namespace tzm {
namespace dct_m64 {

// Four int16 values at any address (the block need not be 8-byte aligned).
static inline __m64 Load4(const int16_t* p) { return *reinterpret_cast<const M64Unaligned*>(p); }

static inline void Store4(int16_t* p, __m64 v) { *reinterpret_cast<M64Unaligned*>(p) = v; }

// The row stages' matrices in the order of the 64-bit multiply-adds (dct.h).
alignas(8) static constexpr DctRowTable64 kFwdRowTable = MakeDctFwdRows64();
alignas(8) static constexpr DctRowTable64 kInvRowTable = MakeDctInvRows64();

// ---------------------------------------------------------------------------
// Forward transform.

// Column stage of four columns: src and dst point at column 0 or 4 of row 0,
// and dst is not part of the source block. Row k of dst receives frequency k,
// scaled by 8 lambda(k) / kappa of the row's group.
//
// The even and the odd frequencies are formed one after the other, each from
// its own loads of the eight rows, and stored as soon as they are complete:
// either half fits the eight MMX registers, and nothing is spilled (a spilled
// 64-bit value is copied through pairs of 32-bit registers, and the row stage
// would then read each such row back through a stalled store forward). The
// stage stays out of line so that the two calls do not share registers.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
static void FwdColumns4(const int16_t* src, int16_t* dst) {
  const __m64 one = _mm_set1_pi16(1);
  const __m64 tan1 = _mm_set1_pi16(kDctTan1), tan2 = _mm_set1_pi16(kDctTan2);
  const __m64 tan3m1 = _mm_set1_pi16(kDctTan3m1), cos4 = _mm_set1_pi16(kDctCos4);

  // Even part, all sums scaled by 8 before they are combined.
  {
    const __m64 s16 = _mm_slli_pi16(_mm_adds_pi16(Load4(src + 1 * 8), Load4(src + 6 * 8)), 3);
    const __m64 s25 = _mm_slli_pi16(_mm_adds_pi16(Load4(src + 2 * 8), Load4(src + 5 * 8)), 3);
    const __m64 a1 = _mm_adds_pi16(s16, s25);
    const __m64 a2 = _mm_subs_pi16(s16, s25);
    const __m64 s07 = _mm_slli_pi16(_mm_adds_pi16(Load4(src + 0 * 8), Load4(src + 7 * 8)), 3);
    const __m64 s34 = _mm_slli_pi16(_mm_adds_pi16(Load4(src + 3 * 8), Load4(src + 4 * 8)), 3);
    const __m64 a0 = _mm_adds_pi16(s07, s34);
    const __m64 a3 = _mm_subs_pi16(s07, s34);
    Store4(dst + 0 * 8, _mm_adds_pi16(a0, a1));
    Store4(dst + 4 * 8, _mm_subs_pi16(a0, a1));
    Store4(dst + 2 * 8, _mm_or_si64(_mm_adds_pi16(_mm_mulhi_pi16(a2, tan2), a3), one));
    Store4(dst + 6 * 8, _mm_or_si64(_mm_subs_pi16(_mm_mulhi_pi16(a3, tan2), a2), one));
  }

  // Odd part: the inner differences scaled by 16 for the cos(4pi/16) product.
  {
    const __m64 d16 = _mm_slli_pi16(_mm_subs_pi16(Load4(src + 1 * 8), Load4(src + 6 * 8)), 4);
    const __m64 d25 = _mm_slli_pi16(_mm_subs_pi16(Load4(src + 2 * 8), Load4(src + 5 * 8)), 4);
    const __m64 p = _mm_or_si64(_mm_mulhi_pi16(_mm_adds_pi16(d16, d25), cos4), one);
    const __m64 q = _mm_mulhi_pi16(_mm_subs_pi16(d16, d25), cos4);
    const __m64 d34 = _mm_slli_pi16(_mm_subs_pi16(Load4(src + 3 * 8), Load4(src + 4 * 8)), 3);
    const __m64 d07 = _mm_slli_pi16(_mm_subs_pi16(Load4(src + 0 * 8), Load4(src + 7 * 8)), 3);
    const __m64 m1 = _mm_adds_pi16(d34, q);
    const __m64 m4 = _mm_subs_pi16(d34, q);
    const __m64 m3 = _mm_adds_pi16(d07, p);
    const __m64 m7 = _mm_subs_pi16(d07, p);
    Store4(dst + 1 * 8, _mm_or_si64(_mm_adds_pi16(_mm_mulhi_pi16(m1, tan1), m3), one));
    Store4(dst + 7 * 8, _mm_subs_pi16(_mm_mulhi_pi16(m3, tan1), m1));
    Store4(dst + 3 * 8, _mm_subs_pi16(m7, _mm_adds_pi16(_mm_mulhi_pi16(m4, tan3m1), m4)));
    Store4(dst + 5 * 8, _mm_adds_pi16(_mm_adds_pi16(_mm_mulhi_pi16(m7, tan3m1), m7), m4));
  }
}

// Two outputs of the forward row stage: (acc_v, acc_v+1) before rounding.
static inline __m64 FwdPair(__m64 x01, __m64 x23, const int16_t* t01, const int16_t* t23) {
  return _mm_add_pi32(_mm_madd_pi16(x01, Load4(t01)), _mm_madd_pi16(x23, Load4(t23)));
}

static inline __m64 RoundShift20(__m64 acc) {
  return _mm_srai_pi32(_mm_add_pi32(acc, _mm_set1_pi32(kDctFwdRowRound)), kDctFwdRowShift);
}

// Row stage of one intermediate row: folds the row around its middle, then
// forms each coefficient as a four-term dot product with the group's matrix,
// rounded once and saturated to 16 bits.
template <class Reverse>
static inline void FwdRow(const int16_t* row, int16_t* out, const int16_t (*table)[4],
                          Reverse reverse) {
  const __m64 lo = Load4(row);                // w0 w1 w2 w3
  const __m64 hi = reverse(Load4(row + 4));   // w7 w6 w5 w4
  const __m64 s = _mm_adds_pi16(lo, hi);      // s_n = w_n (+) w_(7-n)
  const __m64 d = _mm_subs_pi16(lo, hi);      // d_n = w_n (-) w_(7-n)
  const __m64 x01 = _mm_unpacklo_pi32(s, d);  // s0 s1 d0 d1
  const __m64 x23 = _mm_unpackhi_pi32(s, d);  // s2 s3 d2 d3
  const __m64 f01 = RoundShift20(FwdPair(x01, x23, table[0], table[1]));
  const __m64 f23 = RoundShift20(FwdPair(x01, x23, table[2], table[3]));
  const __m64 f45 = RoundShift20(FwdPair(x01, x23, table[4], table[5]));
  const __m64 f67 = RoundShift20(FwdPair(x01, x23, table[6], table[7]));
  Store4(out, _mm_packs_pi32(f01, f23));
  Store4(out + 4, _mm_packs_pi32(f45, f67));
}

// The row stage reads the intermediate block and writes dst, so src and dst
// may be the same block. Its eight rows are written out: with the group's
// table at a fixed address each row needs no index arithmetic.
template <class Reverse>
static inline void FwdCore(const int16_t* src, int16_t* dst, Reverse reverse) {
  alignas(8) int16_t mid[64];
  FwdColumns4(src, mid);
  FwdColumns4(src + 4, mid + 4);
  FwdRow(mid + 0 * 8, dst + 0 * 8, kFwdRowTable.t[kDctRowGroup[0]], reverse);
  FwdRow(mid + 1 * 8, dst + 1 * 8, kFwdRowTable.t[kDctRowGroup[1]], reverse);
  FwdRow(mid + 2 * 8, dst + 2 * 8, kFwdRowTable.t[kDctRowGroup[2]], reverse);
  FwdRow(mid + 3 * 8, dst + 3 * 8, kFwdRowTable.t[kDctRowGroup[3]], reverse);
  FwdRow(mid + 4 * 8, dst + 4 * 8, kFwdRowTable.t[kDctRowGroup[4]], reverse);
  FwdRow(mid + 5 * 8, dst + 5 * 8, kFwdRowTable.t[kDctRowGroup[5]], reverse);
  FwdRow(mid + 6 * 8, dst + 6 * 8, kFwdRowTable.t[kDctRowGroup[6]], reverse);
  FwdRow(mid + 7 * 8, dst + 7 * 8, kFwdRowTable.t[kDctRowGroup[7]], reverse);
  _mm_empty();
}

// ---------------------------------------------------------------------------
// Inverse transform.

// Two positions of the inverse row stage: (sum_n, sum_n+1) of two pairwise
// products, with (a, b) broadcast pairs of coefficients.
static inline __m64 InvPair(__m64 xa, __m64 xb, const int16_t* ta, const int16_t* tb) {
  return _mm_add_pi32(_mm_madd_pi16(xa, Load4(ta)), _mm_madd_pi16(xb, Load4(tb)));
}

// Row stage of one coefficient row: w_n = sat16((a_n + b_n) >> 12) and
// w_(7-n) = sat16((a_n - b_n) >> 12), a_n the even and b_n the odd
// frequencies' dot products with the group's matrix, a_n with the row's bias.
template <class Reverse>
static inline void InvRow(const int16_t* src, int16_t* dst, const int16_t (*table)[4], int32_t bias,
                          Reverse reverse) {
  const __m64 lo = Load4(src);                  // X0 X1 X2 X3
  const __m64 hi = Load4(src + 4);              // X4 X5 X6 X7
  const __m64 t0 = _mm_unpacklo_pi16(lo, hi);   // X0 X4 X1 X5
  const __m64 t1 = _mm_unpackhi_pi16(lo, hi);   // X2 X6 X3 X7
  const __m64 x04 = _mm_unpacklo_pi32(t0, t0);  // X0 X4 X0 X4
  const __m64 x15 = _mm_unpackhi_pi32(t0, t0);  // X1 X5 X1 X5
  const __m64 x26 = _mm_unpacklo_pi32(t1, t1);  // X2 X6 X2 X6
  const __m64 x37 = _mm_unpackhi_pi32(t1, t1);  // X3 X7 X3 X7
  const __m64 rho = _mm_set1_pi32(bias);
  const __m64 a01 = _mm_add_pi32(InvPair(x04, x26, table[0], table[1]), rho);
  const __m64 b01 = InvPair(x15, x37, table[2], table[3]);
  const __m64 a23 = _mm_add_pi32(InvPair(x04, x26, table[4], table[5]), rho);
  const __m64 b23 = InvPair(x15, x37, table[6], table[7]);
  const __m64 w0123 = _mm_packs_pi32(_mm_srai_pi32(_mm_add_pi32(a01, b01), kDctInvRowShift),
                                     _mm_srai_pi32(_mm_add_pi32(a23, b23), kDctInvRowShift));
  const __m64 w7654 = _mm_packs_pi32(_mm_srai_pi32(_mm_sub_pi32(a01, b01), kDctInvRowShift),
                                     _mm_srai_pi32(_mm_sub_pi32(a23, b23), kDctInvRowShift));
  Store4(dst, w0123);
  Store4(dst + 4, reverse(w7654));
}

// Column stage of four columns in place (p at column 0 or 4 of row 0):
// 16-bit saturating arithmetic with tangent constants, final shift by 5.
static inline void InvColumns4(int16_t* p) {
  const __m64 r0 = Load4(p + 0 * 8), r1 = Load4(p + 1 * 8);
  const __m64 r2 = Load4(p + 2 * 8), r3 = Load4(p + 3 * 8);
  const __m64 r4 = Load4(p + 4 * 8), r5 = Load4(p + 5 * 8);
  const __m64 r6 = Load4(p + 6 * 8), r7 = Load4(p + 7 * 8);
  const __m64 tan1 = _mm_set1_pi16(kDctTan1), tan2 = _mm_set1_pi16(kDctTan2);
  const __m64 tan3m1 = _mm_set1_pi16(kDctTan3m1), cos4m1 = _mm_set1_pi16(kDctCos4m1);

  // Odd part.
  const __m64 t3 = _mm_adds_pi16(_mm_mulhi_pi16(r3, tan3m1), r3);  // ~ r3 tan(3pi/16)
  const __m64 t5 = _mm_adds_pi16(_mm_mulhi_pi16(r5, tan3m1), r5);  // ~ r5 tan(3pi/16)
  const __m64 bp = _mm_adds_pi16(t5, r3);
  const __m64 bq = _mm_subs_pi16(r5, t3);
  const __m64 bv = _mm_adds_pi16(_mm_mulhi_pi16(r7, tan1), r1);
  const __m64 bu = _mm_subs_pi16(_mm_mulhi_pi16(r1, tan1), r7);
  const __m64 b0 = _mm_adds_pi16(bv, bp);
  const __m64 b3 = _mm_adds_pi16(bu, bq);
  const __m64 g1 = _mm_subs_pi16(bv, bp);
  const __m64 h1 = _mm_subs_pi16(bu, bq);
  const __m64 s = _mm_adds_pi16(g1, h1);
  const __m64 b1 = _mm_adds_pi16(s, _mm_mulhi_pi16(s, cos4m1));  // ~ s cos(4pi/16)
  const __m64 e = _mm_subs_pi16(g1, h1);
  const __m64 b2 = _mm_adds_pi16(_mm_mulhi_pi16(e, cos4m1), e);  // ~ e cos(4pi/16)

  // Even part.
  const __m64 ee = _mm_adds_pi16(_mm_mulhi_pi16(r6, tan2), r2);
  const __m64 eg = _mm_subs_pi16(_mm_mulhi_pi16(r2, tan2), r6);
  const __m64 tp = _mm_adds_pi16(r4, r0);
  const __m64 tm = _mm_subs_pi16(r0, r4);
  const __m64 a0 = _mm_adds_pi16(tp, ee);
  const __m64 a3 = _mm_subs_pi16(tp, ee);
  const __m64 a1 = _mm_adds_pi16(tm, eg);
  const __m64 a2 = _mm_subs_pi16(tm, eg);

  Store4(p + 0 * 8, _mm_srai_pi16(_mm_adds_pi16(b0, a0), kDctInvColumnShift));
  Store4(p + 1 * 8, _mm_srai_pi16(_mm_adds_pi16(a1, b1), kDctInvColumnShift));
  Store4(p + 2 * 8, _mm_srai_pi16(_mm_adds_pi16(a2, b2), kDctInvColumnShift));
  Store4(p + 3 * 8, _mm_srai_pi16(_mm_adds_pi16(b3, a3), kDctInvColumnShift));
  Store4(p + 4 * 8, _mm_srai_pi16(_mm_subs_pi16(a3, b3), kDctInvColumnShift));
  Store4(p + 5 * 8, _mm_srai_pi16(_mm_subs_pi16(a2, b2), kDctInvColumnShift));
  Store4(p + 6 * 8, _mm_srai_pi16(_mm_subs_pi16(a1, b1), kDctInvColumnShift));
  Store4(p + 7 * 8, _mm_srai_pi16(_mm_subs_pi16(a0, b0), kDctInvColumnShift));
}

template <class Reverse>
static inline void InvCore(const int16_t* src, int16_t* dst, Reverse reverse) {
  for (int32_t r = 0; r < 8; ++r) {
    InvRow(src + 8 * r, dst + 8 * r, kInvRowTable.t[kDctRowGroup[r]], DctInvRowBias[r], reverse);
  }
  InvColumns4(dst);
  InvColumns4(dst + 4);
  _mm_empty();
}

}  // namespace dct_m64
}  // namespace tzm

#endif  // TZM_DCT_DCT_M64_H
