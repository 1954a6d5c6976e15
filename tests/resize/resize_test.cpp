// Resize: validation, downgrade, cropping, tables and their edge rules, the
// generic passes, scratch blocks, and every class against the scalar models.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "resize/resize.h"
#include "resize/resize_core.h"
#include "resize_models.h"
#include "test_support.h"
#include "tzm/tzm.h"

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

namespace {

using tzm_test::GuardedBuffer;

constexpr uint8_t kPattern = 0xA5;  // GuardedBuffer's fill
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A source image in a buffer of exactly (H - 1) x step + 3 x W bytes, so that
// the sanitizer build catches any read past its last pixel.
struct Source {
  int32_t width, height, step;
  std::vector<uint8_t> bytes;
  Source(int32_t w, int32_t h, int32_t s)
      : width(w), height(h), step(s), bytes(static_cast<size_t>(h - 1) * s + 3 * w) {}
  uint8_t& at(int32_t r, int32_t c, int32_t ch) {
    return bytes[static_cast<size_t>(r) * step + 3 * c + ch];
  }
  void Randomize(std::mt19937& rng) {
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  }
  // Channel 0 holds the column, channel 1 the row, channel 2 a constant;
  // all below the destination pattern.
  void Coordinates() {
    for (int32_t r = 0; r < height; ++r)
      for (int32_t c = 0; c < width; ++c) {
        at(r, c, 0) = static_cast<uint8_t>(c);
        at(r, c, 1) = static_cast<uint8_t>(r);
        at(r, c, 2) = 7;
      }
  }
  tzm_model::Image image() const { return {bytes.data(), width, height, step}; }
};

// A destination region of dw x dh pixels with row padding, surrounded by
// guard bytes; everything starts as the pattern.
struct Destination {
  int32_t width, height, step;
  GuardedBuffer buffer;
  Destination(int32_t w, int32_t h, int32_t padding = 5)
      : width(w),
        height(h),
        step(3 * w + padding),
        buffer(static_cast<size_t>(h - 1) * (3 * w + padding) + 3 * w) {}
  uint8_t at(int32_t r, int32_t c, int32_t ch) const {
    return buffer.data()[static_cast<size_t>(r) * step + 3 * c + ch];
  }
  // True when nothing outside the first dw x dh pixels was written.
  bool OnlyRegionWritten(int32_t dw, int32_t dh) const {
    if (!buffer.GuardsIntact()) return false;
    for (size_t i = 0; i < buffer.size(); ++i) {
      const size_t r = i / step, b = i % step;
      const bool inside = r < static_cast<size_t>(dh) && b < static_cast<size_t>(3 * dw);
      if (!inside && buffer.data()[i] != kPattern) return false;
    }
    return true;
  }
  bool Untouched() const { return OnlyRegionWritten(0, 0); }
  bool RegionEquals(const std::vector<uint8_t>& expected, int32_t dw, int32_t dh) const {
    for (int32_t r = 0; r < dh; ++r)
      if (memcmp(buffer.data() + static_cast<size_t>(r) * step,
                 &expected[3 * static_cast<size_t>(r) * dw], 3 * static_cast<size_t>(dw)) != 0)
        return false;
    return true;
  }
};

Status Call(const Source& src, ImageRect roi, Destination& dst, double xFactor, double yFactor,
            int32_t interpolation) {
  return tzmiResize_8u_C3R(src.bytes.data(), ImageSize{src.width, src.height}, src.step, roi,
                           dst.buffer.data(), dst.step, ImageSize{dst.width, dst.height}, xFactor,
                           yFactor, interpolation);
}

// The model each class must reproduce; false where no model exists here.
bool ModelFor(tzm::CpuClass cls, int32_t method, tzm_model::LinearRounding* rounding) {
  *rounding = cls == tzm::CpuClassGeneric ? tzm_model::LinearRounding::kRound
                                          : tzm_model::LinearRounding::kTrunc;
  // The single-precision cubic of the SSE and SSE2 classes has its own model.
  return !(method == InterpCubic && (cls == tzm::CpuClassSse || cls == tzm::CpuClassSse2));
}

class ResizeTest : public ::testing::TestWithParam<tzm::CpuClass> {};

// ---- Validation ---------------------------------------------------------------

struct ArgCase {
  const char* name;
  bool srcNull, dstNull;
  int32_t W, H, srcStep, dstStep;
  ImageRect roi;
  int32_t dw, dh;
  double xf, yf;
  int32_t interp;
  Status expected;
};

// A valid call is a 6 x 5 image, step 20, ROI (1, 1, 4, 3), destination 8 x 6,
// factors 2, nearest; each case changes some of it.
const ArgCase kArgCases[] = {
    {"src_null", true, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 2, 2, 1, StatusNullPointer},
    {"dst_null", false, true, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 2, 2, 1, StatusNullPointer},
    {"null_before_size", true, false, 0, 5, 0, 30, {-1, 1, 4, 3}, 8, 6, 0, 2, 3,
     StatusNullPointer},
    {"width_zero", false, false, 0, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 2, 2, 1, StatusBadSize},
    {"height_negative", false, false, 6, -1, 20, 30, {1, 1, 4, 3}, 8, 6, 2, 2, 1, StatusBadSize},
    {"size_before_step", false, false, 6, 0, 0, 30, {1, 1, 4, 3}, 8, 6, 2, 2, 1, StatusBadSize},
    {"src_step_zero", false, false, 6, 5, 0, 30, {1, 1, 4, 3}, 8, 6, 2, 2, 1, StatusBadStep},
    {"dst_step_negative", false, false, 6, 5, 20, -30, {1, 1, 4, 3}, 8, 6, 2, 2, 1, StatusBadStep},
    {"step_before_roi", false, false, 6, 5, 20, 0, {-1, 1, 4, 3}, 8, 6, 2, 2, 1, StatusBadStep},
    {"step_shorter_than_row_is_fine", false, false, 6, 5, 1, 1, {9, 1, 4, 3}, 8, 6, 2, 2, 1,
     StatusRoiOutsideSource},
    {"roi_x_negative", false, false, 6, 5, 20, 30, {-1, 1, 4, 3}, 8, 6, 2, 2, 1, StatusBadSize},
    {"roi_y_negative", false, false, 6, 5, 20, 30, {1, -1, 4, 3}, 8, 6, 2, 2, 1, StatusBadSize},
    {"roi_w_zero", false, false, 6, 5, 20, 30, {1, 1, 0, 3}, 8, 6, 2, 2, 1, StatusBadSize},
    {"roi_h_negative", false, false, 6, 5, 20, 30, {1, 1, 4, -3}, 8, 6, 2, 2, 1, StatusBadSize},
    {"dst_w_zero", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 0, 6, 2, 2, 1, StatusBadSize},
    {"dst_h_negative", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, -6, 2, 2, 1, StatusBadSize},
    {"size_before_outside", false, false, 6, 5, 20, 30, {6, 1, 0, 3}, 8, 6, 2, 2, 1,
     StatusBadSize},
    {"x_at_width", false, false, 6, 5, 20, 30, {6, 1, 4, 3}, 8, 6, 2, 2, 1,
     StatusRoiOutsideSource},
    {"y_at_height", false, false, 6, 5, 20, 30, {1, 5, 4, 3}, 8, 6, 2, 2, 1,
     StatusRoiOutsideSource},
    {"outside_before_factor", false, false, 6, 5, 20, 30, {7, 1, 4, 3}, 8, 6, 0, 2, 1,
     StatusRoiOutsideSource},
    {"x_factor_zero", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 0, 2, 1, StatusBadFactor},
    {"x_factor_negative", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, -2, 2, 1,
     StatusBadFactor},
    {"x_factor_nan", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, kNaN, 2, 1, StatusBadFactor},
    {"y_factor_zero", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 2, 0, 1, StatusBadFactor},
    {"y_factor_nan", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 2, kNaN, 1, StatusBadFactor},
    {"factor_before_interpolation", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 2, -0.0, 99,
     StatusBadFactor},
    {"super_factor_negative", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, -0.5, 0.5, 8,
     StatusBadFactor},
    {"super_factor_nan", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, kNaN, 0.5, 8,
     StatusBadFactor},
    {"interp_zero", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 2, 2, 0,
     StatusBadInterpolation},
    {"interp_three", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 2, 2, 3,
     StatusBadInterpolation},
    {"interp_sixteen", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 2, 2, 16,
     StatusBadInterpolation},
    {"interp_negative", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 2, 2, -1,
     StatusBadInterpolation},
    {"super_x_reduced_y_one", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 0.5, 1.0, 8,
     StatusBadInterpolation},
    {"super_x_one_y_reduced", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 1.0, 0.5, 8,
     StatusBadInterpolation},
    {"super_enlarging", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 2, 2, 8,
     StatusBadInterpolation},
    {"super_nan_y", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 0.5, kNaN, 8,
     StatusBadFactor},
    {"valid_nearest", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 2, 2, 1, StatusOk},
    {"valid_cubic", false, false, 6, 5, 20, 30, {1, 1, 4, 3}, 8, 6, 2, 2, 4, StatusOk},
};

TEST_P(ResizeTest, StatusesInOrderAndNothingWrittenOnFailure) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  std::vector<uint8_t> src(200, 9);
  for (const ArgCase& c : kArgCases) {
    GuardedBuffer dst(300);
    const Status s = tzmiResize_8u_C3R(c.srcNull ? nullptr : src.data(), ImageSize{c.W, c.H},
                                       c.srcStep, c.roi, c.dstNull ? nullptr : dst.data(),
                                       c.dstStep, ImageSize{c.dw, c.dh}, c.xf, c.yf, c.interp);
    EXPECT_EQ(s, c.expected) << c.name;
    EXPECT_TRUE(dst.GuardsIntact()) << c.name;
    if (s != StatusOk) {
      for (size_t i = 0; i < dst.size(); ++i) ASSERT_EQ(dst.data()[i], kPattern) << c.name;
    }
  }
}

