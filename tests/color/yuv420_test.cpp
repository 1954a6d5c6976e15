// Colour conversion: entry checks, pixel arithmetic, picture geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vector>

#include "color/yuv420.h"
#include "test_support.h"
#include "tzm/tzm.h"
#include "yuv420_models.h"

#if TZM_ARCH_X86
#include <xmmintrin.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

using tzm_test::GuardedBuffer;

using tzm_model::CoreModel;
using tzm_model::GenericPixel;
using tzm_model::PixelModel;
using tzm_model::Rgb;

using PlanesFn = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int32_t,
                          int32_t, intptr_t, intptr_t, intptr_t, intptr_t);
using RowPairFn = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                           uint8_t*, uint8_t*, int32_t);

PlanesFn ClassPlanes(tzm::CpuClass cls) { return tzm::Yuv420KernelsOf(cls).planes; }

RowPairFn ClassRowPair(tzm::CpuClass cls) { return tzm::Yuv420KernelsOf(cls).rowPair; }

// The vector cores leave their streaming stores unfenced and the MMX state in
// use (their drivers finish both); a test calling a core directly does it.
#if TZM_ARCH_X86
__attribute__((target("mmx,sse"))) void FinishVectorCore() {
  _mm_sfence();
  _mm_empty();
}
#else
void FinishVectorCore() {}
#endif

// A picture with its planes and a guarded output.
struct Picture {
  int width, height, chromaWidth, chromaHeight;
  std::vector<uint8_t> y, u, v;
  GuardedBuffer out;
  Picture(int w, int h)
      : width(w),
        height(h),
        chromaWidth((w + 1) / 2),
        chromaHeight((h + 1) / 2),
        y(static_cast<size_t>(w) * h),
        u(static_cast<size_t>(chromaWidth) * chromaHeight),
        v(u.size()),
        out(static_cast<size_t>(3) * w * h) {}
  void Randomize(uint32_t seed) {
    std::mt19937 rng(seed);
    for (auto* plane : {&y, &u, &v})
      for (auto& s : *plane) s = static_cast<uint8_t>(rng());
  }
  Status Convert() {
    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    return tzmiYUV420ToRGB_8u_P3C3(planes, out.data(), ImageSize{width, height});
  }
  std::array<uint8_t, 3> Expected(int r, int c) const {
    const size_t ci = static_cast<size_t>(r / 2) * chromaWidth + c / 2;
    return GenericPixel(y[static_cast<size_t>(r) * width + c], u[ci], v[ci]);
  }
  // The value of the class's core arithmetic for pixel (r, c).
  Rgb ExpectedCore(PixelModel model, int r, int c) const {
    const size_t ci = static_cast<size_t>(r / 2) * chromaWidth + c / 2;
    return model(y[static_cast<size_t>(r) * width + c], u[ci], v[ci]);
  }
  std::array<uint8_t, 3> At(int r, int c) const {
    const uint8_t* p = out.data() + 3 * (static_cast<size_t>(r) * width + c);
    return {p[0], p[1], p[2]};
  }
};

class Yuv420Test : public ::testing::TestWithParam<tzm::CpuClass> {};

struct StatusCase {
  const char* name;
  bool planesNull, dstNull;
  int width, height;
  int nullPlane;  // -1: none
  Status expected;
};

