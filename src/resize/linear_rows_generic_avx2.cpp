// Linear rows, generic class in AVX2 instructions: the rounded Q14 passes of
// linear_rows_generic.cpp, sixteen samples per step, giving the same bytes.
//
// Horizontal pass. Sample s of a row (channel s % 3 of destination pixel
// s / 3) takes one source byte of the left pixel of its pair and the byte
// three further on. Neighbouring destination pixels take nearby pairs, so a
// call plans its rows once: the samples are cut into groups of up to eight
// consecutive ones whose left bytes lie within 13 bytes from the lowest of
// them (the group's base), so that their right bytes lie within 16. A row
// then loads the 16 bytes at the base, and two byte shuffles with the
// group's indices (and the same plus three) give the left and the right
// samples in eight 16-bit lanes. Two groups fill the two halves of a 256-bit
// register, and each half is stored at its group's first sample: eight
// samples, the ones past the group overwritten by the next group. The plan
// lives in a scratch block of the call.
//
// With the pair (16384 - w, w), as 16384 l is a multiple of 256,
//   (l (16384 - w) + r w + 128) >> 8 = 64 l + ((w (r - l) + 128) >> 8),
// and (w d + 128) >> 8 = (128 d w + 2^14) >> 15 is the rounded high half of
// the product of 128 d (|128 d| <= 32640) and w (0..16384): vpmulhrsw. The
// sum lies between 64 l and 64 r. Samples whose pair does not sum to 16384
// (the tables never give one), whose window would reach past the greatest
// column offset's pair, or that lie in the last eight of the row, are
// computed one at a time as the generic class does.
//
// Vertical pass: LinearVerticalRoundedTail (linear_rows_driver.h) shows the
// 16-bit form.
#include <immintrin.h>
#include <stdint.h>
#include <string.h>

#include "resize/linear_rows_driver.h"
#include "resize/resize.h"

namespace tzm {
namespace generic_avx2 {

namespace {

// One step of a row's horizontal pass: two groups of samples in the two
// halves of a 256-bit register, one group in the low half, or a run of
// samples computed one at a time.
struct alignas(32) RowStep {
  __m256i masks;         // per half: byte 2 j is the index of the left byte
                         // of the group's sample j in its window (its right
                         // byte is 3 further on), byte 2 j + 1 has the high
                         // bit set (a zero byte), as have both past the group
  __m256i weights;       // per half: the right weight w of sample j, 0 past it
  ResizeOffset bases[2];  // byte offset of each group's window in the row
  int32_t starts[2];     // each group's first sample
  // > 0: this step and the next pairs - 1 hold two groups each;
  // 0: one group, in the low halves; < 0: -pairs samples from starts[0]
  // computed one at a time.
  int32_t pairs;
};

// The steps of a call (in a scratch block; null when it could not be
// obtained: every row then takes the generic class's own pass).
struct RowPlan {
  int32_t steps;
  RowStep* step;
};

inline ResizeOffset SampleByte(const ResizeOffset* colOffsets, int32_t s) {
  const int32_t x = s / 3;
  return colOffsets[x] + (s - 3 * x);
}

inline int32_t SampleWeight(const uint16_t* xWeights, int32_t s) {
  return xWeights[2 * static_cast<intptr_t>(s / 3) + 1];
}

inline bool PairSumsToOne(const uint16_t* xWeights, int32_t s) {
  const intptr_t pair = 2 * static_cast<intptr_t>(s / 3);
  return xWeights[pair] + xWeights[pair + 1] == kQ14One;
}

// Builds the steps from the groups as they come: a group waits for the next
// one to share a step with.
class StepWriter {
 public:
  explicit StepWriter(RowStep* steps) : steps_(steps) {}

