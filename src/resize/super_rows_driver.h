// The super-sampling rows, shared by every class: for each destination row
// the source rows of its footprint are accumulated into one row of
// per-column sums (vertical pass), that row is reduced into destination
// pixels (horizontal pass), and each pixel's sums are scaled by the area and
// stored.
//
// Which rows and columns a footprint takes, and with which weights, is
// decided here in double precision for every class alike; a class supplies
// only the arithmetic that differs (how whole rows are added, how a pixel's
// running sums are kept) through an Ops type with static members:
//
//   AddRowsU32(acc, row, step, count, samples)   count whole rows, mode 0
//   AddRowsF32(acc, row, step, count, samples)   count whole rows, float accumulators
//   AddRowWeightedF32(acc, row, weight, samples) acc := float(p x weight + acc)
//   PixelSum                                     the running sums of one pixel
//   SumZero(sum), SumAddColumn(sum, column), SumAddColumnWeighted(sum, column, weight),
//   SumStore(sum, out[3]), StorePixel(sum, area, pixel[3])  a pixel's output bytes
//   HorizontalU32(call, acc, dstRow, dstWidth)    mode-0 horizontal pass and output
//   HorizontalFractional(call, acc, dstRow, dw, steps)  modes 2 and 3
//   WholeCall(call, mode, dst, dstStep, dw, dh)   true if the class produced the
//                                                 whole destination itself
//
// Footprints that reach past the ROI (a ROI narrower or shorter than one
// footprint, or the 1e-7 tolerance of the destination size) never read past
// it: a source row at or below the ROI's last row is read as that last row,
// and an accumulator column at or beyond the accumulated width B as column
// B - 1. The missing part is thus filled with the nearest row or column
// inside the ROI, with the weight it would have had, so such a pixel is
// still a weighted mean of ROI pixels. Runs of missing whole rows or
// columns are added as one row or column weighted by their count (cost
// bounded by the ROI, whatever the footprint).
//
// The 32-bit build keeps the doubles of the generic and MMX classes in x87
// registers (no -ffloat-store), as it does for the SSE class: every
// operation is rounded as in double as long as each result is zero or a
// normal double. Here they are:
// - large: Sx and Sy lie in (1, 2^24] (ResizeSuper refuses larger ones), so
//   the area, the product of the factors, lies in about [2^-48, 1); every
//   sum is at most 255 times a footprint, below 2^57;
// - small: Sx, Sy, 1.0 and the integer counts are multiples of 2^-52, and so
//   is every weight formed from them by sums, differences and floors (a
//   nonzero multiple of 2^-52 is at least 2^-52, so each rounding keeps it
//   one); the threshold 1e-7 enters only comparisons and the argument of a
//   floor. Sums and products of those weights with bytes and floats (zero or
//   at least 2^-149), and their products with the area, are zero or at least
//   2^-400: no nonzero value comes near the smallest normal double, 2^-1022.
// Floats are only loaded, converted exactly, and rounded by the explicit
// conversions to float (through memory).
//
// Everything here has internal linkage: each class's file gets its own copy,
// built with its own flags.
#ifndef TZM_RESIZE_SUPER_ROWS_DRIVER_H
#define TZM_RESIZE_SUPER_ROWS_DRIVER_H

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "resize/resize.h"