const StatusCase kStatusCases[] = {
    {"planes_null", true, false, 4, 4, -1, StatusNullPointer},
    {"planes_null_before_width", true, false, 0, 4, -1, StatusNullPointer},
    {"dst_null", false, true, 4, 4, -1, StatusNullPointer},
    {"dst_null_before_width", false, true, 0, 0, 0, StatusNullPointer},
    {"width_zero", false, false, 0, 4, -1, StatusBadSize},
    {"width_negative", false, false, -3, 4, -1, StatusBadSize},
    {"height_zero", false, false, 4, 0, -1, StatusBadSize},
    {"height_negative", false, false, 4, -1, -1, StatusBadSize},
    {"width_zero_before_null_y", false, false, 0, 4, 0, StatusBadSize},
    {"height_zero_before_null_v", false, false, 4, 0, 2, StatusBadSize},
    {"y_null", false, false, 4, 4, 0, StatusNullPointer},
    {"u_null", false, false, 4, 4, 1, StatusNullPointer},
    {"v_null_1x1", false, false, 1, 1, 2, StatusNullPointer},
    // An output of 3 x width x height bytes beyond any address space.
    {"output_unaddressable", false, false, INT32_MAX, INT32_MAX, -1, StatusBadSize},
    {"null_y_before_unaddressable", false, false, INT32_MAX, INT32_MAX, 0, StatusNullPointer},
};

TEST_P(Yuv420Test, StatusesInOrderAndNothingWrittenOnFailure) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  for (const StatusCase& c : kStatusCases) {
    uint8_t y[16] = {}, u[4] = {}, v[4] = {};
    const uint8_t* planes[3] = {y, u, v};
    if (c.nullPlane >= 0) planes[c.nullPlane] = nullptr;
    GuardedBuffer out(48, 16);
    const Status s = tzmiYUV420ToRGB_8u_P3C3(c.planesNull ? nullptr : planes,
                                             c.dstNull ? nullptr : out.data(),
                                             ImageSize{c.width, c.height});
    EXPECT_EQ(s, c.expected) << c.name;
    EXPECT_EQ(out.data()[0], 0xA5) << c.name;
    EXPECT_TRUE(out.GuardsIntact()) << c.name;
  }
}

// Odd and even sizes: the output covers exactly 3 x width x height bytes, the
// odd last column and row take the generic arithmetic in every class, and the
// other pixels the class's core arithmetic whatever the width (widths around
// multiples of 8 and 16 mix the vector steps and the single-pair steps).
TEST_P(Yuv420Test, OddLastColumnAndRowAreGenericAndNothingBeyondIsWritten) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  const PixelModel core = CoreModel(GetParam());
  for (int h = 1; h <= 7; ++h) {
    for (int w = 1; w <= 100; ++w) {
      Picture pic(w, h);
      pic.Randomize(static_cast<uint32_t>(w * 131 + h));
      ASSERT_EQ(pic.Convert(), StatusOk);
      ASSERT_TRUE(pic.out.GuardsIntact()) << w << "x" << h;
      for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
          const bool edge = ((w & 1) && c == w - 1) || ((h & 1) && r == h - 1);
          ASSERT_EQ(pic.At(r, c), edge ? pic.Expected(r, c) : pic.ExpectedCore(core, r, c))
              << w << "x" << h << " at " << r << "," << c;
        }
      }
    }
  }
}

// Difference counts of a class from the generic arithmetic over all 2^24
// (Y, U, V), per channel, and whether G may only be lower.
struct ExpectedDiffs {
  int64_t r, g, b;
  bool gOnlyLower;
};

ExpectedDiffs ClassDiffs(tzm::CpuClass cls) {
  switch (cls) {
    case tzm::CpuClassSse:
      return {174080, 3469972, 0, true};
    case tzm::CpuClassSse2:
      return {0, 3472846, 33024, false};
    default:
      return {0, 0, 0, false};
  }
}