  void Group(const ResizeOffset* colOffsets, const uint16_t* xWeights, int32_t start,
             int32_t count, ResizeOffset base) {
    const int32_t half = waiting_ ? 1 : 0;
    if (steps_ != nullptr) {
      RowStep& st = steps_[count_];
      uint8_t mask[16];
      int16_t weights[8];
      for (int32_t j = 0; j < 8; ++j) {
        mask[2 * j] =
            j < count ? static_cast<uint8_t>(SampleByte(colOffsets, start + j) - base) : 0x80;
        mask[2 * j + 1] = 0x80;
        weights[j] = j < count ? static_cast<int16_t>(SampleWeight(xWeights, start + j)) : 0;
      }
      memcpy(reinterpret_cast<uint8_t*>(&st.masks) + 16 * half, mask, 16);
      memcpy(reinterpret_cast<uint8_t*>(&st.weights) + 16 * half, weights, 16);
      st.bases[half] = base;
      st.starts[half] = start;
      st.pairs = half;
      if (half == 0) {
        memset(reinterpret_cast<uint8_t*>(&st.masks) + 16, 0x80, 16);
        memset(reinterpret_cast<uint8_t*>(&st.weights) + 16, 0, 16);
        st.bases[1] = base;
        st.starts[1] = start;
      }
    }
    if (waiting_) ++count_;
    waiting_ = !waiting_;
  }

  void Run(int32_t start, int32_t count) {
    Flush();
    if (steps_ != nullptr) {
      RowStep& st = steps_[count_];
      memset(&st, 0, sizeof st);
      st.starts[0] = start;
      st.pairs = -count;
    }
    ++count_;
  }

  // Ends the steps; returns their number. Each step of two groups learns
  // how many such steps follow it without a break.
  int32_t Finish() {
    Flush();
    if (steps_ != nullptr) {
      for (int32_t k = count_ - 1; k >= 0; --k) {
        if (steps_[k].pairs > 0 && k + 1 < count_ && steps_[k + 1].pairs > 0) {
          steps_[k].pairs = steps_[k + 1].pairs + 1;
        }
      }
    }
    return count_;
  }

 private:
  void Flush() {
    if (waiting_) ++count_;
    waiting_ = false;
  }

