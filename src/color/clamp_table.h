// Saturation of the shifted colour sums to 0..255 by table lookup.
#ifndef TZM_COLOR_CLAMP_TABLE_H
#define TZM_COLOR_CLAMP_TABLE_H

#include <stdint.h>

namespace tzm {

// 1004 entries for the indices -374..629: 0 up to 0, the index itself for
// 1..254, 255 from 255 on.
constexpr int32_t kClampTableLow = -374;
constexpr int32_t kClampTableSize = 1004;
extern const uint8_t kClampTable[kClampTableSize];

// Entry i of the table, for -374 <= i <= 629.
static inline uint8_t ClampTableAt(int32_t i) { return kClampTable[i - kClampTableLow]; }

}  // namespace tzm

#endif  // TZM_COLOR_CLAMP_TABLE_H
