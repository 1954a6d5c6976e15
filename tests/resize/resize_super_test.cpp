// Super-sampling resize: validation, the derived values handed to the rows,
// worked examples, footprints reaching past the ROI, and every class against
// a scalar model of its own arithmetic.
#include <gtest/gtest.h>

#include <ostream>
#include <math.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "resize/resize.h"
#include "resize_models.h"
#include "test_support.h"
#include "tzm/tzm.h"

namespace {

using tzm::CpuClass;
using tzm_test::GuardedBuffer;

constexpr int kRandomCalls = tzm_test::kSanitized ? 1000 : 2500;

// The super-sampling rows the class's entry runs now (its bound schedule).
tzm::ResizeSuperRowsFn RowsOf(CpuClass cls) { return tzm::ResizeRowsOf(cls).super; }

// A source image in a buffer of exactly (H - 1) x step + 3 W bytes, so that
// the sanitizer build catches a read past its last pixel.
struct Image {
  int32_t width, height, step;
  std::vector<uint8_t> bytes;
  Image(int32_t w, int32_t h, int32_t padding)
      : width(w),
        height(h),
        step(3 * w + padding),
        bytes(static_cast<size_t>(h - 1) * (3 * w + padding) + 3 * static_cast<size_t>(w)) {}
  uint8_t* Pixel(int32_t x, int32_t y) {
    return bytes.data() + static_cast<size_t>(y) * step + 3 * static_cast<size_t>(x);
  }
  void Randomize(std::mt19937& rng) {
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  }
};

// A destination of dw x dh pixels with padded rows and guard bytes around it.
struct Destination {
  int32_t width, height, step;
  GuardedBuffer buffer;
  Destination(int32_t w, int32_t h, int32_t padding)
      : width(w),
        height(h),
        step(3 * w + padding),
        buffer(static_cast<size_t>(h - 1) * (3 * w + padding) + 3 * static_cast<size_t>(w)) {}
  uint8_t* data() { return buffer.data(); }
  uint8_t At(int32_t x, int32_t y, int32_t ch) {
    return buffer.data()[static_cast<size_t>(y) * step + 3 * static_cast<size_t>(x) + ch];
  }
};

struct Call {
  ImageRect roi;
  ImageSize dstSize;
  double xFactor, yFactor;
};

Status RunSuper(tzm::ResizeSuperRowsFn rows, Image& img, const Call& c, Destination& dst) {
  return tzm::ResizeSuper(rows, img.bytes.data(), ImageSize{img.width, img.height}, img.step,
                          c.roi, dst.data(), dst.step, c.dstSize, c.xFactor, c.yFactor);
}

// ---- the scalar model (resize_models.h), on this file's images and calls

using Derived = tzm_model::SuperDerived;

tzm_model::SuperCall ModelCall(const Call& c) {
  return {c.roi, c.dstSize, c.xFactor, c.yFactor};
}

Derived Derive(const Image& img, const Call& c) {
  return tzm_model::SuperDerive(img.width, img.height, ModelCall(c));
}

// The destination a class should produce; floatSums as in SuperResize.
std::vector<uint8_t> Model(const Image& img, const Call& c, bool floatSums, Derived* out) {
  const tzm_model::Image src = {img.bytes.data(), img.width, img.height, img.step};
  return tzm_model::SuperResize(src, ModelCall(c), floatSums, out);
}

bool UsesFloatSums(CpuClass cls) { return cls == tzm::CpuClassSse || cls == tzm::CpuClassSse2; }

// Compares the written part of dst with the model's bytes and checks that
// nothing else was written (row padding and the rest of the destination
// keep their pattern, guards intact).
void ExpectDestination(Destination& dst, const std::vector<uint8_t>& expected, int32_t dstW,
                       int32_t dstH, uint8_t pattern, const char* what) {
  ASSERT_TRUE(dst.buffer.GuardsIntact()) << what;
  for (int32_t y = 0; y < dst.height; ++y) {
    for (int32_t x = 0; x < dst.step; ++x) {
      if (y == dst.height - 1 && x >= 3 * dst.width) break;
      const uint8_t got = dst.data()[static_cast<size_t>(y) * dst.step + x];
      if (y < dstH && x < 3 * dstW) {
        const uint8_t want = expected[(static_cast<size_t>(y) * dstW) * 3 + x];
        ASSERT_EQ(got, want) << what << " pixel (" << x / 3 << ", " << y << ") channel " << x % 3;
      } else {
        ASSERT_EQ(got, pattern) << what << " wrote outside dw' x dh' at byte " << x << " of row "
                                << y;
      }
    }
  }
}

// ---- validation

struct StatusCase {
  const char* name;
  bool srcNull, dstNull;
  ImageSize srcSize;
  int32_t srcStep, dstStep;
  ImageRect roi;
  ImageSize dstSize;
  double xFactor, yFactor;
  Status expected;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

const double kNan = std::numeric_limits<double>::quiet_NaN();

const StatusCase kStatusCases[] = {
    {"src_null", true, false, {8, 8}, 24, 24, {0, 0, 8, 8}, {4, 4}, 0.5, 0.5, StatusNullPointer},
    {"dst_null", false, true, {8, 8}, 24, 24, {0, 0, 8, 8}, {4, 4}, 0.5, 0.5, StatusNullPointer},
    {"null_before_size", true, false, {0, 8}, 24, 24, {0, 0, 8, 8}, {4, 4}, 0.5, 0.5,
     StatusNullPointer},
    {"width_zero", false, false, {0, 8}, 24, 24, {0, 0, 8, 8}, {4, 4}, 0.5, 0.5, StatusBadSize},
    {"height_negative", false, false, {8, -1}, 24, 24, {0, 0, 8, 8}, {4, 4}, 0.5, 0.5,
     StatusBadSize},
    {"size_before_step", false, false, {0, 8}, 0, 24, {0, 0, 8, 8}, {4, 4}, 0.5, 0.5,
     StatusBadSize},
    {"src_step_zero", false, false, {8, 8}, 0, 24, {0, 0, 8, 8}, {4, 4}, 0.5, 0.5, StatusBadStep},
    {"dst_step_negative", false, false, {8, 8}, 24, -3, {0, 0, 8, 8}, {4, 4}, 0.5, 0.5,
     StatusBadStep},
    {"step_before_roi", false, false, {8, 8}, 0, 24, {-1, 0, 8, 8}, {4, 4}, 0.5, 0.5,
     StatusBadStep},
    {"roi_x_negative", false, false, {8, 8}, 24, 24, {-1, 0, 8, 8}, {4, 4}, 0.5, 0.5,
     StatusBadSize},
    {"roi_y_negative", false, false, {8, 8}, 24, 24, {0, -1, 8, 8}, {4, 4}, 0.5, 0.5,
     StatusBadSize},
    {"roi_width_zero", false, false, {8, 8}, 24, 24, {0, 0, 0, 8}, {4, 4}, 0.5, 0.5,
     StatusBadSize},
    {"roi_height_zero", false, false, {8, 8}, 24, 24, {0, 0, 8, 0}, {4, 4}, 0.5, 0.5,
     StatusBadSize},
    {"dst_width_zero", false, false, {8, 8}, 24, 24, {0, 0, 8, 8}, {0, 4}, 0.5, 0.5,
     StatusBadSize},
    {"dst_height_negative", false, false, {8, 8}, 24, 24, {0, 0, 8, 8}, {4, -2}, 0.5, 0.5,
     StatusBadSize},
    {"size_before_outside", false, false, {8, 8}, 24, 24, {8, 0, 8, 8}, {0, 4}, 0.5, 0.5,
     StatusBadSize},
    {"x_at_width", false, false, {8, 8}, 24, 24, {8, 0, 8, 8}, {4, 4}, 0.5, 0.5,
     StatusRoiOutsideSource},
    {"y_at_height", false, false, {8, 8}, 24, 24, {0, 8, 8, 8}, {4, 4}, 0.5, 0.5,
     StatusRoiOutsideSource},
    {"outside_before_factor", false, false, {8, 8}, 24, 24, {0, 8, 8, 8}, {4, 4}, 0.0, 0.5,
     StatusRoiOutsideSource},
    {"x_factor_zero", false, false, {8, 8}, 24, 24, {0, 0, 8, 8}, {4, 4}, 0.0, 0.5,
     StatusBadFactor},
    {"x_factor_negative", false, false, {8, 8}, 24, 24, {0, 0, 8, 8}, {4, 4}, -0.5, 0.5,
     StatusBadFactor},
    {"y_factor_nan", false, false, {8, 8}, 24, 24, {0, 0, 8, 8}, {4, 4}, 0.5, kNan,
     StatusBadFactor},
    // One destination pixel may cover at most 2^24 source columns or rows.
    {"x_footprint_too_wide", false, false, {8, 8}, 24, 24, {0, 0, 8, 8}, {4, 4},
     0.99999 / 16777216.0, 0.5, StatusBadFactor},
    {"y_footprint_too_tall", false, false, {8, 8}, 24, 24, {0, 0, 8, 8}, {4, 4}, 0.5,
     1e-300, StatusBadFactor},
    {"widest_footprint", false, false, {8, 8}, 24, 24, {0, 0, 8, 8}, {4, 4},
     1.0 / 16777216.0, 0.5, StatusOk},
};

class SuperStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(SuperStatusTest, ReturnsTheStatusAndWritesNothingOnFailure) {
  const StatusCase& c = GetParam();
  std::vector<uint8_t> src(8 * 24, 7);
  for (CpuClass cls : tzm_test::AllClasses()) {
    if (!tzm_test::ClassRunsHere(cls)) continue;
    GuardedBuffer dst(4 * 24, 64, 0x5A);
    const Status s = tzm::ResizeSuper(RowsOf(cls), c.srcNull ? nullptr : src.data(), c.srcSize,
                                      c.srcStep, c.roi, c.dstNull ? nullptr : dst.data(),
                                      c.dstStep, c.dstSize, c.xFactor, c.yFactor);
    EXPECT_EQ(s, c.expected) << tzm_test::ClassName(cls);
    EXPECT_TRUE(dst.GuardsIntact());
    if (s != StatusOk) {
      for (size_t i = 0; i < dst.size(); ++i) ASSERT_EQ(dst.data()[i], 0x5A) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SuperStatusTest, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what ResizeSuper hands to the rows

struct Recorded {
  int calls = 0;
  tzm::SuperRowsArgs args;
  Status result = StatusOk;
};
Recorded g_recorded;

Status RecordingRows(const tzm::SuperRowsArgs& args) {
  ++g_recorded.calls;
  g_recorded.args = args;
  return g_recorded.result;
}

struct DerivedCase {
  const char* name;
  ImageSize srcSize;
  ImageRect roi;
  ImageSize dstSize;
  double xFactor, yFactor;
  int32_t accColumns, srcRows, dstWidth, dstHeight, mode;
};
void PrintTo(const DerivedCase& c, std::ostream* os) { *os << c.name; }

const DerivedCase kDerivedCases[] = {
    // Sx = Sy = 2: whole columns and rows; B = trunc(2 x 6) + 1 = 13, cut to w' = 10.
    {"half", {10, 10}, {0, 0, 10, 10}, {5, 5}, 0.5, 0.5, 10, 10, 5, 5, 0},
    // B = trunc(2 x 11) + 1 = 23 when the ROI is wide enough.
    {"half_wide_roi", {100, 4}, {0, 0, 100, 4}, {10, 2}, 0.5, 0.5, 23, 4, 10, 2, 0},
    // The double nearest 1/3 has the reciprocal 3.0 exactly: whole rows.
    {"third_rows", {30, 30}, {0, 0, 30, 30}, {30, 30}, 0.4, 1.0 / 3.0, 30, 30, 12, 10, 2},
    {"third_columns", {30, 30}, {0, 0, 30, 30}, {30, 30}, 1.0 / 3.0, 0.4, 30, 30, 10, 12, 1},
    {"both_fractional", {40, 40}, {0, 0, 40, 40}, {40, 40}, 0.3, 0.7, 40, 40, 12, 28, 3},
    // Cropped ROI (w' = 6, h' = 5) and a destination asked larger than it.
    {"cropped", {10, 8}, {4, 3, 20, 20}, {50, 50}, 0.5, 0.25, 6, 5, 3, 1, 0},
};

class SuperDerivedTest : public ::testing::TestWithParam<DerivedCase> {};

TEST_P(SuperDerivedTest, HandsTheDerivedValuesToTheRows) {
  const DerivedCase& c = GetParam();
  std::vector<uint8_t> src(static_cast<size_t>(3) * c.srcSize.width * c.srcSize.height);
  std::vector<uint8_t> dst(16);
  g_recorded = Recorded();
  const int32_t srcStep = 3 * c.srcSize.width;
  ASSERT_EQ(tzm::ResizeSuper(&RecordingRows, src.data(), c.srcSize, srcStep, c.roi, dst.data(), 7,
                             c.dstSize, c.xFactor, c.yFactor),
            StatusOk);
  ASSERT_EQ(g_recorded.calls, 1);
  const tzm::SuperRowsArgs& r = g_recorded.args;
  EXPECT_EQ(r.srcRoiOrigin, src.data() + c.roi.y * srcStep + 3 * c.roi.x);
  EXPECT_EQ(r.dst, dst.data());
  EXPECT_EQ(r.srcStep, srcStep);
  EXPECT_EQ(r.dstStep, 7);
  EXPECT_EQ(r.accColumns, c.accColumns);
  EXPECT_EQ(r.srcRows, c.srcRows);
  EXPECT_EQ(r.dstWidth, c.dstWidth);
  EXPECT_EQ(r.dstHeight, c.dstHeight);
  EXPECT_EQ(r.sx, 1.0 / c.xFactor);
  EXPECT_EQ(r.sy, 1.0 / c.yFactor);
  EXPECT_EQ(r.area, c.xFactor * c.yFactor);
  EXPECT_EQ(r.mode, c.mode);
}

INSTANTIATE_TEST_SUITE_P(Cases, SuperDerivedTest, ::testing::ValuesIn(kDerivedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SuperNoMemoryTest, RowsWithoutAnAccumulationRowGiveNoMemory) {
  std::vector<uint8_t> src(3 * 8 * 8);
  std::vector<uint8_t> dst(3 * 4 * 4, 0x33);
  g_recorded = Recorded();
  g_recorded.result = StatusNoMemory;
  EXPECT_EQ(tzm::ResizeSuper(&RecordingRows, src.data(), {8, 8}, 24, {0, 0, 8, 8}, dst.data(), 12,
                             {4, 4}, 0.5, 0.5),
            StatusNoMemory);
  // A row too wide for any accumulation row: each class reports it and
  // writes nothing.
  for (CpuClass cls : tzm_test::AllClasses()) {
    if (!tzm_test::ClassRunsHere(cls)) continue;
    const tzm::SuperRowsArgs args = {
        src.data(), 24, dst.data(), 12, 0x7FFFFFF0, 8, 4, 4, 2.0, 2.0, 0.25, tzm::SuperModeWhole};
    EXPECT_EQ(RowsOf(cls)(args), StatusNoMemory) << tzm_test::ClassName(cls);
    for (uint8_t b : dst) ASSERT_EQ(b, 0x33);
  }
}

// ---- worked examples, every class

class SuperClassTest : public ::testing::TestWithParam<CpuClass> {
 protected:
  void SetUp() override {
    if (!tzm_test::ClassRunsHere(GetParam())) GTEST_SKIP() << "processor lacks the class";
  }
  tzm::ResizeSuperRowsFn rows() const { return RowsOf(GetParam()); }
};

TEST_P(SuperClassTest, HalfAveragesTwoByTwoBlocks) {
  // Pixel 0: samples 1, 2, 2, 2 -> trunc(7 x 0.25 + 0.5) = 2; pixel 1:
  // 1, 1, 1, 2 -> trunc(5 x 0.25 + 0.5) = 1.
  Image img(4, 2, 1);
  const uint8_t top[4] = {1, 2, 1, 1};
  const uint8_t bottom[4] = {2, 2, 1, 2};
  for (int32_t x = 0; x < 4; ++x) {
    for (int32_t ch = 0; ch < 3; ++ch) {
      img.Pixel(x, 0)[ch] = top[x];
      img.Pixel(x, 1)[ch] = bottom[x];
    }
  }
  Destination dst(2, 1, 0);
  ASSERT_EQ(RunSuper(rows(), img, {{0, 0, 4, 2}, {2, 1}, 0.5, 0.5}, dst), StatusOk);
  for (int32_t ch = 0; ch < 3; ++ch) {
    EXPECT_EQ(dst.At(0, 0, ch), 2);
    EXPECT_EQ(dst.At(1, 0, ch), 1);
  }
}

TEST_P(SuperClassTest, FractionalColumnsTakeTheirEdgeWeights) {
  // xFactor 0.4, Sx = 2.5: pixel 0 = columns 0, 1 and half of 2; pixel 1 =
  // half of 2, columns 3 and 4; pixel 2 = column 5 (weight 1.0), 6 and half
  // of 7. Two equal rows, yFactor 0.5.
  Image img(8, 2, 0);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      img.Pixel(x, y)[0] = static_cast<uint8_t>(10 * (x + 1));  // 10, 20, ..., 80
      img.Pixel(x, y)[1] = x == 2 ? 200 : 0;                     // only column 2
      img.Pixel(x, y)[2] = x == 5 ? 250 : 0;                     // only column 5
    }
  }
  Destination dst(3, 1, 0);
  ASSERT_EQ(RunSuper(rows(), img, {{0, 0, 8, 2}, {3, 1}, 0.4, 0.5}, dst), StatusOk);
  EXPECT_EQ(dst.At(0, 0, 0), 18);   // (10 + 20 + 15) / 2.5
  EXPECT_EQ(dst.At(1, 0, 0), 42);   // (15 + 40 + 50) / 2.5
  EXPECT_EQ(dst.At(2, 0, 0), 68);   // (60 + 70 + 40) / 2.5
  EXPECT_EQ(dst.At(0, 0, 1), 40);   // 100 / 2.5
  EXPECT_EQ(dst.At(1, 0, 1), 40);
  EXPECT_EQ(dst.At(2, 0, 1), 0);
  EXPECT_EQ(dst.At(0, 0, 2), 0);
  EXPECT_EQ(dst.At(1, 0, 2), 0);
  EXPECT_EQ(dst.At(2, 0, 2), 100);  // 250 / 2.5
}

TEST_P(SuperClassTest, ThirdAveragesThreeWholeRows) {
  // yFactor = the double nearest 1/3: Sy is 3.0 and each destination row is
  // the mean of three whole source rows.
  Image img(2, 9, 2);
  const uint8_t values[9] = {0, 30, 60, 90, 90, 90, 200, 201, 205};
  for (int32_t y = 0; y < 9; ++y) {
    for (int32_t x = 0; x < 2; ++x) {
      for (int32_t ch = 0; ch < 3; ++ch) img.Pixel(x, y)[ch] = values[y];
    }
  }
  for (double xFactor : {0.5, 0.6}) {  // mode 0 and mode 2
    Destination dst(1, 3, 1);
    ASSERT_EQ(RunSuper(rows(), img, {{0, 0, 2, 9}, {1, 3}, xFactor, 1.0 / 3.0}, dst), StatusOk);
    EXPECT_EQ(dst.At(0, 0, 0), 30) << xFactor;
    EXPECT_EQ(dst.At(0, 1, 1), 90) << xFactor;
    EXPECT_EQ(dst.At(0, 2, 2), 202) << xFactor;
  }
}

TEST_P(SuperClassTest, SliverBelowThresholdIsSkippedAndTheUnitCountedWhole) {
  // 1 / factor just below 3: destination row 0 takes rows 0 and 1 whole and
  // row 2 with a weight just below 1; row 1 skips the sliver left of row 2
  // and counts rows 2 and 3 whole (then row 4 almost whole). The same along
  // the columns for pixel 1.
  const double factor = 1.0 / (3.0 - 5e-8);
  Image img(6, 6, 0);
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      img.Pixel(x, y)[0] = static_cast<uint8_t>(30 * y);  // varies down
      img.Pixel(x, y)[1] = static_cast<uint8_t>(30 * x);  // varies across
      img.Pixel(x, y)[2] = 99;
    }
  }
  Destination dst(2, 2, 0);
  ASSERT_EQ(RunSuper(rows(), img, {{0, 0, 6, 6}, {2, 2}, factor, factor}, dst), StatusOk);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(dst.At(0, i, 0), i == 0 ? 30 : 90) << "row " << i;  // rows 2, 3, 4, not 3, 4, 5
    EXPECT_EQ(dst.At(i, 0, 1), i == 0 ? 30 : 90) << "pixel " << i;
    EXPECT_EQ(dst.At(i, i, 2), 99);
  }
}

TEST_P(SuperClassTest, WritesOnlyTheScaledDestination) {
  // w' x 0.5 = 3, h' x 0.25 = 2: a 10 x 9 destination gets 3 x 2 pixels.
  std::mt19937 rng(11);
  Image img(6, 8, 3);
  img.Randomize(rng);
  Destination dst(10, 9, 5);
  const Call call{{0, 0, 6, 8}, {10, 9}, 0.5, 0.25};
  ASSERT_EQ(RunSuper(rows(), img, call, dst), StatusOk);
  Derived d;
  const auto expected = Model(img, call, UsesFloatSums(GetParam()), &d);
  ASSERT_EQ(d.dstW, 3);
  ASSERT_EQ(d.dstH, 2);
  ExpectDestination(dst, expected, d.dstW, d.dstH, 0xA5, "larger destination");
}

// A footprint that reaches past the ROI (ROI narrower or shorter than one
// footprint, or the 1e-7 tolerance of the destination size) reads only ROI
// pixels and counts the last ROI row and column again: a ROI of one value
// inside an image of another gives that value, never a darker or wrapped one.
TEST_P(SuperClassTest, FootprintsPastTheRoiCountTheLastRowAndColumnAgain) {
  struct Case {
    int32_t w, h;
    double xFactor, yFactor;
  };
  const Case cases[] = {
      {3, 2, 0.1, 0.2},                           // footprint 10 x 5 over a 3 x 2 ROI
      {1, 1, 0.05, 0.05},                         // a single pixel
      {5, 7, 0.3, 1.0 / 3.0},                     // fractional columns, whole rows
      {7, 3, 1.0 / 3.0, 0.3},                     // whole columns, fractional rows
      {30, 30, 1.0 / (10.0 + 2e-7), 1.0 / (10.0 + 2e-7)},  // 3 x 3 pixels, within 1e-7
      {4, 4, 1.0 / 16777216.0, 1.0 / 16777216.0},      // the widest footprint, mode 0
      {4, 4, 1.0 / 16000000.5, 1.0 / 16000000.5},      // the same with fractions
  };
  for (const Case& c : cases) {
    for (uint8_t value : {uint8_t{0}, uint8_t{1}, uint8_t{128}, uint8_t{255}}) {
      // The ROI sits at (2, 1) of an image whose other pixels are different,
      // with its right and bottom edges inside the image.
      Image img(c.w + 4, c.h + 3, 2);
      for (auto& b : img.bytes) b = static_cast<uint8_t>(255 - value);
      for (int32_t y = 0; y < c.h; ++y) {
        for (int32_t x = 0; x < 3 * c.w; ++x) img.Pixel(2, 1 + y)[x] = value;
      }
      Destination dst(4, 4, 1);
      const Call call{{2, 1, c.w, c.h}, {4, 4}, c.xFactor, c.yFactor};
      ASSERT_EQ(RunSuper(rows(), img, call, dst), StatusOk);
      Derived d;
      const auto expected = Model(img, call, UsesFloatSums(GetParam()), &d);
      for (uint8_t b : expected) ASSERT_EQ(b, value) << "model, ROI " << c.w << " x " << c.h;
      ExpectDestination(dst, expected, d.dstW, d.dstH, 0xA5, "past the ROI");
    }
  }
}

// Single-precision running sums over 2^18 whole columns drift above the
// exact sum: a white ROI stays white (255), not wrapped to 0.
TEST_P(SuperClassTest, VeryWideFootprintsOfWhiteStayWhite) {
  const int32_t width = 262144;  // 2^18: the factor and its reciprocal are exact
  Image img(width, 3, 0);
  for (auto& b : img.bytes) b = 255;
  Destination dst(1, 1, 0);
  const Call call{{0, 0, width, 3}, {1, 1}, 1.0 / width, 0.4};  // mode 1
  ASSERT_EQ(RunSuper(rows(), img, call, dst), StatusOk);
  Derived d;
  const auto expected = Model(img, call, UsesFloatSums(GetParam()), &d);
  ASSERT_EQ(d.mode, 1);
  ExpectDestination(dst, expected, 1, 1, 0xA5, "wide white");
  for (int32_t ch = 0; ch < 3; ++ch) EXPECT_EQ(dst.At(0, 0, ch), 255);
}

// ---- every class against the model of its arithmetic

double RandomFactor(std::mt19937& rng) {
  std::uniform_real_distribution<double> uniform(0.05, 0.99);
  const int32_t n = 2 + static_cast<int32_t>(rng() % 19);  // 2..20
  const double nudges[] = {1e-12, 1e-9, 3e-8, 5e-8, 9e-8, 1.1e-7, 2e-7};
  const double nudge = nudges[rng() % 7] * ((rng() & 1) ? 1.0 : -1.0);
  switch (rng() % 5) {
    case 0:
      return 1.0 / n;  // whole reciprocal
    case 1:
      return 1.0 / (n + nudge);  // reciprocal near a whole number
    case 2:
      return (1.0 / n) * (1.0 + nudge);
    case 3:
      return 1.0 / (n + 0.5 * static_cast<double>(rng() % 2));  // x.5 footprints
    default:
      return uniform(rng);
  }
}

TEST_P(SuperClassTest, MatchesTheModelOfItsArithmetic) {
  std::mt19937 rng(20240 + static_cast<uint32_t>(GetParam()));
  const bool floatSums = UsesFloatSums(GetParam());
  int32_t modesSeen[4] = {0, 0, 0, 0};
  for (int32_t iteration = 0; iteration < kRandomCalls; ++iteration) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 70);
    const int32_t h = 1 + static_cast<int32_t>(rng() % 70);
    Image img(w, h, static_cast<int32_t>(rng() % 6));
    img.Randomize(rng);
    Call call;
    call.roi.x = static_cast<int32_t>(rng() % w);
    call.roi.y = static_cast<int32_t>(rng() % h);
    call.roi.width = 1 + static_cast<int32_t>(rng() % 70);  // may reach past the image
    call.roi.height = 1 + static_cast<int32_t>(rng() % 70);
    call.xFactor = RandomFactor(rng);
    call.yFactor = RandomFactor(rng);
    call.dstSize = {1 + static_cast<int32_t>(rng() % 60), 1 + static_cast<int32_t>(rng() % 60)};
    Destination dst(call.dstSize.width, call.dstSize.height, static_cast<int32_t>(rng() % 5));
    ASSERT_EQ(RunSuper(rows(), img, call, dst), StatusOk);
    Derived d;
    const auto expected = Model(img, call, floatSums, &d);
    ++modesSeen[d.mode];
    ExpectDestination(dst, expected, d.dstW, d.dstH, 0xA5, "random call");
    if (HasFatalFailure()) {
      ADD_FAILURE() << "iteration " << iteration << ": image " << w << " x " << h << ", ROI ("
                    << call.roi.x << ", " << call.roi.y << ", " << call.roi.width << ", "
                    << call.roi.height << "), factors " << call.xFactor << ", " << call.yFactor;
      return;
    }
  }
  for (int32_t mode = 0; mode < 4; ++mode) EXPECT_GT(modesSeen[mode], 0) << "mode " << mode;
}

