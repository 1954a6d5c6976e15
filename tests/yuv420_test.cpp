// Colour conversion: entry checks, pixel arithmetic, picture geometry.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "test_support.h"
#include "tzm/tzm.h"

namespace {

using tzm_test::GuardedBuffer;

// The generic arithmetic, written out from the formulas.
std::array<uint8_t, 3> GenericPixel(int y, int u, int v) {
  // Clipping to 0..255 comes before the cast, which alone would wrap an overshoot such as 272
  // round to 16.
  auto sat = [](int x) { return static_cast<uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x); };
  // The sums are in 16.16 fixed point and the shift drops the fraction without rounding. For y
  // 128, u 128, v 255, dv is 127: red is (8388608 + 9488297) >> 16 = 272, clipped to 255, and
  // green is (8388608 - 4835652) >> 16 = 54.
  const int du = u - 128, dv = v - 128;
  return {sat((y * 65536 + 74711 * dv) >> 16), sat((y * 65536 - 38076 * dv - 25821 * du) >> 16),
          sat((y * 65536 + 133169 * du) >> 16)};
}

// A picture with its planes and a guarded output.
struct Picture {
  // Chroma sides round up, so an odd last column or row still has a sample: a 5x3 picture has 3x2
  // chroma. Members are initialised in the order declared, so the sizes must stay ahead of the
  // planes, and u ahead of v.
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
    // The C++ standard fixes this generator's sequence, so a size that fails gets the same samples
    // on the next run.
    std::mt19937 rng(seed);
    for (auto* plane : {&y, &u, &v})
      for (auto& s : *plane) s = static_cast<uint8_t>(rng());
  }
  Status Convert() {
    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    return tzmiYUV420ToRGB_8u_P3C3(planes, out.data(), ImageSize{width, height});
  }
  std::array<uint8_t, 3> Expected(int r, int c) const {
    // Each chroma sample serves a 2x2 block. In a 5x3 picture, row 2, column 4 gives 1 * 3 + 2 =
    // 5, the last of the six samples.
    const size_t ci = static_cast<size_t>(r / 2) * chromaWidth + c / 2;
    return GenericPixel(y[static_cast<size_t>(r) * width + c], u[ci], v[ci]);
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

// The rows fix which check wins when several arguments are bad: a null plane array or output
// first, then the size, then the single plane pointers. A zero width with a null y plane is
// therefore StatusBadSize, but with a null output as well it is StatusNullPointer.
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
};

TEST_P(Yuv420Test, StatusesInOrderAndNothingWrittenOnFailure) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  for (const StatusCase& c : kStatusCases) {
    uint8_t y[16] = {}, u[4] = {}, v[4] = {};
    const uint8_t* planes[3] = {y, u, v};
    if (c.nullPlane >= 0) planes[c.nullPlane] = nullptr;
    // 48 bytes is 3 x 4 x 4, enough for the largest picture in the table.
    GuardedBuffer out(48, 16);
    const Status s = tzmiYUV420ToRGB_8u_P3C3(c.planesNull ? nullptr : planes,
                                             c.dstNull ? nullptr : out.data(),
                                             ImageSize{c.width, c.height});
    EXPECT_EQ(s, c.expected) << c.name;
    // 0xA5 is what the first byte must still hold when the call has written nothing.
    EXPECT_EQ(out.data()[0], 0xA5) << c.name;
    EXPECT_TRUE(out.GuardsIntact()) << c.name;
  }
}

// Odd and even sizes: the output covers exactly 3 x width x height bytes, the
// odd last column and row take the generic arithmetic in every class.
TEST_P(Yuv420Test, OddLastColumnAndRowAreGenericAndNothingBeyondIsWritten) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  for (int h = 1; h <= 7; ++h) {
    for (int w = 1; w <= 37; ++w) {
      Picture pic(w, h);
      pic.Randomize(static_cast<uint32_t>(w * 131 + h));
      ASSERT_EQ(pic.Convert(), StatusOk);
      ASSERT_TRUE(pic.out.GuardsIntact()) << w << "x" << h;
      for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
          // In a 5x3 picture this is column 4 and row 2; a 4x2 picture has no such edge.
          const bool edge = ((w & 1) && c == w - 1) || ((h & 1) && r == h - 1);
          // Classes other than generic are held to the formulas on that edge only; their inner
          // pixels are not compared here.
          if (!edge && GetParam() != tzm::CpuClassGeneric) continue;
          ASSERT_EQ(pic.At(r, c), pic.Expected(r, c)) << w << "x" << h << " at " << r << "," << c;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, Yuv420Test, ::testing::ValuesIn(tzm_test::AllClasses()),
                         tzm_test::ClassParamName());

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
    // Flat planes give every pixel the same colour. Size 1 is nothing but odd edge, size 2 has
    // none, and size 3 has both kinds of pixel.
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
    // The largest picture has nine chroma samples, so u climbs from 20 to at most 156 and v falls
    // from 230 to no less than 126. Neither wraps or repeats, and a wrong index picks up a
    // different pair.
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
