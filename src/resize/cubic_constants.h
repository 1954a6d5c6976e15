// The constants of the cubic passes, each once with its exact value: the
// double-precision arithmetic (cubic_double.h, generic class) and the
// single-precision one (cubic_rows_single.h, SSE and SSE2 classes) share the
// third; the rest belong to the single-precision parts. The lift of the
// double-precision results before their truncation is kResizeEpsilon
// (resize_constants.h).
#ifndef TZM_RESIZE_CUBIC_CONSTANTS_H
#define TZM_RESIZE_CUBIC_CONSTANTS_H

namespace tzm {

// 0.3333333432674407958984375, bits 0x3EAAAAAB: 1/3 rounded to the nearest
// float. The double-precision passes use it at this value, not the double 1/3.
constexpr float kCubicThird = 0x1.555556p-2f;

// 0.333333313465118408203125, bits 0x3EAAAAAA: 1/3 rounded toward zero (the
// single-precision vector parts).
constexpr float kCubicThirdDown = 0x1.555554p-2f;

// 0.00000999999974737875163555145263671875, bits 0x3727C5AC: the float nearest
// to 1e-5; lifts exact halves above the tie before the vertical vector part
// rounds to nearest.
constexpr float kCubicLift = 0x1.4f8b58p-17f;

}  // namespace tzm

#endif  // TZM_RESIZE_CUBIC_CONSTANTS_H
