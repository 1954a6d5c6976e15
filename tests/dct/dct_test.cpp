// The 8x8 DCT in both directions: what both transforms must do in every class
// (the entry, the export, in-place operation, any alignment, the scalar model
// of each class's own arithmetic, accuracy against the exact transform), then
// the known values of each direction, and the classes against each other.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "dct_models.h"
#include "tzm/tzm.h"

namespace {

using dct_test::Apply;
using dct_test::Block;
using dct_test::CoreFn;
using dct_test::Filled;
using dct_test::Fns;

// ---- Both directions, every class ------------------------------------------

enum class Direction { kForward, kInverse };

struct DctCase {
  Direction direction;
  tzm::CpuClass cls;
};

// "fwd_generic", "inv_sse2", ...
std::string CaseName(const DctCase& c) {
  return std::string(c.direction == Direction::kForward ? "fwd_" : "inv_") +
         tzm_test::ClassName(c.cls);
}

void PrintTo(const DctCase& c, std::ostream* os) { *os << CaseName(c); }

std::vector<DctCase> AllCases() {
  std::vector<DctCase> cases;
  for (const Direction d : {Direction::kForward, Direction::kInverse}) {
    for (const tzm::CpuClass cls : tzm_test::AllClasses()) cases.push_back({d, cls});
  }
  return cases;
}

// What differs between the directions in the shared tests.
struct DirectionFacts {
  int entryLo, entryHi;    // the random block of the entry's in-place call
  uint32_t alignmentSeed;  // ExpectAnyAlignment's blocks
};

class DctTest : public ::testing::TestWithParam<DctCase> {
 protected:
  void SetUp() override { DCT_SKIP_UNLESS_RUNNABLE(Class()); }
  bool Forward() const { return GetParam().direction == Direction::kForward; }
  tzm::CpuClass Class() const { return GetParam().cls; }
  bool Vector() const { return Class() != tzm::CpuClassGeneric; }
  CoreFn Core() const { return Forward() ? Fns(Class()).fwdCore : Fns(Class()).invCore; }
  tzm::DctFn Entry() const { return Forward() ? Fns(Class()).fwd : Fns(Class()).inv; }
  tzm::DctFn Export() const {
    return Forward() ? &tzmiDCT8x8Fwd_16s_C1I : &tzmiDCT8x8Inv_16s_C1I;
  }
  Block Model(const Block& in) const {
    return Forward() ? dct_test::FwdModel(Class(), in) : dct_test::InvModel(Class(), in);
  }
  Block Transform(const Block& in) const { return Apply(Core(), in); }
  DirectionFacts Facts() const {
    return Forward() ? DirectionFacts{-300, 300, 7} : DirectionFacts{-1000, 1000, 8};
  }
};

TEST_P(DctTest, EntryChecksNullAndTransformsInPlace) {
  EXPECT_EQ(Entry()(nullptr), StatusNullPointer);
  std::mt19937 rng(1);
  Block b = dct_test::RandomBlock(rng, Facts().entryLo, Facts().entryHi);
  const Block expected = Transform(b);
  EXPECT_EQ(Entry()(b.data()), StatusOk);
  EXPECT_EQ(b, expected);
}

TEST_P(DctTest, ExportReachesTheBoundClass) {
  TZM_BIND_OR_SKIP(bound, Class());
  EXPECT_EQ(Export()(nullptr), StatusNullPointer);
  std::mt19937 rng(2);
  Block b = dct_test::RandomBlock(rng, -32768, 32767);
  const Block expected = Transform(b);
  EXPECT_EQ(Export()(b.data()), StatusOk);
  EXPECT_EQ(b, expected);
}

// In place equals out of place; a distinct source stays unchanged and
// nothing around the destination is written.
TEST_P(DctTest, InPlaceEqualsOutOfPlace) { dct_test::ExpectInPlaceEqualsOutOfPlace(Core()); }

// Every class against the scalar model of its own arithmetic, over the whole
// 16-bit range, extremes and small ranges.
TEST_P(DctTest, MatchesModelOfItsArithmetic) {
  dct_test::ExpectMatchesModel(Core(), Forward() ? dct_test::FwdModel : dct_test::InvModel,
                               Class());
}

// Any block address, odd ones included, in every class.
TEST_P(DctTest, AnyAlignment) {
  dct_test::ExpectAnyAlignment(
      Core(), Entry(), [this](const Block& in) { return Model(in); }, Facts().alignmentSeed);
}

// Against the exact transform: the share of correctly rounded results and the
// largest error, on the ranges where each class is exact. Forward: random
// sample blocks. Inverse: the rounded exact transforms of random sample
// blocks in [-256, 255].
TEST_P(DctTest, Accuracy) {
  struct Bounds {
    int lo, hi;  // the samples
    double minShare, maxError;
  };
  // By direction, then generic and vector classes.
  const Bounds kBounds[2][2] = {{{-128, 127, 0.97, 0.65}, {-256, 255, 0.96, 0.7}},
                                {{-256, 255, 0.98, 0.65}, {-256, 255, 0.975, 0.65}}};
  const Bounds& b = kBounds[Forward() ? 0 : 1][Vector() ? 1 : 0];
  std::mt19937 rng(5);
  const int count = 4000;
  int64_t exact = 0;
  double worst = 0;
  for (int i = 0; i < count; ++i) {
    const Block samples = dct_test::RandomBlock(rng, b.lo, b.hi);
    const Block in = Forward() ? samples : dct_test::Rounded(dct_test::ExactFwd(samples));
    const dct_test::Real ref = Forward() ? dct_test::ExactFwd(in) : dct_test::ExactInv(in);
    const Block out = Transform(in);
    for (int k = 0; k < 64; ++k) {
      exact += out[k] == dct_test::RoundHalfUp(ref[k]);
      worst = std::max(worst, std::fabs(out[k] - ref[k]));
    }
  }
  EXPECT_GE(static_cast<double>(exact) / (64.0 * count), b.minShare);
  EXPECT_LT(worst, b.maxError);
}

INSTANTIATE_TEST_SUITE_P(Dct, DctTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<DctCase>& info) {
                           return CaseName(info.param);
                         });