// Super-sampling reductions leave ResizeCore; until a class has the rows the
// code is refused, afterwards it succeeds. Either way only dw' x dh' is written.
TEST_P(ResizeTest, SuperReductionIsRoutedAway) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  Source src(8, 8, 24);
  src.Coordinates();
  Destination dst(6, 6);
  const Status s = Call(src, ImageRect{0, 0, 8, 8}, dst, 0.5, 0.5, InterpSuper);
  EXPECT_TRUE(s == StatusOk || s == StatusBadInterpolation) << s;
  EXPECT_TRUE(dst.OnlyRegionWritten(s == StatusOk ? 4 : 0, s == StatusOk ? 4 : 0));
}

// ---- Downgrade and cropping ----------------------------------------------------

TEST_P(ResizeTest, MethodDowngradeFollowsTheWholeImage) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  struct Case {
    int32_t W, H;
    ImageRect roi;
    int32_t asked, runs;
  } cases[] = {
      {1, 6, {0, 0, 1, 6}, InterpLinear, InterpNearest},
      {1, 6, {0, 0, 1, 6}, InterpCubic, InterpNearest},
      {7, 1, {0, 0, 7, 1}, InterpCubic, InterpNearest},
      {3, 3, {0, 0, 3, 3}, InterpCubic, InterpLinear},
      {3, 9, {0, 1, 3, 5}, InterpCubic, InterpLinear},
      {9, 2, {2, 0, 5, 2}, InterpCubic, InterpLinear},
      {4, 4, {1, 1, 1, 1}, InterpCubic, InterpCubic},
      {4, 4, {1, 2, 2, 2}, InterpLinear, InterpLinear},
  };
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    Source src(c.W, c.H, 3 * c.W + 1);
    src.Randomize(rng);
    for (double f : {0.75, 2.5, 3.0}) {
      Destination dst(40, 40);
      ASSERT_EQ(Call(src, c.roi, dst, f, f, c.asked), StatusOk);
      tzm_model::LinearRounding rounding;
      const bool modelled = ModelFor(GetParam(), c.runs, &rounding);
      int32_t dw, dh;
      const std::vector<uint8_t> expected = tzm_model::Resize(
          src.image(), c.roi, ImageSize{40, 40}, f, f, c.runs, rounding, &dw, &dh);
      if (modelled) {
        EXPECT_TRUE(dst.RegionEquals(expected, dw, dh)) << c.W << "x" << c.H << " f " << f;
      }
      EXPECT_TRUE(dst.OnlyRegionWritten(dw, dh));
    }
  }
}

