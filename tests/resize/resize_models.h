// Plain scalar models of the resize, written out from the rules without the
// library's tables or row driving: the arithmetic of one sample in each
// class (linear; cubic in double and in single precision), the axis entries
// (source index and weight of each destination index) of the nearest, linear
// and cubic methods, the whole resize of those methods, and super-sampling
// (its derived values, the footprint terms of each destination index, the
// destination). The destination of every call is computed pixel by pixel
// from the source; the suites compare each class against these models.
#ifndef TZM_TESTS_RESIZE_MODELS_H
#define TZM_TESTS_RESIZE_MODELS_H

#include <math.h>
#include <stdint.h>

#include <vector>

#include "test_support.h"
#include "tzm/tzm.h"

namespace tzm_model {

// ---- Linear arithmetic of one sample -------------------------------------

// Horizontal pass: Q14 pair times two 8-bit samples, to six fractional bits.
// The generic class rounds (+ 2^7); the MMX, SSE and SSE2 classes truncate.
static inline int32_t LinearHorizontalRound(int32_t left, int32_t right, int32_t w0, int32_t w1) {
  return (left * w0 + right * w1 + 128) >> 8;
}
static inline int32_t LinearHorizontalTrunc(int32_t left, int32_t right, int32_t w0, int32_t w1) {
  return (left * w0 + right * w1) >> 8;
}

// Vertical pass: two Q6 intermediates and the Q14 weight of the lower one.
// The generic class rounds (+ 2^19); the other classes truncate.
static inline int32_t LinearVerticalRound(int32_t upper, int32_t lower, int32_t w) {
  return (upper * (tzm_test::kModelQ14One - w) + lower * w + 524288) >> 20;
}
static inline int32_t LinearVerticalTrunc(int32_t upper, int32_t lower, int32_t w) {
  return (upper * (tzm_test::kModelQ14One - w) + lower * w) >> 20;
}

enum class LinearRounding { kRound, kTrunc };

// Either pass with the rounding of a class.
static inline int32_t LinearHorizontal(LinearRounding rounding, int32_t left, int32_t right,
                                       int32_t w0, int32_t w1) {
  return rounding == LinearRounding::kRound ? LinearHorizontalRound(left, right, w0, w1)
                                            : LinearHorizontalTrunc(left, right, w0, w1);
}
static inline int32_t LinearVertical(LinearRounding rounding, int32_t upper, int32_t lower,
                                     int32_t w) {
  return rounding == LinearRounding::kRound ? LinearVerticalRound(upper, lower, w)
                                            : LinearVerticalTrunc(upper, lower, w);
}

// ---- Cubic arithmetic in double precision (generic and MMX classes) -----

static inline void CubicCoefficientsDouble(float t, double* c1, double* c2, double* c3) {
  const double k = 0.3333333432674407958984375;  // the float nearest 1/3, exactly
  const double td = t;
  *c1 = 1.0 + td;
  *c2 = (td * *c1) * 0.5;
  *c3 = ((td - 1.0) * *c2) * k;
}

static inline float CubicHorizontalDouble(int32_t p0, int32_t p1, int32_t p2, int32_t p3,
                                          float t) {
  double c1, c2, c3;
  CubicCoefficientsDouble(t, &c1, &c2, &c3);
  const int32_t d1 = p1 - p0;
  const int32_t d2 = (p2 - p1) - d1;
  const int32_t d3 = ((p1 - 2 * p2) + p3) - d2;
  return static_cast<float>(((p0 + c1 * d1) + c2 * d2) + c3 * d3);
}

static inline uint8_t CubicVerticalDouble(float f0, float f1, float f2, float f3, float t) {
  double c1, c2, c3;
  CubicCoefficientsDouble(t, &c1, &c2, &c3);
  const double r0 = f0, r1 = f1, r2 = f2, r3 = f3;
  const double d1 = r1 - r0;
  const double d2 = (r2 - r1) - d1;
  const double d3 = (((r3 - r2) - r2) + r1) - d2;
  const double s = (((r0 + c1 * d1) + c2 * d2) + c3 * d3) + tzm_test::kModelEpsilon;
  const double v = trunc(s);
  return static_cast<uint8_t>(v < 0.0 ? 0.0 : v > 255.0 ? 255.0 : v);
}

// ---- Cubic arithmetic in single precision (SSE and SSE2 classes) --------

// The models' own names for the single-precision constants, written apart
// from the library's (a test compares the bits): 1/3 rounded to nearest
// (0x3EAAAAAB) and toward zero (0x3EAAAAAA, the vector parts), and the float
// nearest 1e-5 (0x3727C5AC) added before the vertical vector part rounds.
constexpr float kModelCubicThird = 0x1.555556p-2f;
constexpr float kModelCubicThirdDown = 0x1.555554p-2f;
constexpr float kModelCubicLift = 0x1.4f8b58p-17f;

// Horizontal pass of one sample: the vector part (the first dw - dw % 4
// pixels of a row) or the scalar remainder, whose operations differ.
static inline float CubicHorizontalSingle(bool vectorPart, float t, float p0, float p1, float p2,
                                          float p3) {
  if (vectorPart) {
    const float c1 = t + 1.0f;
    const float c2 = (t * 0.5f) * c1;
    const float c3 = (t - 1.0f) * (c2 * kModelCubicThirdDown);
    const float d1 = p1 - p0;
    const float d2 = (p2 - p1) - d1;
    const float d3 = ((p3 - p2) - p2) + (p1 - d2);
    return (p0 + c1 * d1) + (c2 * d2 + c3 * d3);
  }
  const float c1 = 1.0f + t;
  const float c2 = (t * c1) * 0.5f;
  const float c3 = ((-1.0f + t) * c2) * kModelCubicThird;
  const float d1 = p1 - p0;
  const float d2 = (p2 - p1) - d1;
  const float d3 = ((p1 - 2.0f * p2) + p3) - d2;
  return ((p0 + d1 * c1) + d2 * c2) + d3 * c3;
}

// Truncation toward zero, kept within 0..255 (NaN gives 0).
static inline uint8_t ClampTrunc(double s) {
  if (!(s > 0.0)) return 0;
  if (s >= 255.0) return 255;
  return static_cast<uint8_t>(static_cast<int32_t>(s));
}

// Vertical pass of one sample: the vector part (the first 3 dw - 3 dw % 4
// samples of a row) rounds to nearest, the scalar remainder truncates.
static inline uint8_t CubicVerticalSingle(bool vectorPart, float t, float r0, float r1, float r2,
                                          float r3) {
  if (vectorPart) {
    const float c1 = t + 1.0f;
    const float c2 = (t * 0.5f) * c1;
    const float c3 = ((t - 1.0f) * kModelCubicThirdDown) * c2;
    const float d1 = r1 - r0;
    const float d2 = (r2 - r1) - d1;
    const float d3 = (r3 - d2) + ((r1 - r2) - r2);
    const float s = ((r0 + c1 * d1) + (c2 * d2 + c3 * d3)) + kModelCubicLift;
    const float r = nearbyintf(s);  // default rounding: to nearest, ties to even
    return static_cast<uint8_t>(r < 0.0f ? 0.0f : r > 255.0f ? 255.0f : r);
  }
  const double td = t;
  const double c1 = static_cast<float>(1.0 + td);
  const double c2 = static_cast<float>((td * c1) * 0.5);
  const double c3 = static_cast<float>(((td - 1.0) * c2) * static_cast<double>(kModelCubicThird));
  const double d1 = static_cast<float>(static_cast<double>(r1) - r0);
  const double d2 = static_cast<float>((static_cast<double>(r2) - r1) - d1);
  const double d3 = static_cast<float>(((((static_cast<double>(r3) - r2) - r2) + r1) - d2));
  return ClampTrunc((((r0 + c1 * d1) + c2 * d2) + c3 * d3) + tzm_test::kModelEpsilon);
}

// ---- Geometry --------------------------------------------------------------

// One destination index along an axis: the source index of the first tap
// (relative to the ROI), and the weight: Q14 of the second member (linear)
// or t (cubic).
struct AxisEntry {
  int64_t index;
  int32_t q14;
  float t;
};

// The entries of one axis for the method (after the downgrade). `origin` is
// the ROI's first index in the image, `imageLength` the image's length.
static inline std::vector<AxisEntry> AxisEntries(int32_t method, int32_t n, double factor,
                                                 int32_t count, int32_t origin,
                                                 int32_t imageLength) {
  const double p = n * factor;
  const double corner = p <= 1.0 ? 0.0 : (n - 1) * (1.0 / (p + -1.0));
  double start = 0.0, inc = corner;
  if (method == InterpNearest) {
    const double r = factor >= 1.0 ? factor : 1.0 / factor;
    if (r - trunc(r) == 0.0) {
      inc = 1.0 / factor;
    } else {
      start = 0.5;
    }
  }
  std::vector<AxisEntry> entries(count);
  double pos = start;
  const int64_t last = static_cast<int64_t>(imageLength) - 1 - origin;
  for (int32_t i = 0; i < count; ++i, pos += inc) {
    int64_t j = static_cast<int64_t>(trunc(pos + tzm_test::kModelEpsilon));
    AxisEntry e = {j, 0, 0.0f};
    if (method == InterpLinear) {
      if (j == last) {
        e.index = j - 1;
        e.q14 = tzm_test::kModelQ14One;
      } else {
        const double q14 = tzm_test::kModelQ14One;
        e.q14 = static_cast<int32_t>(trunc((pos - j) * q14 + tzm_test::kModelEpsilon));
      }
    } else if (method == InterpCubic) {
      if (j + origin == imageLength - 1) {
        e.index = j - 2;
        e.t = 2.0f;
      } else {
        if (j + origin == 0) {
          j = j + 1;
        } else if (j + origin == imageLength - 2) {
          j = j - 1;
        }
        e.index = j;
        e.t = static_cast<float>(pos - j);
      }
    }
    entries[i] = e;
  }
  return entries;
}

// ---- Whole resize ------------------------------------------------------------

struct Image {
  const uint8_t* data;  // first byte of the image
  int32_t width, height, step;
};

// The destination (dw' x dh' pixels, rows of 3 x dw' bytes) of a resize with
// a valid argument set; `interpolation` is 1, 2 or 4.
static inline std::vector<uint8_t> Resize(const Image& src, ImageRect roi, ImageSize dstRoi,
                                          double xFactor, double yFactor, int32_t interpolation,
                                          LinearRounding rounding, int32_t* dwOut,
                                          int32_t* dhOut) {
  int32_t method = interpolation;
  if (src.width < 2 || src.height < 2) method = InterpNearest;
  if ((src.width < 4 || src.height < 4) && method == InterpCubic) method = InterpLinear;
  const int32_t w = static_cast<int64_t>(roi.x) + roi.width > src.width ? src.width - roi.x
                                                                         : roi.width;
  const int32_t h = static_cast<int64_t>(roi.y) + roi.height > src.height ? src.height - roi.y
                                                                           : roi.height;
  const int32_t dw = tzm_test::ScaledLength(w, xFactor, dstRoi.width);
  const int32_t dh = tzm_test::ScaledLength(h, yFactor, dstRoi.height);
  *dwOut = dw;
  *dhOut = dh;
  const std::vector<AxisEntry> cols = AxisEntries(method, w, xFactor, dw, roi.x, src.width);
  const std::vector<AxisEntry> rows = AxisEntries(method, h, yFactor, dh, roi.y, src.height);
  // Sample of channel ch at (row, column) relative to the ROI origin.
  auto at = [&](int64_t r, int64_t c, int32_t ch) -> int32_t {
    return src.data[(roi.y + r) * src.step + (roi.x + c) * 3 + ch];
  };
  std::vector<uint8_t> out(static_cast<size_t>(3) * dw * dh);
  for (int32_t i = 0; i < dh; ++i) {
    const AxisEntry& ry = rows[i];
    for (int32_t k = 0; k < dw; ++k) {
      const AxisEntry& cx = cols[k];
      for (int32_t ch = 0; ch < 3; ++ch) {
        int32_t v;
        if (method == InterpNearest) {
          v = at(ry.index, cx.index, ch);
        } else if (method == InterpLinear) {
          const int32_t w1 = cx.q14, w0 = tzm_test::kModelQ14One - w1;
          int32_t hv[2];
          for (int32_t m = 0; m < 2; ++m) {
            const int32_t left = at(ry.index + m, cx.index, ch);
            const int32_t right = at(ry.index + m, cx.index + 1, ch);
            hv[m] = LinearHorizontal(rounding, left, right, w0, w1);
          }
          v = LinearVertical(rounding, hv[0], hv[1], ry.q14);
        } else {
          float hv[4];
          for (int32_t m = 0; m < 4; ++m) {
            const int64_t r = ry.index - 1 + m;
            hv[m] = CubicHorizontalDouble(at(r, cx.index - 1, ch), at(r, cx.index, ch),
                                          at(r, cx.index + 1, ch), at(r, cx.index + 2, ch), cx.t);
          }
          v = CubicVerticalDouble(hv[0], hv[1], hv[2], hv[3], ry.t);
        }
        out[(static_cast<size_t>(i) * dw + k) * 3 + ch] = static_cast<uint8_t>(v);
      }
    }
  }
  return out;
}

// ---- Super-sampling -----------------------------------------------------------

// The arguments of a super-sampling call besides the source image.
struct SuperCall {
  ImageRect roi;
  ImageSize dstSize;
  double xFactor, yFactor;
};

// The values derived from a call, written out from their definitions: the
// ROI clipped to the image, the destination size, the footprint (sx, sy) of
// one destination pixel, the columns accumulated per row, the mean's factor
// and the mode (2 x fractional sx + fractional sy).
struct SuperDerived {
  int32_t roiW, roiH, dstW, dstH, accColumns, mode;
  double sx, sy, area;
};

static inline SuperDerived SuperDerive(int32_t imageWidth, int32_t imageHeight,
                                       const SuperCall& c) {
  SuperDerived d;
  d.roiW = c.roi.x + c.roi.width > imageWidth ? imageWidth - c.roi.x : c.roi.width;
  d.roiH = c.roi.y + c.roi.height > imageHeight ? imageHeight - c.roi.y : c.roi.height;
  d.dstW = tzm_test::ScaledLength(d.roiW, c.xFactor, c.dstSize.width);
  d.dstH = tzm_test::ScaledLength(d.roiH, c.yFactor, c.dstSize.height);
  d.sx = 1.0 / c.xFactor;
  d.sy = 1.0 / c.yFactor;
  d.area = c.xFactor * c.yFactor;
  d.accColumns = static_cast<int32_t>(d.sx * (d.dstW + 1)) + 1;
  if (d.accColumns > d.roiW) d.accColumns = d.roiW;
  d.mode = 2 * (d.sx != trunc(d.sx)) + (d.sy != trunc(d.sy));
  return d;
}

// One term of a footprint along one axis: unit (row or column) `index`,
// added whole, `count` times (a run past the ROI's edge, counted at once),
// or with a fractional weight.
struct SuperTerm {
  enum Kind { kWhole, kRepeat, kWeighted } kind;
  int64_t index;
  int64_t count;
  double weight;
};

// The terms of every destination index along an axis of `units` available
// rows or columns: footprint `s`, whole or fractional, `dstCount` indexes.
// Units at or past the edge read as the last one; a run of such whole units
// is one kRepeat term.
static inline std::vector<std::vector<SuperTerm>> SuperAxisTerms(double s, bool fractional,
                                                                 int32_t units,
                                                                 int32_t dstCount) {
  const int64_t k = static_cast<int64_t>(floor(s));
  const double frac0 = s - static_cast<double>(k);
  auto clampIndex = [&](int64_t i) { return i < units ? i : int64_t{units} - 1; };
  std::vector<std::vector<SuperTerm>> all(dstCount);
  auto whole = [&](std::vector<SuperTerm>& t, int64_t first, int64_t count) {
    int64_t missing = 0;
    for (int64_t i = first; i < first + count; ++i) {
      if (i < units) {
        t.push_back({SuperTerm::kWhole, i, 1, 1.0});
      } else {
        ++missing;
      }
    }
    if (missing > 0) t.push_back({SuperTerm::kRepeat, int64_t{units} - 1, missing, 0.0});
  };
  auto weighted = [&](std::vector<SuperTerm>& t, int64_t i, double w) {
    t.push_back({SuperTerm::kWeighted, clampIndex(i), 0, w});
  };
  if (!fractional) {
    for (int32_t i = 0; i < dstCount; ++i) whole(all[i], i * k, k);
    return all;
  }
  const double eps = tzm_test::kModelEpsilon;
  whole(all[0], 0, k);
  weighted(all[0], k, frac0);
  int64_t pos = k;
  double carried = frac0;
  for (int32_t i = 1; i < dstCount; ++i) {
    const double d = 1.0 - carried;
    const double x = s - d;
    const double n = floor(x + eps);
    const int64_t count = n > 0.0 ? static_cast<int64_t>(n) : 0;
    if (d > eps) {
      weighted(all[i], pos, d);
      pos += 1;
    }
    whole(all[i], pos, count);
    pos += count;
    carried = x - n;
    if (carried > eps) weighted(all[i], pos, carried);
  }
  return all;
}

// The destination (dstW x dstH pixels, rows of 3 x dstW bytes) a class
// should produce for a valid super-sampling call, and the derived values in
// *out. floatSums: the running sums of a pixel are floats rounded after
// every addition (SSE, SSE2) instead of one double rounded at the end
// (generic, MMX).
static inline std::vector<uint8_t> SuperResize(const Image& src, const SuperCall& c,
                                               bool floatSums, SuperDerived* out) {
  const SuperDerived d = SuperDerive(src.width, src.height, c);
  *out = d;
  const uint8_t* origin = src.data + static_cast<intptr_t>(c.roi.y) * src.step + 3 * c.roi.x;
  const int32_t samples = 3 * d.accColumns;
  const auto rowTerms = SuperAxisTerms(d.sy, (d.mode & 1) != 0, d.roiH, d.dstH);
  const auto colTerms = SuperAxisTerms(d.sx, (d.mode & 2) != 0, d.accColumns, d.dstW);
  std::vector<uint8_t> result(static_cast<size_t>(3) * d.dstW * d.dstH);
  auto toByte = [&](double s) {  // the rounded mean, kept within 0..255
    const int64_t t = static_cast<int64_t>(s * d.area + 0.5);
    return static_cast<uint8_t>(t > 255 ? 255 : t);
  };
  for (int32_t i = 0; i < d.dstH; ++i) {
    std::vector<uint32_t> iacc(samples, 0);
    std::vector<float> facc(samples, 0.0f);
    for (const SuperTerm& t : rowTerms[i]) {
      const uint8_t* row = origin + t.index * src.step;
      for (int32_t j = 0; j < samples; ++j) {
        const uint8_t p = row[j];
        if (d.mode == 0) {
          iacc[j] += p * static_cast<uint32_t>(t.count);
        } else if (t.kind == SuperTerm::kWhole) {
          facc[j] = static_cast<float>(static_cast<double>(facc[j]) + p);
        } else {
          const double w = t.kind == SuperTerm::kRepeat ? static_cast<double>(t.count) : t.weight;
          facc[j] = static_cast<float>(p * w + static_cast<double>(facc[j]));
        }
      }
    }
    for (int32_t m = 0; m < d.dstW; ++m) {
      for (int32_t ch = 0; ch < 3; ++ch) {
        double s;
        if (d.mode == 0) {
          uint64_t sum = 0;
          for (const SuperTerm& t : colTerms[m]) {
            sum += uint64_t{iacc[3 * t.index + ch]} * t.count;
          }
          s = static_cast<double>(sum);
        } else if (!floatSums) {
          double sum = 0.0;
          for (const SuperTerm& t : colTerms[m]) {
            const double v = facc[3 * t.index + ch];
            if (t.kind == SuperTerm::kWhole) {
              sum = sum + v;
            } else {
              sum = sum + v * (t.kind == SuperTerm::kRepeat ? static_cast<double>(t.count)
                                                            : t.weight);
            }
          }
          s = static_cast<float>(sum);
        } else {
          float a = 0.0f;
          for (const SuperTerm& t : colTerms[m]) {
            const double v = facc[3 * t.index + ch];
            if (t.kind == SuperTerm::kWhole) {
              a = static_cast<float>(static_cast<double>(a) + v);  // a float addition
            } else {
              const double w =
                  t.kind == SuperTerm::kRepeat ? static_cast<double>(t.count) : t.weight;
              a = static_cast<float>(v * w + static_cast<double>(a));
            }
          }
          s = a;
        }
        result[(static_cast<size_t>(i) * d.dstW + m) * 3 + ch] = toByte(s);
      }
    }
  }
  return result;
}

}  // namespace tzm_model

#endif  // TZM_TESTS_RESIZE_MODELS_H
