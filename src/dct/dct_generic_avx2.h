// The generic class's DCT in AVX2 instructions: the 32-bit lane operations of
// dct_generic_vector.h on eight lanes, one row or column of the block per
// vector, and the transpose and the 16-bit conversions around the passes.
//
// Everything here has internal linkage (see dct_generic_vector.h).
#ifndef TZM_DCT_DCT_GENERIC_AVX2_H
#define TZM_DCT_DCT_GENERIC_AVX2_H

#include <immintrin.h>
#include <stdint.h>

#include "dct/dct_generic_vector.h"

namespace tzm {
namespace {

// Eight 32-bit lanes as a constant expression.
typedef int32_t Int32x8 __attribute__((vector_size(32)));

#if defined(__i386__)
// The constants of both transforms, eight lanes each, in one table. A 32-bit
// build has seven general registers: one address for all of them, hidden
// behind an empty asm (which the compiler forms once), leaves every constant
// a memory operand at a fixed offset, where an address per constant would
// spill.
constexpr uint32_t kLaneConstants[] = {
    1u << 11, 1u << 20, 32,    2048,  32768, 0xFFFF, 799,   1130,  3218,  3406,  4816,
    5681,     5793,     6393,  9041,  17734, 25080,  25746, 27246, 38531, 45451, 46341,
    60547};
constexpr int32_t kLaneConstantCount = sizeof(kLaneConstants) / sizeof(kLaneConstants[0]);

constexpr int32_t LaneConstantIndex(uint32_t c) {
  for (int32_t i = 0; i < kLaneConstantCount; ++i) {
    if (kLaneConstants[i] == c) return i;
  }
  return -1;
}

struct alignas(32) LaneConstantTable {
  int32_t lanes[kLaneConstantCount][8];
};

constexpr LaneConstantTable MakeLaneConstantTable() {
  LaneConstantTable table{};
  for (int32_t i = 0; i < kLaneConstantCount; ++i) {
    for (int32_t j = 0; j < 8; ++j) table.lanes[i][j] = static_cast<int32_t>(kLaneConstants[i]);
  }
  return table;
}

constexpr LaneConstantTable kLaneConstantTable = MakeLaneConstantTable();

// Constant c in every lane, read from memory (see kLaneConstants).
template <uint32_t kC>
inline __m256i Broadcast256() {
  constexpr int32_t index = LaneConstantIndex(kC);
  static_assert(index >= 0, "a DCT constant missing from kLaneConstants");
  const LaneConstantTable* table = &kLaneConstantTable;
  __asm__("" : "+r"(table));
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(table->lanes[index]));
}
#else
// Constant c in every lane, read from memory. The compiler would otherwise
// build each one in a general register and broadcast it, taking the shuffle
// units the transposes and shifts need; hiding the table's address behind an
// empty asm leaves it a memory operand.
template <uint32_t kC>
inline __m256i Broadcast256() {
  static const Int32x8 kValue = {static_cast<int32_t>(kC), static_cast<int32_t>(kC),
                                 static_cast<int32_t>(kC), static_cast<int32_t>(kC),
                                 static_cast<int32_t>(kC), static_cast<int32_t>(kC),
                                 static_cast<int32_t>(kC), static_cast<int32_t>(kC)};
  const Int32x8* value = &kValue;
  __asm__("" : "+r"(value));
  return reinterpret_cast<__m256i>(*value);
}
#endif

struct Lanes256 {
  using T = __m256i;
  static T Add(T a, T b) { return _mm256_add_epi32(a, b); }
  static T Sub(T a, T b) { return _mm256_sub_epi32(a, b); }
  template <uint32_t kC>
  static T Set() {
    return Broadcast256<kC>();
  }
  // The low 32 bits of the product.
  template <uint32_t kC>
  static T MulBy(T a) {
    return _mm256_mullo_epi32(a, Broadcast256<kC>());
  }
  template <int kS>
  static T Sar(T a) {
    return _mm256_srai_epi32(a, kS);
  }
  template <int kS>
  static T Shl(T a) {
    return _mm256_slli_epi32(a, kS);
  }
};

// Eight 16-bit values at any address (unaligned, odd addresses included),
// sign-extended to 32-bit lanes.
inline __m256i LoadRow256(const int16_t* p) {
  return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The sign-extended low 16 bits of every lane: the value a 16-bit store
// keeps, as the next pass reads it. ((a + 32768) mod 2^16) - 32768, with
// additions and a mask, which leave the shift units to the passes.
inline __m256i Low16(__m256i a) {
  const __m256i half = Broadcast256<32768>();
  const __m256i low = Broadcast256<0xFFFF>();
  return _mm256_sub_epi32(_mm256_and_si256(_mm256_add_epi32(a, half), low), half);
}

// Rows r[0..7] of an 8x8 block of 32-bit lanes become its columns, in place.
inline void Transpose8x8(__m256i* r) {
  const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
  const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
  const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
  // Per 128-bit half: (r0, r1, r2, r3) of columns k and k + 4, then of r4..r7.
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// The low 16 bits of the lanes of r[0..7] (masked, so the unsigned packs are
// exact), transposed in 16-bit lanes: four registers, each with row y of the
// transposed block in its low half and row y + 4 in its high half. Half the
// registers and fewer operations than Low16 and Transpose8x8, which a 32-bit
// build, with eight vector registers, gains from.
inline void TransposeLow16(const __m256i* r, __m256i* q) {
  const __m256i mask = _mm256_set1_epi32(0xFFFF);
  // Per half: values 0..3 (or 4..7) of r[k] and r[k + 2].
  __m256i p[4];
  for (int32_t j = 0; j < 4; ++j) {
    const int32_t k = (j & 1) + 4 * (j >> 1);  // 0, 1, 4, 5
    p[j] = _mm256_packus_epi32(_mm256_and_si256(r[k], mask), _mm256_and_si256(r[k + 2], mask));
  }
  const __m256i a0 = _mm256_unpacklo_epi16(p[0], p[1]), a1 = _mm256_unpackhi_epi16(p[0], p[1]);
  const __m256i a2 = _mm256_unpacklo_epi16(p[2], p[3]), a3 = _mm256_unpackhi_epi16(p[2], p[3]);
  // Per half: entries 0..3 (b0, b1) and 4..7 (b2, b3) of two rows each.
  const __m256i b0 = _mm256_unpacklo_epi32(a0, a1), b1 = _mm256_unpackhi_epi32(a0, a1);
  const __m256i b2 = _mm256_unpacklo_epi32(a2, a3), b3 = _mm256_unpackhi_epi32(a2, a3);
  q[0] = _mm256_unpacklo_epi64(b0, b2);
  q[1] = _mm256_unpackhi_epi64(b0, b2);
  q[2] = _mm256_unpacklo_epi64(b1, b3);
  q[3] = _mm256_unpackhi_epi64(b1, b3);
}

// The block's 16-bit values at any address as eight registers of 32-bit
// lanes, c[x] holding sample x of every row, the rows in the lane order
// 0, 2, 4, 6, 1, 3, 5, 7 (kColumnLaneRows): each load takes two rows, one per
// 128-bit half, so the transpose never crosses the halves, and the caller
// names the rows by that order instead of moving them. Four registers of row
// pairs while transposing, where LoadRow256 and Transpose8x8 hold eight: a
// 32-bit build has eight vector registers.
constexpr int32_t kColumnLaneRows[8] = {0, 2, 4, 6, 1, 3, 5, 7};

inline void LoadColumns256(const int16_t* src, __m256i* c) {
  __m256i y[4];
  for (int32_t m = 0; m < 4; ++m) {
    const __m128i* rows = reinterpret_cast<const __m128i*>(src + 16 * m);
    y[m] = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(rows)),
                                   _mm_loadu_si128(rows + 1), 1);
  }
  // Per half, samples 0..3 (a0, a2) and 4..7 (a1, a3) of two rows
  // interleaved: rows 0 and 2 (1 and 3 in the high half), then 4 and 6.
  const __m256i a0 = _mm256_unpacklo_epi16(y[0], y[1]), a1 = _mm256_unpackhi_epi16(y[0], y[1]);
  const __m256i a2 = _mm256_unpacklo_epi16(y[2], y[3]), a3 = _mm256_unpackhi_epi16(y[2], y[3]);
  // z[j]: samples 2j and 2j + 1 of four rows per half.
  const __m256i z[4] = {_mm256_unpacklo_epi32(a0, a2), _mm256_unpackhi_epi32(a0, a2),
                        _mm256_unpacklo_epi32(a1, a3), _mm256_unpackhi_epi32(a1, a3)};
  for (int32_t j = 0; j < 4; ++j) {
    // Each value in the high 16 bits of its lane, shifted down with its sign.
    c[2 * j] = _mm256_srai_epi32(_mm256_unpacklo_epi16(z[j], z[j]), 16);
    c[2 * j + 1] = _mm256_srai_epi32(_mm256_unpackhi_epi16(z[j], z[j]), 16);
  }
}

// Rows y and y + 4 of q[y] (TransposeLow16) sign-extended to 32-bit lanes:
// Low16 and Transpose8x8 of the rows TransposeLow16 took.
inline void WidenRows256(const __m256i* q, __m256i* r) {
  for (int32_t y = 0; y < 4; ++y) {
    r[y] = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(q[y]));
    r[y + 4] = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(q[y], 1));
  }
}

// Stores rows y and y + 4 of q[y] (TransposeLow16) as the block's rows.
inline void StoreRows256(const __m256i* q, int16_t* dst) {
  for (int32_t y = 0; y < 4; ++y) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8 * y), _mm256_castsi256_si128(q[y]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8 * y + 32),
                     _mm256_extracti128_si256(q[y], 1));
  }
}

// Stores the low 16 bits of the lanes of rows r[0..7] as the 64 values of
// the block (any address): masked to 16 bits, the unsigned pack is exact.
inline void StoreBlock256(const __m256i* r, int16_t* dst) {
  const __m256i mask = _mm256_set1_epi32(0xFFFF);
  for (int32_t k = 0; k < 8; k += 2) {
    const __m256i packed =
        _mm256_packus_epi32(_mm256_and_si256(r[k], mask), _mm256_and_si256(r[k + 1], mask));
    // The pack interleaves the halves: rows k and k + 1 back in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 8 * k),
                        _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
  }
}

}  // namespace
}  // namespace tzm

#endif  // TZM_DCT_DCT_GENERIC_AVX2_H