namespace tzm {

// The threshold below which a leading or trailing fraction of a row or
// column is not added.
constexpr double kSuperThreshold = 1e-7;

// floor(value) as an integer. ResizeSuper keeps footprints within 2^24
// units; the saturating conversion keeps anything else defined.
static inline int32_t SuperFloor(double value) { return TruncToInt32(floor(value)); }

// floor(value) as a double, the same value as the runtime library's floor:
// within the 32-bit range through a truncating conversion (no library call
// per pixel), elsewhere the library. The argument is never -0.0 here (it is
// a positive footprint or a sum with the positive threshold).
static inline double SuperFloorDouble(double value) {
  if (!(value > -2147483648.0 && value < 2147483648.0)) return floor(value);
  const double t = static_cast<double>(static_cast<int32_t>(value));
  return t > value ? t - 1.0 : t;
}

// The real part of a run of `count` units starting at `first`: how many lie
// before `limit`. The rest (count minus that) lie at or beyond it.
static inline int64_t SuperInside(int64_t first, int64_t count, int64_t limit) {
  if (count <= 0 || first >= limit) return 0;
  return limit - first < count ? limit - first : count;
}

// ---- vertical pass, scalar arithmetic used by the classes that have no better

// Mode 0: acc += p for `count` whole rows.
static inline void SuperAddRowsU32Scalar(uint32_t* acc, const uint8_t* row, intptr_t step,
                                         int32_t count, int32_t samples) {
  for (int32_t r = 0; r < count; ++r, row += step) {
    for (int32_t j = 0; j < samples; ++j) acc[j] += row[j];
  }
}

// Mode 0, a row counted `times` times at once (the missing rows below the ROI).
static inline void SuperAddRowTimesU32(uint32_t* acc, const uint8_t* row, uint32_t times,
                                       int32_t samples) {
  for (int32_t j = 0; j < samples; ++j) acc[j] += static_cast<uint32_t>(row[j]) * times;
}

// Float accumulators, whole row: the exact sum acc + p rounded once to float
// (the double sum of a float and a byte is exact here).
static inline void SuperAddRowsF32Scalar(float* acc, const uint8_t* row, intptr_t step,
                                         int32_t count, int32_t samples) {
  for (int32_t r = 0; r < count; ++r, row += step) {
    for (int32_t j = 0; j < samples; ++j) {
      const double sum = static_cast<double>(acc[j]) + static_cast<double>(row[j]);
      acc[j] = static_cast<float>(sum);
    }
  }
}

// Float accumulators, weighted row: acc := float(p x weight + acc), product
// and sum in double.
static inline void SuperAddRowWeightedF32Scalar(float* acc, const uint8_t* row, double weight,
                                                int32_t samples) {
  for (int32_t j = 0; j < samples; ++j) {
    const double product = static_cast<double>(row[j]) * weight;
    const double sum = product + static_cast<double>(acc[j]);
    acc[j] = static_cast<float>(sum);
  }
}


// ---- the per-call state and the row cursor

struct SuperCall {
  const uint8_t* origin;  // first byte of the ROI's top-left pixel
  intptr_t srcStep;
  int32_t srcRows;     // h': rows of the cropped ROI
  int32_t accColumns;  // B
  int32_t samples;     // 3 B
  double sx, sy, area;
  int32_t kx, ky;  // floor(Sx), floor(Sy)
  double k0, j0;   // Sx - kx, Sy - ky
  // Mode 0, when made: the output byte of every sum 0 .. 255 kx ky.
  const uint8_t* byteOfSum = nullptr;
};

// Source row r of the ROI, the last one for every r past it.
static inline const uint8_t* SuperRow(const SuperCall& c, int64_t r) {
  const int64_t clamped = r < c.srcRows ? r : c.srcRows - 1;
  return c.origin + static_cast<intptr_t>(clamped) * c.srcStep;
}

// Adds the `count` whole rows starting at row `first`.
template <class Ops>
static void SuperAddWholeRowsU32(const SuperCall& c, uint32_t* acc, int64_t first, int32_t count) {
  const int64_t inside = SuperInside(first, count, c.srcRows);
  if (inside > 0) {
    Ops::AddRowsU32(acc, SuperRow(c, first), c.srcStep, static_cast<int32_t>(inside), c.samples);
  }
  if (count - inside > 0) {
    SuperAddRowTimesU32(acc, SuperRow(c, c.srcRows - 1), static_cast<uint32_t>(count - inside),
                        c.samples);
  }
}

template <class Ops>
static void SuperAddWholeRowsF32(const SuperCall& c, float* acc, int64_t first, int32_t count) {
  const int64_t inside = SuperInside(first, count, c.srcRows);
  if (inside > 0) {
    Ops::AddRowsF32(acc, SuperRow(c, first), c.srcStep, static_cast<int32_t>(inside), c.samples);
  }
  if (count - inside > 0) {
    Ops::AddRowWeightedF32(acc, SuperRow(c, c.srcRows - 1), static_cast<double>(count - inside),
                           c.samples);
  }
}

// Vertical pass of destination row i into `acc` (cleared by the caller).
// `cursor` and `j` carry the row cursor and the weight of its row from one
// destination row to the next.
template <class Ops>
static void SuperVerticalPass(const SuperCall& c, int32_t superMode, void* acc, int32_t i,
                              int64_t* cursor, double* j) {
  if (superMode == 0) {
    SuperAddWholeRowsU32<Ops>(c, static_cast<uint32_t*>(acc), *cursor, c.ky);
    *cursor += c.ky;
    return;
  }
  float* facc = static_cast<float*>(acc);
  if (superMode == 2) {
    SuperAddWholeRowsF32<Ops>(c, facc, *cursor, c.ky);
    *cursor += c.ky;
    return;
  }
  // Fractional rows (modes 1 and 3).
  if (i == 0) {
    SuperAddWholeRowsF32<Ops>(c, facc, *cursor, c.ky);
    *cursor += c.ky;
    Ops::AddRowWeightedF32(facc, SuperRow(c, *cursor), c.j0, c.samples);
    *j = c.j0;
    return;
  }
  const double d = 1.0 - *j;
  const double x = c.sy - d;
  const double n = SuperFloorDouble(x + kSuperThreshold);
  const double jNext = x - n;
  const int32_t whole = TruncToInt32(n);
  if (d > kSuperThreshold) {
    Ops::AddRowWeightedF32(facc, SuperRow(c, *cursor), d, c.samples);
    *cursor += 1;
  }
  // Otherwise the leftover sliver is skipped and the row under the cursor is
  // the first of the whole rows.
  if (whole > 0) {
    SuperAddWholeRowsF32<Ops>(c, facc, *cursor, whole);
    *cursor += whole;
  }
  *j = jNext;
  if (jNext > kSuperThreshold) {
    Ops::AddRowWeightedF32(facc, SuperRow(c, *cursor), jNext, c.samples);
  }
}

// ---- horizontal pass

// The output conversion: trunc(s x area + 0.5). The sums are weighted means
// times the footprint, so the value is the mean rounded to nearest, 0 to
// 255. Single-precision running sums over a very wide footprint (hundreds of
// thousands of columns) can drift a few parts in a thousand above the exact
// sum; such a white pixel would give 256, and it is kept at 255 instead of
// wrapping to 0.
//
// s x area + 0.5 is at least 1/2 (no sum, weight or area is negative) and
// below 2^11: a float running sum of n terms exceeds the exact sum at most
// by the factor (1 + 2^-24)^n < e^2 for the n < 2^25 terms of a footprint,
// so the scaled mean stays below 8 x 255. TruncToInt32Small applies, and
// clamping its integer to 0..255 gives the byte that comparing the double
// with 0 and 255 would.
static inline uint8_t SuperOutputByte(double s, double area) {
  const int32_t v = TruncToInt32Small(s * area + 0.5);
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Mode 0, pixels begin..dstWidth-1: integer sums of kx whole columns per
// pixel. The sum is kept in 64 bits; within 32 bits (every footprint of at
// most 2^32 / 255 pixels) it is the same value as a 32-bit sum.
static inline void SuperHorizontalU32(const SuperCall& c, const uint32_t* acc, uint8_t* dstRow,
                                      int32_t begin, int32_t dstWidth) {
  const uint32_t* last = acc + 3 * static_cast<intptr_t>(c.accColumns - 1);
  if (c.byteOfSum != nullptr) {
    // Every sum is at most 255 kx ky, the table's last index: 32 bits suffice.
    const uint8_t* const byteOf = c.byteOfSum;
    const uint32_t kx = static_cast<uint32_t>(c.kx);
    for (int32_t m = begin; m < dstWidth; ++m) {
      const int64_t first = static_cast<int64_t>(m) * c.kx;
      const uint32_t inside = static_cast<uint32_t>(SuperInside(first, c.kx, c.accColumns));
      const uint32_t missing = kx - inside;
      uint32_t s0 = missing * last[0], s1 = missing * last[1], s2 = missing * last[2];
      const uint32_t* col = acc + 3 * static_cast<intptr_t>(first < c.accColumns ? first : 0);
      for (uint32_t q = 0; q < inside; ++q, col += 3) {
        s0 += col[0];
        s1 += col[1];
        s2 += col[2];
      }
      dstRow[3 * m + 0] = byteOf[s0];
      dstRow[3 * m + 1] = byteOf[s1];
      dstRow[3 * m + 2] = byteOf[s2];
    }
    return;
  }
  for (int32_t m = begin; m < dstWidth; ++m) {
    const int64_t first = static_cast<int64_t>(m) * c.kx;
    const int64_t inside = SuperInside(first, c.kx, c.accColumns);
    const uint64_t missing = static_cast<uint64_t>(c.kx - inside);
    uint64_t s0 = 0, s1 = 0, s2 = 0;
    const uint32_t* col = acc + 3 * static_cast<intptr_t>(first < c.accColumns ? first : 0);
    for (int64_t q = 0; q < inside; ++q, col += 3) {
      s0 += col[0];
      s1 += col[1];
      s2 += col[2];
    }
    s0 += missing * last[0];
    s1 += missing * last[1];
    s2 += missing * last[2];
    dstRow[3 * m + 0] = SuperOutputByte(static_cast<double>(s0), c.area);
    dstRow[3 * m + 1] = SuperOutputByte(static_cast<double>(s1), c.area);
    dstRow[3 * m + 2] = SuperOutputByte(static_cast<double>(s2), c.area);
  }
}

// Adds the `count` whole columns starting at column `first` to the sum.
template <class Ops>
static void SuperAddWholeColumns(const SuperCall& c, const float* acc, typename Ops::PixelSum& sum,
                                 int64_t first, int64_t count) {
  const int64_t inside = SuperInside(first, count, c.accColumns);
  const float* col = acc + 3 * static_cast<intptr_t>(first < c.accColumns ? first : 0);
  for (int64_t q = 0; q < inside; ++q, col += 3) Ops::SumAddColumn(sum, col);
  if (count - inside > 0) {
    Ops::SumAddColumnWeighted(sum, acc + 3 * static_cast<intptr_t>(c.accColumns - 1),
                              static_cast<double>(count - inside));
  }
}

// Column q with a weight (the last accumulated column for q past it).
template <class Ops>
static void SuperAddColumnWeighted(const SuperCall& c, const float* acc,
                                   typename Ops::PixelSum& sum, int64_t q, double weight) {
  const int64_t col = q < c.accColumns ? q : c.accColumns - 1;
  Ops::SumAddColumnWeighted(sum, acc + 3 * static_cast<intptr_t>(col), weight);
}

// A pixel's float sums through the scalar output conversion.
template <class Ops>
static void SuperStorePixelScalar(const typename Ops::PixelSum& sum, double area, uint8_t* pixel) {
  float out[kResizeChannels];
  Ops::SumStore(sum, out);
  for (int32_t ch = 0; ch < kResizeChannels; ++ch) {
    pixel[ch] = SuperOutputByte(static_cast<double>(out[ch]), area);
  }
}

template <class Ops>
static void SuperStorePixel(const SuperCall& c, const typename Ops::PixelSum& sum, uint8_t* pixel) {
  Ops::StorePixel(sum, c.area, pixel);
}

// Mode 1: kx whole columns per pixel, float accumulators.
template <class Ops>
static void SuperHorizontalWhole(const SuperCall& c, const float* acc, uint8_t* dstRow,
                                 int32_t dstWidth) {
  for (int32_t m = 0; m < dstWidth; ++m) {
    typename Ops::PixelSum sum;
    Ops::SumZero(sum);
    SuperAddWholeColumns<Ops>(c, acc, sum, static_cast<int64_t>(m) * c.kx, c.kx);
    SuperStorePixel<Ops>(c, sum, dstRow + 3 * static_cast<intptr_t>(m));
  }
}

// The columns of one pixel m >= 1 in modes 2 and 3: an optional leading
// column with its weight, a run of whole columns, an optional trailing
// column with its weight. The same for every destination row.
struct SuperColumnStep {
  double leadWeight, trailWeight;
  // The weights as floats where they are powers of two (see
  // SuperPowerOfTwoScale), otherwise 0; 0 also where there is no such term.
  float leadScale, trailScale;
  int32_t lead;   // -1: none
  int32_t first;  // first whole column
  int32_t count;  // whole columns
  int32_t trail;  // -1: none
  // Kinds of the leading and trailing terms: 0 none, 1 weight 1.0, 2 a
  // power-of-two weight, 3 any other weight; lead kind + 4 x trail kind, plus
  // kSuperStepInside when every column read lies at least two before the
  // end of the accumulated width (whole four-float loads of a column), and
  // kSuperStepPlain when besides at most one whole column is added, neither
  // weight is of kind 3 and there is at least one term.
  int32_t kinds;
};

constexpr int32_t kSuperStepInside = 16;
constexpr int32_t kSuperStepPlain = 32;

static inline int32_t SuperWeightKind(float scale) {
  return scale == 1.0f ? 1 : scale != 0.0f ? 2 : 3;
}

// `weight` as a float if it is a power of two between 2^-60 and 2^60,
// otherwise 0. For such a weight w and floats x and a, x times w is exact in
// float as in double, and the double sum of two floats rounded to float is
// their single-precision sum (a double has more than twice the float
// precision plus two bits, so the double rounding is harmless): float(x w +
// a) formed in double equals x w + a formed in single precision.
static inline float SuperPowerOfTwoScale(double weight) {
  uint64_t bits;
  memcpy(&bits, &weight, sizeof bits);
  const uint64_t exponent = bits >> 52;  // sign bit included: negatives fail
  if ((bits & 0x000FFFFFFFFFFFFFull) != 0 || exponent < 1023 - 60 || exponent > 1023 + 60) {
    return 0.0f;
  }
  return static_cast<float>(weight);
}

// The step of the next pixel; q and k carry the column under the
// footprint's right edge and its weight from one pixel to the next.
static inline void SuperNextColumnStep(const SuperCall& c, int64_t* q, double* k,
                                       SuperColumnStep* step) {
  const double d = 1.0 - *k;
  const double x = c.sx - d;
  const double n = SuperFloorDouble(x + kSuperThreshold);
  const double kNext = x - n;
  const int32_t whole = TruncToInt32(n);
  const int64_t wholeCount = whole > 0 ? whole : 0;
  step->lead = -1;
  step->leadScale = 0.0f;
  step->trailScale = 0.0f;
  if (d > kSuperThreshold) {
    step->lead = static_cast<int32_t>(*q);
    step->leadWeight = d;
    step->leadScale = SuperPowerOfTwoScale(d);
    step->first = static_cast<int32_t>(*q + 1);
    *q += wholeCount + 1;
  } else {
    // The leftover sliver is skipped; column q counts whole.
    step->first = static_cast<int32_t>(*q);
    *q += wholeCount;
  }
  step->count = static_cast<int32_t>(wholeCount);
  // Past the accumulated width every column reads as the last one; q is
  // kept there so that it cannot grow without bound.
  if (*q > c.accColumns) *q = c.accColumns;
  *k = kNext;
  step->trail = -1;
  if (*k > kSuperThreshold) {
    step->trail = static_cast<int32_t>(*q);
    step->trailWeight = *k;
    step->trailScale = SuperPowerOfTwoScale(*k);
  }
}

// The steps of pixels 1..dstWidth-1 into steps[1..], once per call.
static inline void SuperColumnSchedule(const SuperCall& c, int32_t dstWidth,
                                       SuperColumnStep* steps) {
  double k = c.k0;
  int64_t q = c.kx;
  for (int32_t m = 1; m < dstWidth; ++m) {
    SuperColumnStep& st = steps[m];
    SuperNextColumnStep(c, &q, &k, &st);
    const int32_t safe = c.accColumns - 2;
    const int32_t lastWhole = st.count > 0 ? st.first + st.count - 1 : -1;
    const bool inside = st.lead <= safe && st.trail <= safe && lastWhole <= safe && st.first >= 0;
    const int32_t leadKind = st.lead >= 0 ? SuperWeightKind(st.leadScale) : 0;
    const int32_t trailKind = st.trail >= 0 ? SuperWeightKind(st.trailScale) : 0;
    const bool plain = inside && st.count <= 1 && leadKind != 3 && trailKind != 3 &&
                       (st.count == 1 || st.lead >= 0 || st.trail >= 0);
    st.kinds = leadKind + 4 * trailKind + (inside ? kSuperStepInside : 0) +
               (plain ? kSuperStepPlain : 0);
  }
}

// Pixel 0 of modes 2 and 3: columns 0..kx-1 whole and column kx with K0.
template <class Ops>
static void SuperFractionalFirstPixel(const SuperCall& c, const float* acc, uint8_t* dstRow) {
  typename Ops::PixelSum sum;
  Ops::SumZero(sum);
  SuperAddWholeColumns<Ops>(c, acc, sum, 0, c.kx);
  SuperAddColumnWeighted<Ops>(c, acc, sum, c.kx, c.k0);
  SuperStorePixel<Ops>(c, sum, dstRow);
}

// A pixel m >= 1 of modes 2 and 3 from its step.
template <class Ops>
static void SuperFractionalPixel(const SuperCall& c, const float* acc, const SuperColumnStep& st,
                                 uint8_t* pixel) {
  typename Ops::PixelSum sum;
  Ops::SumZero(sum);
  if (st.lead >= 0) SuperAddColumnWeighted<Ops>(c, acc, sum, st.lead, st.leadWeight);
  SuperAddWholeColumns<Ops>(c, acc, sum, st.first, st.count);
  if (st.trail >= 0) SuperAddColumnWeighted<Ops>(c, acc, sum, st.trail, st.trailWeight);
  SuperStorePixel<Ops>(c, sum, pixel);
}

// Modes 2 and 3: fractional columns. With `steps` the columns of every pixel
// come from the schedule made once per call, otherwise they are worked out
// pixel by pixel (the same values).
template <class Ops>
static void SuperHorizontalFractional(const SuperCall& c, const float* acc, uint8_t* dstRow,
                                      int32_t dstWidth, const SuperColumnStep* steps) {
  SuperFractionalFirstPixel<Ops>(c, acc, dstRow);
  double k = c.k0;
  int64_t q = c.kx;
  SuperColumnStep local;
  for (int32_t m = 1; m < dstWidth; ++m) {
    const SuperColumnStep* st = steps != nullptr ? &steps[m] : &local;
    if (steps == nullptr) SuperNextColumnStep(c, &q, &k, &local);
    SuperFractionalPixel<Ops>(c, acc, *st, dstRow + 3 * static_cast<intptr_t>(m));
  }
}

// The scalar class arithmetic: whole rows as above, one double running sum
// per channel rounded to float once per pixel. In an unnamed namespace, so
// that each class file has its own copy.
namespace {
struct SuperScalarOps {
  static void AddRowsU32(uint32_t* acc, const uint8_t* row, intptr_t step, int32_t count,
                         int32_t samples) {
    SuperAddRowsU32Scalar(acc, row, step, count, samples);
  }
  static void AddRowsF32(float* acc, const uint8_t* row, intptr_t step, int32_t count,
                         int32_t samples) {
    SuperAddRowsF32Scalar(acc, row, step, count, samples);
  }
  static void AddRowWeightedF32(float* acc, const uint8_t* row, double weight, int32_t samples) {
    SuperAddRowWeightedF32Scalar(acc, row, weight, samples);
  }

  struct PixelSum {
    double s[3];
  };
  static void SumZero(PixelSum& sum) { sum.s[0] = sum.s[1] = sum.s[2] = 0.0; }
  static void SumAddColumn(PixelSum& sum, const float* column) {
    for (int32_t ch = 0; ch < 3; ++ch) sum.s[ch] = sum.s[ch] + static_cast<double>(column[ch]);
  }
  static void SumAddColumnWeighted(PixelSum& sum, const float* column, double weight) {
    for (int32_t ch = 0; ch < 3; ++ch) {
      const double product = static_cast<double>(column[ch]) * weight;
      sum.s[ch] = sum.s[ch] + product;
    }
  }
  static void SumStore(const PixelSum& sum, float* out) {
    for (int32_t ch = 0; ch < 3; ++ch) out[ch] = static_cast<float>(sum.s[ch]);
  }
  static void StorePixel(const PixelSum& sum, double area, uint8_t* pixel) {
    SuperStorePixelScalar<SuperScalarOps>(sum, area, pixel);
  }
  static void HorizontalU32(const SuperCall& c, const uint32_t* acc, uint8_t* dstRow,
                            int32_t dstWidth) {
    SuperHorizontalU32(c, acc, dstRow, 0, dstWidth);
  }
  static void HorizontalFractional(const SuperCall& c, const float* acc, uint8_t* dstRow,
                                   int32_t dstWidth, const SuperColumnStep* steps);
  static bool WholeCall(const SuperCall&, int32_t, uint8_t*, int32_t, int32_t, int32_t) {
    return false;
  }
};

// Adds column `col` of the accumulated row times `weight` to three running
// sums held by the caller in locals (SumAddColumnWeighted's arithmetic).
inline void AddWeightedColumn(const float* acc, int32_t col, double weight, double& s0,
                              double& s1, double& s2) {
  const float* const column = acc + 3 * static_cast<intptr_t>(col);
  s0 = s0 + static_cast<double>(column[0]) * weight;
  s1 = s1 + static_cast<double>(column[1]) * weight;
  s2 = s2 + static_cast<double>(column[2]) * weight;
}

// Modes 2 and 3 with the schedule: a pixel whose columns all lie inside the
// accumulated width is summed in local doubles, which stay in registers,
// with the same operations in the same order as SuperFractionalPixel (the
// leading column times its weight, the whole columns, the trailing column
// times its weight, each added to the running sum begun at 0.0), so the same
// bytes; any other pixel goes through SuperFractionalPixel.
inline void SuperScalarOps::HorizontalFractional(const SuperCall& c, const float* acc,
                                                 uint8_t* dstRow, int32_t dstWidth,
                                                 const SuperColumnStep* steps) {
  if (steps == nullptr) {
    SuperHorizontalFractional<SuperScalarOps>(c, acc, dstRow, dstWidth, nullptr);
    return;
  }
  SuperFractionalFirstPixel<SuperScalarOps>(c, acc, dstRow);
  for (int32_t m = 1; m < dstWidth; ++m) {
    const SuperColumnStep& st = steps[m];
    uint8_t* const pixel = dstRow + 3 * static_cast<intptr_t>(m);
    if ((st.kinds & kSuperStepInside) == 0) {
      SuperFractionalPixel<SuperScalarOps>(c, acc, st, pixel);
      continue;
    }
    double s0 = 0.0, s1 = 0.0, s2 = 0.0;
    if (st.lead >= 0) AddWeightedColumn(acc, st.lead, st.leadWeight, s0, s1, s2);
    const float* col = acc + 3 * static_cast<intptr_t>(st.first);
    for (int32_t q = 0; q < st.count; ++q, col += 3) {
      s0 = s0 + static_cast<double>(col[0]);
      s1 = s1 + static_cast<double>(col[1]);
      s2 = s2 + static_cast<double>(col[2]);
    }
    if (st.trail >= 0) AddWeightedColumn(acc, st.trail, st.trailWeight, s0, s1, s2);
    const float f0 = static_cast<float>(s0), f1 = static_cast<float>(s1),
                f2 = static_cast<float>(s2);
    pixel[0] = SuperOutputByte(static_cast<double>(f0), c.area);
    pixel[1] = SuperOutputByte(static_cast<double>(f1), c.area);
    pixel[2] = SuperOutputByte(static_cast<double>(f2), c.area);
  }
}
}  // namespace

// Pixels m..dstWidth-1 of a halving in both directions, one at a time: the
// rounded mean (s + 2) >> 2 of each channel's four samples, from the source
// rows r0 and r1. The classes' vector halvings end with it.
static inline void SuperHalvePixelsScalar(const uint8_t* r0, const uint8_t* r1, uint8_t* out,
                                          int32_t m, int32_t dstWidth) {
  for (; m < dstWidth; ++m) {
    const uint8_t* p0 = r0 + 6 * static_cast<intptr_t>(m);
    const uint8_t* p1 = r1 + 6 * static_cast<intptr_t>(m);
    for (int32_t ch = 0; ch < 3; ++ch) {
      const uint32_t sum = static_cast<uint32_t>(p0[ch]) + p0[ch + 3] + p1[ch] + p1[ch + 3];
      out[3 * m + ch] = static_cast<uint8_t>((sum + 2) >> 2);
    }
  }
}

// Whether a call is a halving in both directions that a class may form
// directly from pairs of source rows: mode 0 with two whole columns and rows,
// the area exactly 1/4 (so the output is (s + 2) >> 2 of the exact sum s),
// and every footprint inside the ROI and the accumulated width.
static inline bool SuperIsInsideHalving(const SuperCall& c, int32_t superMode, int32_t dstWidth,
                                        int32_t dstHeight) {
  return superMode == 0 && c.kx == 2 && c.ky == 2 && c.area == 0.25 &&
         static_cast<int64_t>(dstHeight) * 2 <= c.srcRows &&
         static_cast<int64_t>(dstWidth) * 2 <= c.accColumns;
}

// ---- the whole destination

template <class Ops>
static int32_t DriveSuperRows(const uint8_t* srcRoiOrigin, uint8_t* dst, int32_t srcStep,
                              int32_t dstStep, int32_t accColumns, int32_t srcRows,
                              int32_t dstWidth, int32_t dstHeight, double sx, double sy,
                              double area, int32_t superMode) {
  // One accumulator per column and channel, 32-bit integers or floats; the
  // sample count must fit the 32-bit loop counters.
  if (accColumns <= 0 || accColumns > INT32_MAX / kResizeChannels) return 0;
  // With fractional columns the same block also holds the column schedule,
  // behind the accumulators (8-byte aligned), when its size fits.
  const int64_t accElements = static_cast<int64_t>(kResizeChannels) * accColumns;
  const int64_t scheduleOffset = (accElements + 1) & ~static_cast<int64_t>(1);
  const int64_t stepElements = static_cast<int64_t>(sizeof(SuperColumnStep) / 4);
  const int64_t withSchedule = scheduleOffset + stepElements * dstWidth;
  const bool schedule = superMode >= 2 && dstWidth > 1 && withSchedule <= INT32_MAX;
  // In mode 0 the block holds instead, when a footprint is small (at most
  // 2^16 possible sums) and there are fewer possible sums than output
  // samples, the output byte of every sum, so that a pixel costs three
  // lookups instead of three conversions.
  const int64_t sums = 255 * static_cast<int64_t>(SuperFloor(sx)) * SuperFloor(sy) + 1;
  const bool table = superMode == 0 && sums <= 65536 &&
                     sums <= static_cast<int64_t>(kResizeChannels) * dstWidth * dstHeight;
  const int64_t withTable = accElements + (sums + 3) / 4;
  void* acc = ScratchAlloc(
      static_cast<int32_t>(schedule ? withSchedule : table ? withTable : accElements), 4);
  if (acc == nullptr) return 0;
  SuperCall c;
  c.origin = srcRoiOrigin;
  c.srcStep = srcStep;
  c.srcRows = srcRows;
  c.accColumns = accColumns;
  c.samples = kResizeChannels * accColumns;
  c.sx = sx;
  c.sy = sy;
  c.area = area;
  c.kx = SuperFloor(sx);
  c.ky = SuperFloor(sy);
  c.k0 = sx - static_cast<double>(c.kx);
  c.j0 = sy - static_cast<double>(c.ky);
  const size_t accBytes = static_cast<size_t>(accColumns) * kResizeChannels * 4;
  if (table) {
    uint8_t* byteOfSum = reinterpret_cast<uint8_t*>(static_cast<uint32_t*>(acc) + accElements);
    for (int32_t sum = 0; sum < sums; ++sum) {
      byteOfSum[sum] = SuperOutputByte(static_cast<double>(sum), area);
    }
    c.byteOfSum = byteOfSum;
  }
  SuperColumnStep* steps = nullptr;
  if (schedule) {
    steps = reinterpret_cast<SuperColumnStep*>(static_cast<uint32_t*>(acc) + scheduleOffset);
    SuperColumnSchedule(c, dstWidth, steps);
  }
  // A class may produce some calls whole in a schedule of its own (same
  // bytes); the accumulation row is still obtained first, as for any call.
  if (Ops::WholeCall(c, superMode, dst, dstStep, dstWidth, dstHeight)) {
    ScratchFree(acc);
    return 1;
  }

  int64_t cursor = 0;
  double j = 0.0;
  for (int32_t i = 0; i < dstHeight; ++i) {
    memset(acc, 0, accBytes);
    SuperVerticalPass<Ops>(c, superMode, acc, i, &cursor, &j);
    // The cursor only matters up to the ROI's last row; keep it bounded.
    if (cursor > srcRows) cursor = srcRows;
    uint8_t* dstRow = dst + static_cast<intptr_t>(i) * dstStep;
    if (superMode == 0) {
      Ops::HorizontalU32(c, static_cast<const uint32_t*>(acc), dstRow, dstWidth);
    } else if (superMode == 1) {
      SuperHorizontalWhole<Ops>(c, static_cast<const float*>(acc), dstRow, dstWidth);
    } else {
      Ops::HorizontalFractional(c, static_cast<const float*>(acc), dstRow, dstWidth, steps);
    }
  }
  ScratchFree(acc);
  return 1;
}

}  // namespace tzm

#endif  // TZM_RESIZE_SUPER_ROWS_DRIVER_H
