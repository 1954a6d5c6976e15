// Forward 8x8 DCT, SSE2 class: the column stage on all eight columns at once
// in 128-bit registers, then a table-driven row stage with pairwise
// multiply-adds. Equals the MMX and SSE classes on blocks within
// [-1024, 1023]; beyond that the outer sums saturate at a different point
// (they are scaled by 8 after being combined, not before).
#include <emmintrin.h>

#include "dct/dct.h"
#include "dct/dct_sse2_columns.h"

namespace tzm {
namespace sse2 {
namespace {

// The row stage's matrices in the order of the 128-bit multiply-adds (dct.h).
alignas(16) constexpr DctRowTable128 kFwdRowTable = MakeDctFwdRows128();

static inline bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }

// Column stage of all eight columns (dct_sse2_columns.h): reads every row
// before producing any output. The intermediate stays in registers.
template <bool kSrcAligned>
static inline void FwdColumns(const int16_t* src, __m128i* u) {
  __m128i x[8];
  if (kSrcAligned) {
    for (int32_t k = 0; k < 8; ++k)
      x[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(src + 8 * k));
  } else {
    for (int32_t k = 0; k < 8; ++k)
      x[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 8 * k));
  }
  DctSse2FwdColumns(x, u);
}

// Dot products of one row's folded values sd = (s0 s1 d0 d1 s2 s3 d2 d3) with
// the group's matrix, one rounding, saturation to 16 bits.
static inline __m128i FwdRowProducts(__m128i sd, const __m128i* t) {
  const __m128i x01 = _mm_shuffle_epi32(sd, _MM_SHUFFLE(1, 0, 1, 0));  // (s0 s1 d0 d1) x2
  const __m128i x23 = _mm_shuffle_epi32(sd, _MM_SHUFFLE(3, 2, 3, 2));  // (s2 s3 d2 d3) x2
  const __m128i round = _mm_set1_epi32(kDctFwdRowRound);
  const __m128i acc03 = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(x01, _mm_load_si128(t + 0)),
                                                    _mm_madd_epi16(x23, _mm_load_si128(t + 1))),
                                      round);
  const __m128i acc47 = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(x01, _mm_load_si128(t + 2)),
                                                    _mm_madd_epi16(x23, _mm_load_si128(t + 3))),
                                      round);
  return _mm_packs_epi32(_mm_srai_epi32(acc03, kDctFwdRowShift),
                         _mm_srai_epi32(acc47, kDctFwdRowShift));
}

// Row stage of the two intermediate rows wa, wb of one group: both rows are
// folded around their middles together (s_n = w_n (+) w_(7-n), d_n likewise),
// then each gets its four-term dot products with the group's matrix.
static inline void FwdRowPair(__m128i wa, __m128i wb, const int16_t (*table)[8], __m128i* fa,
                              __m128i* fb) {
  const __m128i lower = _mm_unpacklo_epi64(wa, wb);  // wa0..wa3 wb0..wb3
  const __m128i upper = _mm_shufflehi_epi16(
      _mm_shufflelo_epi16(_mm_unpackhi_epi64(wa, wb), _MM_SHUFFLE(0, 1, 2, 3)),
      _MM_SHUFFLE(0, 1, 2, 3));  // wa7..wa4 wb7..wb4
  const __m128i s = _mm_adds_epi16(lower, upper);
  const __m128i d = _mm_subs_epi16(lower, upper);
  const __m128i* t = reinterpret_cast<const __m128i*>(table);
  *fa = FwdRowProducts(_mm_unpacklo_epi32(s, d), t);  // sa0 sa1 da0 da1 sa2 sa3 da2 da3
  *fb = FwdRowProducts(_mm_unpackhi_epi32(s, d), t);  // the same for row b
}

}  // namespace

template <bool kSrcAligned, bool kDstAligned>
static inline void FwdBlockWith(const int16_t* src, int16_t* dst) {
  // Every source row is read before the first coefficient is written, so src
  // and dst may be the same block; the intermediate never touches memory.
  __m128i u[8];
  FwdColumns<kSrcAligned>(src, u);
  // Rows 0 and 4, 1 and 7, 2 and 6, 3 and 5 share their group's matrix.
  __m128i f[8];
  FwdRowPair(u[0], u[4], kFwdRowTable.t[0], &f[0], &f[4]);
  FwdRowPair(u[1], u[7], kFwdRowTable.t[1], &f[1], &f[7]);
  FwdRowPair(u[2], u[6], kFwdRowTable.t[2], &f[2], &f[6]);
  FwdRowPair(u[3], u[5], kFwdRowTable.t[3], &f[3], &f[5]);
  __m128i* out = reinterpret_cast<__m128i*>(dst);
  if (kDstAligned) {
    for (int32_t k = 0; k < 8; ++k) _mm_store_si128(out + k, f[k]);
  } else {
    for (int32_t k = 0; k < 8; ++k) _mm_storeu_si128(out + k, f[k]);
  }
}

// The whole transform, inlined into both the core and the export so that the
// exported call runs without a further call. Each alignment case has its own
// code, so aligned loads and stores only ever meet aligned addresses.
static inline void FwdBlock(const int16_t* src, int16_t* dst) {
  if (Aligned16(src)) {
    if (Aligned16(dst)) {
      FwdBlockWith<true, true>(src, dst);
    } else {
      FwdBlockWith<true, false>(src, dst);
    }
  } else if (Aligned16(dst)) {
    FwdBlockWith<false, true>(src, dst);
  } else {
    FwdBlockWith<false, false>(src, dst);
  }
}

void Dct8x8FwdCore(const int16_t* src, int16_t* dst) { FwdBlock(src, dst); }

}  // namespace sse2
}  // namespace tzm