// Channel 0 of each written pixel names its source column (Coordinates), so
// the written region and the column choices can be read off the destination.
int32_t WrittenWidth(const Destination& d) {
  int32_t w = 0;
  while (w < d.width && d.at(0, w, 2) != kPattern) ++w;
  return w;
}
int32_t WrittenHeight(const Destination& d) {
  int32_t h = 0;
  while (h < d.height && d.at(h, 0, 2) != kPattern) ++h;
  return h;
}

TEST_P(ResizeTest, RoiAndDestinationCropping) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  struct Case {
    const char* name;
    int32_t W, H;
    ImageRect roi;
    int32_t dw, dh;
    double xf, yf;
    int32_t expectW, expectH;
  } cases[] = {
      {"roi_cut_right", 12, 8, {11, 0, 10, 8}, 10, 8, 1.0, 1.0, 1, 8},
      {"roi_cut_bottom", 12, 8, {0, 5, 12, 10}, 12, 10, 1.0, 1.0, 12, 3},
      {"dst_larger_than_scaled", 10, 6, {0, 0, 10, 6}, 100, 50, 2.0, 1.5, 20, 9},
      {"dst_smaller_than_scaled", 10, 6, {0, 0, 10, 6}, 7, 4, 2.0, 2.0, 7, 4},
      {"scaled_at_most_one", 3, 3, {0, 0, 3, 3}, 5, 5, 0.25, 0.3, 1, 1},
      {"tolerance_band", 10, 10, {0, 0, 10, 10}, 20, 20, 0.299999995, 0.3, 3, 3},
      {"below_tolerance", 10, 10, {0, 0, 10, 10}, 20, 20, 0.2999999, 0.3, 2, 3},
  };
  for (const Case& c : cases) {
    for (int32_t method : {InterpNearest, InterpLinear, InterpCubic}) {
      Source src(c.W, c.H, 3 * c.W + 2);
      src.Coordinates();
      Destination dst(c.dw, c.dh);
      ASSERT_EQ(Call(src, c.roi, dst, c.xf, c.yf, method), StatusOk) << c.name;
      EXPECT_EQ(WrittenWidth(dst), c.expectW) << c.name << " method " << method;
      EXPECT_EQ(WrittenHeight(dst), c.expectH) << c.name << " method " << method;
      EXPECT_TRUE(dst.OnlyRegionWritten(c.expectW, c.expectH)) << c.name;
    }
  }
}

// A destination narrower than the scaled ROI takes the first columns of the
// full mapping; the mapping itself does not change.
TEST_P(ResizeTest, SmallerDestinationIsAPrefixOfTheFullMapping) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  std::mt19937 rng(11);
  Source src(9, 7, 29);
  src.Randomize(rng);
  for (int32_t method : {InterpNearest, InterpLinear, InterpCubic}) {
    // The SSE and SSE2 cubic rows split each row into a vector part and a
    // scalar remainder by the destination width, with different arithmetic:
    // columns that change sides with the width may differ.
    if (method == InterpCubic &&
        (GetParam() == tzm::CpuClassSse || GetParam() == tzm::CpuClassSse2)) {
      continue;
    }
    Destination full(23, 17), part(10, 6);
    ASSERT_EQ(Call(src, ImageRect{0, 0, 9, 7}, full, 2.6, 2.5, method), StatusOk);
    ASSERT_EQ(Call(src, ImageRect{0, 0, 9, 7}, part, 2.6, 2.5, method), StatusOk);
    for (int32_t r = 0; r < 6; ++r)
      for (int32_t c = 0; c < 10; ++c)
        for (int32_t ch = 0; ch < 3; ++ch)
          ASSERT_EQ(part.at(r, c, ch), full.at(r, c, ch)) << method << " " << r << "," << c;
    EXPECT_TRUE(part.OnlyRegionWritten(10, 6));
  }
}

// ---- Nearest neighbour ----------------------------------------------------------

TEST_P(ResizeTest, NearestColumnChoices) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  struct Case {
    int32_t n;
    double factor;
    std::vector<int32_t> columns;
  } cases[] = {
      {10, 2.0, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9}},
      {10, 0.5, {0, 2, 4, 6, 8}},
      {9, 1.0 / 3.0, {0, 3, 6}},
      {4, 1.5, {0, 1, 1, 2, 2, 3}},
      {5, 1.0, {0, 1, 2, 3, 4}},
      {3, 0.25, {0}},
  };
  for (const Case& c : cases) {
    // The same mapping along both axes; the ROI starts at (1, 2).
    Source src(c.n + 3, c.n + 4, 3 * (c.n + 3) + 3);
    src.Coordinates();
    Destination dst(100, 100);
    ASSERT_EQ(Call(src, ImageRect{1, 2, c.n, c.n}, dst, c.factor, c.factor, InterpNearest),
              StatusOk);
    const int32_t count = static_cast<int32_t>(c.columns.size());
    ASSERT_TRUE(dst.OnlyRegionWritten(count, count)) << c.factor;
    for (int32_t k = 0; k < count; ++k) {
      EXPECT_EQ(dst.at(0, k, 0), c.columns[k] + 1) << "factor " << c.factor << " column " << k;
      EXPECT_EQ(dst.at(k, 0, 1), c.columns[k] + 2) << "factor " << c.factor << " row " << k;
      EXPECT_EQ(dst.at(k, k, 2), 7);
    }
  }
}

// ---- Every class against the models on random calls ----------------------------