// Whole-number footprints (halving above all, which a class may produce
// without the accumulation row) and footprints with quarter fractions, with
// ROIs anywhere in the image, of every parity, reaching past its edges or
// not, and destinations of every width around the vector steps: the model
// of each class's arithmetic.
TEST_P(SuperClassTest, WholeAndQuarterFootprintsAnywhereMatchTheModel) {
  std::mt19937 rng(31337 + static_cast<uint32_t>(GetParam()));
  const double factors[] = {0.5, 0.5, 0.5, 0.25, 1.0 / 3.0};
  for (int32_t iteration = 0; iteration < kRandomCalls / 2; ++iteration) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 60);
    const int32_t h = 1 + static_cast<int32_t>(rng() % 12);
    Image img(w, h, static_cast<int32_t>(rng() % 4));
    img.Randomize(rng);
    Call call;
    call.roi.x = static_cast<int32_t>(rng() % w);
    call.roi.y = static_cast<int32_t>(rng() % h);
    call.roi.width = 1 + static_cast<int32_t>(rng() % 60);
    call.roi.height = 1 + static_cast<int32_t>(rng() % 12);
    // Whole footprints, or footprints of a quarter, a half or three quarters
    // more: edge weights of 1.0, 0.5 and 0.25 (powers of two) beside 0.75.
    const bool quarters = (iteration & 1) != 0;
    call.xFactor = quarters ? 1.0 / (1 + rng() % 3 + 0.25 * (1 + rng() % 3)) : factors[rng() % 5];
    call.yFactor = quarters ? 1.0 / (1 + rng() % 3 + 0.25 * (1 + rng() % 3)) : factors[rng() % 5];
    call.dstSize = {1 + static_cast<int32_t>(rng() % 32), 1 + static_cast<int32_t>(rng() % 8)};
    Destination dst(call.dstSize.width, call.dstSize.height, static_cast<int32_t>(rng() % 5));
    ASSERT_EQ(RunSuper(rows(), img, call, dst), StatusOk);
    Derived d;
    const auto expected = Model(img, call, UsesFloatSums(GetParam()), &d);
    ExpectDestination(dst, expected, d.dstW, d.dstH, 0xA5, "whole and quarter footprints");
    if (HasFatalFailure()) {
      ADD_FAILURE() << "iteration " << iteration << ": image " << w << " x " << h << ", ROI ("
                    << call.roi.x << ", " << call.roi.y << ", " << call.roi.width << ", "
                    << call.roi.height << "), factors " << call.xFactor << ", " << call.yFactor;
      return;
    }
  }
}