// Every (Y, U, V) through the class's driver on two-row pictures: chroma pair
// n of a block of 256 x 64 pairs has U = n / 64 and the lumas 4 (n % 64) + 0..3
// (two in each row); the 256 blocks take V = 0..255. Each block is converted
// once in wide calls (the vector steps) and once in narrow calls below the
// vector step width (the single-pair steps). Every pixel must equal the
// class's core arithmetic, and the differences from the generic arithmetic
// must have the known counts of the class.
TEST_P(Yuv420Test, AllInputsMatchCoreArithmeticWithKnownDifferenceCounts) {
  const tzm::CpuClass cls = GetParam();
  if (!tzm_test::ClassRunsHere(cls)) GTEST_SKIP() << "processor lacks the class";
  const PixelModel core = CoreModel(cls);
  const PlanesFn planes = ClassPlanes(cls);
  constexpr int kPairs = 256 * 64;
  constexpr int kWidth = 2 * kPairs;
  // Narrow calls: 3 pairs stay below the SSE class's four-pair step, 7 below
  // the eight-pair steps of the SSE2 class and of the generic class's vector
  // schedules; 15 pairs take an eight-pair step twice, the second overlapping
  // the first, and stay below the sixteen-pair steps of the AVX2 schedules,
  // which 31 pairs take twice.
  std::vector<int> chunks = {kPairs, cls == tzm::CpuClassSse ? 3 : 7};
  // (The NEON schedule runs the pairs after its last eight-pair step in the
  // scalar core instead.)
  if (cls == tzm::CpuClassSse2 || cls == tzm::CpuClassGeneric) {
    chunks.insert(chunks.end(), {15, 31});
  }

  std::vector<uint8_t> y(2 * static_cast<size_t>(kWidth)), u(kPairs), v(kPairs);
  for (int n = 0; n < kPairs; ++n) {
    const int luma = 4 * (n % 64);
    y[2 * n] = static_cast<uint8_t>(luma);
    y[2 * n + 1] = static_cast<uint8_t>(luma + 1);
    y[kWidth + 2 * n] = static_cast<uint8_t>(luma + 2);
    y[kWidth + 2 * n + 1] = static_cast<uint8_t>(luma + 3);
    u[n] = static_cast<uint8_t>(n / 64);
  }
  GuardedBuffer out(2 * 3 * static_cast<size_t>(kWidth));
  // Under emulation the vector classes take every fourth V value, without
  // the difference counts, which are those of all inputs; the generic class
  // (the only one of aarch64 and s390x) takes all of them.
  const int vStep = tzm_test::kEmulated && cls != tzm::CpuClassGeneric ? 4 : 1;

  for (int chunk : chunks) {
    int64_t lower[3] = {}, higher[3] = {};
    int maxDiff = 0;
    for (int vv = 0; vv < 256; vv += vStep) {
      std::fill(v.begin(), v.end(), static_cast<uint8_t>(vv));
      for (int first = 0; first < kPairs; first += chunk) {
        const int count = std::min(chunk, kPairs - first);
        planes(y.data() + 2 * first, u.data() + first, v.data() + first, out.data() + 6 * first,
               2 * count, 2, kWidth, kPairs, kPairs, 3 * kWidth);
      }
      for (int n = 0; n < kPairs; ++n) {
        for (int p = 0; p < 4; ++p) {
          const int row = p / 2, col = 2 * n + p % 2;
          const int luma = y[static_cast<size_t>(row) * kWidth + col];
          const uint8_t* got = out.data() + (static_cast<size_t>(row) * kWidth + col) * 3;
          const Rgb want = core(luma, u[n], vv);
          if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) {
            FAIL() << "Y=" << luma << " U=" << int(u[n]) << " V=" << vv << " chunk " << chunk
                   << ": got " << int(got[0]) << "," << int(got[1]) << "," << int(got[2])
                   << " want " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
          }
          const Rgb generic = GenericPixel(luma, u[n], vv);
          for (int ch = 0; ch < 3; ++ch) {
            const int d = want[ch] - generic[ch];
            if (d < 0) ++lower[ch];
            if (d > 0) ++higher[ch];
            maxDiff = std::max(maxDiff, std::abs(d));
          }
        }
      }
    }
    ASSERT_TRUE(out.GuardsIntact()) << "chunk " << chunk;
    EXPECT_LE(maxDiff, 1) << "chunk " << chunk;
    if (vStep != 1) continue;
    const ExpectedDiffs want = ClassDiffs(cls);
    EXPECT_EQ(lower[0] + higher[0], want.r) << "R, chunk " << chunk;
    EXPECT_EQ(lower[1] + higher[1], want.g) << "G, chunk " << chunk;
    EXPECT_EQ(lower[2] + higher[2], want.b) << "B, chunk " << chunk;
    if (want.gOnlyLower) EXPECT_EQ(higher[1], 0) << "G, chunk " << chunk;
  }
}