TEST_P(ResizeTest, RandomCallsMatchTheModel) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  std::mt19937 rng(20240601u + static_cast<uint32_t>(GetParam()));
  const double factors[] = {0.05, 0.1,  1.0 / 3.0, 0.25, 0.3,  0.5, 0.7, 0.999, 1.0,
                            1.001, 1.25, 1.5,      2.0,  2.37, 3.0, 4.0, 5.5,   8.0};
  const int iterations = tzm_test::kSanitized || tzm_test::kEmulated ? 2000 : 6000;
  auto uniform = [&](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
  };
  for (int it = 0; it < iterations; ++it) {
    const int32_t W = uniform(1, 70), H = uniform(1, 70);
    Source src(W, H, 3 * W + uniform(0, 7));
    src.Randomize(rng);
    ImageRect roi;
    roi.x = uniform(0, W - 1);
    roi.y = uniform(0, H - 1);
    roi.width = uniform(1, W + 5);  // partly outside now and then
    roi.height = uniform(1, H + 5);
    const double xf = (it % 3 == 0) ? std::uniform_real_distribution<double>(0.05, 8.0)(rng)
                                    : factors[uniform(0, 17)];
    const double yf = (it % 3 == 1) ? std::uniform_real_distribution<double>(0.05, 8.0)(rng)
                                    : factors[uniform(0, 17)];
    const int32_t methods[] = {InterpNearest, InterpLinear, InterpCubic, InterpSuper};
    const int32_t method = methods[uniform(0, 3)];
    const int32_t w = roi.x + roi.width > W ? W - roi.x : roi.width;
    const int32_t h = roi.y + roi.height > H ? H - roi.y : roi.height;
    const int32_t dwAsk = uniform(1, std::min(120, static_cast<int32_t>(w * xf) + 3));
    const int32_t dhAsk = uniform(1, std::min(120, static_cast<int32_t>(h * yf) + 3));
    Destination dst(dwAsk, dhAsk, uniform(0, 9));
    const Status s = Call(src, roi, dst, xf, yf, method);
    int32_t dw = tzm_test::ScaledLength(w, xf, dwAsk), dh = tzm_test::ScaledLength(h, yf, dhAsk);
    SCOPED_TRACE(testing::Message() << "it " << it << " src " << W << "x" << H << " roi "
                                    << roi.x << "," << roi.y << "," << roi.width << ","
                                    << roi.height << " f " << xf << "," << yf << " method "
                                    << method << " dst " << dwAsk << "x" << dhAsk);
    if (method == InterpSuper) {
      if (xf < 1.0 && yf < 1.0 && s == StatusOk) {
        ASSERT_TRUE(dst.OnlyRegionWritten(dw, dh));
      } else {
        ASSERT_EQ(s, StatusBadInterpolation);
        ASSERT_TRUE(dst.Untouched());
      }
      continue;
    }
    ASSERT_EQ(s, StatusOk);
    tzm_model::LinearRounding rounding;
    const bool modelled = ModelFor(GetParam(), method, &rounding);
    const std::vector<uint8_t> expected = tzm_model::Resize(
        src.image(), roi, ImageSize{dwAsk, dhAsk}, xf, yf, method, rounding, &dw, &dh);
    ASSERT_TRUE(dst.OnlyRegionWritten(dw, dh));
    if (modelled) {
      ASSERT_TRUE(dst.RegionEquals(expected, dw, dh));
    }
  }
}

// Extreme factors: positions and products far outside the int32 range must
// neither be undefined nor name a byte outside the image.
TEST_P(ResizeTest, ExtremeFactorsStayInsideTheImage) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  std::mt19937 rng(3);
  const double factors[] = {1e-300, 4.9e-324, 1e-9, 2147483648.0, 4294967296.0, 1e10, 1e300,
                            kInf};
  for (double xf : factors) {
    for (double yf : {1.0, 1e12, 1e-12}) {
      for (int32_t method : {InterpNearest, InterpLinear, InterpCubic}) {
        Source src(5, 6, 16);
        src.Randomize(rng);
        Destination dst(9, 7);
        ASSERT_EQ(Call(src, ImageRect{1, 2, 4, 9}, dst, xf, yf, method), StatusOk)
            << xf << " " << yf << " " << method;
        const int32_t dw = tzm_test::ScaledLength(4, xf, 9);
        const int32_t dh = tzm_test::ScaledLength(4, yf, 7);
        EXPECT_TRUE(dst.OnlyRegionWritten(dw, dh)) << xf << " " << yf << " " << method;
      }
    }
  }
}

// A destination so wide that the row buffers' element count leaves int32 is
// refused with StatusNoMemory before anything is written (on a 32-bit build
// its row of 3 x (2^31 - 1) bytes cannot even be addressed: StatusBadSize).
TEST_P(ResizeTest, UnservableDestinationIsNoMemory) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  Source src(4, 4, 12);
  const Status expected = sizeof(void*) >= 8 ? StatusNoMemory : StatusBadSize;
  for (int32_t method : {InterpLinear, InterpCubic}) {
    GuardedBuffer dst(64);
    const Status s = tzmiResize_8u_C3R(src.bytes.data(), ImageSize{4, 4}, 12,
                                       ImageRect{0, 0, 4, 4}, dst.data(), 64,
                                       ImageSize{INT32_MAX, 1}, 1e10, 0.25, method);
    EXPECT_EQ(s, expected) << method;
    for (size_t i = 0; i < dst.size(); ++i) ASSERT_EQ(dst.data()[i], kPattern);
    EXPECT_TRUE(dst.GuardsIntact());
  }
}

