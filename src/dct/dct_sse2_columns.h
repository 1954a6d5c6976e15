// The 16-bit column stages of the SSE2 class's 8x8 DCTs, on all eight
// columns at once in 128-bit registers, shared by the class (dct_fwd_sse2.cpp,
// dct_inv_sse2.cpp) and its AVX2 schedule (dct_fwd_sse2_avx2.cpp,
// dct_inv_sse2_avx2.cpp). The callers load and store the rows, with the
// alignment they know.
//
// Internal linkage: each including file gets its own copy, built with its
// flags.
#ifndef TZM_DCT_DCT_SSE2_COLUMNS_H
#define TZM_DCT_DCT_SSE2_COLUMNS_H

#include <emmintrin.h>

#include "dct/dct.h"

namespace tzm {

// Forward column stage of the source rows x[0..7]: u[k] receives frequency k
// of every column, scaled by 8 lambda(k) / kappa of the row's group.
static inline void DctSse2FwdColumns(const __m128i* x, __m128i* u) {
  const __m128i one = _mm_set1_epi16(1);
  const __m128i tan1 = _mm_set1_epi16(kDctTan1), tan2 = _mm_set1_epi16(kDctTan2);
  const __m128i tan3m1 = _mm_set1_epi16(kDctTan3m1), cos4 = _mm_set1_epi16(kDctCos4);

  // Even part; the outer sums are combined first and then scaled by 8.
  const __m128i s16 = _mm_slli_epi16(_mm_adds_epi16(x[1], x[6]), 3);
  const __m128i s25 = _mm_slli_epi16(_mm_adds_epi16(x[2], x[5]), 3);
  const __m128i a1 = _mm_adds_epi16(s16, s25);
  const __m128i a2 = _mm_subs_epi16(s16, s25);
  const __m128i s07 = _mm_adds_epi16(x[0], x[7]);
  const __m128i s34 = _mm_adds_epi16(x[3], x[4]);
  const __m128i a0 = _mm_slli_epi16(_mm_adds_epi16(s07, s34), 3);
  const __m128i a3 = _mm_slli_epi16(_mm_subs_epi16(s07, s34), 3);
  const __m128i u0 = _mm_adds_epi16(a0, a1);
  const __m128i u4 = _mm_subs_epi16(a0, a1);
  const __m128i u2 = _mm_or_si128(_mm_adds_epi16(_mm_mulhi_epi16(a2, tan2), a3), one);
  const __m128i u6 = _mm_or_si128(_mm_subs_epi16(_mm_mulhi_epi16(a3, tan2), a2), one);

  // Odd part: the inner differences scaled by 16 for the cos(4pi/16) product.
  const __m128i d16 = _mm_slli_epi16(_mm_subs_epi16(x[1], x[6]), 4);
  const __m128i d25 = _mm_slli_epi16(_mm_subs_epi16(x[2], x[5]), 4);
  const __m128i d34 = _mm_slli_epi16(_mm_subs_epi16(x[3], x[4]), 3);
  const __m128i d07 = _mm_slli_epi16(_mm_subs_epi16(x[0], x[7]), 3);
  const __m128i p = _mm_or_si128(_mm_mulhi_epi16(_mm_adds_epi16(d16, d25), cos4), one);
  const __m128i q = _mm_mulhi_epi16(_mm_subs_epi16(d16, d25), cos4);
  const __m128i m1 = _mm_adds_epi16(d34, q);
  const __m128i m4 = _mm_subs_epi16(d34, q);
  const __m128i m3 = _mm_adds_epi16(d07, p);
  const __m128i m7 = _mm_subs_epi16(d07, p);
  const __m128i u1 = _mm_or_si128(_mm_adds_epi16(_mm_mulhi_epi16(m1, tan1), m3), one);
  const __m128i u7 = _mm_subs_epi16(_mm_mulhi_epi16(m3, tan1), m1);
  const __m128i u3 = _mm_subs_epi16(m7, _mm_adds_epi16(_mm_mulhi_epi16(m4, tan3m1), m4));
  const __m128i u5 = _mm_adds_epi16(_mm_adds_epi16(_mm_mulhi_epi16(m7, tan3m1), m7), m4);

  u[0] = u0;
  u[1] = u1;
  u[2] = u2;
  u[3] = u3;
  u[4] = u4;
  u[5] = u5;
  u[6] = u6;
  u[7] = u7;
}

// Inverse column stage from the intermediate rows r[0..7] to the output rows
// out[0..7].
static inline void DctSse2InvColumns(const __m128i* r, __m128i* out) {
  const __m128i r0 = r[0], r1 = r[1], r2 = r[2], r3 = r[3];
  const __m128i r4 = r[4], r5 = r[5], r6 = r[6], r7 = r[7];
  const __m128i tan1 = _mm_set1_epi16(kDctTan1), tan2 = _mm_set1_epi16(kDctTan2);
  const __m128i tan3m1 = _mm_set1_epi16(kDctTan3m1), cos4m1 = _mm_set1_epi16(kDctCos4m1);

  // Odd part.
  const __m128i t3 = _mm_adds_epi16(_mm_mulhi_epi16(r3, tan3m1), r3);  // ~ r3 tan(3pi/16)
  const __m128i t5 = _mm_adds_epi16(_mm_mulhi_epi16(r5, tan3m1), r5);  // ~ r5 tan(3pi/16)
  const __m128i bp = _mm_adds_epi16(t5, r3);
  const __m128i bq = _mm_subs_epi16(r5, t3);
  const __m128i bv = _mm_adds_epi16(_mm_mulhi_epi16(r7, tan1), r1);
  const __m128i bu = _mm_subs_epi16(_mm_mulhi_epi16(r1, tan1), r7);
  const __m128i b0 = _mm_adds_epi16(bv, bp);
  const __m128i b3 = _mm_adds_epi16(bu, bq);
  const __m128i g1 = _mm_subs_epi16(bv, bp);
  const __m128i h1 = _mm_subs_epi16(bu, bq);
  const __m128i s = _mm_adds_epi16(g1, h1);
  const __m128i b1 = _mm_adds_epi16(s, _mm_mulhi_epi16(s, cos4m1));  // ~ s cos(4pi/16)
  const __m128i e = _mm_subs_epi16(g1, h1);
  const __m128i b2 = _mm_adds_epi16(_mm_mulhi_epi16(e, cos4m1), e);  // ~ e cos(4pi/16)

  // Even part.
  const __m128i ee = _mm_adds_epi16(_mm_mulhi_epi16(r6, tan2), r2);
  const __m128i eg = _mm_subs_epi16(_mm_mulhi_epi16(r2, tan2), r6);
  const __m128i tp = _mm_adds_epi16(r4, r0);
  const __m128i tm = _mm_subs_epi16(r0, r4);
  const __m128i a0 = _mm_adds_epi16(tp, ee);
  const __m128i a3 = _mm_subs_epi16(tp, ee);
  const __m128i a1 = _mm_adds_epi16(tm, eg);
  const __m128i a2 = _mm_subs_epi16(tm, eg);

  out[0] = _mm_srai_epi16(_mm_adds_epi16(b0, a0), kDctInvColumnShift);
  out[1] = _mm_srai_epi16(_mm_adds_epi16(a1, b1), kDctInvColumnShift);
  out[2] = _mm_srai_epi16(_mm_adds_epi16(a2, b2), kDctInvColumnShift);
  out[3] = _mm_srai_epi16(_mm_adds_epi16(b3, a3), kDctInvColumnShift);
  out[4] = _mm_srai_epi16(_mm_subs_epi16(a3, b3), kDctInvColumnShift);
  out[5] = _mm_srai_epi16(_mm_subs_epi16(a2, b2), kDctInvColumnShift);
  out[6] = _mm_srai_epi16(_mm_subs_epi16(a1, b1), kDctInvColumnShift);
  out[7] = _mm_srai_epi16(_mm_subs_epi16(a0, b0), kDctInvColumnShift);
}

}  // namespace tzm

#endif  // TZM_DCT_DCT_SSE2_COLUMNS_H
