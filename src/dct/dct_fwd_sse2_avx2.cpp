// Forward 8x8 DCT, SSE2 class in AVX2 instructions: the class's column stage
// (dct_fwd_sse2.cpp) on all eight columns in 128-bit registers, then its row
// stage two row pairs per 256-bit step, each half with its own group's
// table. Every lane computes what the class's lanes compute, so every block
// gives the class's coefficients.
#include <immintrin.h>

#include "dct/dct.h"
#include "dct/dct_sse2_columns.h"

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

// The class's column stage (dct_sse2_columns.h): reads every row before
// producing any output.
static inline void FwdColumns(const int16_t* src, __m128i* u) {
  __m128i x[8];
  for (int32_t k = 0; k < 8; ++k) {
    x[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 8 * k));
  }
  DctSse2FwdColumns(x, u);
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