// Images whose extent, (rows - 1) x step + 3 x width bytes, exceeds
// PTRDIFF_MAX cannot be addressed with pointer-sized offsets: StatusBadSize,
// after every argument check, for the source image and for the destination
// region written, with every method. Only a 32-bit build has such images;
// on a 64-bit build the calls would run, so only the boundary is checked.
TEST_P(ResizeTest, UnaddressableImagesAreBadSize) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  const bool wide = sizeof(void*) >= 8;
  EXPECT_TRUE(tzm::ResizeExtentAddressable(715827882, 1, 1));
  EXPECT_EQ(tzm::ResizeExtentAddressable(715827883, 1, 1), wide);
  EXPECT_TRUE(tzm::ResizeExtentAddressable(4, 2, 2147483635));
  EXPECT_EQ(tzm::ResizeExtentAddressable(4, 2, 2147483636), wide);
  EXPECT_EQ(tzm::ResizeExtentAddressable(INT32_MAX, INT32_MAX, INT32_MAX), wide);
  if (wide) return;
  struct Case {
    const char* name;
    ImageSize srcSize;
    int32_t srcStep;
    ImageSize dstSize;
    int32_t dstStep;
    double factor;  // super-sampling uses half of it
  } cases[] = {
      {"source row", {715827883, 1}, 1, {4, 4}, 12, 1.0},
      {"source rows", {4, 3}, 1100000000, {4, 4}, 12, 1.0},
      {"destination rows", {8, 8}, 24, {8, 8}, 800000000, 1.0},
  };
  uint8_t src[64] = {};
  for (const Case& c : cases) {
    for (int32_t method : {InterpNearest, InterpLinear, InterpCubic, InterpSuper}) {
      const double factor = method == InterpSuper ? c.factor / 2 : c.factor;
      GuardedBuffer dst(64);
      EXPECT_EQ(tzmiResize_8u_C3R(src, c.srcSize, c.srcStep, ImageRect{0, 0, 8, 8}, dst.data(),
                                  c.dstStep, c.dstSize, factor, factor, method),
                StatusBadSize)
          << c.name << " " << method;
      for (size_t i = 0; i < dst.size(); ++i) ASSERT_EQ(dst.data()[i], kPattern) << c.name;
      EXPECT_TRUE(dst.GuardsIntact()) << c.name;
    }
    // The argument checks come first.
    EXPECT_EQ(tzmiResize_8u_C3R(src, c.srcSize, c.srcStep, ImageRect{0, 0, 8, 8}, nullptr,
                                c.dstStep, c.dstSize, 1.0, 1.0, InterpLinear),
              StatusNullPointer)
        << c.name;
    EXPECT_EQ(tzmiResize_8u_C3R(src, c.srcSize, c.srcStep, ImageRect{0, 0, 8, 8}, src,
                                c.dstStep, c.dstSize, 1.0, 1.0, 3),
              StatusBadInterpolation)
        << c.name;
  }
}

#if !defined(_WIN32)
// Row offsets beyond the int32 range: a source of five rows two billion bytes
// apart, reserved without backing so that only the touched pages exist.
TEST_P(ResizeTest, RowOffsetsBeyondInt32) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
  const int32_t step = 2000000000, W = 5, H = 5;
  const size_t bytes = static_cast<size_t>(H - 1) * step + 3 * W;
  void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (map == MAP_FAILED) GTEST_SKIP() << "cannot reserve the address space";
  uint8_t* base = static_cast<uint8_t*>(map);
  std::mt19937 rng(31);
  for (int32_t r = 0; r < H; ++r)
    for (int32_t b = 0; b < 3 * W; ++b) base[static_cast<size_t>(r) * step + b] = rng() & 0x7F;
  const tzm_model::Image image = {base, W, H, step};
  for (int32_t method : {InterpNearest, InterpLinear, InterpCubic}) {
    for (ImageRect roi : {ImageRect{0, 0, W, H}, ImageRect{1, 1, 3, 3}}) {
      Destination dst(9, 7);
      ASSERT_EQ(tzmiResize_8u_C3R(base, ImageSize{W, H}, step, roi, dst.buffer.data(), dst.step,
                                  ImageSize{9, 7}, 1.7, 2.1, method),
                StatusOk);
      tzm_model::LinearRounding rounding;
      const bool modelled = ModelFor(GetParam(), method, &rounding);
      int32_t dw, dh;
      const std::vector<uint8_t> expected =
          tzm_model::Resize(image, roi, ImageSize{9, 7}, 1.7, 2.1, method, rounding, &dw, &dh);
      EXPECT_TRUE(dst.OnlyRegionWritten(dw, dh)) << method;
      if (modelled) {
        EXPECT_TRUE(dst.RegionEquals(expected, dw, dh)) << method;
      }
    }
  }
  munmap(map, bytes);
}
#endif

INSTANTIATE_TEST_SUITE_P(Classes, ResizeTest, ::testing::ValuesIn(tzm_test::AllClasses()),
                         tzm_test::ClassParamName());

// ---- Tables ----------------------------------------------------------------------

TEST(ResizeTables, AxisMappingStartAndIncrement) {
  struct Case {
    int32_t method, n;
    double factor, start, inc;
  } cases[] = {
      {InterpNearest, 10, 2.0, 0.0, 0.5},     {InterpNearest, 10, 0.5, 0.0, 2.0},
      {InterpNearest, 9, 1.0 / 3.0, 0.0, 3.0}, {InterpNearest, 7, 1.0, 0.0, 1.0},
      {InterpNearest, 4, 1.5, 0.5, 0.6},      {InterpLinear, 4, 1.5, 0.0, 0.6},
      {InterpCubic, 4, 2.0, 0.0, 3.0 / 7.0},  {InterpLinear, 3, 0.25, 0.0, 0.0},
      {InterpNearest, 3, 0.3, 0.5, 0.0},      {InterpCubic, 1, 5.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const tzm::ResizeAxisMapping m = tzm::ResizeMapAxis(c.method, c.n, c.factor);
    EXPECT_EQ(m.start, c.start) << c.method << " " << c.n << " " << c.factor;
    EXPECT_NEAR(m.increment, c.inc, 1e-15) << c.method << " " << c.n << " " << c.factor;
  }
  // The corner increment is (n - 1) x (1 / (P + (-1))), in that order.
  const double p = 7 * 1.1;
  EXPECT_EQ(tzm::ResizeMapAxis(InterpLinear, 7, 1.1).increment, 6.0 * (1.0 / (p + -1.0)));
}

TEST(ResizeTables, LinearEdgeRules) {
  const tzm::ResizeAxisMapping m = tzm::ResizeMapAxis(InterpLinear, 4, 1.5);
  tzm::ResizeOffset offsets[6];
  uint16_t pairs[12], rows[6];
  // The ROI's last column is the image's last column: the final entry moves
  // to column 2 with the pair (0, 0x4000).
  tzm::ResizeLinearAxis(m, 6, 0, 4, 3, offsets, pairs, true);
  const tzm::ResizeOffset atEnd[6] = {0, 0, 3, 3, 6, 6};
  const uint16_t pairsAtEnd[12] = {16384, 0,    6554, 9830, 13108, 3276,
                                   3277,  13107, 9831, 6553, 0,     16384};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(offsets[i], atEnd[i]) << i;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(pairs[i], pairsAtEnd[i]) << i;
  // One more image column: the final entry is column 3 with weight 0 on 4.
  tzm::ResizeLinearAxis(m, 6, 0, 5, 3, offsets, pairs, true);
  EXPECT_EQ(offsets[5], 9);
  EXPECT_EQ(pairs[10], 16384);
  EXPECT_EQ(pairs[11], 0);
  // Rows: one weight per entry, offsets in steps; a ROI that starts on the
  // last image row gives minus one step and the whole weight everywhere.
  tzm::ResizeLinearAxis(m, 6, 0, 4, 40, offsets, rows, false);
  EXPECT_EQ(offsets[5], 80);
  EXPECT_EQ(rows[5], 0x4000);
  EXPECT_EQ(rows[1], 9830);
  const tzm::ResizeAxisMapping single = tzm::ResizeMapAxis(InterpLinear, 1, 3.0);
  tzm::ResizeLinearAxis(single, 3, 6, 7, 40, offsets, rows, false);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(offsets[i], -40);
    EXPECT_EQ(rows[i], 0x4000);
  }
}