  RowStep* steps_;
  int32_t count_ = 0;
  bool waiting_ = false;
};

// Cuts the samples into groups and runs, in order, into `out`.
void CutGroups(const ResizeOffset* colOffsets, const uint16_t* xWeights, int32_t dstWidth,
               StepWriter* out) {
  const int32_t n = 3 * dstWidth;
  ResizeOffset greatest = colOffsets[0];
  for (int32_t x = 1; x < dstWidth; ++x) {
    if (colOffsets[x] > greatest) greatest = colOffsets[x];
  }
  // A group's window is the 16 bytes from its base on; every row read holds
  // the pair at the greatest offset, up to greatest + 5.
  const ResizeOffset lastBase = greatest - 10;
  const auto startsGroup = [&](int32_t s) {
    return s + 8 <= n && SampleByte(colOffsets, s) <= lastBase && PairSumsToOne(xWeights, s);
  };
  int32_t s = 0;
  while (s < n) {
    if (startsGroup(s)) {
      // The window starts at the group's lowest byte, which is at most the
      // first sample's.
      ResizeOffset base = SampleByte(colOffsets, s);
      ResizeOffset top = base;
      int32_t count = 1;
      while (count < 8) {
        const ResizeOffset byte = SampleByte(colOffsets, s + count);
        const ResizeOffset low = byte < base ? byte : base;
        const ResizeOffset high = byte > top ? byte : top;
        if (high - low > 12 || !PairSumsToOne(xWeights, s + count)) break;
        base = low;
        top = high;
        ++count;
      }
      out->Group(colOffsets, xWeights, s, count, base);
      s += count;
    } else {
      int32_t end = s + 1;
      while (end < n && !startsGroup(end)) ++end;
      out->Run(s, end - s);
      s = end;
    }
  }
}

RowPlan MakeRowPlan(const ResizeOffset* colOffsets, const uint16_t* xWeights, int32_t dstWidth) {
  StepWriter counter(nullptr);
  CutGroups(colOffsets, xWeights, dstWidth, &counter);
  RowPlan plan;
  plan.steps = counter.Finish();
  plan.step = static_cast<RowStep*>(ScratchAlloc(plan.steps, sizeof(RowStep)));
  if (plan.step != nullptr) {
    StepWriter writer(plan.step);
    CutGroups(colOffsets, xWeights, dstWidth, &writer);
    writer.Finish();
  }
  return plan;
}

inline __m128i Load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

inline __m256i LoadTwo128(const void* low, const void* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(low)), Load128(high), 1);
}

// 64 l + mulhrs(128 (r - l), w) in each lane.
inline __m256i Filter256(__m256i left, __m256i right, __m256i w) {
  const __m256i scaled = _mm256_slli_epi16(_mm256_sub_epi16(right, left), 7);
  return _mm256_add_epi16(_mm256_slli_epi16(left, 6), _mm256_mulhrs_epi16(scaled, w));
}

inline __m128i Filter128(__m128i left, __m128i right, __m128i w) {
  const __m128i scaled = _mm_slli_epi16(_mm_sub_epi16(right, left), 7);
  return _mm_add_epi16(_mm_slli_epi16(left, 6), _mm_mulhrs_epi16(scaled, w));
}

// kRows source rows through the plan into their row buffers; the masks and
// weights of each step are loaded once for all of them. The row pointers
// are copied into locals: vector stores may alias anything, and would make
// the compiler read them again after every store.
template <int32_t kRows>
void FilterRows(const uint8_t* const* rowsIn, uint16_t* const* outsIn, const RowPlan& plan,
                const ResizeOffset* colOffsets, const uint16_t* xWeights) {
  const uint8_t* rows[kRows];
  uint16_t* outs[kRows];
  for (int32_t r = 0; r < kRows; ++r) {
    rows[r] = rowsIn[r];
    outs[r] = outsIn[r];
  }
  const RowStep* st = plan.step;
  const RowStep* const end = st + plan.steps;
  while (st < end) {
    const int32_t pairs = st->pairs;
    if (pairs > 0) {
      for (const RowStep* const stop = st + pairs; st < stop; ++st) {
        const __m256i mask = _mm256_load_si256(&st->masks);
        const __m256i maskRight = _mm256_add_epi8(mask, _mm256_set1_epi8(3));
        const __m256i w = _mm256_load_si256(&st->weights);
        const ResizeOffset b0 = st->bases[0];
        const ResizeOffset b1 = st->bases[1];
        const int32_t s0 = st->starts[0];
        const int32_t s1 = st->starts[1];
        __m256i v[kRows];
        for (int32_t r = 0; r < kRows; ++r) {
          const uint8_t* row = rows[r];
          const __m256i window = LoadTwo128(row + b0, row + b1);
          const __m256i left = _mm256_shuffle_epi8(window, mask);
          const __m256i right = _mm256_shuffle_epi8(window, maskRight);
          v[r] = Filter256(left, right, w);
        }
        for (int32_t r = 0; r < kRows; ++r) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(outs[r] + s0), _mm256_castsi256_si128(v[r]));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(outs[r] + s1),
                           _mm256_extracti128_si256(v[r], 1));
        }
      }
      continue;
    }
    const int32_t s = st->starts[0];
    if (pairs == 0) {
      const __m128i mask = _mm256_castsi256_si128(_mm256_load_si256(&st->masks));
      const __m128i w = _mm256_castsi256_si128(_mm256_load_si256(&st->weights));
      const ResizeOffset b = st->bases[0];
      for (int32_t r = 0; r < kRows; ++r) {
        const __m128i window = Load128(rows[r] + b);
        const __m128i left = _mm_shuffle_epi8(window, mask);
        const __m128i right = _mm_shuffle_epi8(window, _mm_add_epi8(mask, _mm_set1_epi8(3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outs[r] + s), Filter128(left, right, w));
      }
    } else {
      for (int32_t r = 0; r < kRows; ++r) {
        LinearHorizontalRoundedSamples(rows[r], s, s - pairs, colOffsets, xWeights, outs[r]);
      }
    }
    ++st;
  }
}

void HorizontalPass(const uint8_t* srcRow, uint16_t* out, const RowPlan& plan, int32_t dstWidth,
                    const ResizeOffset* colOffsets, const uint16_t* xWeights) {
  if (plan.step == nullptr) {
    generic::LinearHorizontalPass(srcRow, dstWidth, colOffsets, xWeights, out);
    return;
  }
  FilterRows<1>(&srcRow, &out, plan, colOffsets, xWeights);
}

