// Inverse 8x8 DCT: entry, known values, DC-only blocks, round trips,
// in-place operation, each class against a scalar model of its own
// arithmetic, accuracy, class agreement.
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

class DctInvTest : public ::testing::TestWithParam<tzm::CpuClass> {
 protected:
  void SetUp() override { DCT_SKIP_UNLESS_RUNNABLE(GetParam()); }
  bool Vector() const { return GetParam() != tzm::CpuClassGeneric; }
  Block Inv(const Block& in) const { return Apply(Fns(GetParam()).invCore, in); }
  Block Fwd(const Block& in) const { return Apply(Fns(GetParam()).fwdCore, in); }
};

Block DcOnly(int d) {
  Block b = Filled(0);
  b[0] = static_cast<int16_t>(d);
  return b;
}

Block Checkerboard() {
  Block b;
  for (int i = 0; i < 64; ++i) b[i] = ((i / 8 + i % 8) % 2 == 0) ? 100 : -100;
  return b;
}

int FloorDiv(int a, int b) { return (a >= 0) ? a / b : -((-a + b - 1) / b); }

TEST_P(DctInvTest, EntryChecksNullAndTransformsInPlace) {
  EXPECT_EQ(Fns(GetParam()).inv(nullptr), StatusNullPointer);
  std::mt19937 rng(1);
  Block b = dct_test::RandomBlock(rng, -1000, 1000);
  const Block expected = Inv(b);
  EXPECT_EQ(Fns(GetParam()).inv(b.data()), StatusOk);
  EXPECT_EQ(b, expected);
}

TEST_P(DctInvTest, ExportReachesTheBoundClass) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  EXPECT_EQ(tzmiDCT8x8Inv_16s_C1I(nullptr), StatusNullPointer);
  std::mt19937 rng(2);
  Block b = dct_test::RandomBlock(rng, -32768, 32767);
  const Block expected = Inv(b);
  EXPECT_EQ(tzmiDCT8x8Inv_16s_C1I(b.data()), StatusOk);
  EXPECT_EQ(b, expected);
}

// The zero block gives zeros in every class, although the vector classes'
// row-stage biases leave 1 in intermediate rows 1 and 2.
TEST_P(DctInvTest, ZeroBlock) { EXPECT_EQ(Inv(Filled(0)), Filled(0)); }

// DC-only blocks over their whole stated ranges. Generic: 64 samples of
// floor(d/8 + 1/2). Vector classes: constant rows floor((4d+18)/32) for row 0,
// floor((4d+15)/32) for rows 3 and 4, floor((4d+16)/32) elsewhere, so rows 3
// and 4 are one lower when d = 8k + 4.
TEST_P(DctInvTest, DcOnlyBlocks) {
  const int lo = Vector() ? -8192 : -4096, hi = Vector() ? 8187 : 4095;
  for (int d = lo; d <= hi; ++d) {
    int rows[8];
    for (int y = 0; y < 8; ++y) {
      if (!Vector()) {
        rows[y] = FloorDiv(2 * d + 8, 16);
      } else {
        rows[y] = FloorDiv(4 * d + (y == 0 ? 18 : (y == 3 || y == 4) ? 15 : 16), 32);
      }
    }
    const Block out = Inv(DcOnly(d));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], rows[i / 8]) << "d = " << d << " at " << i;
  }
}

TEST_P(DctInvTest, DcOnlyExamples) {
  struct Case {
    int d;
    int generic;
    int vector[8];
  };
  const Case cases[] = {
      {4, 1, {1, 1, 1, 0, 0, 1, 1, 1}},
      {-4, 0, {0, 0, 0, -1, -1, 0, 0, 0}},
      {100, 13, {13, 13, 13, 12, 12, 13, 13, 13}},
      {2040, 255, {255, 255, 255, 255, 255, 255, 255, 255}},
      {12, 2, {2, 2, 2, 1, 1, 2, 2, 2}},
      {-12, -1, {-1, -1, -1, -2, -2, -1, -1, -1}},
      {4095, 512, {512, 512, 512, 512, 512, 512, 512, 512}},
      {-4096, -512, {-512, -512, -512, -512, -512, -512, -512, -512}},
  };
  for (const Case& c : cases) {
    const Block out = Inv(DcOnly(c.d));
    for (int i = 0; i < 64; ++i)
      ASSERT_EQ(out[i], Vector() ? c.vector[i / 8] : c.generic) << "d = " << c.d << " at " << i;
  }
}

// F(0,1) = 100 alone (exact value at column 3: 3.45); the vector classes give
// 4 there in row 0. F(1,0) = 100 alone gives the same sequence down every
// column in the generic class.
TEST_P(DctInvTest, SingleFirstHarmonic) {
  const int16_t sequence[8] = {17, 15, 10, 3, -3, -10, -15, -17};
  Block f01 = Filled(0), f10 = Filled(0);
  f01[1] = 100;
  f10[8] = 100;
  const Block rows = Inv(f01);
  for (int i = 0; i < 64; ++i) {
    const int16_t expected = (Vector() && i == 3) ? 4 : sequence[i % 8];
    EXPECT_EQ(rows[i], expected) << i;
  }
  if (!Vector()) {
    const Block cols = Inv(f10);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(cols[i], sequence[i / 8]) << i;
  }
}