TEST(ResizeTables, CubicEdgeRules) {
  const tzm::ResizeAxisMapping m = tzm::ResizeMapAxis(InterpCubic, 4, 1.5);
  tzm::ResizeOffset offsets[6];
  float t[6];
  // Positions 0, 0.6, 1.2, 1.8, 2.4, 3.0 over a 4-row image starting at row 0:
  // every window is rows 0..3.
  tzm::ResizeCubicAxis(m, 6, 0, 4, 10, offsets, t);
  const float expected[6] = {-1.0f, -0.4f, 0.2f, 0.8f, 1.4f, 2.0f};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(offsets[i], 10) << i;
    EXPECT_NEAR(t[i], expected[i], 1e-6) << i;
  }
  EXPECT_EQ(t[0], -1.0f);
  EXPECT_EQ(t[5], 2.0f);
  // The same ROI starting at row 1 of a 6-row image: no first-row rule, the
  // last position is row 4 = H - 2 (window moved up, t in [1, 2)).
  tzm::ResizeCubicAxis(m, 6, 1, 6, 10, offsets, t);
  const tzm::ResizeOffset shifted[6] = {0, 0, 10, 10, 20, 20};
  const float shiftedT[6] = {0.0f, 0.6f, 0.2f, 0.8f, 0.4f, 1.0f};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(offsets[i], shifted[i]) << i;
    EXPECT_NEAR(t[i], shiftedT[i], 1e-6) << i;
  }
  // y = 0 and the image's last row: j = H - 3 - y with t = 2.
  const tzm::ResizeAxisMapping tall = tzm::ResizeMapAxis(InterpCubic, 8, 1.0);
  tzm::ResizeOffset o8[8];
  float t8[8];
  tzm::ResizeCubicAxis(tall, 8, 0, 8, 1, o8, t8);
  EXPECT_EQ(o8[7], 5);
  EXPECT_EQ(t8[7], 2.0f);
  EXPECT_EQ(o8[0], 1);
  EXPECT_EQ(t8[0], -1.0f);
  EXPECT_EQ(o8[6], 5);
  EXPECT_NEAR(t8[6], 1.0f, 1e-6);
}

// Mappings that run past the image (as positions beyond int32 would) are held
// on the last image index, and each method's edge rule applies there.
TEST(ResizeTables, PositionsPastTheImageAreHeldOnItsLastIndex) {
  const tzm::ResizeAxisMapping runaway[] = {{0.0, 1e9}, {1e20, 0.0}, {0.5, 3e9}};
  for (const tzm::ResizeAxisMapping& m : runaway) {
    tzm::ResizeOffset offsets[5];
    uint16_t weights[10];
    float t[5];
    tzm::ResizeNearestAxis(m, 5, 2, 10, 3, offsets);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(offsets[i], 7 * 3);
    tzm::ResizeLinearAxis(m, 5, 2, 10, 3, offsets, weights, true);
    for (int i = 1; i < 5; ++i) {
      EXPECT_EQ(offsets[i], 6 * 3);
      EXPECT_EQ(weights[2 * i], 0);
      EXPECT_EQ(weights[2 * i + 1], 0x4000);
    }
    tzm::ResizeCubicAxis(m, 5, 2, 10, 3, offsets, t);
    for (int i = 1; i < 5; ++i) {
      EXPECT_EQ(offsets[i], 5 * 3);
      EXPECT_EQ(t[i], 2.0f);
    }
  }
}

// ---- Generic passes and the models ---------------------------------------------

TEST(ResizeGenericPasses, LinearByteExamples) {
  const uint8_t src[6] = {100, 100, 100, 101, 101, 101};
  const tzm::ResizeOffset col[1] = {0};
  const uint16_t half[2] = {8192, 8192}, right[2] = {0, 16384};
  uint16_t mid[3], far[3];
  uint8_t out[3];
  tzm::generic::LinearHorizontalPass(src, 1, col, half, mid);
  for (uint16_t v : mid) EXPECT_EQ(v, 6432);  // 100.5 x 64
  tzm::generic::LinearVerticalPass(out, 3, 0, mid, mid);
  for (uint8_t v : out) EXPECT_EQ(v, 101);
  // The other classes truncate: the same samples give 100.
  EXPECT_EQ(tzm_model::LinearHorizontalTrunc(100, 101, 8192, 8192), 6432);
  EXPECT_EQ(tzm_model::LinearVerticalTrunc(6432, 6432, 0), 100);
  // (0, 16384) gives 64 times the right pixel; a lower weight of 16384 the
  // lower row alone, rounded half up (generic) or down (model of the others).
  tzm::generic::LinearHorizontalPass(src, 1, col, right, far);
  for (uint16_t v : far) EXPECT_EQ(v, 101 * 64);
  const uint16_t upper[3] = {0, 0, 0}, lower[3] = {6432, 6431, 6400};
  tzm::generic::LinearVerticalPass(out, 3, 16384, upper, lower);
  EXPECT_EQ(out[0], 101);
  EXPECT_EQ(out[1], 100);
  EXPECT_EQ(out[2], 100);
  EXPECT_EQ(tzm_model::LinearVerticalTrunc(0, 6432, 16384), 100);
}

