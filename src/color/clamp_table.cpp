// The clamp table of the colour conversion (indices -374..629), built at
// compile time.
#include "color/clamp_table.h"

#include "color/yuv420_driver.h"

namespace tzm {
namespace {

// The saturation of index i to 0..255.
constexpr uint8_t ClampEntry(int32_t i) {
  return static_cast<uint8_t>(i <= 0 ? 0 : (i >= 255 ? 255 : i));
}

constexpr ClampTableBytes MakeClampTable() {
  ClampTableBytes table = {};
  for (int32_t k = 0; k < kClampTableSize; ++k) table.at[k] = ClampEntry(kClampTableLow + k);
  return table;
}

// A chroma term as the row-pair core forms it, shifted right by 16 (an
// arithmetic shift, rounding toward minus infinity). The terms are linear in
// the chroma differences -128..127, so their extremes lie at the corners.
constexpr int32_t ShiftedTerm(int32_t term) { return term >> 16; }

constexpr int32_t LowestShiftedTerm() {
  const int32_t r = ShiftedTerm(kYuvVToR * -128);
  const int32_t g = ShiftedTerm(-kYuvVToG * 127 - kYuvUToG * 127);
  const int32_t b = ShiftedTerm(kYuvUToB * -128);
  return r < g ? (r < b ? r : b) : (g < b ? g : b);
}

constexpr int32_t HighestShiftedTerm() {
  const int32_t r = ShiftedTerm(kYuvVToR * 127);
  const int32_t g = ShiftedTerm(-kYuvVToG * -128 - kYuvUToG * -128);
  const int32_t b = ShiftedTerm(kYuvUToB * 127);
  return r > g ? (r > b ? r : b) : (g > b ? g : b);
}

// The luma value 0..255 adds to the term (y x 65536 is a multiple of 65536).
static_assert(0 + LowestShiftedTerm() == -261 && 255 + HighestShiftedTerm() == 513,
              "the shifted colour sums lie in -261..513");
static_assert(kClampTableLow <= 0 + LowestShiftedTerm() &&
                  255 + HighestShiftedTerm() <= kClampTableHigh,
              "every shifted colour sum indexes the clamp table");

}  // namespace

constexpr ClampTableBytes kClampTable = MakeClampTable();

static_assert(kClampTable.at[0] == 0 && kClampTable.at[-kClampTableLow] == 0 &&
                  kClampTable.at[1 - kClampTableLow] == 1 &&
                  kClampTable.at[254 - kClampTableLow] == 254 &&
                  kClampTable.at[255 - kClampTableLow] == 255 &&
                  kClampTable.at[kClampTableSize - 1] == 255,
              "the clamp table saturates its index to 0..255");

}  // namespace tzm
