// The resize family: the class entries and the table of which class runs
// which kernels (resize_classes.cpp), the shared entry and its core
// (resize_core.cpp, resize_tables.cpp), super-sampling (resize_super.cpp),
// validation and cropping (resize_geometry.cpp), the per-call scratch
// allocator (scratch.cpp), and the row kernels each class's files define,
// each taking its method's argument record below.
#ifndef TZM_RESIZE_RESIZE_H
#define TZM_RESIZE_RESIZE_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "dispatch/arch.h"  // also checks how float expressions are evaluated
#include "dispatch/schedule.h"
#include "dispatch/types.h"
#include "resize/resize_constants.h"

namespace tzm {

// Byte offsets of the resize tables. They are pointer-sized: a row index
// times the stride of a large image does not fit 32 bits on a 64-bit build
// (on a 32-bit build they are 32-bit, as the address space is).
using ResizeOffset = intptr_t;

// Destination size used along one axis: trunc(n x factor + kResizeEpsilon), at least 1,
// never more than `requested`.
int32_t ResizeScaledLength(int32_t n, double factor, int32_t requested);

// Truncation toward zero of a double to int32, saturating outside the int32
// range (NaN gives 0), so that out-of-range positions are never undefined.
// Internal linkage: inlined into each class's loops, built with its flags.
static inline int32_t TruncToInt32(double value) {
  if (!(value > -2147483649.0)) return value != value ? 0 : INT32_MIN;
  if (!(value < 2147483648.0)) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// trunc(value) for 0 <= value < 2^30; for -2^30 < value < 0 (and -0.0)
// either trunc(value) or trunc(value) - 1, so never positive: callers that
// clamp negative results to zero get the same byte. Internal linkage, like
// TruncToInt32.
//
// With SSE2 doubles it is the one truncating conversion instruction. Where
// doubles are x87 arithmetic (the 32-bit generic and MMX classes, the SSE
// class's doubles) a truncating conversion switches the rounding mode twice,
// so there floor(value) is read from the bits of two exact results instead,
// without a branch:
// - value + 1.5 x 2^52 lies in [2^52, 2^53), where the doubles are exactly
//   the integers, so the sum, rounded once to 53 bits (the x87 unit runs at
//   53-bit precision, as all double arithmetic of these classes assumes), is
//   1.5 x 2^52 + n with n = value rounded to an integer, |n| <= 2^30;
// - the low 32 bits of that double are those of 2^51 + n, and 2^51 is a
//   multiple of 2^32: they are n in two's complement;
// - shifted - 1.5 x 2^52 is n exactly (both lie in [2^52, 2^53)), and
//   value - n is exact too (a multiple of the unit in the last place of
//   value, at most 1/2 in magnitude); it is negative, with the sign bit set,
//   exactly where n > value, and +0 where they are equal. floor(value) is n
//   minus that sign bit, and for value >= 0 it is trunc(value).
static inline int32_t TruncToInt32Small(double value) {
#if defined(__SSE2_MATH__)
  return static_cast<int32_t>(value);
#else
  constexpr double kShift = 6755399441055744.0;  // 1.5 x 2^52
  const double shifted = value + kShift;
  const double below = value - (shifted - kShift);
  uint64_t shiftedBits, belowBits;
  memcpy(&shiftedBits, &shifted, sizeof shiftedBits);
  memcpy(&belowBits, &below, sizeof belowBits);
  return static_cast<int32_t>(static_cast<uint32_t>(shiftedBits) -
                              static_cast<uint32_t>(belowBits >> 63));
#endif
}

// The geometry every resize path shares, after validation.
struct ResizeGeometry {
  const uint8_t* srcRoiOrigin;  // first byte of the ROI's top-left pixel
  int32_t roiWidth;             // w': the ROI cropped to the image
  int32_t roiHeight;            // h'
  int32_t dstWidth;             // dw'
  int32_t dstHeight;            // dh'
};

// The validation shared by ResizeCore and ResizeSuper (null pointers, sizes,
// steps, ROI origin, factors, in that order); StatusOk when all pass.
Status ResizeValidate(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                      const uint8_t* dst, int32_t dstStep, ImageSize dstRoiSize, double xFactor,
                      double yFactor);

// Whether every byte of an image of `height` rows of 3 x `width` bytes at
// `step` can be reached with pointer-sized offsets: its extent
// (height - 1) x step + 3 x width must not exceed PTRDIFF_MAX. Always true
// on a 64-bit build; on a 32-bit build it refuses images beyond 2^31 - 1
// bytes, whose row and column offsets would wrap. Checked for the source
// image and for the destination region written, after the argument checks.
bool ResizeExtentAddressable(int32_t width, int32_t height, int32_t step);

// Crops the ROI to the image and the destination to the scaled ROI.
ResizeGeometry ResizeCrop(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                          ImageSize dstRoiSize, double xFactor, double yFactor);

// Scratch blocks aligned to 32 bytes; the raw block pointer is kept just
// below the aligned address. count <= 0, or a byte size that does not fit,
// gives null without touching the heap.
void* ScratchAlloc(int32_t count, int32_t elementSize);
void ScratchFree(void* block);

// The number of leading destination columns whose source offset lies below
// the greatest offset of the table. The tables guarantee that the pixel (or
// pixel pair) at every offset lies inside each source row read, so for these
// columns a read that runs one byte past their own pixel (or pair) stays
// inside the row: it ends no later than the pixel (or pair) at the greatest
// offset. The row kernels use wider loads for them and exact ones for the
// rest. Internal linkage: see the class flags.
static inline int32_t ResizeColumnsBelowGreatest(const ResizeOffset* colOffsets, int32_t count) {
  ResizeOffset greatest = colOffsets[0];
  for (int32_t k = 1; k < count; ++k) {
    if (colOffsets[k] > greatest) greatest = colOffsets[k];
  }
  int32_t k = 0;
  while (k < count && colOffsets[k] < greatest) ++k;
  return k;
}

// The leading destination columns a kernel may read with a load one pixel
// (or pair) wider than it needs: those below the greatest offset
// (ResizeColumnsBelowGreatest), never the last column.
static inline int32_t ResizeWideColumns(const ResizeOffset* colOffsets, int32_t count) {
  const int32_t below = ResizeColumnsBelowGreatest(colOffsets, count);
  return below < count - 1 ? below : count - 1;
}

// The arguments of one call of a row kernel, one record per method. The
// resize's core fills them from the cropped geometry and its per-call tables
// and scratch rows (resize_core.cpp); every class's kernel of the method takes
// the same record. Offsets are bytes from srcRoiOrigin: a row offset names a
// source row (a multiple of srcStep), a column offset a pixel within it.
// Destination row i starts at dst + i x dstStep; a step shorter than the
// 3 x dstWidth bytes of a row makes the rows overlap, and the drivers then
// write one whole row after the other, in order (ResizeRowsOverlap).

// Nearest neighbour: the source pixel of each destination pixel.
struct NearestRowsArgs {
  const uint8_t* srcRoiOrigin;     // first byte of the ROI's top-left pixel
  uint8_t* dst;                    // first byte of the destination
  int32_t dstStep;                 // bytes from one destination row to the next
  int32_t dstWidth;                // destination pixels per row
  int32_t dstHeight;               // destination rows
  const ResizeOffset* rowOffsets;  // dstHeight: the source row of each row
  const ResizeOffset* colOffsets;  // dstWidth: the source pixel of each column
};

// Linear: each destination row blends two horizontally filtered source rows,
// the pair at rowOffsets[i] and one source step below.
struct LinearRowsArgs {
  const uint8_t* srcRoiOrigin;
  int32_t srcStep;                 // bytes from one source row to the next
  uint8_t* dst;
  int32_t dstStep;
  int32_t dstWidth;
  int32_t dstHeight;
  const ResizeOffset* rowOffsets;  // dstHeight: the upper row of each pair
  const ResizeOffset* colOffsets;  // dstWidth: the left pixel of each pair
  const uint16_t* yWeights;        // dstHeight: the Q14 weight of the lower row
  const uint16_t* xWeights;        // 2 x dstWidth: the Q14 pair (left, right)
  uint16_t* bufA;                  // two row buffers of 3 x dstWidth + 12
  uint16_t* bufB;                  // samples, 32-byte aligned
};

// Cubic: each destination row combines four horizontally filtered source
// rows, the taps one step above rowOffsets[i] to two steps below it.
struct CubicRowsArgs {
  const uint8_t* srcRoiOrigin;
  int32_t srcStep;
  uint8_t* dst;
  int32_t dstStep;
  int32_t dstWidth;
  int32_t dstHeight;
  const ResizeOffset* rowOffsets;  // dstHeight: tap 0 of each row
  const ResizeOffset* colOffsets;  // dstWidth: tap 0 of each column
  const float* yWeights;           // dstHeight: the position t relative to tap 0
  const float* xWeights;           // dstWidth: the same for the columns
  float* bufA;                     // four row buffers of 3 x dstWidth + 12
  float* bufB;                     // samples, 32-byte aligned
  float* bufC;
  float* bufD;
};

// Whether destination rows `dstStep` apart overlap: the step is shorter than
// the 3 x dstWidth bytes of a row.
static inline bool ResizeRowsOverlap(int32_t dstStep, int32_t dstWidth) {
  return dstStep < kResizeChannels * dstWidth;
}

using ResizeNearestRowsFn = void (*)(const NearestRowsArgs& args);
using ResizeLinearRowsFn = void (*)(const LinearRowsArgs& args);
using ResizeCubicRowsFn = void (*)(const CubicRowsArgs& args);

// The four kinds of super-sampling call: whether the footprint's columns and
// rows are whole (the reciprocal factor a whole number) or fractional. The
// value is 2 x (columns fractional) + (rows fractional). Whole columns and
// rows keep 32-bit integer sums, every other mode float accumulators.
enum SuperMode : int32_t {
  SuperModeWhole = 0,              // whole columns, whole rows
  SuperModeFractionalRows = 1,     // whole columns, fractional rows
  SuperModeFractionalColumns = 2,  // fractional columns, whole rows
  SuperModeFractional = 3,         // fractional columns and rows
};

static inline bool SuperColumnsFractional(SuperMode mode) {
  return mode == SuperModeFractionalColumns || mode == SuperModeFractional;
}
static inline bool SuperRowsFractional(SuperMode mode) {
  return mode == SuperModeFractionalRows || mode == SuperModeFractional;
}

// What ResizeSuper hands to a class's super-sampling rows: the whole
// destination of one call.
struct SuperRowsArgs {
  const uint8_t* srcRoiOrigin;  // first byte of the ROI's top-left pixel
  int32_t srcStep;
  uint8_t* dst;
  int32_t dstStep;
  int32_t accColumns;  // B: source columns accumulated per destination row
  int32_t srcRows;     // h': rows of the cropped ROI
  int32_t dstWidth;    // dw'
  int32_t dstHeight;   // dh'
  double sx, sy;       // the footprint in source columns and rows
  double area;         // the normalising weight xFactor x yFactor
  SuperMode mode;
};

// The super-sampling rows of one class: the whole destination. StatusOk once
// written; StatusNoMemory when the accumulation row cannot be obtained, and
// then nothing is written. A footprint that reaches below the ROI's srcRows
// rows counts its last row again instead of reading past it.
using ResizeSuperRowsFn = Status (*)(const SuperRowsArgs& args);

// The row kernels one processor class runs, one per method.
struct ResizeClassRows {
  ResizeNearestRowsFn nearest;
  ResizeLinearRowsFn linear;
  ResizeCubicRowsFn cubic;
  ResizeSuperRowsFn super;
};

// Indexed by CpuClass: each class's schedules, best first, with the reasons,
// and the rows each class's entry runs now (resize_classes.cpp).
extern const ScheduleList kResizeSchedules[kCpuClassCount];
extern const void* g_resizeBound[kCpuClassCount];

static inline const ResizeClassRows& ResizeRowsOf(CpuClass cpuClass) {
  return *static_cast<const ResizeClassRows*>(BoundKernels(&g_resizeBound[cpuClass]));
}

// Super-sampling (area averaging) of a reduction in both directions through
// one class's rows. A factor whose reciprocal exceeds 2^24 (one destination
// pixel covering more source columns or rows than the 32-bit sums allow)
// gives StatusBadFactor.
Status ResizeSuper(ResizeSuperRowsFn superRows, const uint8_t* src, ImageSize srcSize,
                   int32_t srcStep, ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                   ImageSize dstRoiSize, double xFactor, double yFactor);

// The resize of every class entry (resize_classes.cpp), in the library's
// floating-point environment: super-sampling reductions (both factors below
// 1) go to ResizeSuper, everything else is validated, cropped and run through
// the class's nearest, linear or cubic rows (resize_core.cpp). Out of line
// from the entries, so that no floating-point operation of the call (not even
// the comparisons of the factors, which flush-to-zero would change) is moved
// before the environment is set or after the caller's is back.
Status ResizeEntry(const ResizeClassRows& rows, const uint8_t* src, ImageSize srcSize,
                   int32_t srcStep, ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                   ImageSize dstRoiSize, double xFactor, double yFactor, int32_t interpolation);

// The kernels each class's files define; kResizeSchedules says who runs them.
// Besides its rows, each file of a method defines the method's two passes,
// which its rows use and the tests call directly: the horizontal pass filters
// one source row into a row buffer (3 x dstWidth samples), the vertical pass
// forms one destination row of `sampleCount` bytes from the buffered rows.
using LinearHorizontalPassType = void(const uint8_t* srcRow, int32_t dstWidth,
                                      const ResizeOffset* colOffsets, const uint16_t* xWeights,
                                      uint16_t* out);
using LinearVerticalPassType = void(uint8_t* dstRow, int32_t sampleCount, int32_t weight,
                                    const uint16_t* upper, const uint16_t* lower);
using CubicHorizontalPassType = void(const uint8_t* srcRow, int32_t dstWidth,
                                     const ResizeOffset* colOffsets, const float* xWeights,
                                     float* out);
using CubicVerticalPassType = void(uint8_t* dstRow, int32_t sampleCount, float t,
                                   const float* row0, const float* row1, const float* row2,
                                   const float* row3);

void ResizeNearestRows(const NearestRowsArgs& args);  // every class

namespace generic {
void ResizeLinearRows(const LinearRowsArgs& args);
LinearHorizontalPassType LinearHorizontalPass;
LinearVerticalPassType LinearVerticalPass;
void ResizeCubicRows(const CubicRowsArgs& args);
CubicHorizontalPassType CubicHorizontalPass;
CubicVerticalPassType CubicVerticalPass;
}  // namespace generic

namespace mmx {
void ResizeLinearRows(const LinearRowsArgs& args);
LinearHorizontalPassType LinearHorizontalPass;
LinearVerticalPassType LinearVerticalPass;
}  // namespace mmx

namespace sse {
void ResizeCubicRows(const CubicRowsArgs& args);
CubicHorizontalPassType CubicHorizontalPass;
CubicVerticalPassType CubicVerticalPass;
}  // namespace sse

namespace sse2 {
void ResizeLinearRows(const LinearRowsArgs& args);
LinearHorizontalPassType LinearHorizontalPass;
LinearVerticalPassType LinearVerticalPass;
void ResizeCubicRows(const CubicRowsArgs& args);
CubicHorizontalPassType CubicHorizontalPass;
CubicVerticalPassType CubicVerticalPass;
}  // namespace sse2

namespace generic_sse2 {
void ResizeLinearRows(const LinearRowsArgs& args);
LinearHorizontalPassType LinearHorizontalPass;
LinearVerticalPassType LinearVerticalPass;
void ResizeCubicRows(const CubicRowsArgs& args);
CubicHorizontalPassType CubicHorizontalPass;
CubicVerticalPassType CubicVerticalPass;
}  // namespace generic_sse2

namespace generic_avx2 {
void ResizeLinearRows(const LinearRowsArgs& args);
LinearHorizontalPassType LinearHorizontalPass;
LinearVerticalPassType LinearVerticalPass;
void ResizeCubicRows(const CubicRowsArgs& args);
CubicHorizontalPassType CubicHorizontalPass;
CubicVerticalPassType CubicVerticalPass;
}  // namespace generic_avx2

namespace generic_neon {
void ResizeLinearRows(const LinearRowsArgs& args);
LinearHorizontalPassType LinearHorizontalPass;
LinearVerticalPassType LinearVerticalPass;
void ResizeCubicRows(const CubicRowsArgs& args);
CubicHorizontalPassType CubicHorizontalPass;
CubicVerticalPassType CubicVerticalPass;
}  // namespace generic_neon

namespace sse2_avx2 {
void ResizeLinearRows(const LinearRowsArgs& args);
LinearHorizontalPassType LinearHorizontalPass;
LinearVerticalPassType LinearVerticalPass;
void ResizeCubicRows(const CubicRowsArgs& args);
CubicHorizontalPassType CubicHorizontalPass;
CubicVerticalPassType CubicVerticalPass;
}  // namespace sse2_avx2

// The super-sampling rows each class's super_rows_*.cpp defines.
namespace generic { Status ResizeSuperRows(const SuperRowsArgs& args); }
namespace mmx { Status ResizeSuperRows(const SuperRowsArgs& args); }
namespace sse { Status ResizeSuperRows(const SuperRowsArgs& args); }
namespace sse2 { Status ResizeSuperRows(const SuperRowsArgs& args); }
namespace generic_sse2 { Status ResizeSuperRows(const SuperRowsArgs& args); }
namespace generic_avx2 { Status ResizeSuperRows(const SuperRowsArgs& args); }
namespace generic_neon { Status ResizeSuperRows(const SuperRowsArgs& args); }

}  // namespace tzm

#endif  // TZM_RESIZE_RESIZE_H