void HorizontalPassTwo(const uint8_t* rowA, uint16_t* outA, const uint8_t* rowB, uint16_t* outB,
                       const RowPlan& plan, int32_t dstWidth, const ResizeOffset* colOffsets,
                       const uint16_t* xWeights) {
  if (plan.step == nullptr) {
    generic::LinearHorizontalPass(rowB, dstWidth, colOffsets, xWeights, outB);
    generic::LinearHorizontalPass(rowA, dstWidth, colOffsets, xWeights, outA);
    return;
  }
  const uint8_t* const rows[2] = {rowA, rowB};
  uint16_t* const outs[2] = {outA, outB};
  FilterRows<2>(rows, outs, plan, colOffsets, xWeights);
}

// (U + 32 + mulhi(2 (L - U), 2 w)) >> 6 for w < 16384.
inline __m256i Blend256(__m256i u, __m256i l, __m256i twoWeights, __m256i bias) {
  const __m256i d = _mm256_sub_epi16(l, u);
  const __m256i m = _mm256_mulhi_epi16(_mm256_add_epi16(d, d), twoWeights);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(u, bias), m), 6);
}

inline __m128i Blend128(__m128i u, __m128i l, __m128i twoWeights, __m128i bias) {
  const __m128i d = _mm_sub_epi16(l, u);
  const __m128i m = _mm_mulhi_epi16(_mm_add_epi16(d, d), twoWeights);
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(u, bias), m), 6);
}

inline __m256i Load256(const uint16_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// 32 bytes from two registers of 16 samples (the packs work within halves).
inline void Store32(uint8_t* p, __m256i v0, __m256i v1) {
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v0, v1), 0xD8);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), packed);
}

// The blended samples k.. of a row, from the vectors' form (for w < 16384)
// or L alone (w = 16384): sixteen and eight at a time, the rest one by one.
void VerticalTail(uint8_t* dstRow, int32_t k, int32_t sampleCount, int32_t weight,
                  const uint16_t* upper, const uint16_t* lower) {
  const __m128i bias = _mm_set1_epi16(32);
  const bool full = weight == kQ14One;
  const __m128i w2 = _mm_set1_epi16(static_cast<int16_t>(full ? 0 : 2 * weight));
  const auto blend = [&](int32_t at) {
    const __m128i l = Load128(lower + at);
    return full ? _mm_srli_epi16(_mm_add_epi16(l, bias), 6)
                : Blend128(Load128(upper + at), l, w2, bias);
  };
  for (; k + 16 <= sampleCount; k += 16) {
    const __m128i v0 = blend(k);
    const __m128i v1 = blend(k + 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + k), _mm_packus_epi16(v0, v1));
  }
  if (k + 8 <= sampleCount) {
    const __m128i v = blend(k);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dstRow + k), _mm_packus_epi16(v, v));
    k += 8;
  }
  LinearVerticalRoundedTail(dstRow, k, sampleCount, weight, upper, lower);
}

void VerticalPass(uint8_t* dstRow, int32_t sampleCount, int32_t weight, const uint16_t* upper,
                  const uint16_t* lower) {
  const __m256i bias = _mm256_set1_epi16(32);
  int32_t k = 0;
  if (weight == kQ14One) {
    for (; k + 32 <= sampleCount; k += 32) {
      const __m256i v0 = _mm256_srli_epi16(_mm256_add_epi16(Load256(lower + k), bias), 6);
      const __m256i v1 = _mm256_srli_epi16(_mm256_add_epi16(Load256(lower + k + 16), bias), 6);
      Store32(dstRow + k, v0, v1);
    }
  } else {
    const __m256i w2 = _mm256_set1_epi16(static_cast<int16_t>(2 * weight));
    for (; k + 32 <= sampleCount; k += 32) {
      const __m256i v0 = Blend256(Load256(upper + k), Load256(lower + k), w2, bias);
      const __m256i v1 = Blend256(Load256(upper + k + 16), Load256(lower + k + 16), w2, bias);
      Store32(dstRow + k, v0, v1);
    }
  }
  VerticalTail(dstRow, k, sampleCount, weight, upper, lower);
}

