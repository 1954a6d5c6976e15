// Saturation of the shifted colour sums to 0..255 by table lookup.
#ifndef TZM_COLOR_CLAMP_TABLE_H
#define TZM_COLOR_CLAMP_TABLE_H

#include <stdint.h>

namespace tzm {

// 1004 entries for the indices -374..629: 0 up to 0, the index itself for
// 1..254, 255 from 255 on, that is the saturation of the index to 0..255.
// The table reaches 374 entries beyond 0..255 on either side. The sums it
// saturates are a luma value 0..255 plus one chroma term shifted right by 16,
// and those stay inside -261..513 (the blue term of chroma -128 and 127; the
// bound is checked where the table is built), so every one of them indexes
// the table without a range test, and the margin left over guards the lookup
// of any variant whose terms are somewhat larger.
constexpr int32_t kClampTableLow = -374;
constexpr int32_t kClampTableSize = 1004;
constexpr int32_t kClampTableHigh = kClampTableLow + kClampTableSize - 1;  // 629

// The entries, entry k for the index kClampTableLow + k.
struct ClampTableBytes {
  uint8_t at[kClampTableSize];
};
extern const ClampTableBytes kClampTable;

// Entry i of the table, for -374 <= i <= 629.
static inline uint8_t ClampTableAt(int32_t i) { return kClampTable.at[i - kClampTableLow]; }

}  // namespace tzm

#endif  // TZM_COLOR_CLAMP_TABLE_H