// Factor 2/3 across (footprints of 1.5 columns, which a class may form
// several pixels at a time with fixed weights and an integer form of the
// output conversion), mostly 2/3 down as well, otherwise 1/2 or 2/5:
// destinations of every width around the vector steps and wide ones, ROIs
// anywhere, reaching past the image or not, of one or two rows (footprints
// past the ROI's last row) or more, random, bright and saturated pictures
// (sums at 0 and at the top of their range), against the model of each class's
// arithmetic.
TEST_P(SuperClassTest, TwoThirdsAcrossMatchTheModel) {
  std::mt19937 rng(4242 + static_cast<uint32_t>(GetParam()));
  const double yFactors[] = {2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 0.5, 0.4};
  for (int32_t iteration = 0; iteration < kRandomCalls / 5; ++iteration) {
    const int32_t dw = iteration < 40 ? 1 + iteration : 1 + static_cast<int32_t>(rng() % 200);
    const int32_t dh = 1 + static_cast<int32_t>(rng() % 6);
    const int32_t w = (3 * dw + 1) / 2 + 3 + static_cast<int32_t>(rng() % 4);
    const int32_t h = iteration % 4 == 3 ? 1 + static_cast<int32_t>(rng() % 2)
                                         : (3 * dh + 1) / 2 + 3 + static_cast<int32_t>(rng() % 4);
    Image img(w, h, static_cast<int32_t>(rng() % 4));
    switch (rng() % 5) {
      case 0:
        for (auto& b : img.bytes) b = 255;
        break;
      case 1:  // columns of 0 and 255
        for (size_t i = 0; i < img.bytes.size(); ++i) img.bytes[i] = ((i / 3) % 2 != 0) ? 255 : 0;
        break;
      case 2:  // bright: the largest sums, where a conversion is least exact
        for (auto& b : img.bytes) b = static_cast<uint8_t>(192 + rng() % 64);
        break;
      default:
        img.Randomize(rng);
        break;
    }
    Call call;
    call.roi.x = static_cast<int32_t>(rng() % 3);
    call.roi.y = static_cast<int32_t>(rng() % static_cast<uint32_t>(h < 3 ? h : 3));
    call.roi.width = w - static_cast<int32_t>(rng() % 3);
    call.roi.height = h - call.roi.y + 1 - static_cast<int32_t>(rng() % 3);
    if (call.roi.height < 1) call.roi.height = 1;
    call.xFactor = 2.0 / 3.0;
    call.yFactor = yFactors[rng() % 6];
    call.dstSize = {dw, dh};
    Destination dst(dw, dh, static_cast<int32_t>(rng() % 5));
    ASSERT_EQ(RunSuper(rows(), img, call, dst), StatusOk);
    Derived d;
    const auto expected = Model(img, call, UsesFloatSums(GetParam()), &d);
    ASSERT_GE(d.mode, 2);
    ExpectDestination(dst, expected, d.dstW, d.dstH, 0xA5, "factor 2/3 across");
    if (HasFatalFailure()) {
      ADD_FAILURE() << "iteration " << iteration << ": image " << w << " x " << h << ", ROI ("
                    << call.roi.x << ", " << call.roi.y << ", " << call.roi.width << ", "
                    << call.roi.height << "), destination " << dw << " x " << dh
                    << ", yFactor " << call.yFactor;
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, SuperClassTest, ::testing::ValuesIn(tzm_test::AllClasses()),
                         tzm_test::ClassParamName());

#if TZM_ARCH_X86  // the classes against each other
// ---- classes against each other

// Mode 0 is integer throughout: every class gives the same bytes, including
// the last one to three columns of B. MMX equals generic in every mode, SSE2
// equals SSE in every mode, and SSE is within one of generic.
TEST(SuperClassesAgreeTest, AsTheirArithmeticRequires) {
  for (CpuClass cls : tzm_test::AllClasses()) {
    if (!tzm_test::ClassRunsHere(cls)) GTEST_SKIP() << "processor lacks a class";
  }
  std::mt19937 rng(777);
  const double wholeFactors[] = {0.5, 0.25, 1.0 / 3.0, 0.2, 1.0 / 7.0};
  for (int32_t iteration = 0; iteration < kRandomCalls / 4; ++iteration) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 70);
    const int32_t h = 1 + static_cast<int32_t>(rng() % 40);
    Image img(w, h, static_cast<int32_t>(rng() % 4));
    img.Randomize(rng);
    const bool whole = (iteration & 1) == 0;
    const Call call{{0, 0, w, h},
                    {64, 64},
                    whole ? wholeFactors[rng() % 5] : RandomFactor(rng),
                    whole ? wholeFactors[rng() % 5] : RandomFactor(rng)};
    std::vector<std::vector<uint8_t>> out;
    for (CpuClass cls : tzm_test::AllClasses()) {
      Destination dst(64, 64, 0);
      ASSERT_EQ(RunSuper(RowsOf(cls), img, call, dst), StatusOk);
      out.emplace_back(dst.data(), dst.data() + dst.buffer.size());
    }
    EXPECT_EQ(out[tzm::CpuClassMmx], out[tzm::CpuClassGeneric]) << iteration;
    EXPECT_EQ(out[tzm::CpuClassSse2], out[tzm::CpuClassSse]) << iteration;
    Derived d = Derive(img, call);
    if (d.mode == 0) EXPECT_EQ(out[tzm::CpuClassSse], out[tzm::CpuClassGeneric]) << iteration;
    // Otherwise the single-precision running sums move a byte by one at most.
    for (size_t i = 0; i < out[0].size(); ++i) {
      const int diff = out[tzm::CpuClassSse][i] - out[tzm::CpuClassGeneric][i];
      ASSERT_LE(diff * diff, 1) << iteration << " byte " << i;
    }
  }
}
#endif  // TZM_ARCH_X86