// kCount destination rows from the same two buffered rows, none with the
// weight 16384: the differences 2 (L - U) of each block are formed once for
// all of them, and each row then takes Blend256's operations from there.
// The rows must not overlap (each is written block by block in turn).
template <int32_t kCount>
void VerticalRun(uint8_t* const* dstRows, const int32_t* weights, int32_t sampleCount,
                 const uint16_t* upper, const uint16_t* lower) {
  const __m256i bias = _mm256_set1_epi16(32);
  __m256i w2[kCount];
  for (int32_t r = 0; r < kCount; ++r) {
    w2[r] = _mm256_set1_epi16(static_cast<int16_t>(2 * weights[r]));
  }
  int32_t k = 0;
  for (; k + 32 <= sampleCount; k += 32) {
    const __m256i u0 = Load256(upper + k);
    const __m256i u1 = Load256(upper + k + 16);
    const __m256i d0 = _mm256_sub_epi16(Load256(lower + k), u0);
    const __m256i d1 = _mm256_sub_epi16(Load256(lower + k + 16), u1);
    const __m256i dd0 = _mm256_add_epi16(d0, d0);
    const __m256i dd1 = _mm256_add_epi16(d1, d1);
    const __m256i ub0 = _mm256_add_epi16(u0, bias);
    const __m256i ub1 = _mm256_add_epi16(u1, bias);
    for (int32_t r = 0; r < kCount; ++r) {
      const __m256i v0 = _mm256_srli_epi16(_mm256_add_epi16(ub0, _mm256_mulhi_epi16(dd0, w2[r])), 6);
      const __m256i v1 = _mm256_srli_epi16(_mm256_add_epi16(ub1, _mm256_mulhi_epi16(dd1, w2[r])), 6);
      Store32(dstRows[r] + k, v0, v1);
    }
  }
  for (int32_t r = 0; r < kCount; ++r) {
    VerticalTail(dstRows[r], k, sampleCount, weights[r], upper, lower);
  }
}

// Row i of a reduction from its two source rows alone (DriveLinearRowRunsBlending):
// each step's horizontal samples of both rows stay in registers and are
// blended there, as VerticalPass blends them from the row buffers; each
// half's eight bytes are stored at its group's first sample, the ones past
// the group overwritten by the next group.
void FilterAndBlend(const uint8_t* rowA, const uint8_t* rowB, uint8_t* dstRow, int32_t weight,
                    const RowPlan& plan, const ResizeOffset* colOffsets,
                    const uint16_t* xWeights) {
  const bool full = weight == kQ14One;
  const __m256i bias = _mm256_set1_epi16(32);
  const __m256i w2 = _mm256_set1_epi16(static_cast<int16_t>(full ? 0 : 2 * weight));
  const auto blend = [&](__m256i upper, __m256i lower) {
    return full ? _mm256_srli_epi16(_mm256_add_epi16(lower, bias), 6)
                : Blend256(upper, lower, w2, bias);
  };
  const RowStep* st = plan.step;
  const RowStep* const end = st + plan.steps;
  while (st < end) {
    const int32_t pairs = st->pairs;
    if (pairs > 0) {
      for (const RowStep* const stop = st + pairs; st < stop; ++st) {
        const __m256i mask = _mm256_load_si256(&st->masks);
        const __m256i maskRight = _mm256_add_epi8(mask, _mm256_set1_epi8(3));
        const __m256i w = _mm256_load_si256(&st->weights);
        const ResizeOffset b0 = st->bases[0];
        const ResizeOffset b1 = st->bases[1];
        const __m256i windowA = LoadTwo128(rowA + b0, rowA + b1);
        const __m256i windowB = LoadTwo128(rowB + b0, rowB + b1);
        const __m256i upper = Filter256(_mm256_shuffle_epi8(windowA, mask),
                                        _mm256_shuffle_epi8(windowA, maskRight), w);
        const __m256i lower = Filter256(_mm256_shuffle_epi8(windowB, mask),
                                        _mm256_shuffle_epi8(windowB, maskRight), w);
        const __m256i v = blend(upper, lower);
        const __m256i bytes = _mm256_packus_epi16(v, v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dstRow + st->starts[0]),
                         _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dstRow + st->starts[1]),
                         _mm256_extracti128_si256(bytes, 1));
      }
      continue;
    }
    const int32_t s = st->starts[0];
    if (pairs == 0) {
      const __m256i mask = _mm256_load_si256(&st->masks);
      const __m256i maskRight = _mm256_add_epi8(mask, _mm256_set1_epi8(3));
      const __m256i w = _mm256_load_si256(&st->weights);
      const ResizeOffset b = st->bases[0];
      // Both rows' windows in one register, row A's in the low half.
      const __m256i windows = LoadTwo128(rowA + b, rowB + b);
      const __m256i both = Filter256(_mm256_shuffle_epi8(windows, _mm256_permute2x128_si256(mask, mask, 0)),
                                     _mm256_shuffle_epi8(windows, _mm256_permute2x128_si256(maskRight, maskRight, 0)),
                                     _mm256_permute2x128_si256(w, w, 0));
      const __m256i v = blend(both, _mm256_permute2x128_si256(both, both, 0x11));
      const __m256i bytes = _mm256_packus_epi16(v, v);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dstRow + s), _mm256_castsi256_si128(bytes));
    } else {
      const int32_t upperWeight = kQ14One - weight;
      for (int32_t k = s; k < s - pairs; ++k) {
        const int32_t x = k / 3;
        const intptr_t pair = 2 * static_cast<intptr_t>(x);
        const ResizeOffset o = colOffsets[x];
        const int32_t c = k - 3 * x;
        const int32_t a =
            LinearHorizontalRoundedSample(rowA + o, c, xWeights[pair], xWeights[pair + 1]);
        const int32_t b =
            LinearHorizontalRoundedSample(rowB + o, c, xWeights[pair], xWeights[pair + 1]);
        dstRow[k] = static_cast<uint8_t>((a * upperWeight + b * weight + 524288) >> 20);
      }
    }
    ++st;
  }
}

}  // namespace