// The row-pair core alone, on inputs in allocations of exactly the bytes of
// the pairs converted (an over-read trips the address sanitizer) and outputs
// between guard bytes: it writes exactly 6 bytes per pair and row, the core
// arithmetic of its class, and nothing for a pair count of 0 or less.
TEST_P(Yuv420Test, RowPairCoreTouchesOnlyItsPairs) {
  const tzm::CpuClass cls = GetParam();
  if (!tzm_test::ClassRunsHere(cls)) GTEST_SKIP() << "processor lacks the class";
  const PixelModel core = CoreModel(cls);
  const RowPairFn rowPair = ClassRowPair(cls);
  std::mt19937 rng(7);
  for (int pairs = -2; pairs <= 40; ++pairs) {
    const size_t n = static_cast<size_t>(std::max(pairs, 0));
    std::vector<uint8_t> y0(2 * n), y1(2 * n), u(n), v(n);
    for (auto* plane : {&y0, &y1, &u, &v})
      for (auto& s : *plane) s = static_cast<uint8_t>(rng());
    GuardedBuffer d0(6 * n), d1(6 * n);
    rowPair(y0.data(), y1.data(), u.data(), v.data(), d0.data(), d1.data(), pairs);
    if (cls >= tzm::CpuClassSse) FinishVectorCore();
    ASSERT_TRUE(d0.GuardsIntact() && d1.GuardsIntact()) << pairs << " pairs";
    for (size_t i = 0; i < 2 * n; ++i) {
      const Rgb want0 = core(y0[i], u[i / 2], v[i / 2]);
      const Rgb want1 = core(y1[i], u[i / 2], v[i / 2]);
      ASSERT_EQ(Rgb({d0.data()[3 * i], d0.data()[3 * i + 1], d0.data()[3 * i + 2]}), want0)
          << pairs << " pairs, pixel " << i;
      ASSERT_EQ(Rgb({d1.data()[3 * i], d1.data()[3 * i + 1], d1.data()[3 * i + 2]}), want1)
          << pairs << " pairs, pixel " << i;
    }
  }
}

// The driver with strides wider than the rows: padding bytes of the output
// stay untouched, every pixel reads its own samples.
TEST_P(Yuv420Test, DriverHonoursStridesAndLeavesPaddingAlone) {
  const tzm::CpuClass cls = GetParam();
  if (!tzm_test::ClassRunsHere(cls)) GTEST_SKIP() << "processor lacks the class";
  const PixelModel core = CoreModel(cls);
  std::mt19937 rng(11);
  for (auto [w, h] : {std::pair{1, 1}, {5, 3}, {8, 2}, {33, 4}, {64, 2}, {67, 5}}) {
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    const int yStep = w + 5, uStep = cw + 3, vStep = cw + 7, dstStep = 3 * w + 11;
    std::vector<uint8_t> y(static_cast<size_t>(yStep) * h), u(static_cast<size_t>(uStep) * ch),
        v(static_cast<size_t>(vStep) * ch);
    for (auto* plane : {&y, &u, &v})
      for (auto& s : *plane) s = static_cast<uint8_t>(rng());
    GuardedBuffer out(static_cast<size_t>(dstStep) * h);
    ClassPlanes(cls)(y.data(), u.data(), v.data(), out.data(), w, h, yStep, uStep, vStep,
                     dstStep);
    ASSERT_TRUE(out.GuardsIntact()) << w << "x" << h;
    for (int r = 0; r < h; ++r) {
      const uint8_t* row = out.data() + static_cast<size_t>(r) * dstStep;
      for (int c = 3 * w; c < dstStep; ++c) ASSERT_EQ(row[c], 0xA5) << w << "x" << h;
      for (int c = 0; c < w; ++c) {
        const bool edge = ((w & 1) && c == w - 1) || ((h & 1) && r == h - 1);
        const size_t ui = static_cast<size_t>(r / 2) * uStep + c / 2;
        const size_t vi = static_cast<size_t>(r / 2) * vStep + c / 2;
        const int luma = y[static_cast<size_t>(r) * yStep + c];
        const Rgb want = edge ? GenericPixel(luma, u[ui], v[vi]) : core(luma, u[ui], v[vi]);
        ASSERT_EQ(Rgb({row[3 * c], row[3 * c + 1], row[3 * c + 2]}), want)
            << w << "x" << h << " at " << r << "," << c;
      }
    }
  }
}

