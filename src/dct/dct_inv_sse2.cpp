// Inverse 8x8 DCT, SSE2 class: a table-driven row stage with pairwise
// multiply-adds, two rows of one group per step, then the 16-bit column
// stage on all eight columns at once. Equals the MMX and SSE classes on every
// block.
#include <emmintrin.h>

#include "dct/dct.h"
#include "dct/dct_sse2_columns.h"

namespace tzm {
namespace sse2 {
namespace {

// The row stage's matrices in the order of the 128-bit multiply-adds (dct.h).
alignas(16) constexpr DctRowTable128 kInvRowTable = MakeDctInvRows128();

static inline bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }

template <bool kAligned>
static inline __m128i LoadRow(const int16_t* p) {
  const __m128i* v = reinterpret_cast<const __m128i*>(p);
  return kAligned ? _mm_load_si128(v) : _mm_loadu_si128(v);
}

// Row stage of one coefficient row X0..X7 with its group's table t and bias:
// w_n = sat16((a_n + b_n) >> 12), w_(7-n) = sat16((a_n - b_n) >> 12), a_n the
// even frequencies' dot product plus the bias, b_n the odd frequencies'.
static inline __m128i InvRow(__m128i x, const __m128i* t, int32_t bias) {
  const __m128i pairs = _mm_unpacklo_epi16(x, _mm_unpackhi_epi64(x, x));  // X0 X4 X1 X5 X2 X6 X3 X7
  const __m128i x04 = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(0, 0, 0, 0));
  const __m128i x15 = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128i x26 = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 2, 2, 2));
  const __m128i x37 = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i a = _mm_add_epi32(
      _mm_add_epi32(_mm_madd_epi16(x04, t[0]), _mm_madd_epi16(x26, t[1])), _mm_set1_epi32(bias));
  const __m128i b = _mm_add_epi32(_mm_madd_epi16(x15, t[2]), _mm_madd_epi16(x37, t[3]));
  const __m128i w = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(a, b), kDctInvRowShift),
                                    _mm_srai_epi32(_mm_sub_epi32(a, b), kDctInvRowShift));
  return _mm_shufflehi_epi16(w, _MM_SHUFFLE(0, 1, 2, 3));  // w4..w7 back in order
}

// Column stage of all eight columns (dct_sse2_columns.h) from the
// intermediate rows r[0..7] (in registers) to dst.
template <bool kDstAligned>
static inline void InvColumns(const __m128i* r, int16_t* dst) {
  __m128i out[8];
  DctSse2InvColumns(r, out);
  __m128i* o = reinterpret_cast<__m128i*>(dst);
  if (kDstAligned) {
    for (int32_t y = 0; y < 8; ++y) _mm_store_si128(o + y, out[y]);
  } else {
    for (int32_t y = 0; y < 8; ++y) _mm_storeu_si128(o + y, out[y]);
  }
}

// The two rows of each group, handled together with one set of table vectors.
constexpr int32_t kGroupRows[4][2] = {{0, 4}, {1, 7}, {2, 6}, {3, 5}};

}  // namespace

// The whole transform, inlined into both the core and the export so that the
// exported call runs without a further call.
template <bool kSrcAligned, bool kDstAligned>
static inline void InvBlockWith(const int16_t* src, int16_t* dst) {
  // Every source row is read before the first sample is written, so src and
  // dst may be the same block; the intermediate stays in registers.
  __m128i w[8];
  for (int32_t g = 0; g < 4; ++g) {
    const __m128i* t = reinterpret_cast<const __m128i*>(kInvRowTable.t[g]);
    const int32_t ra = kGroupRows[g][0], rb = kGroupRows[g][1];
    w[ra] = InvRow(LoadRow<kSrcAligned>(src + 8 * ra), t, DctInvRowBias[ra]);
    w[rb] = InvRow(LoadRow<kSrcAligned>(src + 8 * rb), t, DctInvRowBias[rb]);
  }
  InvColumns<kDstAligned>(w, dst);
}

// The whole transform, inlined into both the core and the export so that the
// exported call runs without a further call. Each alignment case has its own
// code, so aligned loads and stores only ever meet aligned addresses.
static inline void InvBlock(const int16_t* src, int16_t* dst) {
  if (Aligned16(src)) {
    if (Aligned16(dst)) {
      InvBlockWith<true, true>(src, dst);
    } else {
      InvBlockWith<true, false>(src, dst);
    }
  } else if (Aligned16(dst)) {
    InvBlockWith<false, true>(src, dst);
  } else {
    InvBlockWith<false, false>(src, dst);
  }
}

void Dct8x8InvCore(const int16_t* src, int16_t* dst) { InvBlock(src, dst); }

}  // namespace sse2
}  // namespace tzm
