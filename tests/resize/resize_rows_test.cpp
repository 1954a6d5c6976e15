// Linear and cubic rows of the vector classes, each compared with a scalar
// model of its own arithmetic: truncating Q14 linear (MMX, SSE2), the
// double-precision cubic (MMX, as the generic class) and the single-precision
// cubic with its vector/remainder split (SSE, SSE2). The row-function tests
// build their tables here from the models' axis entries (resize_models.h);
// the whole-resize tests use the tables of ResizeCore.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "dispatch/implementations.h"
#include "resize/cubic_constants.h"
#include "resize/resize.h"
#include "resize_models.h"
#include "test_support.h"

namespace {

using tzm::ResizeOffset;

using tzm_test::kSanitized;
using tzm_test::ScaledLength;

// A 32-byte aligned block from the library's scratch allocator, as the
// resize hands its tables and row buffers to the row functions.
template <class T>
class Scratch {
 public:
  explicit Scratch(int32_t count)
      : p_(static_cast<T*>(tzm::ScratchAlloc(count, static_cast<int32_t>(sizeof(T))))) {}
  ~Scratch() { tzm::ScratchFree(p_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  T* get() const { return p_; }
  T& operator[](intptr_t i) const { return p_[i]; }

 private:
  T* p_;
};

#define SKIP_UNLESS_CPU(cls) \
  if (!tzm_test::ClassRunsHere(cls)) GTEST_SKIP() << tzm_test::ClassName(cls) << " not available"

// ---------------------------------------------------------------------------
// Geometry and tables, from the rules of the resize driver.

struct Image {
  int32_t width, height, step;
  std::vector<uint8_t> bytes;  // exactly sized: the last row has no padding
  Image(int32_t w, int32_t h, int32_t pad, std::mt19937& rng)
      : width(w),
        height(h),
        step(3 * w + pad),
        bytes(static_cast<size_t>(h - 1) * (3 * w + pad) + 3 * static_cast<size_t>(w)) {
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  }
};

// One axis of a linear or cubic resize, from the models' axis rules: the
// source index of the first tap and the weight of each destination index.
using Axis = std::vector<tzm_model::AxisEntry>;

Axis BuildAxis(bool cubic, int32_t imageLength, int32_t roiStart, int32_t n, double factor,
               int32_t count) {
  return tzm_model::AxisEntries(cubic ? InterpCubic : InterpLinear, n, factor, count, roiStart,
                                imageLength);
}

struct Call {
  int32_t x, y, w, h;  // ROI
  double xFactor, yFactor;
  int32_t dw, dh;  // requested destination
};

// The tables of one call, in aligned scratch blocks like the resize's.
struct Tables {
  int32_t dstWidth, dstHeight;
  const uint8_t* origin;
  Axis rows, cols;
  Scratch<ResizeOffset> rowOffsets, colOffsets;
  Scratch<uint16_t> yLinear, xLinear;
  Scratch<float> yCubic, xCubic;

  Tables(bool cubic, const Image& img, const Call& c, int32_t dw, int32_t dh)
      : dstWidth(dw),
        dstHeight(dh),
        origin(img.bytes.data() + static_cast<intptr_t>(c.y) * img.step + 3 * c.x),
        rows(BuildAxis(cubic, img.height, c.y, std::min(c.h, img.height - c.y), c.yFactor, dh)),
        cols(BuildAxis(cubic, img.width, c.x, std::min(c.w, img.width - c.x), c.xFactor, dw)),
        rowOffsets(dh),
        colOffsets(dw),
        yLinear(cubic ? 0 : dh),
        xLinear(cubic ? 0 : 2 * dw),
        yCubic(cubic ? dh : 0),
        xCubic(cubic ? dw : 0) {
    for (int32_t i = 0; i < dh; ++i) {
      rowOffsets[i] = static_cast<ResizeOffset>(rows[i].index) * img.step;
      if (cubic) {
        yCubic[i] = rows[i].t;
      } else {
        yLinear[i] = static_cast<uint16_t>(rows[i].q14);
      }
    }
    for (int32_t k = 0; k < dw; ++k) {
      colOffsets[k] = 3 * static_cast<ResizeOffset>(cols[k].index);
      if (cubic) {
        xCubic[k] = cols[k].t;
      } else {
        xLinear[2 * k] = static_cast<uint16_t>(tzm_test::kModelQ14One - cols[k].q14);
        xLinear[2 * k + 1] = static_cast<uint16_t>(cols[k].q14);
      }
    }
  }
};

Tables MakeTables(bool cubic, const Image& img, const Call& c) {
  const int32_t w = std::min(c.w, img.width - c.x);
  const int32_t h = std::min(c.h, img.height - c.y);
  return Tables(cubic, img, c, ScaledLength(w, c.xFactor, c.dw), ScaledLength(h, c.yFactor, c.dh));
}

// ---------------------------------------------------------------------------
// Scalar models.

using tzm_model::LinearRounding;

// Linear arithmetic on the tables: rounded (generic class) or truncating
// (the vector classes).
std::vector<uint8_t> LinearModel(const Tables& t, int32_t srcStep, LinearRounding rounding) {
  const int32_t n = 3 * t.dstWidth;
  auto horizontal = [&](ResizeOffset rowOffset) {
    std::vector<int32_t> out(n);
    const uint8_t* s = t.origin + rowOffset;
    for (int32_t x = 0; x < t.dstWidth; ++x) {
      const ResizeOffset o = t.colOffsets[x];
      for (int32_t c = 0; c < 3; ++c) {
        out[3 * x + c] = tzm_model::LinearHorizontal(rounding, s[o + c], s[o + 3 + c],
                                                     t.xLinear[2 * x], t.xLinear[2 * x + 1]);
      }
    }
    return out;
  };
  std::vector<uint8_t> dst(static_cast<size_t>(n) * t.dstHeight);
  for (int32_t i = 0; i < t.dstHeight; ++i) {
    const ResizeOffset v = t.rowOffsets[i];
    const int32_t w = t.yLinear[i];
    // An upper row above the image only occurs with weight 0 on it.
    const std::vector<int32_t> upper = v < 0 ? std::vector<int32_t>(n, 0) : horizontal(v);
    const std::vector<int32_t> lower = horizontal(v + srcStep);
    for (int32_t k = 0; k < n; ++k) {
      dst[static_cast<size_t>(i) * n + k] =
          static_cast<uint8_t>(tzm_model::LinearVertical(rounding, upper[k], lower[k], w));
    }
  }
  return dst;
}

std::vector<uint8_t> LinearTruncModel(const Tables& t, int32_t srcStep) {
  return LinearModel(t, srcStep, LinearRounding::kTrunc);
}

// The single-precision arithmetic of the SSE and SSE2 classes, per sample.
using tzm_model::CubicHorizontalSingle;
using tzm_model::CubicVerticalSingle;

std::vector<uint8_t> CubicModel(bool single, const Tables& t, int32_t srcStep) {
  const int32_t n = 3 * t.dstWidth;
  const int32_t hm = t.dstWidth - t.dstWidth % 4;
  const int32_t vm = n - n % 4;
  std::map<ResizeOffset, std::vector<float>> cache;
  auto horizontal = [&](ResizeOffset rowOffset) -> const std::vector<float>& {
    auto it = cache.find(rowOffset);
    if (it != cache.end()) return it->second;
    std::vector<float> out(n);
    const uint8_t* s = t.origin + rowOffset;
    for (int32_t x = 0; x < t.dstWidth; ++x) {
      const ResizeOffset o = t.colOffsets[x];
      const float tx = t.xCubic[x];
      for (int32_t c = 0; c < 3; ++c) {
        const uint8_t* p = s + o + c;
        out[3 * x + c] = single ? CubicHorizontalSingle(x < hm, tx, p[-3], p[0], p[3], p[6])
                                : tzm_model::CubicHorizontalDouble(p[-3], p[0], p[3], p[6], tx);
      }
    }
    return cache.emplace(rowOffset, std::move(out)).first->second;
  };
  std::vector<uint8_t> dst(static_cast<size_t>(n) * t.dstHeight);
  for (int32_t i = 0; i < t.dstHeight; ++i) {
    const ResizeOffset v = t.rowOffsets[i];
    const std::vector<float>& r0 = horizontal(v - srcStep);
    const std::vector<float>& r1 = horizontal(v);
    const std::vector<float>& r2 = horizontal(v + srcStep);
    const std::vector<float>& r3 = horizontal(v + 2 * srcStep);
    const float ty = t.yCubic[i];
    for (int32_t k = 0; k < n; ++k) {
      dst[static_cast<size_t>(i) * n + k] =
          single ? CubicVerticalSingle(k < vm, ty, r0[k], r1[k], r2[k], r3[k])
                 : tzm_model::CubicVerticalDouble(r0[k], r1[k], r2[k], r3[k], ty);
    }
  }
  return dst;
}

// ---------------------------------------------------------------------------
// Running the row functions into a guarded, padded destination.

constexpr uint8_t kPattern = 0x5A;

struct Destination {
  int32_t step;
  tzm_test::GuardedBuffer buffer;
  Destination(int32_t dw, int32_t dh, int32_t pad)
      : step(3 * dw + pad), buffer(static_cast<size_t>(step) * dh, 64, kPattern) {
    memset(buffer.data(), kPattern, buffer.size());
  }
  // Compares the written part with the model and checks that nothing else
  // changed. Returns a description of the first difference, or "".
  std::string Check(const std::vector<uint8_t>& expected, int32_t dw, int32_t dh) const {
    if (!buffer.GuardsIntact()) return "guard bytes overwritten";
    for (int32_t i = 0; i < dh; ++i) {
      const uint8_t* row = buffer.data() + static_cast<size_t>(i) * step;
      for (int32_t k = 0; k < step; ++k) {
        const bool inside = k < 3 * dw;
        const int want = inside ? expected[static_cast<size_t>(i) * 3 * dw + k] : kPattern;
        if (row[k] != want) {
          return "row " + std::to_string(i) + " byte " + std::to_string(k) + ": got " +
                 std::to_string(row[k]) + ", want " + std::to_string(want) +
                 (inside ? "" : " (outside the destination)");
        }
      }
    }
    return "";
  }
};

using LinearRowsFn = tzm::ResizeLinearRowsFn;
using CubicRowsFn = tzm::ResizeCubicRowsFn;

void RunLinear(LinearRowsFn fn, const Image& img, const Tables& t, Destination& d) {
  Scratch<uint16_t> bufA(3 * t.dstWidth + 12), bufB(3 * t.dstWidth + 12);
  fn({t.origin, img.step, d.buffer.data(), d.step, t.dstWidth, t.dstHeight, t.rowOffsets.get(),
      t.colOffsets.get(), t.yLinear.get(), t.xLinear.get(), bufA.get(), bufB.get()});
}

void RunCubic(CubicRowsFn fn, const Image& img, const Tables& t, Destination& d) {
  const int32_t n = 3 * t.dstWidth + 12;
  Scratch<float> a(n), b(n), c(n), e(n);
  fn({t.origin, img.step, d.buffer.data(), d.step, t.dstWidth, t.dstHeight, t.rowOffsets.get(),
      t.colOffsets.get(), t.yCubic.get(), t.xCubic.get(), a.get(), b.get(), c.get(), e.get()});
}

// Random calls: image sizes 1..70 (at least the method's tap count), a few
// large ones, ROIs partly outside the image, padded strides, factors from a
// list of whole numbers, reciprocals and values near them, and random ones.
struct RandomCall {
  int32_t width, height, pad, dstPad;
  Call call;
};

double RandomFactor(std::mt19937& rng) {
  static const double kFactors[] = {0.05, 0.1,        0.125, 0.2,        0.25,        1.0 / 3,
                                    0.5,  0.5 + 1e-9, 0.75,  1.0,        1.0 - 1e-12, 1.0 + 1e-9,
                                    1.25, 1.5,        2.0,   2.0 - 1e-9, 3.0,         1.0 / 7,
                                    4.0,  5.5,        8.0};
  const size_t count = sizeof(kFactors) / sizeof(kFactors[0]);
  const size_t pick = rng() % (count + 4);
  if (pick < count) return kFactors[pick];
  return std::uniform_real_distribution<double>(0.05, 8.0)(rng);
}

RandomCall MakeRandomCall(std::mt19937& rng, int32_t minSize, bool large) {
  auto uniform = [&](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
  };
  RandomCall r;
  r.width = large ? uniform(200, 400) : uniform(minSize, 70);
  r.height = large ? uniform(100, 200) : uniform(minSize, 70);
  r.pad = uniform(0, 9);
  r.dstPad = uniform(0, 7);
  Call& c = r.call;
  c.x = uniform(0, r.width - 1);
  c.y = uniform(0, r.height - 1);
  if (rng() % 3 == 0) c.x = c.y = 0;
  c.w = uniform(1, r.width + 5);  // may reach past the image: cropped
  c.h = uniform(1, r.height + 5);
  c.xFactor = RandomFactor(rng);
  c.yFactor = RandomFactor(rng);
  if (large) {
    c.xFactor = std::min(c.xFactor, 2.0);
    c.yFactor = std::min(c.yFactor, 2.0);
  }
  c.dw = rng() % 4 == 0 ? uniform(1, 40) : 100000;
  c.dh = rng() % 4 == 0 ? uniform(1, 40) : (large ? 300 : 120);
  return r;
}

std::string Describe(const RandomCall& r) {
  const Call& c = r.call;
  return "image " + std::to_string(r.width) + "x" + std::to_string(r.height) + " pad " +
         std::to_string(r.pad) + " roi (" + std::to_string(c.x) + "," + std::to_string(c.y) + "," +
         std::to_string(c.w) + "," + std::to_string(c.h) + ") factors " +
         std::to_string(c.xFactor) + " " + std::to_string(c.yFactor) + " dst " +
         std::to_string(c.dw) + "x" + std::to_string(c.dh);
}

int32_t RandomCallCount() { return kSanitized ? 600 : 2000; }

// A class's rows, as its entry runs them now (the bound schedule).
struct RowsClass {
  tzm::CpuClass cls;
  bool cubicSingle;  // single-precision cubic; otherwise the double one
  LinearRowsFn linear() const { return tzm::ResizeRowsOf(cls).linear; }
  CubicRowsFn cubic() const { return tzm::ResizeRowsOf(cls).cubic; }
};

#if TZM_ARCH_X86  // the row functions of the vector classes against their models
// The rows each vector class runs, from the library's class table; the MMX
// class runs the double-precision cubic of the generic class.
const RowsClass kVectorClasses[] = {
    {tzm::CpuClassMmx, false},
    {tzm::CpuClassSse, true},
    {tzm::CpuClassSse2, true},
};

void PrintTo(const RowsClass& rc, std::ostream* os) { *os << tzm_test::ClassName(rc.cls); }

class VectorRowsTest : public ::testing::TestWithParam<RowsClass> {};

std::string RowsClassName(const ::testing::TestParamInfo<RowsClass>& info) {
  return tzm_test::ClassName(info.param.cls);
}

TEST_P(VectorRowsTest, LinearMatchesTruncatingModel) {
  const RowsClass& rc = GetParam();
  SKIP_UNLESS_CPU(rc.cls);
  std::mt19937 rng(1234 + rc.cls);
  const int32_t count = RandomCallCount();
  for (int32_t n = 0; n < count; ++n) {
    const RandomCall r = MakeRandomCall(rng, 2, n % 50 == 49);
    Image img(r.width, r.height, r.pad, rng);
    const Tables t = MakeTables(false, img, r.call);
    Destination d(t.dstWidth, t.dstHeight, r.dstPad);
    RunLinear(rc.linear(), img, t, d);
    const std::string diff = d.Check(LinearTruncModel(t, img.step), t.dstWidth, t.dstHeight);
    ASSERT_EQ(diff, "") << Describe(r);
  }
}

// Destinations of more than 2048 pixels (the SSE2 class spreads the weights
// of its first 2048 columns once per call, the rest as it goes), with rows
// reduced (both rows of a pair filtered together) and enlarged.
TEST_P(VectorRowsTest, LinearWideDestinationsMatchTheModel) {
  const RowsClass& rc = GetParam();
  SKIP_UNLESS_CPU(rc.cls);
  std::mt19937 rng(99 + rc.cls);
  const Call kCalls[] = {{0, 0, 1100, 6, 2.0, 0.5, 100000, 100},
                         {3, 1, 1100, 6, 1.9, 1.7, 100000, 100},
                         {0, 0, 1100, 6, 3.0, 0.4, 100000, 100}};
  for (const Call& c : kCalls) {
    Image img(1100, 6, 5, rng);
    const Tables t = MakeTables(false, img, c);
    ASSERT_GT(t.dstWidth, 2048);
    Destination d(t.dstWidth, t.dstHeight, 3);
    RunLinear(rc.linear(), img, t, d);
    ASSERT_EQ(d.Check(LinearTruncModel(t, img.step), t.dstWidth, t.dstHeight), "")
        << "dst " << t.dstWidth << "x" << t.dstHeight;
  }
}

TEST_P(VectorRowsTest, CubicMatchesItsModel) {
  const RowsClass& rc = GetParam();
  SKIP_UNLESS_CPU(rc.cls);
  std::mt19937 rng(4321 + rc.cls);
  const int32_t count = RandomCallCount();
  for (int32_t n = 0; n < count; ++n) {
    const RandomCall r = MakeRandomCall(rng, 4, n % 50 == 49);
    Image img(r.width, r.height, r.pad, rng);
    const Tables t = MakeTables(true, img, r.call);
    Destination d(t.dstWidth, t.dstHeight, r.dstPad);
    RunCubic(rc.cubic(), img, t, d);
    const std::string diff =
        d.Check(CubicModel(rc.cubicSingle, t, img.step), t.dstWidth, t.dstHeight);
    ASSERT_EQ(diff, "") << Describe(r);
  }
}

// Whole images of width 1..17 (the narrowest ones the method allows) with
// exactly sized source buffers, read up to the last row and column: the
// sanitizer build reports any read past them. Every destination width from
// 1 upward exercises each split of the vector steps and the remainders.
TEST_P(VectorRowsTest, NarrowImagesStayInsideTheirBuffers) {
  const RowsClass& rc = GetParam();
  SKIP_UNLESS_CPU(rc.cls);
  std::mt19937 rng(99 + rc.cls);
  const double kFactors[] = {0.5, 1.0, 1.5, 2.0, 3.0};
  for (int32_t width = 1; width <= 17; ++width) {
    for (double factor : kFactors) {
      for (int method = 0; method < 2; ++method) {
        const bool cubic = method == 1;
        const int32_t minSize = cubic ? 4 : 2;
        if (width < minSize) continue;
        Image img(width, minSize + 1, 0, rng);
        const Call c{0, 0, width, img.height, factor, factor, 1000, 1000};
        const Tables t = MakeTables(cubic, img, c);
        // Enlarging, the last destination column and row reach the last
        // image column and row.
        if (factor >= 1.0) {
          ASSERT_EQ(3 * t.cols.back().index + (cubic ? 8 : 5), 3 * width - 1);
          ASSERT_EQ(t.rows.back().index + (cubic ? 2 : 1), img.height - 1);
        }
        Destination d(t.dstWidth, t.dstHeight, 0);
        if (cubic) {
          RunCubic(rc.cubic(), img, t, d);
        } else {
          RunLinear(rc.linear(), img, t, d);
        }
        const std::vector<uint8_t> want =
            cubic ? CubicModel(rc.cubicSingle, t, img.step) : LinearTruncModel(t, img.step);
        ASSERT_EQ(d.Check(want, t.dstWidth, t.dstHeight), "")
            << "width " << width << " factor " << factor << (cubic ? " cubic" : " linear");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, VectorRowsTest, ::testing::ValuesIn(kVectorClasses),
                         RowsClassName);
#endif  // TZM_ARCH_X86

// ---------------------------------------------------------------------------
// Whole resizes through each class's implementation of the export (the
// function the export jumps to when the class is bound), with the tables
// ResizeCore builds: every class against its model, and the classes against
// each other.

using ResizeImpl = tzm::ResizeFn;
const ResizeImpl kResizeImpls[4] = {&tzm::generic::Resize, TZM_VECTOR_FN(tzm::mmx::Resize),
                                    TZM_VECTOR_FN(tzm::sse::Resize),
                                    TZM_VECTOR_FN(tzm::sse2::Resize)};

TEST(ResizeClasses, LinearAndCubicMatchTheirModels) {
  // The classes this processor runs; the others are left out of every check.
  // The generic class always runs: the others are compared with it.
  bool runs[4];
  for (int cls = 0; cls < 4; ++cls) {
    runs[cls] = kResizeImpls[cls] != nullptr &&
                (cls == 0 || tzm_test::ClassRunsHere(static_cast<tzm::CpuClass>(cls)));
  }
  std::mt19937 rng(777);
  const int32_t count = kSanitized || tzm_test::kEmulated ? 300 : 1000;
  for (int32_t n = 0; n < count; ++n) {
    const bool cubic = n % 2 == 1;
    RandomCall r = MakeRandomCall(rng, 1, n % 40 >= 38);
    Image img(r.width, r.height, r.pad, rng);
    // The method ResizeCore runs after its downgrade for small images.
    int32_t method = cubic ? 4 : 2;
    if (img.width < 2 || img.height < 2) {
      method = 1;
    } else if (method == 4 && (img.width < 4 || img.height < 4)) {
      method = 2;
    }
    const Call& c = r.call;
    const int32_t w = std::min(c.w, img.width - c.x), h = std::min(c.h, img.height - c.y);
    const int32_t dw = ScaledLength(w, c.xFactor, c.dw), dh = ScaledLength(h, c.yFactor, c.dh);
    std::vector<std::vector<uint8_t>> out(4);
    for (int cls = 0; cls < 4; ++cls) {
      if (!runs[cls]) continue;
      // The destination the caller asked for, not just the part written.
      const int32_t askedWidth = std::min(c.dw, dw + 3);
      const int32_t askedHeight = std::min(c.dh, dh + 2);
      Destination d(askedWidth, askedHeight, r.dstPad);
      const Status st = kResizeImpls[cls](img.bytes.data(), ImageSize{img.width, img.height},
                                          img.step, ImageRect{c.x, c.y, c.w, c.h}, d.buffer.data(),
                                          d.step, ImageSize{askedWidth, askedHeight}, c.xFactor,
                                          c.yFactor, cubic ? 4 : 2);
      ASSERT_EQ(st, StatusOk) << Describe(r);
      // Copy the written part out; the rest of every row, the rows below and
      // the guards keep their pattern.
      std::vector<uint8_t> written(static_cast<size_t>(3) * dw * dh);
      std::vector<uint8_t> expectedLayout(static_cast<size_t>(d.step) * askedHeight, kPattern);
      for (int32_t i = 0; i < dh; ++i) {
        memcpy(written.data() + static_cast<size_t>(i) * 3 * dw,
               d.buffer.data() + static_cast<size_t>(i) * d.step, 3 * static_cast<size_t>(dw));
        memcpy(expectedLayout.data() + static_cast<size_t>(i) * d.step,
               written.data() + static_cast<size_t>(i) * 3 * dw, 3 * static_cast<size_t>(dw));
      }
      ASSERT_TRUE(d.buffer.GuardsIntact()) << Describe(r);
      ASSERT_EQ(memcmp(expectedLayout.data(), d.buffer.data(), expectedLayout.size()), 0)
          << "bytes outside the scaled destination written, class " << cls << ", " << Describe(r);
      out[cls] = std::move(written);
    }
    if (method == 1) {
      for (int cls = 1; cls < 4; ++cls)
        if (runs[cls]) ASSERT_EQ(out[cls], out[0]) << Describe(r);
      continue;
    }
    const Tables t = MakeTables(method == 4, img, c);
    ASSERT_EQ(t.dstWidth, dw);
    ASSERT_EQ(t.dstHeight, dh);
    if (method == 2) {
      const std::vector<uint8_t> want = LinearTruncModel(t, img.step);
      for (int cls = 1; cls < 4; ++cls) {
        if (runs[cls]) ASSERT_EQ(out[cls], want) << "linear, class " << cls << ", " << Describe(r);
      }
      // The generic class rounds where the others truncate: equal or one
      // higher, never lower.
      for (size_t k = 0; k < want.size(); ++k) {
        ASSERT_TRUE(out[0][k] == want[k] || out[0][k] == want[k] + 1)
            << "generic " << int(out[0][k]) << " vs " << int(want[k]) << ", " << Describe(r);
      }
    } else {
      const std::vector<uint8_t> wantDouble = CubicModel(false, t, img.step);
      const std::vector<uint8_t> wantSingle = CubicModel(true, t, img.step);
      ASSERT_EQ(out[0], wantDouble) << "cubic, generic, " << Describe(r);
      if (runs[1]) ASSERT_EQ(out[1], wantDouble) << "cubic, mmx, " << Describe(r);
      if (runs[2]) ASSERT_EQ(out[2], wantSingle) << "cubic, sse, " << Describe(r);
      if (runs[3]) ASSERT_EQ(out[3], wantSingle) << "cubic, sse2, " << Describe(r);
    }
  }
}

// ---------------------------------------------------------------------------
// The generic class's linear rows and passes in the schedule it runs now (so
// each per-schedule run of this suite tests that schedule's kernels) against
// the rounded model: every width around the vector steps, reductions far
// enough that neighbouring pixels' pairs lie apart, wide destinations.

using LinearHorizontalFn = void (*)(const uint8_t*, int32_t, const ResizeOffset*,
                                    const uint16_t*, uint16_t*);
using LinearVerticalFn = void (*)(uint8_t*, int32_t, int32_t, const uint16_t*, const uint16_t*);

struct GenericLinearKernels {
  LinearRowsFn rows;
  LinearHorizontalFn horizontal;
  LinearVerticalFn vertical;
};

// The passes of each schedule's rows; a schedule that runs the scalar rows
// runs the scalar passes.
GenericLinearKernels BoundGenericLinear() {
  static const GenericLinearKernels kKernels[] = {
      {&tzm::generic::ResizeLinearRows, &tzm::generic::LinearHorizontalPass,
       &tzm::generic::LinearVerticalPass},
#if TZM_ARCH_X86
      {&tzm::generic_sse2::ResizeLinearRows, &tzm::generic_sse2::LinearHorizontalPass,
       &tzm::generic_sse2::LinearVerticalPass},
      {&tzm::generic_avx2::ResizeLinearRows, &tzm::generic_avx2::LinearHorizontalPass,
       &tzm::generic_avx2::LinearVerticalPass},
#elif TZM_ARCH_AARCH64
      {&tzm::generic_neon::ResizeLinearRows, &tzm::generic_neon::LinearHorizontalPass,
       &tzm::generic_neon::LinearVerticalPass},
#endif
  };
  const LinearRowsFn rows = tzm::ResizeRowsOf(tzm::CpuClassGeneric).linear;
  for (const GenericLinearKernels& k : kKernels) {
    if (k.rows == rows) return k;
  }
  ADD_FAILURE() << "no passes known for the generic class's linear rows";
  return kKernels[0];
}

std::vector<uint8_t> LinearRoundModel(const Tables& t, int32_t srcStep) {
  return LinearModel(t, srcStep, LinearRounding::kRound);
}

TEST(GenericLinearRows, RandomCallsMatchTheRoundingModel) {
  const LinearRowsFn rows = BoundGenericLinear().rows;
  std::mt19937 rng(4242);
  const int32_t count = RandomCallCount();
  for (int32_t n = 0; n < count; ++n) {
    const RandomCall r = MakeRandomCall(rng, 2, n % 50 == 49);
    Image img(r.width, r.height, r.pad, rng);
    const Tables t = MakeTables(false, img, r.call);
    Destination d(t.dstWidth, t.dstHeight, r.dstPad);
    RunLinear(rows, img, t, d);
    ASSERT_EQ(d.Check(LinearRoundModel(t, img.step), t.dstWidth, t.dstHeight), "")
        << Describe(r);
  }
}

// Every destination width from 1 to 80 (each split into vector steps and
// what is left), for enlargements and for reductions whose neighbouring
// pixels' pairs lie up to eight pixels apart, from exactly sized sources.
TEST(GenericLinearRows, EveryWidthAroundTheVectorSteps) {
  const LinearRowsFn rows = BoundGenericLinear().rows;
  std::mt19937 rng(4243);
  const double kFactors[] = {0.125, 0.2, 0.25, 1.0 / 3, 0.45, 0.5, 2.0 / 3, 0.75,
                             1.0,   1.3, 1.5,  2.0,     2.5,  3.0, 5.0};
  for (double factor : kFactors) {
    for (int32_t dw = 1; dw <= 80; ++dw) {
      const int32_t width = std::max(2, static_cast<int32_t>(dw / factor) + 1);
      Image img(width, 3, 0, rng);
      const Call c{0, 0, width, 3, factor, 1.5, dw, 1000};
      const Tables t = MakeTables(false, img, c);
      ASSERT_EQ(t.dstWidth, dw);
      Destination d(t.dstWidth, t.dstHeight, 0);
      RunLinear(rows, img, t, d);
      ASSERT_EQ(d.Check(LinearRoundModel(t, img.step), t.dstWidth, t.dstHeight), "")
          << "factor " << factor << " dw " << dw;
    }
  }
}

// Destinations of several thousand pixels, with rows reduced (both rows of a
// pair filtered anew) and enlarged (several rows from one pair).
TEST(GenericLinearRows, WideDestinationsMatchTheModel) {
  const LinearRowsFn rows = BoundGenericLinear().rows;
  std::mt19937 rng(4244);
  const Call kCalls[] = {{0, 0, 1100, 6, 2.0, 0.5, 100000, 100},
                         {3, 1, 1100, 6, 1.9, 1.7, 100000, 100},
                         {0, 0, 1100, 6, 3.0, 0.4, 100000, 100},
                         {1, 0, 1100, 6, 0.6, 2.5, 100000, 100}};
  for (const Call& c : kCalls) {
    Image img(1100, 6, 5, rng);
    const Tables t = MakeTables(false, img, c);
    Destination d(t.dstWidth, t.dstHeight, 3);
    RunLinear(rows, img, t, d);
    ASSERT_EQ(d.Check(LinearRoundModel(t, img.step), t.dstWidth, t.dstHeight), "")
        << "dst " << t.dstWidth << "x" << t.dstHeight;
  }
}

// A destination step shorter than a row: each row is still written whole
// after the one above, also in enlargements where several rows blend the
// same buffered rows.
TEST(GenericLinearRows, RowsOverlappingInTheDestination) {
  const LinearRowsFn rowsFn = BoundGenericLinear().rows;
  std::mt19937 rng(4245);
  for (int32_t n = 0; n < 200; ++n) {
    Image img(2 + static_cast<int32_t>(rng() % 30), 2 + static_cast<int32_t>(rng() % 5), 0, rng);
    const double factor = 1.0 + static_cast<double>(rng() % 40) / 8.0;
    const Call c{0, 0, img.width, img.height, factor, factor, 1000, 1000};
    const Tables t = MakeTables(false, img, c);
    const std::vector<uint8_t> rows = LinearRoundModel(t, img.step);
    const int32_t rowBytes = 3 * t.dstWidth;
    const int32_t step = 1 + static_cast<int32_t>(rng() % rowBytes);
    const size_t size = static_cast<size_t>(t.dstHeight - 1) * step + rowBytes;
    std::vector<uint8_t> got(size, kPattern), want(size, kPattern);
    for (int32_t i = 0; i < t.dstHeight; ++i) {
      memcpy(&want[static_cast<size_t>(i) * step], &rows[static_cast<size_t>(i) * rowBytes],
             rowBytes);
    }
    Scratch<uint16_t> a(rowBytes + 12), b(rowBytes + 12);
    rowsFn({t.origin, img.step, got.data(), step, t.dstWidth, t.dstHeight, t.rowOffsets.get(),
            t.colOffsets.get(), t.yLinear.get(), t.xLinear.get(), a.get(), b.get()});
    ASSERT_EQ(got, want) << "image " << img.width << "x" << img.height << " factor " << factor
                         << " step " << step;
  }
}

#if TZM_ARCH_X86  // examples of the vector passes
// ---------------------------------------------------------------------------
// The documented examples, through the passes directly.

TEST(LinearRowsExamples, HalfWeightsTruncate) {
  // Samples 100 and 101 at half weights give 6432 (100.5 x 64); with the
  // whole weight on the upper row the byte is 100, rounded down.
  const uint8_t src[12] = {100, 100, 100, 101, 101, 101, 7, 7, 7, 7, 7, 7};
  const ResizeOffset col = 0;
  const uint16_t xw[2] = {8192, 8192};
  for (auto pass : {&tzm::mmx::LinearHorizontalPass, &tzm::sse2::LinearHorizontalPass}) {
    uint16_t out[3] = {0, 0, 0};
    pass(src, 1, &col, xw, out);
    EXPECT_EQ(out[0], 6432);
    EXPECT_EQ(out[1], 6432);
    EXPECT_EQ(out[2], 6432);
  }
  const ResizeOffset rows[1] = {0};
  const uint16_t yw[1] = {0};
  for (LinearRowsFn fn : {&tzm::mmx::ResizeLinearRows, &tzm::sse2::ResizeLinearRows}) {
    Scratch<uint16_t> a(15), b(15);
    uint8_t dst[3] = {0, 0, 0};
    fn({src, 6, dst, 3, 1, 1, rows, &col, yw, xw, a.get(), b.get()});
    EXPECT_EQ(dst[0], 100);
    EXPECT_EQ(dst[1], 100);
    EXPECT_EQ(dst[2], 100);
  }
}

TEST(LinearRowsExamples, FullWeightOnFarMember) {
  // (0, 16384) gives 64 times the right pixel; a vertical weight of 16384
  // takes the lower row alone, rounded down.
  const uint8_t src[6] = {1, 2, 3, 250, 0, 255};
  const ResizeOffset col = 0;
  const uint16_t xw[2] = {0, 16384};
  for (auto pass : {&tzm::mmx::LinearHorizontalPass, &tzm::sse2::LinearHorizontalPass}) {
    uint16_t out[3];
    pass(src, 1, &col, xw, out);
    EXPECT_EQ(out[0], 250 * 64);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 255 * 64);
  }
  for (auto pass : {&tzm::mmx::LinearVerticalPass, &tzm::sse2::LinearVerticalPass}) {
    for (int32_t count = 1; count <= 19; ++count) {
      Scratch<uint16_t> upper(count), lower(count);
      std::vector<uint8_t> dst(count + 1, 0xEE);
      for (int32_t k = 0; k < count; ++k) {
        upper[k] = 16320;
        lower[k] = static_cast<uint16_t>(k * 64 + 63);
      }
      pass(dst.data(), count, 16384, upper.get(), lower.get());
      for (int32_t k = 0; k < count; ++k) EXPECT_EQ(dst[k], k) << count;
      EXPECT_EQ(dst[count], 0xEE) << count;
    }
  }
}

// Vertical pass with all four rows holding v: the vector part (the first
// sampleCount - sampleCount % 4 samples) rounds v + 1e-5 to nearest, the
// scalar remainder truncates v + 1e-7.
TEST(CubicRowsExamples, VerticalVectorRoundsRemainderTruncates) {
  struct Case {
    float v;
    uint8_t vectorByte, remainderByte;
  };
  const Case kCases[] = {{113.625f, 114, 113}, {100.5f, 101, 100}, {254.5f, 255, 254},
                         {0.4f, 0, 0},         {0.5f, 1, 0},       {-3.0f, 0, 0},
                         {300.0f, 255, 255},   {7.0f, 7, 7}};
  for (auto pass : {&tzm::sse::CubicVerticalPass, &tzm::sse2::CubicVerticalPass}) {
    for (const Case& c : kCases) {
      for (int32_t dw = 1; dw <= 5; ++dw) {
        const int32_t n = 3 * dw;
        const int32_t m = n - n % 4;
        // Each row is its own aligned block, as the row buffers are.
        Scratch<float> r0(n + 12), r1(n + 12), r2(n + 12), r3(n + 12);
        float* r[4] = {r0.get(), r1.get(), r2.get(), r3.get()};
        for (int j = 0; j < 4; ++j) {
          for (int32_t k = 0; k < n; ++k) r[j][k] = c.v;
        }
        for (float t : {0.0f, 0.5f, 2.0f}) {
          std::vector<uint8_t> dst(n + 1, 0xEE);
          pass(dst.data(), n, t, r[0], r[1], r[2], r[3]);
          for (int32_t k = 0; k < n; ++k) {
            EXPECT_EQ(dst[k], k < m ? c.vectorByte : c.remainderByte)
                << "v " << c.v << " dw " << dw << " k " << k << " t " << t;
          }
          EXPECT_EQ(dst[n], 0xEE);
        }
      }
    }
  }
}

// Horizontal pass: taps 0, 100, 102, 0 at t = 0.5 give 113.625 in both
// parts; taps 255, 0, 255, 10 at the last column (t = 2.0) give exactly 10 in
// the remainder and 10 + 2^-14 in the vector part (C3 = 1 - 2^-24), which the
// vertical pass turns into 10; at t = 0.3 the vector part is one float step
// below the remainder, at t = 1.7 they agree.
TEST(CubicRowsExamples, HorizontalVectorAndRemainder) {
  struct Case {
    uint8_t taps[4];
    float t;
    float vectorValue, remainderValue;
  };
  const float at03 = CubicHorizontalSingle(false, 0.3f, 255, 0, 255, 10);
  const float at17 = CubicHorizontalSingle(false, 1.7f, 255, 0, 255, 10);
  const Case kCases[] = {
      {{0, 100, 102, 0}, 0.5f, 113.625f, 113.625f},
      {{255, 0, 255, 10}, 2.0f, 10.0f + 0x1p-14f, 10.0f},
      {{255, 0, 255, 10}, 0.3f, nextafterf(at03, -1000.0f), at03},
      {{255, 0, 255, 10}, 1.7f, at17, at17},
      {{9, 17, 200, 3}, 0.0f, 17.0f, 17.0f},
      {{9, 17, 200, 3}, 1.0f, 200.0f, 200.0f},
      {{9, 17, 200, 3}, -1.0f, 9.0f, 9.0f},
  };
  // The generic double arithmetic: 4 float steps lower at t = 1.7, equal
  // to the remainder at 0.3.
  float fourStepsBelow = at17;
  for (int i = 0; i < 4; ++i) fourStepsBelow = nextafterf(fourStepsBelow, -1000.0f);
  EXPECT_EQ(tzm_model::CubicHorizontalDouble(255, 0, 255, 10, 1.7f), fourStepsBelow);
  EXPECT_EQ(tzm_model::CubicHorizontalDouble(255, 0, 255, 10, 0.3f), at03);
  for (auto pass : {&tzm::sse::CubicHorizontalPass, &tzm::sse2::CubicHorizontalPass}) {
    for (const Case& c : kCases) {
      // Pixel p's taps start at byte 12p; every channel gets the same taps.
      for (int32_t dw : {1, 2, 3, 4, 5, 8, 9}) {
        std::vector<uint8_t> src(12 * static_cast<size_t>(dw));
        std::vector<ResizeOffset> cols(dw);
        Scratch<float> xw(dw), out(3 * dw + 12);
        for (int32_t p = 0; p < dw; ++p) {
          for (int j = 0; j < 4; ++j) {
            for (int ch = 0; ch < 3; ++ch) src[12 * p + 3 * j + ch] = c.taps[j];
          }
          cols[p] = 12 * p + 3;
          xw[p] = c.t;
        }
        pass(src.data(), dw, cols.data(), xw.get(), out.get());
        const int32_t m = dw - dw % 4;
        for (int32_t k = 0; k < 3 * dw; ++k) {
          EXPECT_EQ(out[k], k / 3 < m ? c.vectorValue : c.remainderValue)
              << "t " << c.t << " dw " << dw << " sample " << k;
        }
      }
    }
  }
}

TEST(CubicRowsExamples, LastColumnThroughWholeRows) {
  // A 4x4 image whose rows all hold the taps 255, 0, 255, 10: the last
  // destination column (t = 2.0) is 10 in both parts of the SSE and SSE2
  // rows, whatever the split; the double-precision rows give 9.
  const struct {
    CubicRowsFn fn;
    uint8_t want;
  } kRows[] = {{&tzm::sse::ResizeCubicRows, 10},
               {&tzm::sse2::ResizeCubicRows, 10},
               {&tzm::generic::ResizeCubicRows, 9}};
  for (const auto& entry : kRows) {
    const CubicRowsFn fn = entry.fn;
    for (int32_t dw : {1, 2, 4, 5}) {
      std::vector<uint8_t> src(4 * 12);
      for (int r = 0; r < 4; ++r) {
        const uint8_t taps[4] = {255, 0, 255, 10};
        for (int j = 0; j < 4; ++j) {
          for (int ch = 0; ch < 3; ++ch) src[12 * r + 3 * j + ch] = taps[j];
        }
      }
      std::vector<ResizeOffset> cols(dw, 3), rows(1, 12);
      Scratch<float> xw(dw), yw(1);
      for (int32_t p = 0; p < dw; ++p) xw[p] = 2.0f;
      yw[0] = 0.0f;
      const int32_t n = 3 * dw + 12;
      Scratch<float> a(n), b(n), c(n), d(n);
      std::vector<uint8_t> dst(3 * dw);
      fn({src.data(), 12, dst.data(), 3 * dw, dw, 1, rows.data(), cols.data(), yw.get(), xw.get(),
          a.get(), b.get(), c.get(), d.get()});
      for (int32_t k = 0; k < 3 * dw; ++k) EXPECT_EQ(dst[k], entry.want) << dw << " " << k;
    }
  }
}

#endif  // TZM_ARCH_X86

// The library's cubic constants have the bits the models use.
TEST(CubicRowsExamples, ConstantsHaveTheirBits) {
  auto bits = [](float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
  };
  EXPECT_EQ(bits(tzm::kCubicThird), 0x3EAAAAABu);
  EXPECT_EQ(bits(tzm::kCubicThirdDown), 0x3EAAAAAAu);
  EXPECT_EQ(bits(tzm::kCubicLift), 0x3727C5ACu);
  EXPECT_EQ(bits(tzm::kCubicThird), bits(tzm_model::kModelCubicThird));
  EXPECT_EQ(bits(tzm::kCubicThirdDown), bits(tzm_model::kModelCubicThirdDown));
  EXPECT_EQ(bits(tzm::kCubicLift), bits(tzm_model::kModelCubicLift));
  EXPECT_EQ(tzm::kResizeEpsilon, tzm_test::kModelEpsilon);
  EXPECT_EQ(tzm::kQ14One, tzm_test::kModelQ14One);
}

// ---------------------------------------------------------------------------
// The kernels read a little past a pixel (or pixel pair) only where that
// stays inside the row: for every column whose offset is below the greatest
// one. Sources that end at an inaccessible page, tables in any order.

// n bytes whose last one is followed by an inaccessible page (a plain heap
// block where pages cannot be protected).
class PageEndBytes {
 public:
  explicit PageEndBytes(size_t n) : n_(n) {
#if !defined(_WIN32)
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t pages = (n + page - 1) / page;
    total_ = (pages + 1) * page;
    void* map = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map != MAP_FAILED) {
      base_ = static_cast<uint8_t*>(map);
      mprotect(base_ + pages * page, page, PROT_NONE);
      data_ = base_ + pages * page - n;
      return;
    }
#endif
    heap_.resize(n);
    data_ = heap_.data();
  }
  ~PageEndBytes() {
#if !defined(_WIN32)
    if (base_ != nullptr) munmap(base_, total_);
#endif
  }
  PageEndBytes(const PageEndBytes&) = delete;
  PageEndBytes& operator=(const PageEndBytes&) = delete;
  uint8_t* data() { return data_; }
  size_t size() const { return n_; }

 private:
  size_t n_;
  uint8_t* base_ = nullptr;
  size_t total_ = 0;
  uint8_t* data_ = nullptr;
  std::vector<uint8_t> heap_;
};

// Column offsets of `count` pixels (or pairs) that start at 0 .. last
// pixels: random, sorted or not, the last one always present and repeats
// common.
std::vector<ResizeOffset> RandomColumns(std::mt19937& rng, int32_t count, int32_t last) {
  std::vector<ResizeOffset> cols(count);
  for (auto& c : cols) c = 3 * static_cast<ResizeOffset>(rng() % (last + 1));
  cols[rng() % count] = 3 * static_cast<ResizeOffset>(last);
  if (rng() % 2 == 0) std::sort(cols.begin(), cols.end());
  return cols;
}

TEST(RowKernelReads, NearestStaysInsideTheRows) {
  std::mt19937 rng(2024);
  const int32_t trials = kSanitized ? 400 : 2000;
  for (int32_t n = 0; n < trials; ++n) {
    const int32_t width = 1 + static_cast<int32_t>(rng() % 40);
    const int32_t rows = 1 + static_cast<int32_t>(rng() % 3);
    const int32_t step = 3 * width + static_cast<int32_t>(rng() % 4);
    PageEndBytes src(static_cast<size_t>(rows - 1) * step + 3 * width);
    for (size_t k = 0; k < src.size(); ++k) src.data()[k] = static_cast<uint8_t>(rng());
    const int32_t dw = 1 + static_cast<int32_t>(rng() % 30);
    const int32_t dh = 1 + static_cast<int32_t>(rng() % 4);
    const std::vector<ResizeOffset> cols = RandomColumns(rng, dw, width - 1);
    std::vector<ResizeOffset> rowOffsets(dh);
    for (auto& r : rowOffsets) r = static_cast<ResizeOffset>(rng() % rows) * step;
    if (dh > 1 && rng() % 2 == 0) rowOffsets[1] = rowOffsets[0];
    Destination d(dw, dh, static_cast<int32_t>(rng() % 3));
    tzm::ResizeNearestRows({src.data(), d.buffer.data(), d.step, dw, dh, rowOffsets.data(),
                            cols.data()});
    std::vector<uint8_t> want(static_cast<size_t>(3) * dw * dh);
    for (int32_t i = 0; i < dh; ++i) {
      for (int32_t k = 0; k < dw; ++k) {
        memcpy(&want[3 * (static_cast<size_t>(i) * dw + k)], src.data() + rowOffsets[i] + cols[k],
               3);
      }
    }
    ASSERT_EQ(d.Check(want, dw, dh), "") << "width " << width << " dw " << dw << " dh " << dh;
  }
}

// A destination step shorter than a row (it is not checked against the row
// length) makes the rows overlap: each row is still written whole after the
// one above, also when it repeats the row above.
TEST(RowKernelReads, NearestRowsOverlappingInTheDestination) {
  std::mt19937 rng(77);
  for (int32_t n = 0; n < 300; ++n) {
    const int32_t width = 1 + static_cast<int32_t>(rng() % 12);
    const int32_t srcStep = 3 * width;
    std::vector<uint8_t> src(static_cast<size_t>(3) * srcStep);
    for (auto& b : src) b = static_cast<uint8_t>(rng());
    const int32_t dw = 1 + static_cast<int32_t>(rng() % 12);
    const int32_t dh = 2 + static_cast<int32_t>(rng() % 4);
    const int32_t step = 1 + static_cast<int32_t>(rng() % (3 * dw));
    const std::vector<ResizeOffset> cols = RandomColumns(rng, dw, width - 1);
    std::vector<ResizeOffset> rowOffsets(dh);
    for (auto& r : rowOffsets) r = static_cast<ResizeOffset>(rng() % 2) * srcStep;
    const size_t size = static_cast<size_t>(dh - 1) * step + 3 * dw;
    std::vector<uint8_t> got(size, kPattern), want(size, kPattern);
    tzm::ResizeNearestRows({src.data(), got.data(), step, dw, dh, rowOffsets.data(), cols.data()});
    for (int32_t i = 0; i < dh; ++i) {
      for (int32_t k = 0; k < dw; ++k) {
        memcpy(&want[static_cast<size_t>(i) * step + 3 * k], &src[rowOffsets[i] + cols[k]], 3);
      }
    }
    ASSERT_EQ(got, want) << "dw " << dw << " dh " << dh << " step " << step;
  }
}

#if TZM_ARCH_X86  // the vector classes' row functions
// Enlargements, where several destination rows blend the same buffered
// rows, into a destination whose step is shorter than a row: the rows still
// come out as if each were written whole after the one above.
TEST(RowKernelReads, VectorRowsOverlappingInTheDestination) {
  std::mt19937 rng(78);
  for (const RowsClass& rc : kVectorClasses) {
    if (!tzm_test::ClassRunsHere(rc.cls)) continue;
    for (int32_t n = 0; n < 200; ++n) {
      const bool cubic = n % 2 == 1;
      Image img(4 + static_cast<int32_t>(rng() % 10), 4 + static_cast<int32_t>(rng() % 5), 0, rng);
      const double factor = 1.0 + static_cast<double>(rng() % 40) / 8.0;
      const Call c{0, 0, img.width, img.height, factor, factor, 1000, 1000};
      const Tables t = MakeTables(cubic, img, c);
      const std::vector<uint8_t> rows =
          cubic ? CubicModel(rc.cubicSingle, t, img.step) : LinearTruncModel(t, img.step);
      const int32_t rowBytes = 3 * t.dstWidth;
      const int32_t step = 1 + static_cast<int32_t>(rng() % rowBytes);
      const size_t size = static_cast<size_t>(t.dstHeight - 1) * step + rowBytes;
      std::vector<uint8_t> got(size, kPattern), want(size, kPattern);
      for (int32_t i = 0; i < t.dstHeight; ++i) {
        memcpy(&want[static_cast<size_t>(i) * step], &rows[static_cast<size_t>(i) * rowBytes],
               rowBytes);
      }
      const int32_t buffer = rowBytes + 12;
      if (cubic) {
        Scratch<float> a(buffer), b(buffer), d(buffer), e(buffer);
        rc.cubic()({t.origin, img.step, got.data(), step, t.dstWidth, t.dstHeight,
                    t.rowOffsets.get(), t.colOffsets.get(), t.yCubic.get(), t.xCubic.get(),
                    a.get(), b.get(), d.get(), e.get()});
      } else {
        Scratch<uint16_t> a(buffer), b(buffer);
        rc.linear()({t.origin, img.step, got.data(), step, t.dstWidth, t.dstHeight,
                     t.rowOffsets.get(), t.colOffsets.get(), t.yLinear.get(), t.xLinear.get(),
                     a.get(), b.get()});
      }
      ASSERT_EQ(got, want) << tzm_test::ClassName(rc.cls) << (cubic ? " cubic" : " linear")
                           << " image " << img.width << "x" << img.height << " factor " << factor
                           << " step " << step;
    }
  }
}
#endif  // TZM_ARCH_X86

TEST(RowKernelReads, LinearHorizontalStaysInsideTheRow) {
  const GenericLinearKernels generic = BoundGenericLinear();
  // Each class's kernels and the schedules' own (`needs`: their features);
  // the generic class's in the schedule it runs now.
  const struct {
    tzm::CpuClass cls;
    uint32_t needs;
    LinearHorizontalFn pass;
    LinearRowsFn rows;
    LinearRounding rounding;
  } kClasses[] = {{tzm::CpuClassGeneric, 0, generic.horizontal, generic.rows,
                   LinearRounding::kRound},
                  {tzm::CpuClassMmx, 0, TZM_VECTOR_FN(tzm::mmx::LinearHorizontalPass),
                   TZM_VECTOR_FN(tzm::mmx::ResizeLinearRows), LinearRounding::kTrunc},
                  {tzm::CpuClassSse2, 0, TZM_VECTOR_FN(tzm::sse2::LinearHorizontalPass),
                   TZM_VECTOR_FN(tzm::sse2::ResizeLinearRows), LinearRounding::kTrunc},
                  {tzm::CpuClassSse2, tzm::kFeatureAvx2,
                   TZM_VECTOR_FN(tzm::sse2_avx2::LinearHorizontalPass),
                   TZM_VECTOR_FN(tzm::sse2_avx2::ResizeLinearRows), LinearRounding::kTrunc}};
  for (const auto& entry : kClasses) {
    if (entry.pass == nullptr || !tzm_test::ClassRunsHere(entry.cls)) continue;
    if ((tzm::ProcessorFeatures() & entry.needs) != entry.needs) continue;
    std::mt19937 rng(808 + entry.cls + entry.needs);
    const int32_t trials = kSanitized ? 400 : 2000;
    for (int32_t n = 0; n < trials; ++n) {
      // Two rows, the second ending at the inaccessible page; widths reach
      // several four-pixel steps and every tail.
      const int32_t width = 2 + static_cast<int32_t>(rng() % 40);
      const int32_t step = 3 * width + static_cast<int32_t>(rng() % 4);
      PageEndBytes src(static_cast<size_t>(step) + 3 * width);
      for (size_t k = 0; k < src.size(); ++k) src.data()[k] = static_cast<uint8_t>(rng());
      const int32_t dw = 1 + static_cast<int32_t>(rng() % 30);
      std::vector<ResizeOffset> cols = RandomColumns(rng, dw, width - 2);
      // Often pairs six bytes apart (a halving), up to the end of the row.
      const int32_t halvingRoom = width - 2 - 2 * (dw - 1);
      if (rng() % 3 == 0 && halvingRoom >= 0) {
        const int32_t first = rng() % 2 == 0 ? halvingRoom : static_cast<int32_t>(rng() % (halvingRoom + 1));
        for (int32_t k = 0; k < dw; ++k) cols[k] = 3 * static_cast<ResizeOffset>(first + 2 * k);
      }
      Scratch<uint16_t> xw(2 * dw);
      for (int32_t k = 0; k < dw; ++k) {
        const uint32_t r = rng() % 16;
        const uint16_t w1 =
            r == 0 ? 0 : r == 1 ? 16384 : static_cast<uint16_t>(rng() % 16385);
        xw[2 * k] = static_cast<uint16_t>(16384 - w1);
        xw[2 * k + 1] = w1;
      }
      const uint8_t* lowerRow = src.data() + step;
      // The horizontal pass alone, into a row with a sentinel behind it.
      std::vector<uint16_t> out(3 * dw + 4, 0xBEEF);
      entry.pass(lowerRow, dw, cols.data(), xw.get(), out.data());
      std::vector<int32_t> filtered[2];
      for (int32_t row = 0; row < 2; ++row) {
        const uint8_t* s = src.data() + static_cast<ptrdiff_t>(row) * step;
        for (int32_t k = 0; k < dw; ++k) {
          for (int32_t c = 0; c < 3; ++c) {
            filtered[row].push_back(tzm_model::LinearHorizontal(
                entry.rounding, s[cols[k] + c], s[cols[k] + 3 + c], xw[2 * k], xw[2 * k + 1]));
          }
        }
      }
      for (int32_t k = 0; k < 3 * dw; ++k) {
        ASSERT_EQ(out[k], filtered[1][k]) << tzm_test::ClassName(entry.cls) << " sample " << k;
      }
      for (int32_t k = 3 * dw; k < 3 * dw + 4; ++k) ASSERT_EQ(out[k], 0xBEEF);
      // One destination row from both source rows through the row function.
      const ResizeOffset rowOffset = 0;
      const uint16_t yw = static_cast<uint16_t>(rng() % 16385);
      Scratch<uint16_t> bufA(3 * dw + 12), bufB(3 * dw + 12);
      Destination d(dw, 1, 1);
      entry.rows({src.data(), step, d.buffer.data(), d.step, dw, 1, &rowOffset, cols.data(), &yw,
                  xw.get(), bufA.get(), bufB.get()});
      std::vector<uint8_t> want(3 * dw);
      for (int32_t k = 0; k < 3 * dw; ++k) {
        want[k] = static_cast<uint8_t>(
            tzm_model::LinearVertical(entry.rounding, filtered[0][k], filtered[1][k], yw));
      }
      ASSERT_EQ(d.Check(want, dw, 1), "") << tzm_test::ClassName(entry.cls) << " dw " << dw;
    }
  }
}

// The vertical pass for every weight, on samples across the whole
// intermediate range and row lengths that reach every step and remainder.
TEST(RowKernelReads, LinearVerticalEveryWeight) {
  const struct {
    tzm::CpuClass cls;
    uint32_t needs;
    LinearVerticalFn pass;
    LinearRounding rounding;
  } kClasses[] = {{tzm::CpuClassGeneric, 0, BoundGenericLinear().vertical, LinearRounding::kRound},
                  {tzm::CpuClassMmx, 0, TZM_VECTOR_FN(tzm::mmx::LinearVerticalPass),
                   LinearRounding::kTrunc},
                  {tzm::CpuClassSse2, 0, TZM_VECTOR_FN(tzm::sse2::LinearVerticalPass),
                   LinearRounding::kTrunc},
                  {tzm::CpuClassSse2, tzm::kFeatureAvx2,
                   TZM_VECTOR_FN(tzm::sse2_avx2::LinearVerticalPass), LinearRounding::kTrunc}};
  for (const auto& entry : kClasses) {
    if (entry.pass == nullptr || !tzm_test::ClassRunsHere(entry.cls)) continue;
    if ((tzm::ProcessorFeatures() & entry.needs) != entry.needs) continue;
    std::mt19937 rng(31 + entry.cls + entry.needs);
    const int32_t count = 71;  // 32 + 32 + 4 + 3, and 16 + 16 + 16 + 16 + 4 + 3
    Scratch<uint16_t> upper(count), lower(count);
    std::vector<uint8_t> dst(count + 1);
    for (int32_t w = 0; w <= 16384; ++w) {
      for (int32_t k = 0; k < count; ++k) {
        const uint32_t r = rng() % 8;
        upper[k] = r == 0 ? 0 : r == 1 ? 16320 : static_cast<uint16_t>(rng() % 16321);
        lower[k] = r == 2 ? 0 : r == 3 ? 16320 : static_cast<uint16_t>(rng() % 16321);
      }
      const int32_t n = 1 + (w % count);
      dst[n] = 0xEE;
      entry.pass(dst.data(), n, w, upper.get(), lower.get());
      for (int32_t k = 0; k < n; ++k) {
        ASSERT_EQ(dst[k], tzm_model::LinearVertical(entry.rounding, upper[k], lower[k], w))
            << tzm_test::ClassName(entry.cls) << " w " << w << " k " << k << " of " << n;
      }
      ASSERT_EQ(dst[n], 0xEE);
    }
  }
}


#if TZM_ARCH_X86 || TZM_ARCH_AARCH64  // the generic class's instruction-set schedules
// ---------------------------------------------------------------------------
// The passes of each schedule of the generic class's double-precision cubic,
// called directly, against the scalar model: every destination width around
// the vector steps (four pixels horizontally, sixteen and eight samples
// vertically), each pixel's taps ending at an inaccessible page, weights
// across the whole range of the tables with the edge values among them, and
// intermediate samples far outside 0..255.

struct GenericCubicSchedule {
  const char* name;
  void (*horizontal)(const uint8_t*, int32_t, const ResizeOffset*, const float*, float*);
  void (*vertical)(uint8_t*, int32_t, float, const float*, const float*, const float*,
                   const float*);
  CubicRowsFn rows;
};

const GenericCubicSchedule kGenericCubicSchedules[] = {
    {"scalar", &tzm::generic::CubicHorizontalPass, &tzm::generic::CubicVerticalPass,
     &tzm::generic::ResizeCubicRows},
#if TZM_ARCH_X86
    {"sse2", &tzm::generic_sse2::CubicHorizontalPass, &tzm::generic_sse2::CubicVerticalPass,
     &tzm::generic_sse2::ResizeCubicRows},
    {"avx2", &tzm::generic_avx2::CubicHorizontalPass, &tzm::generic_avx2::CubicVerticalPass,
     &tzm::generic_avx2::ResizeCubicRows},
#else
    {"neon", &tzm::generic_neon::CubicHorizontalPass, &tzm::generic_neon::CubicVerticalPass,
     &tzm::generic_neon::ResizeCubicRows},
#endif
};

bool ProcessorRunsGenericSchedule(const char* name) {
  const int32_t index = tzm::FindSchedule(tzm::ExportResize, tzm::CpuClassGeneric, name);
  return index >= 0 && tzm::ProcessorHasSchedule(tzm::ExportResize, tzm::CpuClassGeneric, index);
}

float RandomCubicWeight(std::mt19937& rng) {
  const float kEdges[] = {-1.0f, -1.0f - 1e-7f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f};
  if (rng() % 4 == 0) return kEdges[rng() % 7];
  return -1.0f + 3.0f * static_cast<float>(rng() % 1000000) / 1000000.0f;
}

TEST(GenericCubicSchedules, HorizontalPassMatchesTheModel) {
  for (const GenericCubicSchedule& s : kGenericCubicSchedules) {
    if (!ProcessorRunsGenericSchedule(s.name)) continue;
    std::mt19937 rng(515);
    for (int32_t dw = 1; dw <= 41; ++dw) {
      for (int32_t trial = 0; trial < (kSanitized ? 10 : 40); ++trial) {
        const int32_t width = 4 + static_cast<int32_t>(rng() % 30);
        PageEndBytes src(3 * static_cast<size_t>(width));
        for (size_t k = 0; k < src.size(); ++k) {
          // Extremes often, so that the differences reach their bounds.
          src.data()[k] = rng() % 3 == 0 ? (rng() % 2 == 0 ? 0 : 255) : static_cast<uint8_t>(rng());
        }
        // Tap 0 from pixel 1 to width - 3: every window inside the row, the
        // last one ending on the page.
        std::vector<ResizeOffset> cols = RandomColumns(rng, dw, width - 4);
        for (auto& c : cols) c += 3;
        Scratch<float> xw(dw);
        for (int32_t k = 0; k < dw; ++k) xw[k] = RandomCubicWeight(rng);
        std::vector<float> out(3 * dw + 12, -7.0f);
        s.horizontal(src.data(), dw, cols.data(), xw.get(), out.data());
        for (int32_t k = 0; k < dw; ++k) {
          const uint8_t* tap = src.data() + cols[k];
          for (int32_t c = 0; c < 3; ++c) {
            const float want =
                tzm_model::CubicHorizontalDouble(tap[c - 3], tap[c], tap[c + 3], tap[c + 6], xw[k]);
            ASSERT_EQ(memcmp(&out[3 * k + c], &want, 4), 0)
                << s.name << " dw " << dw << " pixel " << k << " channel " << c << ": "
                << out[3 * k + c] << " vs " << want;
          }
        }
      }
    }
  }
}

TEST(GenericCubicSchedules, VerticalPassAndRunsMatchTheModel) {
  for (const GenericCubicSchedule& s : kGenericCubicSchedules) {
    if (!ProcessorRunsGenericSchedule(s.name)) continue;
    std::mt19937 rng(616);
    for (int32_t samples = 1; samples <= 70; ++samples) {
      std::vector<float> rows[4];
      for (auto& r : rows) {
        r.resize(samples);
        for (auto& v : r) {
          // Intermediates as the horizontal pass makes them: mostly in range,
          // sometimes overshooting either way, sometimes whole numbers.
          const uint32_t kind = rng() % 8;
          v = kind == 0   ? static_cast<float>(rng() % 256)
              : kind == 1 ? -300.0f + 900.0f * static_cast<float>(rng() % 100000) / 100000.0f
                          : 255.0f * static_cast<float>(rng() % 1000000) / 1000000.0f;
        }
      }
      const float t = RandomCubicWeight(rng);
      std::vector<uint8_t> out(samples + 16, 0xA5);
      s.vertical(out.data(), samples, t, rows[0].data(), rows[1].data(), rows[2].data(),
                 rows[3].data());
      for (int32_t k = 0; k < samples; ++k) {
        ASSERT_EQ(out[k], tzm_model::CubicVerticalDouble(rows[0][k], rows[1][k], rows[2][k],
                                                         rows[3][k], t))
            << s.name << " samples " << samples << " sample " << k;
      }
      for (int32_t k = samples; k < samples + 16; ++k) ASSERT_EQ(out[k], 0xA5);
    }
  }
}

// Enlargements run several destination rows per window of four buffered
// rows; the row function against the whole-resize model, destination widths
// around the vector steps.
TEST(GenericCubicSchedules, RowsOfEnlargementsMatchTheModel) {
  for (const GenericCubicSchedule& s : kGenericCubicSchedules) {
    if (!ProcessorRunsGenericSchedule(s.name)) continue;
    std::mt19937 rng(717);
    for (int32_t n = 0; n < (kSanitized ? 60 : 300); ++n) {
      const int32_t w = 4 + static_cast<int32_t>(rng() % 20);
      const int32_t h = 4 + static_cast<int32_t>(rng() % 8);
      Image img(w, h, static_cast<int32_t>(rng() % 5), rng);
      const double yFactor = 1.0 + 0.25 * (rng() % 20);
      const double xFactor = 0.3 + 0.1 * (rng() % 40);
      const Call c{0, 0, w, h, xFactor, yFactor, 1000, 1000};
      const Tables t = MakeTables(true, img, c);
      Destination d(t.dstWidth, t.dstHeight, static_cast<int32_t>(rng() % 3));
      RunCubic(s.rows, img, t, d);
      ASSERT_EQ(d.Check(CubicModel(false, t, img.step), t.dstWidth, t.dstHeight), "")
          << s.name << " " << w << "x" << h << " factors " << xFactor << " " << yFactor;
    }
  }
}
#endif  // TZM_ARCH_X86 || TZM_ARCH_AARCH64

#if TZM_ARCH_X86
// The AVX2 schedule of the SSE2 class against the class's own passes, bit
// for bit: random taps from rows that end at an inaccessible page, random
// column offsets (repeats, unsorted, the edges of the row), widths around
// the four-pixel steps, weights anywhere in the table's range and beyond,
// and vertical rows of lengths around the 32-, 16- and 4-sample steps.
TEST(Sse2Avx2Schedule, CubicPassesGiveTheClassFloatsAndBytes) {
  if (!tzm_test::ClassRunsHere(tzm::CpuClassSse2) ||
      (tzm::ProcessorFeatures() & tzm::kFeatureAvx2) == 0) {
    GTEST_SKIP() << "needs AVX2";
  }
  std::mt19937 rng(4242);
  const int32_t trials = kSanitized ? 300 : 1500;
  for (int32_t n = 0; n < trials; ++n) {
    const int32_t width = 4 + static_cast<int32_t>(rng() % 60);
    PageEndBytes src(3 * static_cast<size_t>(width));
    for (size_t k = 0; k < src.size(); ++k) src.data()[k] = static_cast<uint8_t>(rng());
    const int32_t dw = 1 + static_cast<int32_t>(rng() % 40);
    // Pixel offsets 1 .. width - 3: taps from -1 to +2 pixels.
    std::vector<ResizeOffset> cols = RandomColumns(rng, dw, width - 4);
    for (auto& c : cols) c += 3;
    Scratch<float> xw(dw);
    for (int32_t k = 0; k < dw; ++k) {
      const uint32_t r = rng() % 8;
      xw[k] = r == 0 ? 0.0f : r == 1 ? 1.0f : r == 2 ? 2.0f
                                             : static_cast<float>(rng() % 100001) / 50000.0f;
    }
    Scratch<float> want(3 * dw + 12), got(3 * dw + 12);
    for (int32_t k = 0; k < 3 * dw + 12; ++k) want[k] = got[k] = -7.0f;
    tzm::sse2::CubicHorizontalPass(src.data(), dw, cols.data(), xw.get(), want.get());
    tzm::sse2_avx2::CubicHorizontalPass(src.data(), dw, cols.data(), xw.get(), got.get());
    ASSERT_EQ(memcmp(want.get(), got.get(), sizeof(float) * (3 * dw + 12)), 0)
        << "width " << width << " dw " << dw;

    // The vertical pass, on rows of that pass's range and beyond it.
    const int32_t count = 1 + static_cast<int32_t>(rng() % 140);
    Scratch<float> r0(count), r1(count), r2(count), r3(count);
    float* rows[4] = {r0.get(), r1.get(), r2.get(), r3.get()};
    for (float* row : rows) {
      for (int32_t k = 0; k < count; ++k) {
        row[k] = static_cast<float>(static_cast<int32_t>(rng() % 40000) - 10000) / 64.0f;
      }
    }
    const float t = static_cast<float>(rng() % 100001) / 50000.0f;
    std::vector<uint8_t> wantRow(count + 1, 0xEE), gotRow(count + 1, 0xEE);
    tzm::sse2::CubicVerticalPass(wantRow.data(), count, t, r0.get(), r1.get(), r2.get(), r3.get());
    tzm::sse2_avx2::CubicVerticalPass(gotRow.data(), count, t, r0.get(), r1.get(), r2.get(),
                                      r3.get());
    ASSERT_EQ(wantRow, gotRow) << "count " << count << " t " << t;
  }
}

// The whole cubic rows of the schedule against the class's, on images whose
// last row ends at an inaccessible page; enlargements (runs of destination
// rows per window, the four-row groups) and reductions, destination rows
// apart and overlapping.
TEST(Sse2Avx2Schedule, CubicRowsGiveTheClassBytes) {
  if (!tzm_test::ClassRunsHere(tzm::CpuClassSse2) ||
      (tzm::ProcessorFeatures() & tzm::kFeatureAvx2) == 0) {
    GTEST_SKIP() << "needs AVX2";
  }
  std::mt19937 rng(777);
  const int32_t trials = kSanitized ? 100 : 500;
  for (int32_t n = 0; n < trials; ++n) {
    const int32_t width = 4 + static_cast<int32_t>(rng() % 50);
    const int32_t height = 4 + static_cast<int32_t>(rng() % 6);
    const int32_t step = 3 * width + static_cast<int32_t>(rng() % 5);
    PageEndBytes src(static_cast<size_t>(height - 1) * step + 3 * width);
    for (size_t k = 0; k < src.size(); ++k) src.data()[k] = static_cast<uint8_t>(rng());
    const int32_t dw = 1 + static_cast<int32_t>(rng() % 45);
    const int32_t dh = 1 + static_cast<int32_t>(rng() % 12);
    std::vector<ResizeOffset> cols = RandomColumns(rng, dw, width - 4);
    for (auto& c : cols) c += 3;
    // Row windows from row 1 to height - 3, in order, repeated often.
    std::vector<ResizeOffset> rowOffsets(dh);
    for (auto& r : rowOffsets) r = static_cast<ResizeOffset>(1 + rng() % (height - 3)) * step;
    std::sort(rowOffsets.begin(), rowOffsets.end());
    Scratch<float> xw(dw), yw(dh);
    for (int32_t k = 0; k < dw; ++k) xw[k] = static_cast<float>(rng() % 100001) / 50000.0f;
    for (int32_t k = 0; k < dh; ++k) yw[k] = static_cast<float>(rng() % 100001) / 50000.0f;
    const int32_t dstStep = rng() % 4 == 0 ? 3 * dw - 3 * static_cast<int32_t>(rng() % dw)
                                           : 3 * dw + static_cast<int32_t>(rng() % 7);
    const size_t dstBytes = static_cast<size_t>(dh - 1) * dstStep + 3 * dw;
    std::vector<uint8_t> want(dstBytes, 0x5A), got(dstBytes, 0x5A);
    const int32_t bufLength = 3 * dw + 12;
    Scratch<float> a(bufLength), b(bufLength), c(bufLength), d(bufLength);
    tzm::sse2::ResizeCubicRows({src.data(), step, want.data(), dstStep, dw, dh, rowOffsets.data(),
                                cols.data(), yw.get(), xw.get(), a.get(), b.get(), c.get(),
                                d.get()});
    tzm::sse2_avx2::ResizeCubicRows({src.data(), step, got.data(), dstStep, dw, dh,
                                     rowOffsets.data(), cols.data(), yw.get(), xw.get(), a.get(),
                                     b.get(), c.get(), d.get()});
    ASSERT_EQ(want, got) << "width " << width << " dw " << dw << " dh " << dh << " step "
                         << dstStep;
  }
}
#endif  // TZM_ARCH_X86

}  // namespace
