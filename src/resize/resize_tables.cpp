// The position mapping and the per-axis tables of ResizeCore.
#include <math.h>

#include "resize/resize_core.h"

namespace tzm {

namespace {

// Maps the first to the last scaled position onto the first to the last ROI
// index: (n - 1) x (1 / (P - 1)), 0 when the scaled length P is at most 1.
double CornerIncrement(int32_t length, double scaled) {
  if (scaled <= 1.0) return 0.0;
  const double reciprocal = 1.0 / (scaled + (-1.0));
  return static_cast<double>(length - 1) * reciprocal;
}

// Source index of a position, relative to the ROI origin, held on the image's
// last index `lastIndex`: positions are never negative, but with extreme
// factors (or the accumulated rounding of a very long axis) they can pass the
// end of the image, and TruncToInt32 saturates those that leave int32.
int32_t SourceIndex(double position, int32_t lastIndex) {
  const int32_t j = TruncToInt32(position + kResizeEpsilon);
  return j > lastIndex ? lastIndex : j;
}

}  // namespace

ResizeAxisMapping ResizeMapAxis(int32_t interpolation, int32_t length, double factor) {
  const double scaled = static_cast<double>(length) * factor;
  ResizeAxisMapping m;
  if (interpolation == InterpNearest) {
    // A whole factor or a whole reciprocal replicates (or skips) pixels
    // evenly from index 0; any other factor rounds corner-mapped positions to
    // the nearest pixel through the start of one half. The whole-number test
    // truncates in double, so reciprocals beyond the int32 range are judged
    // by their value too.
    const double r = factor >= 1.0 ? factor : 1.0 / factor;
    if (r - trunc(r) == 0.0) {
      m.start = 0.0;
      m.increment = 1.0 / factor;
    } else {
      m.start = 0.5;
      m.increment = CornerIncrement(length, scaled);
    }
  } else {
    m.start = 0.0;
    m.increment = CornerIncrement(length, scaled);
  }
  return m;
}

void ResizeNearestAxis(const ResizeAxisMapping& mapping, int32_t count, int32_t origin,
                       int32_t imageLength, ResizeOffset scale, ResizeOffset* offsets) {
  const int32_t lastIndex = imageLength - 1 - origin;
  double pos = mapping.start;
  for (int32_t i = 0; i < count; ++i) {
    offsets[i] = static_cast<ResizeOffset>(SourceIndex(pos, lastIndex)) * scale;
    pos = pos + mapping.increment;
  }
}

void ResizeLinearAxis(const ResizeAxisMapping& mapping, int32_t count, int32_t origin,
                      int32_t imageLength, ResizeOffset scale, ResizeOffset* offsets,
                      uint16_t* weights, bool pairs) {
  const int32_t lastIndex = imageLength - 1 - origin;
  double pos = mapping.start;
  for (int32_t i = 0; i < count; ++i) {
    int32_t j = SourceIndex(pos, lastIndex);
    uint16_t w;
    if (j == lastIndex) {
      // The image's last index: the pair moves one inward and the whole
      // weight goes to the border sample.
      j = j - 1;
      w = static_cast<uint16_t>(kQ14One);
    } else {
      const double q14 = static_cast<double>(kQ14One);
      w = static_cast<uint16_t>(
          TruncToInt32(((pos - static_cast<double>(j)) * q14) + kResizeEpsilon));
    }
    offsets[i] = static_cast<ResizeOffset>(j) * scale;
    if (pairs) {
      weights[2 * static_cast<intptr_t>(i)] = static_cast<uint16_t>(kQ14One - w);
      weights[2 * static_cast<intptr_t>(i) + 1] = w;
    } else {
      weights[i] = w;
    }
    pos = pos + mapping.increment;
  }
}

void ResizeCubicAxis(const ResizeAxisMapping& mapping, int32_t count, int32_t origin,
                     int32_t imageLength, ResizeOffset scale, ResizeOffset* offsets,
                     float* weights) {
  const int32_t lastIndex = imageLength - 1 - origin;
  double pos = mapping.start;
  for (int32_t i = 0; i < count; ++i) {
    int32_t j = SourceIndex(pos, lastIndex);
    float t;
    if (j == lastIndex) {
      // Last image index: the window ends on it and t = 2 selects tap 2.
      j = j - 2;
      t = 2.0f;
    } else {
      if (j + origin == 0) {
        // First image index: the window starts on it, t in [-1, 0).
        j = j + 1;
      } else if (j + origin == imageLength - 2) {
        // Second-to-last: the window ends on the last index, t in [1, 2).
        j = j - 1;
      }
      t = static_cast<float>(pos - static_cast<double>(j));
    }
    offsets[i] = static_cast<ResizeOffset>(j) * scale;
    weights[i] = t;
    pos = pos + mapping.increment;
  }
}

}  // namespace tzm