// ---- through the export, with each class bound

class SuperExportTest : public ::testing::TestWithParam<CpuClass> {};

TEST_P(SuperExportTest, ReductionsInBothDirectionsAreSuperSampled) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  std::mt19937 rng(5);
  Image img(23, 17, 2);
  img.Randomize(rng);
  const Call calls[] = {
      {{1, 2, 30, 30}, {40, 40}, 0.5, 0.25},        // mode 0, ROI cropped
      {{0, 0, 23, 17}, {9, 9}, 0.4, 1.0 / 3.0},     // mode 2
      {{3, 0, 20, 17}, {40, 40}, 0.3, 0.45},        // mode 3
      {{0, 0, 23, 17}, {1, 1}, 0.01, 0.02},         // footprint past the ROI
  };
  for (const Call& call : calls) {
    Destination dst(call.dstSize.width, call.dstSize.height, 3);
    ASSERT_EQ(tzmiResize_8u_C3R(img.bytes.data(), ImageSize{img.width, img.height}, img.step,
                                call.roi, dst.data(), dst.step, call.dstSize, call.xFactor,
                                call.yFactor, InterpSuper),
              StatusOk);
    Derived d;
    const auto expected = Model(img, call, UsesFloatSums(GetParam()), &d);
    ExpectDestination(dst, expected, d.dstW, d.dstH, 0xA5, "export");
  }
}

