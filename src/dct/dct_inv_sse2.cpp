// Inverse 8x8 DCT, SSE2 class: a table-driven row stage with pairwise
// multiply-adds, two rows of one group per step, then the 16-bit column
// stage on all eight columns at once. Equals the MMX and SSE classes on every
// block.
#include <emmintrin.h>

#include "dct/dct.h"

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

// Column stage of all eight columns from the intermediate rows r[0..7] (in
// registers) to dst.
template <bool kDstAligned>
static inline void InvColumns(const __m128i* r, int16_t* dst) {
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

  const __m128i out[8] = {
      _mm_srai_epi16(_mm_adds_epi16(b0, a0), kDctInvColumnShift),
      _mm_srai_epi16(_mm_adds_epi16(a1, b1), kDctInvColumnShift),
      _mm_srai_epi16(_mm_adds_epi16(a2, b2), kDctInvColumnShift),
      _mm_srai_epi16(_mm_adds_epi16(b3, a3), kDctInvColumnShift),
      _mm_srai_epi16(_mm_subs_epi16(a3, b3), kDctInvColumnShift),
      _mm_srai_epi16(_mm_subs_epi16(a2, b2), kDctInvColumnShift),
      _mm_srai_epi16(_mm_subs_epi16(a1, b1), kDctInvColumnShift),
      _mm_srai_epi16(_mm_subs_epi16(a0, b0), kDctInvColumnShift),
  };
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
