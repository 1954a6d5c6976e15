// Inverse 8x8 DCT, SSE2 class in AVX2 instructions: the class's row stage
// (dct_inv_sse2.cpp) two coefficient rows per 256-bit step, each half with
// its own row's group table and bias, then the class's 16-bit column stage
// on all eight columns in 128-bit registers. Every lane computes what the
// class's lanes compute, so every block gives the class's samples.
#include <immintrin.h>

#include "dct/dct.h"
#include "dct/dct_sse2_columns.h"

namespace tzm {
namespace sse2_avx2 {
namespace {

// The row groups of rows 0..7 (rows 0 and 4, 1 and 7, 2 and 6, 3 and 5 share
// one).
constexpr int32_t kRowGroup[8] = {0, 1, 2, 3, 0, 3, 2, 1};

// For each pair of rows 2 p, 2 p + 1: the class's four table vectors of the
// first row's group in the low half, of the second row's in the high half.
struct InvPairTable {
  int16_t t[4][4][16];
};

constexpr InvPairTable MakeInvPairTable() {
  const DctRowTable128 rows = MakeDctInvRows128();
  InvPairTable r{};
  for (int32_t p = 0; p < 4; ++p) {
    for (int32_t j = 0; j < 4; ++j) {
      for (int32_t k = 0; k < 8; ++k) {
        r.t[p][j][k] = rows.t[kRowGroup[2 * p]][j][k];
        r.t[p][j][8 + k] = rows.t[kRowGroup[2 * p + 1]][j][k];
      }
    }
  }
  return r;
}

alignas(32) constexpr InvPairTable kInvPairTable = MakeInvPairTable();

// InvRow of the class on rows 2 p (low half) and 2 p + 1 (high half).
static inline __m256i InvRowPair(__m256i x, int32_t p) {
  const __m256i* t = reinterpret_cast<const __m256i*>(kInvPairTable.t[p]);
  const __m256i bias = _mm256_setr_epi32(
      DctInvRowBias[2 * p], DctInvRowBias[2 * p], DctInvRowBias[2 * p], DctInvRowBias[2 * p],
      DctInvRowBias[2 * p + 1], DctInvRowBias[2 * p + 1], DctInvRowBias[2 * p + 1],
      DctInvRowBias[2 * p + 1]);
  const __m256i pairs = _mm256_unpacklo_epi16(x, _mm256_unpackhi_epi64(x, x));
  const __m256i x04 = _mm256_shuffle_epi32(pairs, _MM_SHUFFLE(0, 0, 0, 0));
  const __m256i x15 = _mm256_shuffle_epi32(pairs, _MM_SHUFFLE(1, 1, 1, 1));
  const __m256i x26 = _mm256_shuffle_epi32(pairs, _MM_SHUFFLE(2, 2, 2, 2));
  const __m256i x37 = _mm256_shuffle_epi32(pairs, _MM_SHUFFLE(3, 3, 3, 3));
  const __m256i a = _mm256_add_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(x04, _mm256_load_si256(t + 0)),
                       _mm256_madd_epi16(x26, _mm256_load_si256(t + 1))),
      bias);
  const __m256i b = _mm256_add_epi32(_mm256_madd_epi16(x15, _mm256_load_si256(t + 2)),
                                     _mm256_madd_epi16(x37, _mm256_load_si256(t + 3)));
  const __m256i w = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(a, b), kDctInvRowShift),
                                       _mm256_srai_epi32(_mm256_sub_epi32(a, b), kDctInvRowShift));
  return _mm256_shufflehi_epi16(w, _MM_SHUFFLE(0, 1, 2, 3));
}

// The class's column stage (dct_sse2_columns.h) from the intermediate rows
// r[0..7] (in registers) to dst.
static inline void InvColumns(const __m128i* r, int16_t* dst) {
  __m128i out[8];
  DctSse2InvColumns(r, out);
  __m128i* o = reinterpret_cast<__m128i*>(dst);
  for (int32_t y = 0; y < 8; ++y) _mm_storeu_si128(o + y, out[y]);
}

}  // namespace

// Every source row is read before the first sample is written, so src and
// dst may be the same block.
__attribute__((force_align_arg_pointer)) void Dct8x8InvCore(const int16_t* src, int16_t* dst) {
  __m256i x[4];
  for (int32_t p = 0; p < 4; ++p) {
    x[p] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 16 * p));
  }
  __m128i w[8];
  for (int32_t p = 0; p < 4; ++p) {
    const __m256i pair = InvRowPair(x[p], p);
    w[2 * p] = _mm256_castsi256_si128(pair);
    w[2 * p + 1] = _mm256_extracti128_si256(pair, 1);
  }
  InvColumns(w, dst);
}

}  // namespace sse2_avx2
}  // namespace tzm