// Reference pixel values of each class, in a 2 x 2 picture (all four
// pixels from the row-pair core) and in a 1 x 1 picture (the generic edge path).
TEST_P(Yuv420Test, ReferencePixelValues) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  struct Case {
    int y, u, v;
    Rgb perClass[4];  // generic, MMX, SSE, SSE2
  };
  const Case cases[] = {
      {100, 0, 78, {{43, 179, 0}, {43, 179, 0}, {42, 179, 0}, {43, 179, 0}}},
      {100, 0, 233, {{219, 89, 0}, {219, 89, 0}, {219, 88, 0}, {219, 89, 0}}},
      {16, 222, 0, {{0, 53, 207}, {0, 53, 207}, {0, 52, 207}, {0, 52, 206}}},
  };
  for (const Case& c : cases) {
    for (int size : {1, 2}) {
      Picture pic(size, size);
      std::fill(pic.y.begin(), pic.y.end(), c.y);
      std::fill(pic.u.begin(), pic.u.end(), c.u);
      std::fill(pic.v.begin(), pic.v.end(), c.v);
      ASSERT_EQ(pic.Convert(), StatusOk);
      const Rgb want = size == 1 ? c.perClass[0] : c.perClass[GetParam()];
      for (int r = 0; r < size; ++r)
        for (int col = 0; col < size; ++col)
          EXPECT_EQ(pic.At(r, col), want) << c.y << "," << c.u << "," << c.v << " size " << size;
    }
  }
}

#if defined(__linux__)
// A range of address space between two inaccessible guard regions, whose
// pages all show one shared block of `period` bytes (a multiple of the page
// size) over and over: a picture of several gigabytes then costs only the
// block's memory. The range ends exactly where the guard behind it begins;
// data() is `phase()` bytes into the block. block() is a writable view of it.
class AliasedRange {
 public:
  AliasedRange(size_t bytes, size_t period, size_t guard, int prot) : period_(period) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t span = (bytes + page - 1) / page * page;
    fd_ = memfd_create("tzm-aliased", 0);
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(period)) != 0) return;
    total_ = span + 2 * guard;
    void* reserved = mmap(nullptr, total_, PROT_NONE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED) return;
    reserved_ = static_cast<uint8_t*>(reserved);
    for (size_t at = 0; at < span; at += period) {
      const size_t length = std::min(period, span - at);
      if (mmap(reserved_ + guard + at, length, prot, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd_,
               0) == MAP_FAILED) {
        return;
      }
    }
    void* view = mmap(nullptr, period, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (view == MAP_FAILED) return;
    view_ = static_cast<uint8_t*>(view);
    phase_ = span - bytes;
    data_ = reserved_ + guard + phase_;
  }
  ~AliasedRange() {
    if (view_ != nullptr) munmap(view_, period_);
    if (reserved_ != nullptr) munmap(reserved_, total_);
    if (fd_ >= 0) close(fd_);
  }
  AliasedRange(const AliasedRange&) = delete;
  AliasedRange& operator=(const AliasedRange&) = delete;
  bool ok() const { return data_ != nullptr; }
  uint8_t* data() const { return data_; }
  uint8_t* block() const { return view_; }
  size_t phase() const { return phase_; }
  // The block byte that byte `offset` of the range shows.
  uint8_t& at(size_t offset) const { return view_[(phase_ + offset) % period_]; }

 private:
  size_t period_;
  size_t total_ = 0;
  size_t phase_ = 0;
  int fd_ = -1;
  uint8_t* reserved_ = nullptr;
  uint8_t* view_ = nullptr;
  uint8_t* data_ = nullptr;
};