// The class's forward transform followed by its inverse returns flat blocks
// and the +-100 checkerboard unchanged.
TEST_P(DctInvTest, RoundTripOfFlatBlocksAndCheckerboard) {
  const int limit = Vector() ? 256 : 512;
  for (int s = -limit; s < limit; ++s) {
    const Block flat = Filled(static_cast<int16_t>(s));
    ASSERT_EQ(Inv(Fwd(flat)), flat) << "s = " << s;
  }
  EXPECT_EQ(Inv(Fwd(Checkerboard())), Checkerboard());
}

TEST_P(DctInvTest, InPlaceEqualsOutOfPlace) {
  dct_test::ExpectInPlaceEqualsOutOfPlace(Fns(GetParam()).invCore);
}

TEST_P(DctInvTest, MatchesModelOfItsArithmetic) {
  dct_test::ExpectMatchesModel(Fns(GetParam()).invCore, dct_test::InvModel, GetParam());
}

// On the rounded exact transforms of random sample blocks in [-256, 255]:
// share of correctly rounded samples and the largest error.
TEST_P(DctInvTest, Accuracy) {
  std::mt19937 rng(5);
  const int count = 4000;
  int64_t exact = 0;
  double worst = 0;
  for (int i = 0; i < count; ++i) {
    const Block coefficients =
        dct_test::Rounded(dct_test::ExactFwd(dct_test::RandomBlock(rng, -256, 255)));
    const dct_test::Real ref = dct_test::ExactInv(coefficients);
    const Block out = Inv(coefficients);
    for (int k = 0; k < 64; ++k) {
      exact += out[k] == dct_test::RoundHalfUp(ref[k]);
      worst = std::max(worst, std::fabs(out[k] - ref[k]));
    }
  }
  EXPECT_GE(static_cast<double>(exact) / (64.0 * count), Vector() ? 0.975 : 0.98);
  EXPECT_LT(worst, 0.65);
}

// Forward then inverse of the same class on random sample blocks: about 8
// to 9 percent of the samples move, almost all by 1.
TEST_P(DctInvTest, RoundTripOfRandomBlocks) {
  struct Range {
    int lo, hi;
  };
  const Range ranges[] = {{-256, 255}, {-128, 127}, {0, 255}};
  for (const Range& r : ranges) {
    if (!Vector() && r.lo == -256) continue;  // the generic class is exact within [-128, 127]
    std::mt19937 rng(6);
    const int count = 4000;
    int64_t moved = 0, movedByTwo = 0;
    for (int i = 0; i < count; ++i) {
      const Block in = dct_test::RandomBlock(rng, r.lo, r.hi);
      const Block out = Inv(Fwd(in));
      for (int k = 0; k < 64; ++k) {
        const int diff = std::abs(out[k] - in[k]);
        ASSERT_LE(diff, 2) << r.lo << ".." << r.hi;
        moved += diff != 0;
        movedByTwo += diff == 2;
      }
    }
    const double share = static_cast<double>(moved) / (64.0 * count);
    EXPECT_GT(share, 0.05) << r.lo << ".." << r.hi;
    EXPECT_LT(share, 0.12) << r.lo << ".." << r.hi;
    EXPECT_LT(static_cast<double>(movedByTwo) / (64.0 * count), 0.001) << r.lo << ".." << r.hi;
  }
}

// Any block address, odd ones included, in every class.
TEST_P(DctInvTest, AnyAlignment) {
  const tzm::CpuClass cls = GetParam();
  dct_test::ExpectAnyAlignment(
      Fns(cls).invCore, Fns(cls).inv, [cls](const Block& in) { return dct_test::InvModel(cls, in); },
      8);
}

INSTANTIATE_TEST_SUITE_P(Classes, DctInvTest, ::testing::ValuesIn(tzm_test::AllClasses()),
                         tzm_test::ClassParamName());

#if TZM_ARCH_X86  // the vector classes against each other
// The three vector classes give identical output for every block.
TEST(DctInvVector, ClassesIdentical) {
  DCT_SKIP_UNLESS_RUNNABLE(tzm::CpuClassSse2);
  std::mt19937 rng(7);
  const int count = 20000;
  for (int i = 0; i < count; ++i) {
    const Block in = dct_test::AnyBlock(rng, i);
    const Block mmx = Apply(tzm::mmx::Dct8x8InvCore, in);
    ASSERT_EQ(Apply(tzm::sse::Dct8x8InvCore, in), mmx);
    ASSERT_EQ(Apply(tzm::sse2::Dct8x8InvCore, in), mmx);
  }
}

// The SSE2 class's AVX2 schedule against the class's own transform, on
// blocks of every range (saturating ones included), in place and not.
TEST(DctInvVector, Sse2Avx2ScheduleGivesTheClassOutput) {
  DCT_SKIP_UNLESS_RUNNABLE(tzm::CpuClassSse2);
  if ((tzm::ProcessorFeatures() & tzm::kFeatureAvx2) == 0) GTEST_SKIP() << "needs AVX2";
  std::mt19937 rng(71);
  for (int i = 0; i < 100000; ++i) {
    const Block any = dct_test::AnyBlock(rng, i);
    const Block want = Apply(tzm::sse2::Dct8x8InvCore, any);
    ASSERT_EQ(Apply(tzm::sse2_avx2::Dct8x8InvCore, any), want) << i;
    Block inPlace = any;
    tzm::sse2_avx2::Dct8x8InvCore(inPlace.data(), inPlace.data());
    ASSERT_EQ(inPlace, want) << i;
  }
}
#endif  // TZM_ARCH_X86

}  // namespace
