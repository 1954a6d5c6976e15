// Forward 8x8 DCT: entry, known values, in-place operation, each class
// against a scalar model of its own arithmetic, accuracy, class agreement.
#include <gtest/gtest.h>

#include <cstring>

#include "dct_models.h"
#include "tzm/tzm.h"

namespace {

using dct_test::Apply;
using dct_test::Block;
using dct_test::Filled;
using dct_test::Fns;
using tzm_test::GuardedBuffer;

class DctFwdTest : public ::testing::TestWithParam<tzm::CpuClass> {
 protected:
  void SetUp() override { DCT_SKIP_UNLESS_RUNNABLE(GetParam()); }
  bool Vector() const { return GetParam() != tzm::CpuClassGeneric; }
  Block Fwd(const Block& in) const { return Apply(Fns(GetParam()).fwdCore, in); }
};

TEST_P(DctFwdTest, EntryChecksNullAndTransformsInPlace) {
  EXPECT_EQ(Fns(GetParam()).fwd(nullptr), StatusNullPointer);
  std::mt19937 rng(1);
  Block b = dct_test::RandomBlock(rng, -300, 300);
  const Block expected = Fwd(b);
  EXPECT_EQ(Fns(GetParam()).fwd(b.data()), StatusOk);
  EXPECT_EQ(b, expected);
}

TEST_P(DctFwdTest, ExportReachesTheBoundClass) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  EXPECT_EQ(tzmiDCT8x8Fwd_16s_C1I(nullptr), StatusNullPointer);
  std::mt19937 rng(2);
  Block b = dct_test::RandomBlock(rng, -32768, 32767);
  const Block expected = Fwd(b);
  EXPECT_EQ(tzmiDCT8x8Fwd_16s_C1I(b.data()), StatusOk);
  EXPECT_EQ(b, expected);
}

// Flat blocks over the whole range where they are exact: 8s at DC, zeros elsewhere.
TEST_P(DctFwdTest, FlatBlocksGiveOnlyDc) {
  const int limit = Vector() ? 256 : 512;
  for (int s = -limit; s < limit; ++s) {
    Block expected = Filled(0);
    expected[0] = static_cast<int16_t>(8 * s);
    ASSERT_EQ(Fwd(Filled(static_cast<int16_t>(s))), expected) << "s = " << s;
  }
}

// Ramps: the generic class's fixed pass order makes the horizontal ramp's
// first coefficient differ from the vertical one's.
TEST_P(DctFwdTest, RampsAndTheirTransposes) {
  Block horizontal, vertical;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      horizontal[8 * y + x] = static_cast<int16_t>(16 * x - 56);
      vertical[8 * y + x] = static_cast<int16_t>(16 * y - 56);
    }
  const int16_t first = Vector() ? -292 : -291;
  const int16_t values[4] = {first, -30, -9, -2};
  const int16_t transposed[4] = {-292, -30, -9, -2};
  Block expectedH = Filled(0), expectedV = Filled(0);
  for (int i = 0; i < 4; ++i) {
    expectedH[2 * i + 1] = values[i];
    expectedV[8 * (2 * i + 1)] = transposed[i];
  }
  EXPECT_EQ(Fwd(horizontal), expectedH) << dct_test::Show(Fwd(horizontal));
  EXPECT_EQ(Fwd(vertical), expectedV) << dct_test::Show(Fwd(vertical));
}

Block Checkerboard() {
  Block b;
  for (int i = 0; i < 64; ++i) b[i] = ((i / 8 + i % 8) % 2 == 0) ? 100 : -100;
  return b;
}

TEST_P(DctFwdTest, Checkerboard) {
  const int16_t odd[4][4] = {
      {26, 31, 46, 131}, {31, 36, 54, 154}, {46, 54, 81, 231}, {131, 154, 231, 657}};
  Block expected = Filled(0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) expected[8 * (2 * i + 1) + 2 * j + 1] = odd[i][j];
  EXPECT_EQ(Fwd(Checkerboard()), expected) << dct_test::Show(Fwd(Checkerboard()));
}

// A single sample of 100 at the origin: exact F(1,0) is 17.34.
TEST_P(DctFwdTest, ImpulseAtOrigin) {
  Block b = Filled(0);
  b[0] = 100;
  const Block f = Fwd(b);
  EXPECT_EQ(f[0], 13);
  EXPECT_EQ(f[1], 17);
  EXPECT_EQ(f[8], Vector() ? 18 : 17);
}

// In place equals out of place; a distinct source stays unchanged and
// nothing around the destination is written.
TEST_P(DctFwdTest, InPlaceEqualsOutOfPlace) {
  dct_test::ExpectInPlaceEqualsOutOfPlace(Fns(GetParam()).fwdCore);
}

// Every class against the scalar model of its own arithmetic, over the whole
// 16-bit range, extremes and small ranges.
TEST_P(DctFwdTest, MatchesModelOfItsArithmetic) {
  dct_test::ExpectMatchesModel(Fns(GetParam()).fwdCore, dct_test::FwdModel, GetParam());
}