// The entries realign the stack: a 32-bit Windows caller guarantees only
// four bytes, and vectors may be spilled.
__attribute__((force_align_arg_pointer)) void LinearHorizontalPass(
    const uint8_t* srcRow, int32_t dstWidth, const ResizeOffset* colOffsets,
    const uint16_t* xWeights, uint16_t* out) {
  const RowPlan plan = MakeRowPlan(colOffsets, xWeights, dstWidth);
  HorizontalPass(srcRow, out, plan, dstWidth, colOffsets, xWeights);
  ScratchFree(plan.step);
}

__attribute__((force_align_arg_pointer)) void LinearVerticalPass(uint8_t* dstRow,
                                                                 int32_t sampleCount,
                                                                 int32_t weight,
                                                                 const uint16_t* upper,
                                                                 const uint16_t* lower) {
  VerticalPass(dstRow, sampleCount, weight, upper, lower);
}

__attribute__((force_align_arg_pointer)) void ResizeLinearRows(const LinearRowsArgs& a) {
  const int32_t dstWidth = a.dstWidth;
  const ResizeOffset* const colOffsets = a.colOffsets;
  const uint16_t* const xWeights = a.xWeights;
  const RowPlan plan = MakeRowPlan(colOffsets, xWeights, dstWidth);
  const int32_t sampleCount = 3 * dstWidth;
  const auto horizontal = [&](const uint8_t* srcRow, uint16_t* out) {
    HorizontalPass(srcRow, out, plan, dstWidth, colOffsets, xWeights);
  };
  const auto horizontalTwo = [&](const uint8_t* rowA, uint16_t* outA, const uint8_t* rowB,
                                 uint16_t* outB) {
    HorizontalPassTwo(rowA, outA, rowB, outB, plan, dstWidth, colOffsets, xWeights);
  };
  const auto vertical = [=](uint8_t* dstRow, int32_t weight, const uint16_t* upper,
                            const uint16_t* lower) {
    VerticalPass(dstRow, sampleCount, weight, upper, lower);
  };
  const auto verticalRun = [&](int32_t first, int32_t count, const uint16_t* upper,
                               const uint16_t* lower) {
    LinearVerticalGroups<VerticalPass, VerticalRun<2>, VerticalRun<3>, VerticalRun<4>>(
        a, first, count, upper, lower);
  };
  if (plan.step == nullptr) {
    DriveLinearRowRuns(a, horizontal, horizontalTwo, vertical, verticalRun);
  } else {
    DriveLinearRowRunsBlending(
        a, horizontal, horizontalTwo, vertical, verticalRun,
        [&](const uint8_t* rowA, const uint8_t* rowB, int32_t i) {
          FilterAndBlend(rowA, rowB, a.dst + static_cast<intptr_t>(i) * a.dstStep, a.yWeights[i],
                         plan, colOffsets, xWeights);
        });
  }
  ScratchFree(plan.step);
}

}  // namespace generic_avx2
}  // namespace tzm