TEST_P(SuperExportTest, AFactorOfOneOrMoreRefusesSuperSampling) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  Image img(8, 8, 0);
  struct Case {
    double xFactor, yFactor;
    Status expected;
  };
  const Case cases[] = {
      {0.5, 1.0, StatusBadInterpolation}, {1.0, 0.5, StatusBadInterpolation},
      {2.0, 0.5, StatusBadInterpolation}, {1.0, 1.0, StatusBadInterpolation},
      {0.5, kNan, StatusBadFactor},       // NaN is not below 1: the core's factor check
      {0.0, 0.5, StatusBadFactor},        // below 1: super-sampling's own check
  };
  for (const Case& c : cases) {
    Destination dst(8, 8, 0);
    EXPECT_EQ(tzmiResize_8u_C3R(img.bytes.data(), ImageSize{8, 8}, img.step,
                                ImageRect{0, 0, 8, 8}, dst.data(), dst.step, ImageSize{8, 8},
                                c.xFactor, c.yFactor, InterpSuper),
              c.expected)
        << c.xFactor << ", " << c.yFactor;
    ExpectDestination(dst, {}, 0, 0, 0xA5, "refused");
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, SuperExportTest, ::testing::ValuesIn(tzm_test::AllClasses()),
                         tzm_test::ClassParamName());

}  // namespace
