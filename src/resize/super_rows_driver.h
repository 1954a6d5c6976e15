// The super-sampling rows, shared by every class: for each destination row
// the source rows of its footprint are accumulated into one row of
// per-column sums (vertical pass), that row is reduced into destination
// pixels (horizontal pass), and each pixel's sums are scaled by the area and
// stored.
//
// Which rows and columns a footprint takes, with which weights, is the
// schedule of super_schedule.h; a class supplies only the arithmetic that
// differs (how whole rows are added, how a pixel's running sums are kept)
// through an operations type Ops with static members, checked by
// SuperOpsComplete:
//
//   AddRowsU32(acc, row, step, count, samples)   count whole rows, mode 0
//   AddRowsF32(acc, row, step, count, samples)   count whole rows, float accumulators
//   AddRowWeightedF32(acc, row, weight, samples) acc := float(p x weight + acc)
//   PixelSum                                     the running sums of one pixel
//   SumZero(sum), SumAddColumn(sum, column), SumAddColumnWeighted(sum, column, weight),
//   SumStore(sum, out[3])                        a pixel's float sums
// and, with defaults in SuperOpsBase (which also names PixelSum):
//   StorePixel(sum, area, pixel[3])              a pixel's output bytes
//   HorizontalU32(call, acc, dstRow, dstWidth)   mode-0 horizontal pass and output
//   HorizontalFractional(call, acc, dstRow, dstWidth, steps)  modes 2 and 3
//   WholeCall(call)                              true if the class produced the
//                                                whole destination itself
//
// Everything here has internal linkage: each class's file gets its own copy,
// built with its own flags.
#ifndef TZM_RESIZE_SUPER_ROWS_DRIVER_H
#define TZM_RESIZE_SUPER_ROWS_DRIVER_H

#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "resize/resize.h"
#include "resize/super_scalar_ops.h"
#include "resize/super_schedule.h"