TEST(ResizeGenericPasses, LinearPassesMatchTheRoundingModel) {
  std::mt19937 rng(17);
  for (int it = 0; it < 200; ++it) {
    const int32_t width = 1 + it % 13;
    std::vector<uint8_t> src(3 * width + 3);
    for (auto& b : src) b = static_cast<uint8_t>(rng());
    std::vector<tzm::ResizeOffset> col(width);
    std::vector<uint16_t> w(2 * width), out(3 * width), other(3 * width);
    for (int32_t x = 0; x < width; ++x) {
      col[x] = 3 * (rng() % width);
      w[2 * x + 1] = static_cast<uint16_t>(rng() % 16385);
      w[2 * x] = static_cast<uint16_t>(16384 - w[2 * x + 1]);
    }
    tzm::generic::LinearHorizontalPass(src.data(), width, col.data(), w.data(), out.data());
    for (int32_t x = 0; x < width; ++x)
      for (int32_t c = 0; c < 3; ++c)
        ASSERT_EQ(out[3 * x + c],
                  tzm_model::LinearHorizontalRound(src[col[x] + c], src[col[x] + 3 + c], w[2 * x],
                                                   w[2 * x + 1]));
    for (auto& v : other) v = static_cast<uint16_t>(rng() % (255 * 64 + 1));
    const int32_t yw = static_cast<int32_t>(rng() % 16385);
    std::vector<uint8_t> dst(3 * width);
    tzm::generic::LinearVerticalPass(dst.data(), 3 * width, yw, out.data(), other.data());
    for (int32_t k = 0; k < 3 * width; ++k)
      ASSERT_EQ(dst[k], tzm_model::LinearVerticalRound(out[k], other[k], yw));
  }
  // The extremes of the intermediate range.
  uint8_t b;
  const uint16_t top = 255 * 64;
  tzm::generic::LinearVerticalPass(&b, 1, 8192, &top, &top);
  EXPECT_EQ(b, 255);
}

TEST(ResizeGenericPasses, CubicByteExamples) {
  struct Case {
    uint8_t taps[4];
    float t;
    float intermediate;  // exact, or 0 when only the byte is checked
    uint8_t byte;
  } cases[] = {
      {{0, 100, 102, 0}, 0.5f, 113.625f, 113},
      {{0, 255, 255, 0}, 0.5f, 286.875f, 255},
      {{255, 0, 0, 255}, 0.5f, -31.875f, 0},
      {{12, 34, 56, 78}, 0.0f, 34.0f, 34},
      {{12, 34, 56, 78}, 1.0f, 56.0f, 56},
      {{12, 34, 56, 78}, -1.0f, 12.0f, 12},
  };
  for (const Case& c : cases) {
    uint8_t row[12];
    for (int p = 0; p < 4; ++p) memset(row + 3 * p, c.taps[p], 3);
    const tzm::ResizeOffset col[1] = {3};
    float mid[3];
    tzm::generic::CubicHorizontalPass(row, 1, col, &c.t, mid);
    for (float v : mid) EXPECT_EQ(v, c.intermediate) << int(c.taps[1]) << " t " << c.t;
    uint8_t out[3];
    tzm::generic::CubicVerticalPass(out, 3, 0.0f, mid, mid, mid, mid);
    for (uint8_t v : out) EXPECT_EQ(v, c.byte) << int(c.taps[1]) << " t " << c.t;
  }
  // At the last column (t = 2) the taps 255, 0, 255, 10 give an intermediate
  // just below 10, from the float third: the byte is 9.
  uint8_t row[12];
  const uint8_t taps[4] = {255, 0, 255, 10};
  for (int p = 0; p < 4; ++p) memset(row + 3 * p, taps[p], 3);
  const tzm::ResizeOffset col[1] = {3};
  const float two = 2.0f;
  float mid[3];
  tzm::generic::CubicHorizontalPass(row, 1, col, &two, mid);
  EXPECT_LT(mid[0], 10.0f);
  EXPECT_GT(mid[0], 9.9999f);
  uint8_t out[3];
  tzm::generic::CubicVerticalPass(out, 3, 0.0f, mid, mid, mid, mid);
  EXPECT_EQ(out[0], 9);
  // The vertical taps -1 and 1 are reproduced exactly (before truncation).
  const float r0[1] = {17.0f}, r1[1] = {40.5f}, r2[1] = {99.0f}, r3[1] = {3.0f};
  tzm::generic::CubicVerticalPass(out, 1, -1.0f, r0, r1, r2, r3);
  EXPECT_EQ(out[0], 17);
  tzm::generic::CubicVerticalPass(out, 1, 1.0f, r0, r1, r2, r3);
  EXPECT_EQ(out[0], 99);
}

TEST(ResizeGenericPasses, CubicPassesMatchTheDoubleModel) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> tDist(-1.0f, 2.0f);
  for (int it = 0; it < 300; ++it) {
    const int32_t width = 1 + it % 9;
    std::vector<uint8_t> src(3 * width + 9);
    for (auto& b : src) b = static_cast<uint8_t>(rng());
    std::vector<tzm::ResizeOffset> col(width);
    std::vector<float> xt(width), out(3 * width);
    for (int32_t x = 0; x < width; ++x) {
      col[x] = 3 + 3 * (rng() % width);
      xt[x] = it % 5 == 0 ? 2.0f : tDist(rng);
    }
    tzm::generic::CubicHorizontalPass(src.data(), width, col.data(), xt.data(), out.data());
    for (int32_t x = 0; x < width; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        const uint8_t* p = &src[col[x] + c];
        ASSERT_EQ(out[3 * x + c],
                  tzm_model::CubicHorizontalDouble(p[-3], p[0], p[3], p[6], xt[x]));
      }
    std::vector<float> rows[4];
    for (auto& r : rows) {
      r.resize(3 * width);
      for (auto& v : r) v = std::uniform_real_distribution<float>(-60.0f, 320.0f)(rng);
    }
    const float t = tDist(rng);
    std::vector<uint8_t> dst(3 * width);
    tzm::generic::CubicVerticalPass(dst.data(), 3 * width, t, rows[0].data(), rows[1].data(),
                                    rows[2].data(), rows[3].data());
    for (int32_t k = 0; k < 3 * width; ++k)
      ASSERT_EQ(dst[k], tzm_model::CubicVerticalDouble(rows[0][k], rows[1][k], rows[2][k],
                                                       rows[3][k], t));
  }
}