// Pictures whose output rows are longer than 2^31 bytes (3 x width beyond
// int32), with 4 GB of inaccessible address space in front of and behind
// every plane and the output: a stride or offset that wrapped in 32 bits
// would land in a guard. The luma plane repeats a random block of Q bytes and
// the output a block of 3Q, so every output pixel whose luma shows block byte
// k lands on the same three output block bytes: all of them can be checked.
// Chroma is constant. Pixels of the even part come from the class's core;
// the odd last column and row, written after it, take the generic arithmetic.
// An odd last row covers every block pixel, an odd last column only those of
// its own pixels.
TEST_P(Yuv420Test, OutputRowsBeyondInt32) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
  // Some 3.6 billion pixels: seconds natively, many minutes under an emulator.
  if (tzm_test::kEmulated) GTEST_SKIP() << "too long under emulation";
  const PixelModel core = CoreModel(GetParam());
  const size_t kQ = size_t{1} << 20, kGuard = size_t{4} << 30, kChromaBlock = size_t{1} << 20;
  const int kU = 90, kV = 240;
  struct Case {
    int32_t width, height;
  };
  // 715833344 = 8192 x 87382: every plane and the output fill whole pages,
  // so both guards touch the even picture.
  for (const Case c : {Case{715833344, 2}, Case{715833345, 2}, Case{715833345, 1}}) {
    const size_t w = static_cast<size_t>(c.width), h = static_cast<size_t>(c.height);
    const size_t chroma = (w + 1) / 2 * ((h + 1) / 2);
    AliasedRange y(w * h, kQ, kGuard, PROT_READ);
    AliasedRange u(chroma, kChromaBlock, kGuard, PROT_READ);
    AliasedRange v(chroma, kChromaBlock, kGuard, PROT_READ);
    AliasedRange out(3 * w * h, 3 * kQ, kGuard, PROT_READ | PROT_WRITE);
    if (!y.ok() || !u.ok() || !v.ok() || !out.ok()) GTEST_SKIP() << "cannot map the picture";
    std::mt19937 rng(17);
    for (size_t k = 0; k < kQ; ++k) y.block()[k] = static_cast<uint8_t>(rng());
    memset(u.block(), kU, kChromaBlock);
    memset(v.block(), kV, kChromaBlock);
    memset(out.block(), 0xA5, 3 * kQ);
    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    ASSERT_EQ(tzmiYUV420ToRGB_8u_P3C3(planes, out.data(), ImageSize{c.width, c.height}),
              StatusOk);
    // Block pixels of luma block byte k: pixel p = k - phase (mod Q) shows it.
    std::vector<bool> generic(kQ, (h & 1) != 0);
    if ((w & 1) != 0) {
      for (size_t r = 0; r < h; ++r) generic[(y.phase() + r * w + w - 1) % kQ] = true;
    }
    for (size_t k = 0; k < kQ; ++k) {
      const size_t p = (k + kQ - y.phase()) % kQ;
      const Rgb got = {out.at(3 * p), out.at(3 * p + 1), out.at(3 * p + 2)};
      const int luma = y.block()[k];
      const Rgb want = generic[k] ? GenericPixel(luma, kU, kV) : core(luma, kU, kV);
      ASSERT_EQ(got, want) << c.width << "x" << c.height << " block pixel " << k;
    }
  }
}
#endif