namespace tzm {

// ---- vertical pass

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

// The same with float accumulators, kept out of the driver's row loop (as
// one call site it would be inlined there, and its row kernels, sharing
// registers with the loop, measured a few percent slower).
template <class Ops>
__attribute__((noinline)) static void SuperAddWholeRowsF32(const SuperCall& c, float* acc, int64_t first, int32_t count) {
  const int64_t inside = SuperInside(first, count, c.srcRows);
  if (inside > 0) {
    Ops::AddRowsF32(acc, SuperRow(c, first), c.srcStep, static_cast<int32_t>(inside), c.samples);
  }
  if (count - inside > 0) {
    Ops::AddRowWeightedF32(acc, SuperRow(c, c.srcRows - 1), static_cast<double>(count - inside),
                           c.samples);
  }
}

// The rows of one step into `acc` (cleared by the caller): integer sums in
// mode 0, float accumulators otherwise, in the order lead, whole, trail.
template <class Ops>
static void SuperVerticalPass(const SuperCall& c, const SuperRowStep& st, void* acc) {
  if (c.mode == SuperModeWhole) {
    SuperAddWholeRowsU32<Ops>(c, static_cast<uint32_t*>(acc), st.first, st.count);
    return;
  }
  float* facc = static_cast<float*>(acc);
  if (st.lead >= 0) Ops::AddRowWeightedF32(facc, SuperRow(c, st.lead), st.leadWeight, c.samples);
  if (st.count > 0) SuperAddWholeRowsF32<Ops>(c, facc, st.first, st.count);
  if (st.trail >= 0) {
    Ops::AddRowWeightedF32(facc, SuperRow(c, st.trail), st.trailWeight, c.samples);
  }
}

// ---- horizontal pass

// Mode 0, pixels begin..dstWidth-1: integer sums of kx whole columns per
// pixel. The sum is kept in 64 bits; within 32 bits (every footprint of at
// most 2^32 / 255 pixels) it is the same value as a 32-bit sum. The call's
// values are read once into locals (the byte stores could alias the call).
// Out of the driver's row loop, with registers of its own: the 32-bit build
// has few.
__attribute__((noinline)) static void SuperHorizontalU32(const SuperCall& c, const uint32_t* acc,
                                                         uint8_t* dstRow, int32_t begin,
                                                         int32_t dstWidth) {
  const int32_t kx = c.kx;
  const int32_t accColumns = c.accColumns;
  const uint32_t* last = acc + 3 * static_cast<intptr_t>(accColumns - 1);
  if (c.byteOfSum != nullptr) {
    // Every sum is at most 255 kx ky, the table's last index: 32 bits suffice.
    const uint8_t* const byteOf = c.byteOfSum;
    int32_t m = begin;
    // The pixels whose kx columns all lie inside, (m + 1) kx <= B, first:
    // nothing missing, so 32-bit counts and a running column pointer.
    const int32_t insideEnd = accColumns / kx < dstWidth ? accColumns / kx : dstWidth;
    if (m < insideEnd) {
      const uint32_t* col = acc + 3 * static_cast<intptr_t>(m) * kx;
      for (; m < insideEnd; ++m) {
        uint32_t s0 = 0, s1 = 0, s2 = 0;
        for (int32_t q = 0; q < kx; ++q, col += 3) {
          s0 += col[0];
          s1 += col[1];
          s2 += col[2];
        }
        dstRow[3 * m + 0] = byteOf[s0];
        dstRow[3 * m + 1] = byteOf[s1];
        dstRow[3 * m + 2] = byteOf[s2];
      }
    }
    for (; m < dstWidth; ++m) {
      const int64_t first = static_cast<int64_t>(m) * kx;
      const uint32_t inside = static_cast<uint32_t>(SuperInside(first, kx, accColumns));
      const uint32_t missing = static_cast<uint32_t>(kx) - inside;
      uint32_t s0 = missing * last[0], s1 = missing * last[1], s2 = missing * last[2];
      const uint32_t* col = acc + 3 * static_cast<intptr_t>(first < accColumns ? first : 0);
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
  const double area = c.area;
  for (int32_t m = begin; m < dstWidth; ++m) {
    const int64_t first = static_cast<int64_t>(m) * kx;
    const int64_t inside = SuperInside(first, kx, accColumns);
    const uint64_t missing = static_cast<uint64_t>(kx - inside);
    uint64_t s0 = 0, s1 = 0, s2 = 0;
    const uint32_t* col = acc + 3 * static_cast<intptr_t>(first < accColumns ? first : 0);
    for (int64_t q = 0; q < inside; ++q, col += 3) {
      s0 += col[0];
      s1 += col[1];
      s2 += col[2];
    }
    s0 += missing * last[0];
    s1 += missing * last[1];
    s2 += missing * last[2];
    dstRow[3 * m + 0] = SuperOutputByte(static_cast<double>(s0), area);
    dstRow[3 * m + 1] = SuperOutputByte(static_cast<double>(s1), area);
    dstRow[3 * m + 2] = SuperOutputByte(static_cast<double>(s2), area);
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

// Mode 1: kx whole columns per pixel, float accumulators.
template <class Ops>
static void SuperHorizontalWhole(const SuperCall& c, const float* acc, uint8_t* dstRow,
                                 int32_t dstWidth) {
  for (int32_t m = 0; m < dstWidth; ++m) {
    typename Ops::PixelSum sum;
    Ops::SumZero(sum);
    SuperAddWholeColumns<Ops>(c, acc, sum, static_cast<int64_t>(m) * c.kx, c.kx);
    Ops::StorePixel(sum, c.area, dstRow + 3 * static_cast<intptr_t>(m));
  }
}

// Pixel 0 of modes 2 and 3: columns 0..kx-1 whole and column kx with K0.
template <class Ops>
static void SuperFractionalFirstPixel(const SuperCall& c, const float* acc, uint8_t* dstRow) {
  typename Ops::PixelSum sum;
  Ops::SumZero(sum);
  SuperAddWholeColumns<Ops>(c, acc, sum, 0, c.kx);
  SuperAddColumnWeighted<Ops>(c, acc, sum, c.kx, c.k0);
  Ops::StorePixel(sum, c.area, dstRow);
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
  Ops::StorePixel(sum, c.area, pixel);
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

// Modes 2 and 3 for operations with a faster form of the pixels whose columns
// all lie inside the accumulated width: with the schedule, such a pixel m is
// written by insidePixel(step, pixel, m); pixel 0 and the others go through
// SuperFractionalPixel. Without it, SuperHorizontalFractional.
template <class Ops, class InsidePixel>
static void SuperHorizontalFractionalInside(const SuperCall& c, const float* acc, uint8_t* dstRow,
                                            int32_t dstWidth, const SuperColumnStep* steps,
                                            const InsidePixel& insidePixel) {
  if (steps == nullptr) {
    SuperHorizontalFractional<Ops>(c, acc, dstRow, dstWidth, nullptr);
    return;
  }
  SuperFractionalFirstPixel<Ops>(c, acc, dstRow);
  for (int32_t m = 1; m < dstWidth; ++m) {
    const SuperColumnStep& st = steps[m];
    uint8_t* const pixel = dstRow + 3 * static_cast<intptr_t>(m);
    if (st.inside) {
      insidePixel(st, pixel, m);
    } else {
      SuperFractionalPixel<Ops>(c, acc, st, pixel);
    }
  }
}

// ---- the operations

// The operations a class may keep as they are, for its operations type Ops
// with the pixel sums Sum: Ops derives from SuperOpsBase<Ops, Sum>, or from
// a type that does with the same pixel sums.
template <class Ops, class Sum>
struct SuperOpsBase {
  using PixelSum = Sum;
  static void StorePixel(const Sum& sum, double area, uint8_t* pixel) {
    SuperStorePixelScalar<Ops>(sum, area, pixel);
  }
  static void HorizontalU32(const SuperCall& c, const uint32_t* acc, uint8_t* dstRow,
                            int32_t dstWidth) {
    SuperHorizontalU32(c, acc, dstRow, 0, dstWidth);
  }
  static void HorizontalFractional(const SuperCall& c, const float* acc, uint8_t* dstRow,
                                   int32_t dstWidth, const SuperColumnStep* steps) {
    SuperHorizontalFractional<Ops>(c, acc, dstRow, dstWidth, steps);
  }
  static bool WholeCall(const SuperCall&) { return false; }
};

// Whether Ops has a static member M of function type Fn (through the alias
// template M, such as SuperAddRowsU32Of), and a PixelSum type.
template <template <class> class M, class Ops, class Fn, class = void>
struct SuperOpsHas : std::false_type {};
template <template <class> class M, class Ops, class Fn>
struct SuperOpsHas<M, Ops, Fn, std::void_t<M<Ops>>> : std::is_same<M<Ops>, Fn*> {};

struct SuperNoPixelSum;
template <class Ops, class = void>
struct SuperPixelSumOf {
  using type = SuperNoPixelSum;
};
template <class Ops>
struct SuperPixelSumOf<Ops, std::void_t<typename Ops::PixelSum>> {
  using type = typename Ops::PixelSum;
};

template <class Ops> using SuperAddRowsU32Of = decltype(&Ops::AddRowsU32);
template <class Ops> using SuperAddRowsF32Of = decltype(&Ops::AddRowsF32);
template <class Ops> using SuperAddRowWeightedF32Of = decltype(&Ops::AddRowWeightedF32);
template <class Ops> using SuperSumZeroOf = decltype(&Ops::SumZero);
template <class Ops> using SuperSumAddColumnOf = decltype(&Ops::SumAddColumn);
template <class Ops> using SuperSumAddColumnWeightedOf = decltype(&Ops::SumAddColumnWeighted);
template <class Ops> using SuperSumStoreOf = decltype(&Ops::SumStore);
template <class Ops> using SuperStorePixelOf = decltype(&Ops::StorePixel);
template <class Ops> using SuperHorizontalU32Of = decltype(&Ops::HorizontalU32);
template <class Ops> using SuperHorizontalFractionalOf = decltype(&Ops::HorizontalFractional);
template <class Ops> using SuperWholeCallOf = decltype(&Ops::WholeCall);

// True when Ops has every member DriveSuperRows uses, with these types; each
// missing or mistyped member fails its own assertion where a class's
// operations are checked (after each class's operations, and before
// DriveSuperRows instantiates any pass).
template <class Ops>
constexpr bool SuperOpsComplete() {
  using Sum = typename SuperPixelSumOf<Ops>::type;
  using RowsU32 = void(uint32_t*, const uint8_t*, intptr_t, int32_t, int32_t);
  using RowsF32 = void(float*, const uint8_t*, intptr_t, int32_t, int32_t);
  using RowWeighted = void(float*, const uint8_t*, double, int32_t);
  constexpr bool pixelSum = !std::is_same<Sum, SuperNoPixelSum>::value;
  static_assert(pixelSum, "super-sampling operations need a PixelSum type");
  constexpr bool addRowsU32 = SuperOpsHas<SuperAddRowsU32Of, Ops, RowsU32>::value;
  static_assert(addRowsU32,
                "super-sampling operations need static void AddRowsU32(uint32_t* acc, const "
                "uint8_t* row, intptr_t step, int32_t count, int32_t samples)");
  constexpr bool addRowsF32 = SuperOpsHas<SuperAddRowsF32Of, Ops, RowsF32>::value;
  static_assert(addRowsF32,
                "super-sampling operations need static void AddRowsF32(float* acc, const "
                "uint8_t* row, intptr_t step, int32_t count, int32_t samples)");
  constexpr bool addRowWeighted = SuperOpsHas<SuperAddRowWeightedF32Of, Ops, RowWeighted>::value;
  static_assert(addRowWeighted,
                "super-sampling operations need static void AddRowWeightedF32(float* acc, const "
                "uint8_t* row, double weight, int32_t samples)");
  constexpr bool sumZero = SuperOpsHas<SuperSumZeroOf, Ops, void(Sum&)>::value;
  static_assert(sumZero, "super-sampling operations need static void SumZero(PixelSum& sum)");
  constexpr bool sumAdd = SuperOpsHas<SuperSumAddColumnOf, Ops, void(Sum&, const float*)>::value;
  static_assert(sumAdd,
                "super-sampling operations need static void SumAddColumn(PixelSum& sum, const "
                "float* column)");
  constexpr bool sumAddWeighted =
      SuperOpsHas<SuperSumAddColumnWeightedOf, Ops, void(Sum&, const float*, double)>::value;
  static_assert(sumAddWeighted,
                "super-sampling operations need static void SumAddColumnWeighted(PixelSum& sum, "
                "const float* column, double weight)");
  constexpr bool sumStore = SuperOpsHas<SuperSumStoreOf, Ops, void(const Sum&, float*)>::value;
  static_assert(sumStore,
                "super-sampling operations need static void SumStore(const PixelSum& sum, "
                "float* out)");
  constexpr bool storePixel =
      SuperOpsHas<SuperStorePixelOf, Ops, void(const Sum&, double, uint8_t*)>::value;
  static_assert(storePixel,
                "super-sampling operations need static void StorePixel(const PixelSum& sum, "
                "double area, uint8_t* pixel) (SuperOpsBase has one)");
  constexpr bool horizontalU32 =
      SuperOpsHas<SuperHorizontalU32Of, Ops,
                  void(const SuperCall&, const uint32_t*, uint8_t*, int32_t)>::value;
  static_assert(horizontalU32,
                "super-sampling operations need static void HorizontalU32(const SuperCall& c, "
                "const uint32_t* acc, uint8_t* dstRow, int32_t dstWidth) (SuperOpsBase has one)");
  constexpr bool horizontalFractional =
      SuperOpsHas<SuperHorizontalFractionalOf, Ops,
                  void(const SuperCall&, const float*, uint8_t*, int32_t,
                       const SuperColumnStep*)>::value;
  static_assert(horizontalFractional,
                "super-sampling operations need static void HorizontalFractional(const "
                "SuperCall& c, const float* acc, uint8_t* dstRow, int32_t dstWidth, const "
                "SuperColumnStep* steps) (SuperOpsBase has one)");
  constexpr bool wholeCall = SuperOpsHas<SuperWholeCallOf, Ops, bool(const SuperCall&)>::value;
  static_assert(wholeCall,
                "super-sampling operations need static bool WholeCall(const SuperCall& c) "
                "(SuperOpsBase has one)");
  return pixelSum && addRowsU32 && addRowsF32 && addRowWeighted && sumZero && sumAdd &&
         sumAddWeighted && sumStore && storePixel && horizontalU32 && horizontalFractional &&
         wholeCall;
}

// ---- the whole destination

template <class Ops>
static Status SuperDriveCheckedRows(const SuperRowsArgs& args) {
  const int32_t accColumns = args.accColumns;
  const int32_t dstWidth = args.dstWidth;
  const int32_t dstHeight = args.dstHeight;
  // One accumulator per column and channel, 32-bit integers or floats; the
  // sample count must fit the 32-bit loop counters.
  if (accColumns <= 0 || accColumns > INT32_MAX / kResizeChannels) return StatusNoMemory;
  // With fractional columns the same block also holds the column schedule,
  // behind the accumulators (8-byte aligned), when its size fits.
  const int64_t accElements = static_cast<int64_t>(kResizeChannels) * accColumns;
  const int64_t scheduleOffset = (accElements + 1) & ~static_cast<int64_t>(1);
  const int64_t stepElements = static_cast<int64_t>(sizeof(SuperColumnStep) / 4);
  const int64_t withSchedule = scheduleOffset + stepElements * dstWidth;
  const bool schedule =
      SuperColumnsFractional(args.mode) && dstWidth > 1 && withSchedule <= INT32_MAX;
  // In mode 0 the block holds instead, when a footprint is small (at most
  // 2^16 possible sums) and there are fewer possible sums than output
  // samples, the output byte of every sum, so that a pixel costs three
  // lookups instead of three conversions.
  const int64_t sums = 255 * static_cast<int64_t>(SuperFloor(args.sx)) * SuperFloor(args.sy) + 1;
  const bool table = args.mode == SuperModeWhole && sums <= 65536 &&
                     sums <= static_cast<int64_t>(kResizeChannels) * dstWidth * dstHeight;
  const int64_t withTable = accElements + (sums + 3) / 4;
  void* acc = ScratchAlloc(
      static_cast<int32_t>(schedule ? withSchedule : table ? withTable : accElements), 4);
  if (acc == nullptr) return StatusNoMemory;
  SuperCall c = SuperCallOf(args);
  const size_t accBytes = static_cast<size_t>(accColumns) * kResizeChannels * 4;
  if (table) {
    uint8_t* byteOfSum = reinterpret_cast<uint8_t*>(static_cast<uint32_t*>(acc) + accElements);
    for (int32_t sum = 0; sum < sums; ++sum) {
      byteOfSum[sum] = SuperOutputByte(static_cast<double>(sum), args.area);
    }
    c.byteOfSum = byteOfSum;
  }
  SuperColumnStep* steps = nullptr;
  if (schedule) {
    steps = reinterpret_cast<SuperColumnStep*>(static_cast<uint32_t*>(acc) + scheduleOffset);
    SuperColumnSchedule(c, steps);
  }
  // A class may produce some calls whole in a schedule of its own (same
  // bytes); the accumulation row is still obtained first, as for any call.
  if (Ops::WholeCall(c)) {
    ScratchFree(acc);
    return StatusOk;
  }

  SuperRowCursor cursor;
  for (int32_t i = 0; i < dstHeight; ++i) {
    memset(acc, 0, accBytes);
    SuperVerticalPass<Ops>(c, SuperNextRowStep(c, i, &cursor), acc);
    uint8_t* dstRow = args.dst + static_cast<intptr_t>(i) * args.dstStep;
    if (c.mode == SuperModeWhole) {
      Ops::HorizontalU32(c, static_cast<const uint32_t*>(acc), dstRow, dstWidth);
    } else if (c.mode == SuperModeFractionalRows) {
      SuperHorizontalWhole<Ops>(c, static_cast<const float*>(acc), dstRow, dstWidth);
    } else {
      Ops::HorizontalFractional(c, static_cast<const float*>(acc), dstRow, dstWidth, steps);
    }
  }
  ScratchFree(acc);
  return StatusOk;
}

// The whole destination through the operations Ops. Incomplete operations
// fail their assertions in SuperOpsComplete, and the passes are then left
// alone (no further errors from deep inside them).
template <class Ops>
static Status DriveSuperRows(const SuperRowsArgs& args) {
  if constexpr (SuperOpsComplete<Ops>()) {
    return SuperDriveCheckedRows<Ops>(args);
  } else {
    return StatusNoMemory;
  }
}

}  // namespace tzm

#endif  // TZM_RESIZE_SUPER_ROWS_DRIVER_H
