// Which source rows and columns each destination pixel of a super-sampling
// call takes, and with which weights: the per-call state, the row step of
// each destination row and the column step of each destination pixel.
// Decided here in double precision for every class alike; the classes differ
// only in the arithmetic that applies the steps (super_rows_driver.h).
//
// A footprint is an optional leading row or column with its weight (the part
// of the unit under the footprint's first edge), a run of whole units, and an
// optional trailing unit with its weight (the part under the far edge).
// Leftover slivers of at most kResizeEpsilon are not added.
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
// Internal linkage: each class's file gets its own copy, built with its own
// flags.
#ifndef TZM_RESIZE_SUPER_SCHEDULE_H
#define TZM_RESIZE_SUPER_SCHEDULE_H

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "resize/resize.h"

namespace tzm {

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

// ---- the per-call state

struct SuperCall {
  const uint8_t* origin;  // first byte of the ROI's top-left pixel
  intptr_t srcStep;
  int32_t srcRows;     // h': rows of the cropped ROI
  int32_t accColumns;  // B
  int32_t samples;     // 3 B
  uint8_t* dst;
  int32_t dstStep;
  int32_t dstWidth, dstHeight;
  SuperMode mode;
  double sx, sy, area;
  int32_t kx, ky;  // floor(Sx), floor(Sy)
  double k0, j0;   // Sx - kx, Sy - ky
  // Mode 0, when made: the output byte of every sum 0 .. 255 kx ky.
  const uint8_t* byteOfSum = nullptr;
};

static inline SuperCall SuperCallOf(const SuperRowsArgs& a) {
  SuperCall c;
  c.origin = a.srcRoiOrigin;
  c.srcStep = a.srcStep;
  c.srcRows = a.srcRows;
  c.accColumns = a.accColumns;
  c.samples = kResizeChannels * a.accColumns;
  c.dst = a.dst;
  c.dstStep = a.dstStep;
  c.dstWidth = a.dstWidth;
  c.dstHeight = a.dstHeight;
  c.mode = a.mode;
  c.sx = a.sx;
  c.sy = a.sy;
  c.area = a.area;
  c.kx = SuperFloor(a.sx);
  c.ky = SuperFloor(a.sy);
  c.k0 = a.sx - static_cast<double>(c.kx);
  c.j0 = a.sy - static_cast<double>(c.ky);
  return c;
}

// Whether a call is a halving in both directions that a class may form
// directly from pairs of source rows: mode 0 with two whole columns and rows,
// the area exactly 1/4 (so the output is (s + 2) >> 2 of the exact sum s),
// and every footprint inside the ROI and the accumulated width.
static inline bool SuperIsInsideHalving(const SuperCall& c) {
  return c.mode == SuperModeWhole && c.kx == 2 && c.ky == 2 && c.area == 0.25 &&
         static_cast<int64_t>(c.dstHeight) * 2 <= c.srcRows &&
         static_cast<int64_t>(c.dstWidth) * 2 <= c.accColumns;
}

// ---- rows

// Source row r of the ROI, the last one for every r past it.
static inline const uint8_t* SuperRow(const SuperCall& c, int64_t r) {
  const int64_t clamped = r < c.srcRows ? r : c.srcRows - 1;
  return c.origin + static_cast<intptr_t>(clamped) * c.srcStep;
}

// The source rows of one destination row.
struct SuperRowStep {
  int64_t lead;  // -1: none
  double leadWeight;
  int64_t first;  // first whole row
  int32_t count;  // whole rows
  int64_t trail;  // -1: none
  double trailWeight;
};

// The row cursor carried from one destination row to the next: the row under
// the footprint's far edge and, with fractional rows, the weight J with which
// the previous destination row took it.
struct SuperRowCursor {
  int64_t row = 0;
  double j = 0.0;
};

// The rows of destination row i (taken in order 0, 1, ...).
static inline SuperRowStep SuperNextRowStep(const SuperCall& c, int32_t i,
                                            SuperRowCursor* cursor) {
  SuperRowStep st;
  st.lead = -1;
  st.leadWeight = 0.0;
  st.trail = -1;
  st.trailWeight = 0.0;
  if (!SuperRowsFractional(c.mode) || i == 0) {
    // ky whole rows, and with fractional rows the next one with J0.
    st.first = cursor->row;
    st.count = c.ky;
    cursor->row += c.ky;
    if (SuperRowsFractional(c.mode)) {
      st.trail = cursor->row;
      st.trailWeight = c.j0;
      cursor->j = c.j0;
    }
  } else {
    const double d = 1.0 - cursor->j;
    const double x = c.sy - d;
    const double n = SuperFloorDouble(x + kResizeEpsilon);
    const double jNext = x - n;
    const int32_t whole = TruncToInt32(n);
    if (d > kResizeEpsilon) {
      st.lead = cursor->row;
      st.leadWeight = d;
      cursor->row += 1;
    }
    // Otherwise the leftover sliver is skipped and the row under the cursor
    // is the first of the whole rows.
    st.first = cursor->row;
    st.count = whole > 0 ? whole : 0;
    cursor->row += st.count;
    cursor->j = jNext;
    if (jNext > kResizeEpsilon) {
      st.trail = cursor->row;
      st.trailWeight = jNext;
    }
  }
  // The cursor only matters up to the ROI's last row; keep it bounded.
  if (cursor->row > c.srcRows) cursor->row = c.srcRows;
  return st;
}

// ---- columns

// How a leading or trailing column's weight is applied: none, 1.0, a power of
// two (in single precision, see SuperPowerOfTwoScale), any other weight.
enum SuperWeightKind : uint8_t {
  SuperWeightNone = 0,
  SuperWeightOne = 1,
  SuperWeightPowerOfTwo = 2,
  SuperWeightOther = 3,
};

// The columns of one pixel m >= 1 in modes 2 and 3. The same for every
// destination row.
struct SuperColumnStep {
  double leadWeight, trailWeight;
  // The weights as floats where they are powers of two (see
  // SuperPowerOfTwoScale), otherwise 0; 0 also where there is no such term.
  float leadScale, trailScale;
  int32_t lead;   // -1: none
  int32_t first;  // first whole column
  int32_t count;  // whole columns
  int32_t trail;  // -1: none
  // The rest is set by SuperColumnSchedule only.
  SuperWeightKind leadKind, trailKind;
  // Every column read lies at least two before the end of the accumulated
  // width (whole four-float loads of a column).
  bool inside;
  // Inside, besides at most one whole column, neither weight of kind Other
  // and at least one term.
  bool plain;
};

static inline SuperWeightKind SuperWeightKindOf(int32_t column, float scale) {
  if (column < 0) return SuperWeightNone;
  return scale == 1.0f   ? SuperWeightOne
         : scale != 0.0f ? SuperWeightPowerOfTwo
                         : SuperWeightOther;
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
  const double n = SuperFloorDouble(x + kResizeEpsilon);
  const double kNext = x - n;
  const int32_t whole = TruncToInt32(n);
  const int64_t wholeCount = whole > 0 ? whole : 0;
  step->lead = -1;
  step->leadScale = 0.0f;
  step->trailScale = 0.0f;
  if (d > kResizeEpsilon) {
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
  if (*k > kResizeEpsilon) {
    step->trail = static_cast<int32_t>(*q);
    step->trailWeight = *k;
    step->trailScale = SuperPowerOfTwoScale(*k);
  }
}

// The steps of pixels 1..dstWidth-1 into steps[1..], once per call.
static inline void SuperColumnSchedule(const SuperCall& c, SuperColumnStep* steps) {
  double k = c.k0;
  int64_t q = c.kx;
  for (int32_t m = 1; m < c.dstWidth; ++m) {
    SuperColumnStep& st = steps[m];
    SuperNextColumnStep(c, &q, &k, &st);
    const int32_t safe = c.accColumns - 2;
    const int32_t lastWhole = st.count > 0 ? st.first + st.count - 1 : -1;
    st.leadKind = SuperWeightKindOf(st.lead, st.leadScale);
    st.trailKind = SuperWeightKindOf(st.trail, st.trailScale);
    st.inside = st.lead <= safe && st.trail <= safe && lastWhole <= safe && st.first >= 0;
    st.plain = st.inside && st.count <= 1 && st.leadKind != SuperWeightOther &&
               st.trailKind != SuperWeightOther && (st.count == 1 || st.lead >= 0 || st.trail >= 0);
  }
}

}  // namespace tzm

#endif  // TZM_RESIZE_SUPER_SCHEDULE_H