INSTANTIATE_TEST_SUITE_P(Classes, Yuv420Test, ::testing::ValuesIn(tzm_test::AllClasses()),
                         tzm_test::ClassParamName());

// The largest output the entry accepts is PTRDIFF_MAX bytes: on a 32-bit
// build a row of 3 x 715827883 bytes (2^31 + 1) is refused, on a 64-bit
// build only a width x height product beyond any memory (3 x 2147483647 x
// 1431655766 is just below 2^63, one row more is above).
TEST(Yuv420Entry, OutputAddressableUpToPtrdiffMax) {
  const bool wide = sizeof(void*) >= 8;
  struct Case {
    int32_t width, height;
    bool addressable;
  } cases[] = {
      {715827882, 1, true},          {715827883, 1, wide},         {715827883, 2, wide},
      {1, INT32_MAX, wide},          {INT32_MAX, 1431655766, wide}, {INT32_MAX, 1431655767, false},
      {1431655767, INT32_MAX, false}, {INT32_MAX, INT32_MAX, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tzm::Yuv420OutputAddressable(ImageSize{c.width, c.height}), c.addressable)
        << c.width << "x" << c.height;
  }
}

struct PixelCase {
  int y, u, v;
  std::array<uint8_t, 3> rgb;
};

TEST(Yuv420Generic, PixelValues) {
  TZM_BIND_OR_SKIP(bound, tzm::CpuClassGeneric);
  const PixelCase cases[] = {
      {0, 128, 128, {0, 0, 0}},       {255, 128, 128, {255, 255, 255}},
      {128, 128, 255, {255, 54, 128}}, {100, 0, 128, {100, 150, 0}},
      {10, 128, 127, {8, 10, 10}},     {10, 127, 128, {10, 10, 7}},
      {0, 0, 0, {0, 124, 0}},          {255, 255, 255, {255, 131, 255}},
      {128, 255, 255, {255, 4, 255}},  {100, 0, 78, {43, 179, 0}},
      {100, 0, 233, {219, 89, 0}},     {16, 222, 0, {0, 53, 207}},
  };
  for (const PixelCase& c : cases) {
    for (int size : {1, 2, 3}) {
      Picture pic(size, size);
      std::fill(pic.y.begin(), pic.y.end(), c.y);
      std::fill(pic.u.begin(), pic.u.end(), c.u);
      std::fill(pic.v.begin(), pic.v.end(), c.v);
      ASSERT_EQ(pic.Convert(), StatusOk);
      for (int r = 0; r < size; ++r)
        for (int col = 0; col < size; ++col)
          EXPECT_EQ(pic.At(r, col), c.rgb) << c.y << "," << c.u << "," << c.v << " size " << size;
    }
  }
}

// Which chroma sample serves which pixel, with distinct chroma everywhere.
TEST(Yuv420Generic, ChromaAddressing) {
  TZM_BIND_OR_SKIP(bound, tzm::CpuClassGeneric);
  for (auto [w, h] : {std::pair{1, 1}, {1, 4}, {5, 3}, {5, 5}, {6, 2}}) {
    Picture pic(w, h);
    for (size_t i = 0; i < pic.y.size(); ++i) pic.y[i] = static_cast<uint8_t>(100 + i);
    for (size_t i = 0; i < pic.u.size(); ++i) {
      pic.u[i] = static_cast<uint8_t>(20 + 17 * i);
      pic.v[i] = static_cast<uint8_t>(230 - 13 * i);
    }
    ASSERT_EQ(pic.Convert(), StatusOk);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) EXPECT_EQ(pic.At(r, c), pic.Expected(r, c)) << w << "x" << h;
  }
}

}  // namespace