// Against the exact transform: shares of correctly rounded coefficients and
// the largest error, on the ranges where each class is exact.
TEST_P(DctFwdTest, Accuracy) {
  std::mt19937 rng(5);
  const int lo = Vector() ? -256 : -128, hi = Vector() ? 255 : 127;
  const double minShare = Vector() ? 0.96 : 0.97;
  const double maxError = Vector() ? 0.7 : 0.65;
  const int count = 4000;
  int64_t exact = 0;
  double worst = 0;
  for (int i = 0; i < count; ++i) {
    const Block in = dct_test::RandomBlock(rng, lo, hi);
    const dct_test::Real ref = dct_test::ExactFwd(in);
    const Block out = Fwd(in);
    for (int k = 0; k < 64; ++k) {
      exact += out[k] == dct_test::RoundHalfUp(ref[k]);
      worst = std::max(worst, std::fabs(out[k] - ref[k]));
    }
  }
  const double share = static_cast<double>(exact) / (64.0 * count);
  EXPECT_GE(share, minShare);
  EXPECT_LT(worst, maxError);
}

// Any block address, odd ones included, in every class.
TEST_P(DctFwdTest, AnyAlignment) {
  const tzm::CpuClass cls = GetParam();
  dct_test::ExpectAnyAlignment(
      Fns(cls).fwdCore, Fns(cls).fwd, [cls](const Block& in) { return dct_test::FwdModel(cls, in); },
      7);
}

INSTANTIATE_TEST_SUITE_P(Classes, DctFwdTest, ::testing::ValuesIn(tzm_test::AllClasses()),
                         tzm_test::ClassParamName());

// Blocks of constant rows whose column pass leaves 32 bits. Four rows of 255
// above four rows of -256: the sums wrap and so do the stored coefficients
// (the exact F(1,0) is 1852.12). The rows 0, -128, 127, 127, -128, -128, 127, 0
// lie within [-128, 127]: a product (D' * 5681 of the column pass) exceeds 32
// bits, but its sum comes back into range and the result is the rounded
// transform. Values from the 64-bit model masked to 32 bits; the same in
// every build.
TEST(DctFwdGeneric, ColumnPassWrapAround) {
  struct Case {
    int16_t rows[8];
    int16_t column0[8];
  };
  const Case cases[] = {
      {{255, 255, 255, 255, -256, -256, -256, -256}, {-4, -196, 0, -650, 0, 435, 0, -368}},
      {{0, -128, 127, 127, -128, -128, 127, 0}, {-3, -29, 1, -484, 1, 724, 1, 146}},
  };
  for (const Case& c : cases) {
    Block in;
    for (int i = 0; i < 64; ++i) in[i] = c.rows[i / 8];
    Block expected = Filled(0);
    for (int u = 0; u < 8; ++u) expected[8 * u] = c.column0[u];
    EXPECT_EQ(dct_test::GenericFwdModel(in), expected);
    EXPECT_EQ(Apply(tzm::generic::Dct8x8FwdCore, in), expected);
  }
}

#if TZM_ARCH_X86  // the vector classes against each other
TEST(DctFwdVector, ClassesAgree) {
  DCT_SKIP_UNLESS_RUNNABLE(tzm::CpuClassSse2);
  std::mt19937 rng(6);
  const int count = 20000;
  for (int i = 0; i < count; ++i) {
    const Block any = dct_test::AnyBlock(rng, i);
    ASSERT_EQ(Apply(tzm::mmx::Dct8x8FwdCore, any), Apply(tzm::sse::Dct8x8FwdCore, any));
    const Block mid = dct_test::RandomBlock(rng, -1024, 1023);
    ASSERT_EQ(Apply(tzm::mmx::Dct8x8FwdCore, mid), Apply(tzm::sse2::Dct8x8FwdCore, mid));
  }
  // The corners of [-1024, 1023].
  for (int i = 0; i < 256; ++i) {
    std::uniform_int_distribution<int> bit(0, 1);
    Block edge;
    for (auto& v : edge) v = bit(rng) ? 1023 : -1024;
    ASSERT_EQ(Apply(tzm::mmx::Dct8x8FwdCore, edge), Apply(tzm::sse2::Dct8x8FwdCore, edge));
  }
}

// The SSE2 class's AVX2 schedule against the class's own transform, on
// blocks of every range (saturating ones included), in place and not.
TEST(DctFwdVector, Sse2Avx2ScheduleGivesTheClassOutput) {
  DCT_SKIP_UNLESS_RUNNABLE(tzm::CpuClassSse2);
  if ((tzm::ProcessorFeatures() & tzm::kFeatureAvx2) == 0) GTEST_SKIP() << "needs AVX2";
  std::mt19937 rng(61);
  for (int i = 0; i < 100000; ++i) {
    const Block any = dct_test::AnyBlock(rng, i);
    const Block want = Apply(tzm::sse2::Dct8x8FwdCore, any);
    ASSERT_EQ(Apply(tzm::sse2_avx2::Dct8x8FwdCore, any), want) << i;
    Block inPlace = any;
    tzm::sse2_avx2::Dct8x8FwdCore(inPlace.data(), inPlace.data());
    ASSERT_EQ(inPlace, want) << i;
  }
}
#endif  // TZM_ARCH_X86

// The shared matrix of the vector classes' row stages, from its definition.
TEST(DctTables, GroupMatrixFromDefinition) {
  const double kappa[4] = {std::cos(4 * M_PI / 16), std::cos(M_PI / 16), std::cos(2 * M_PI / 16),
                           std::cos(3 * M_PI / 16)};
  for (int g = 0; g < 4; ++g)
    for (int v = 0; v < 8; ++v)
      for (int n = 0; n < 4; ++n) {
        const double value =
            32768.0 * kappa[g] * dct_test::Lambda(v) * std::cos((2 * n + 1) * v * M_PI / 16.0);
        EXPECT_EQ(tzm::kDctGroupMatrix.m[g][v][n], static_cast<int>(std::lround(value)))
            << g << " " << v << " " << n;
      }
}

}  // namespace