// The byte examples through the whole resize of the generic class.
TEST(ResizeGeneric, CubicExamplesThroughTheExport) {
  TZM_BIND_OR_SKIP(bound, tzm::CpuClassGeneric);
  // Every row 255, 0, 255, 10; factor 1 puts every position on a source
  // pixel, the last column with t = 2.
  Source edge(4, 4, 12);
  const uint8_t taps[4] = {255, 0, 255, 10};
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 4; ++c)
      for (int32_t ch = 0; ch < 3; ++ch) edge.at(r, c, ch) = taps[c];
  Destination d(4, 4);
  ASSERT_EQ(Call(edge, ImageRect{0, 0, 4, 4}, d, 1.0, 1.0, InterpCubic), StatusOk);
  for (int32_t r = 0; r < 4; ++r) {
    EXPECT_EQ(d.at(r, 0, 0), 255);
    EXPECT_EQ(d.at(r, 1, 1), 0);
    EXPECT_EQ(d.at(r, 2, 2), 255);
    EXPECT_EQ(d.at(r, 3, 0), 9);
  }
  // Columns 0, 100, 102, 0 and factor 1.75: position 1.5 has t = 0.5 on the
  // window 0..3, which gives 113.625, written as 113.
  Source mid(4, 4, 13);
  const uint8_t row[4] = {0, 100, 102, 0};
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 4; ++c)
      for (int32_t ch = 0; ch < 3; ++ch) mid.at(r, c, ch) = row[c];
  Destination m(7, 4);
  ASSERT_EQ(Call(mid, ImageRect{0, 0, 4, 4}, m, 1.75, 1.0, InterpCubic), StatusOk);
  for (int32_t r = 0; r < 4; ++r) EXPECT_EQ(m.at(r, 3, 1), 113);
  EXPECT_TRUE(m.OnlyRegionWritten(7, 4));
}

TEST(ResizeGeneric, LinearExampleThroughTheExport) {
  TZM_BIND_OR_SKIP(bound, tzm::CpuClassGeneric);
  // Columns 100, 101, 101 in two equal rows.
  Source src(3, 2, 9);
  const uint8_t cols[3] = {100, 101, 101};
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t c = 0; c < 3; ++c)
      for (int32_t ch = 0; ch < 3; ++ch) src.at(r, c, ch) = cols[c];
  Destination d(3, 2);
  // xFactor 1.5 over 2 columns of a 3-wide image: P = 3, increment 0.5,
  // position 0.5 blends columns 0 and 1 at half weights: 100.5 -> 101.
  ASSERT_EQ(Call(src, ImageRect{0, 0, 2, 2}, d, 1.5, 1.0, InterpLinear), StatusOk);
  EXPECT_EQ(d.at(0, 1, 0), 101);
  EXPECT_EQ(d.at(1, 1, 2), 101);
  EXPECT_EQ(d.at(0, 0, 0), 100);
}

// ---- Scratch blocks and the no-memory path ---------------------------------------

TEST(ResizeScratch, AlignmentSizesAndNullCases) {
  for (int32_t size : {1, 2, 4}) {
    for (int32_t count = 1; count < 80; ++count) {
      void* p = tzm::ScratchAlloc(count, size);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
      memset(p, 0x5A, static_cast<size_t>(count) * size);  // the whole block is usable
      tzm::ScratchFree(p);
    }
  }
  EXPECT_EQ(tzm::ScratchAlloc(0, 4), nullptr);
  EXPECT_EQ(tzm::ScratchAlloc(-5, 2), nullptr);
  EXPECT_EQ(tzm::ScratchAlloc(INT32_MIN, 1), nullptr);
  if (sizeof(void*) == 4) {
    // A byte size beyond the address space is refused, not wrapped.
    EXPECT_EQ(tzm::ScratchAlloc(INT32_MAX, 4), nullptr);
    EXPECT_EQ(tzm::ScratchAlloc(0x40000000, 2), nullptr);
  }
  tzm::ScratchFree(nullptr);
}

// An allocator that fails its n-th request and counts the blocks it lends.
int g_failAt = -1;
int g_requests = 0;
int g_live = 0;
void* FailingAlloc(int32_t count, int32_t size) {
  if (g_requests++ == g_failAt) return nullptr;
  void* p = tzm::ScratchAlloc(count, size);
  if (p != nullptr) ++g_live;
  return p;
}
void CountingFree(void* p) {
  if (p != nullptr) --g_live;
  tzm::ScratchFree(p);
}

TEST(ResizeScratch, EveryFailingBlockReleasesAllObtainedAndWritesNothing) {
  const tzm::ResizeScratch scratch = {FailingAlloc, CountingFree};
  const tzm::ResizeClassRows& rows = tzm::ResizeRowsOf(tzm::CpuClassGeneric);
  std::mt19937 rng(29);
  Source src(6, 6, 19);
  src.Randomize(rng);
  struct Case {
    int32_t method, blocks;
  } cases[] = {{InterpNearest, 2}, {InterpLinear, 6}, {InterpCubic, 8}};
  for (const Case& c : cases) {
    for (int fail = 0; fail <= c.blocks; ++fail) {
      g_failAt = fail;
      g_requests = 0;
      g_live = 0;
      Destination dst(9, 8);
      const Status s = tzm::ResizeCoreWith(scratch, rows, src.bytes.data(), ImageSize{6, 6}, 19,
                                           ImageRect{0, 0, 6, 6}, dst.buffer.data(), dst.step,
                                           ImageSize{9, 8}, 1.5, 1.4, c.method);
      EXPECT_EQ(g_live, 0) << c.method << " fail " << fail;
      if (fail < c.blocks) {
        EXPECT_EQ(s, StatusNoMemory) << c.method << " fail " << fail;
        EXPECT_EQ(g_requests, fail + 1);
        EXPECT_TRUE(dst.Untouched());
      } else {
        EXPECT_EQ(s, StatusOk) << c.method;
        EXPECT_EQ(g_requests, c.blocks);
        EXPECT_TRUE(dst.OnlyRegionWritten(9, 8));
      }
    }
  }
  g_failAt = -1;
}

}  // namespace
