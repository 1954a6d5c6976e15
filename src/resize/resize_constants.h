// The constants of the resize that more than one file uses: the pixel layout,
// the scale of the linear weights and the tolerance of the double arithmetic.
#ifndef TZM_RESIZE_RESIZE_CONSTANTS_H
#define TZM_RESIZE_RESIZE_CONSTANTS_H

#include <stdint.h>

namespace tzm {

// Every image the resize handles has three interleaved 8-bit channels, so a
// pixel is three bytes and a row of w pixels 3 w samples.
constexpr int32_t kResizeChannels = 3;

// 1.0 in Q14, the scale of the linear weights: a row or column pair
// (kQ14One - w, w) sums to it, and kQ14One itself puts the whole weight on
// the second sample. 14 bits keep the sums of the vertical pass (two Q6
// samples, each below 2^14, times their weights) below 2^29, inside 32 bits,
// and a weight below kQ14One, doubled, inside a signed 16-bit lane, as the
// high-half multiplies of the vector passes need.
constexpr int32_t kQ14One = 16384;

// The one tolerance of the resize's double arithmetic, the double nearest to
// 10^-7 (9.99999999999999954748e-8). Added before a truncation, it lifts a
// value that falls a hair below a whole number through the rounding of the
// operations before it (a destination size, a source position, a Q14 weight,
// a cubic result); super-sampling counts a remainder at most this large as
// nothing. It is far below the smallest step a correct value can take (a
// byte, 2^-14 of a weight) and far above the rounding error of the few
// operations before it.
constexpr double kResizeEpsilon = 1e-7;

}  // namespace tzm

#endif  // TZM_RESIZE_RESIZE_CONSTANTS_H
