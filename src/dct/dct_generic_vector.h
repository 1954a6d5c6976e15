// The generic class's one-dimensional DCT kernels (dct_fwd_generic.cpp,
// dct_inv_generic.cpp) written once over a vector type, for the generic
// class's vector schedules: each lane runs the kernel on its own eight
// values with the scalar code's operations. The arithmetic is 32-bit modular
// (sums, differences and products wrap) with arithmetic right shifts, so the
// lanes give exactly the scalar results; between two shifts the terms form a
// sum modulo 2^32, whatever the order of its additions, so the rounding
// constant R is added once to a term that two outputs share (t + R for
// outputs 2 and 6, and so on) instead of to each output.
//
// `V` supplies the vector type T and, for 32-bit lanes, Add, Sub, Set<c>
// (broadcast), MulBy<c> (product with a constant 0 <= c < 65536, modulo
// 2^32), Sar<s> and Shl<s>. Negative constants are applied as the subtraction
// of the product with their magnitude, the same value modulo 2^32.
//
// Everything here has internal linkage: each schedule file compiles its own
// copy with its own instruction-set flags.
#ifndef TZM_DCT_DCT_GENERIC_VECTOR_H
#define TZM_DCT_DCT_GENERIC_VECTOR_H

#include <stdint.h>

namespace tzm {
namespace {

// Forward: row mode R = 2^11, S = 12, outputs 0 and 4 exact and scaled by 8;
// column mode R = 2^20, S = 21, outputs 0 and 4 rounded by a shift of 6.
template <class V, bool kColumn>
inline void GenericFwdKernelV(const typename V::T* x, typename V::T* y) {
  using T = typename V::T;
  constexpr int S = kColumn ? 21 : 12;
  const T R = V::template Set<kColumn ? (1u << 20) : (1u << 11)>();
  const T s07 = V::Add(x[0], x[7]), s16 = V::Add(x[1], x[6]);
  const T s25 = V::Add(x[2], x[5]), s34 = V::Add(x[3], x[4]);
  const T d07 = V::Sub(x[0], x[7]), d16 = V::Sub(x[1], x[6]);
  const T d25 = V::Sub(x[2], x[5]), d34 = V::Sub(x[3], x[4]);

  // Even part.
  const T a0 = V::Add(s07, s34), a1 = V::Add(s16, s25);
  const T a2 = V::Sub(s16, s25), a3 = V::Sub(s07, s34);
  if (kColumn) {
    const T r6 = V::template Set<32>();
    y[0] = V::template Sar<6>(V::Add(V::Add(a0, a1), r6));
    y[4] = V::template Sar<6>(V::Add(V::Sub(a0, a1), r6));
  } else {
    y[0] = V::template Shl<3>(V::Add(a0, a1));
    y[4] = V::template Shl<3>(V::Sub(a0, a1));
  }
  const T tR = V::Add(V::template MulBy<17734>(V::Add(a2, a3)), R);
  y[2] = V::template Sar<S>(V::Add(V::template MulBy<25080>(a3), tR));
  y[6] = V::template Sar<S>(V::Sub(tR, V::template MulBy<60547>(a2)));

  // Odd part: the outer differences scaled by 8 sqrt(2), the inner ones by 8.
  const T r12 = V::template Set<2048>();
  const T r07 = V::template Sar<12>(V::Add(V::template MulBy<46341>(d07), r12));
  const T r34 = V::template Sar<12>(V::Add(V::template MulBy<46341>(d34), r12));
  const T p = V::template Shl<3>(V::Add(d16, d25)), q = V::template Shl<3>(V::Sub(d16, d25));
  const T b = V::Add(r07, p), d = V::Add(r34, q), bp = V::Sub(r07, p), dp = V::Sub(r34, q);
  const T e1R = V::Add(V::template MulBy<799>(V::Add(b, d)), R);
  y[1] = V::template Sar<S>(V::Add(e1R, V::template MulBy<3218>(b)));
  y[7] = V::template Sar<S>(V::Sub(e1R, V::template MulBy<4816>(d)));
  const T e3R = V::Add(V::template MulBy<3406>(V::Add(bp, dp)), R);
  y[3] = V::template Sar<S>(V::Sub(e3R, V::template MulBy<5681>(dp)));
  y[5] = V::template Sar<S>(V::Sub(e3R, V::template MulBy<1130>(bp)));  // + bp (-1130)
}

// Inverse: column mode R = 2^11, S = 12; row mode R = 2^20, S = 21.
template <class V, bool kRow>
inline void GenericInvKernelV(const typename V::T* c, typename V::T* o) {
  using T = typename V::T;
  constexpr int S = kRow ? 21 : 12;
  const T R = V::template Set<kRow ? (1u << 20) : (1u << 11)>();

  // Odd rotations.
  const T t = V::template MulBy<27246>(V::Add(c[3], c[5]));
  const T t5 = V::Sub(t, V::template MulBy<9041>(c[5]));  // t + c5 (-9041)
  const T t3 = V::Sub(t, V::template MulBy<45451>(c[3]));
  const T q = V::template MulBy<6393>(V::Add(c[1], c[7]));
  const T t1 = V::Add(q, V::template MulBy<25746>(c[1]));
  const T t7 = V::Sub(q, V::template MulBy<38531>(c[7]));

  // Odd combinations: the outer sums rounded to 1/8 units, then scaled by sqrt(2).
  const T r12 = V::template Set<2048>();
  const T a = V::template MulBy<5793>(V::template Sar<12>(V::Add(V::Add(t1, t5), r12)));
  const T h = V::template MulBy<5793>(V::template Sar<12>(V::Add(V::Add(t3, t7), r12)));
  const T m15 = V::Sub(t1, t5), m73 = V::Sub(t7, t3);
  const T p = V::Add(m15, m73), qq = V::Sub(m15, m73);

  // Even part.
  const T e = V::template MulBy<17734>(V::Add(c[2], c[6]));
  const T e2 = V::Add(V::template MulBy<25080>(c[2]), e);
  const T e6 = V::Sub(e, V::template MulBy<60547>(c[6]));
  const T s0 = V::template Shl<15>(V::Add(c[0], c[4]));
  const T d0 = V::template Shl<15>(V::Sub(c[0], c[4]));
  const T s0R = V::Add(s0, R), d0R = V::Add(d0, R);
  const T E0 = V::Add(s0R, e2), E3 = V::Sub(s0R, e2), E1 = V::Add(d0R, e6), E2 = V::Sub(d0R, e6);

  o[0] = V::template Sar<S>(V::Add(E0, a));
  o[7] = V::template Sar<S>(V::Sub(E0, a));
  o[1] = V::template Sar<S>(V::Add(E1, p));
  o[6] = V::template Sar<S>(V::Sub(E1, p));
  o[2] = V::template Sar<S>(V::Add(E2, qq));
  o[5] = V::template Sar<S>(V::Sub(E2, qq));
  o[3] = V::template Sar<S>(V::Add(E3, h));
  o[4] = V::template Sar<S>(V::Sub(E3, h));
}

}  // namespace
}  // namespace tzm

#endif  // TZM_DCT_DCT_GENERIC_VECTOR_H