// ---- Forward: known values, every class -------------------------------------

class DctFwdTest : public ::testing::TestWithParam<tzm::CpuClass> {
 protected:
  void SetUp() override { DCT_SKIP_UNLESS_RUNNABLE(GetParam()); }
  bool Vector() const { return GetParam() != tzm::CpuClassGeneric; }
  Block Fwd(const Block& in) const { return Apply(Fns(GetParam()).fwdCore, in); }
};

Block Checkerboard() {
  Block b;
  for (int i = 0; i < 64; ++i) b[i] = ((i / 8 + i % 8) % 2 == 0) ? 100 : -100;
  return b;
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

// ---- Inverse: known values, every class -------------------------------------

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

int FloorDiv(int a, int b) { return (a >= 0) ? a / b : -((-a + b - 1) / b); }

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

INSTANTIATE_TEST_SUITE_P(Classes, DctInvTest, ::testing::ValuesIn(tzm_test::AllClasses()),
                         tzm_test::ClassParamName());

// ---- The classes against each other, the shared table ----------------------

#if TZM_ARCH_X86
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

// The SSE2 class's AVX2 schedule against the class's own transform, in both
// directions, on blocks of every range (saturating ones included), in place
// and not.
TEST(DctVector, Sse2Avx2ScheduleGivesTheClassOutput) {
  DCT_SKIP_UNLESS_RUNNABLE(tzm::CpuClassSse2);
  if ((tzm::ProcessorFeatures() & tzm::kFeatureAvx2) == 0) GTEST_SKIP() << "needs AVX2";
  struct Transform {
    const char* name;
    CoreFn schedule, cls;
    uint32_t seed;
  };
  const Transform kTransforms[] = {
      {"forward", tzm::sse2_avx2::Dct8x8FwdCore, tzm::sse2::Dct8x8FwdCore, 61},
      {"inverse", tzm::sse2_avx2::Dct8x8InvCore, tzm::sse2::Dct8x8InvCore, 71}};
  for (const Transform& t : kTransforms) {
    std::mt19937 rng(t.seed);
    for (int i = 0; i < 100000; ++i) {
      const Block any = dct_test::AnyBlock(rng, i);
      const Block want = Apply(t.cls, any);
      ASSERT_EQ(Apply(t.schedule, any), want) << t.name << " " << i;
      Block inPlace = any;
      t.schedule(inPlace.data(), inPlace.data());
      ASSERT_EQ(inPlace, want) << t.name << " " << i;
    }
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
