// Forward 8x8 DCT, SSE2 class in AVX2 instructions: the class's column stage
// (dct_fwd_sse2.cpp) on all eight columns in 128-bit registers, then its row
// stage two row pairs per 256-bit step, each half with its own group's
// table. Every lane computes what the class's lanes compute, so every block
// gives the class's coefficients.
#include <immintrin.h>

#include "dct/dct.h"

namespace tzm {
namespace sse2_avx2 {
namespace {

// The class's group tables side by side: groups 0 and 1 (rows 0 and 4, 1
// and 7), then 2 and 3 (rows 2 and 6, 3 and 5), the first of each in the low
// half.
struct FwdPairTable {
  int16_t t[2][4][16];
};

constexpr FwdPairTable MakeFwdPairTable() {
  const DctRowTable128 rows = MakeDctFwdRows128();
  FwdPairTable r{};
  for (int32_t p = 0; p < 2; ++p) {
    for (int32_t j = 0; j < 4; ++j) {
      for (int32_t k = 0; k < 8; ++k) {
        r.t[p][j][k] = rows.t[2 * p][j][k];
        r.t[p][j][8 + k] = rows.t[2 * p + 1][j][k];
      }
    }
  }
  return r;
}

alignas(32) constexpr FwdPairTable kFwdPairTable = MakeFwdPairTable();

// Column stage of all eight columns: reads every row before producing any
// output; u[k] receives frequency k of every column, scaled by
// 8 lambda(k) / kappa of the row's group. The intermediate stays in registers.
static inline void FwdColumns(const int16_t* src, __m128i* u) {
  __m128i x[8];
  for (int32_t k = 0; k < 8; ++k) {
    x[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 8 * k));
  }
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

// FwdRowProducts of the class in both halves.
static inline __m256i FwdRowProducts(__m256i sd, const __m256i* t) {
  const __m256i x01 = _mm256_shuffle_epi32(sd, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256i x23 = _mm256_shuffle_epi32(sd, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256i round = _mm256_set1_epi32(kDctFwdRowRound);
  const __m256i acc03 =
      _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(x01, _mm256_load_si256(t + 0)),
                                        _mm256_madd_epi16(x23, _mm256_load_si256(t + 1))),
                       round);
  const __m256i acc47 =
      _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(x01, _mm256_load_si256(t + 2)),
                                        _mm256_madd_epi16(x23, _mm256_load_si256(t + 3))),
                       round);
  return _mm256_packs_epi32(_mm256_srai_epi32(acc03, kDctFwdRowShift),
                            _mm256_srai_epi32(acc47, kDctFwdRowShift));
}

// FwdRowPair of the class on two groups at once: the rows wa, wb of the
// first group in the low halves, of the second in the high ones.
static inline void FwdRowPairs(__m256i wa, __m256i wb, const __m256i* t, __m256i* fa,
                               __m256i* fb) {
  const __m256i lower = _mm256_unpacklo_epi64(wa, wb);
  const __m256i upper = _mm256_shufflehi_epi16(
      _mm256_shufflelo_epi16(_mm256_unpackhi_epi64(wa, wb), _MM_SHUFFLE(0, 1, 2, 3)),
      _MM_SHUFFLE(0, 1, 2, 3));
  const __m256i s = _mm256_adds_epi16(lower, upper);
  const __m256i d = _mm256_subs_epi16(lower, upper);
  *fa = FwdRowProducts(_mm256_unpacklo_epi32(s, d), t);
  *fb = FwdRowProducts(_mm256_unpackhi_epi32(s, d), t);
}

static inline __m256i Halves(__m128i low, __m128i high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

}  // namespace

// Every source row is read before the first coefficient is written, so src
// and dst may be the same block.
__attribute__((force_align_arg_pointer)) void Dct8x8FwdCore(const int16_t* src, int16_t* dst) {
  __m128i u[8];
  FwdColumns(src, u);
  const __m256i* t01 = reinterpret_cast<const __m256i*>(kFwdPairTable.t[0]);
  const __m256i* t23 = reinterpret_cast<const __m256i*>(kFwdPairTable.t[1]);
  __m256i f01, f47, f23, f65;
  FwdRowPairs(Halves(u[0], u[1]), Halves(u[4], u[7]), t01, &f01, &f47);
  FwdRowPairs(Halves(u[2], u[3]), Halves(u[6], u[5]), t23, &f23, &f65);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), f01);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 16), f23);
  __m128i* out = reinterpret_cast<__m128i*>(dst);
  _mm_storeu_si128(out + 4, _mm256_castsi256_si128(f47));
  _mm_storeu_si128(out + 5, _mm256_extracti128_si256(f65, 1));
  _mm_storeu_si128(out + 6, _mm256_castsi256_si128(f65));
  _mm_storeu_si128(out + 7, _mm256_extracti128_si256(f47, 1));
}

}  // namespace sse2_avx2
}  // namespace tzm
