// Schedules under a class: the processor features they need, read from CPUID
// and XGETBV, the choice of the best one, and the class tables' lists.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "dispatch/arch.h"
#include "dispatch/inspect.h"
#include "dispatch/schedule.h"
#include "test_support.h"

namespace {

using tzm::CpuidRegs;

// A processor described by the registers the feature probe reads.
struct FakeFeatures {
  uint32_t maxLeaf;
  uint32_t ecx1, edx1;  // leaf 1
  uint32_t ebx7;        // leaf 7, sub-leaf 0
  uint64_t xcr0;
};
FakeFeatures g_fake;
int g_xgetbvCalls = 0;

int32_t FakeHasCpuid() { return 1; }
CpuidRegs FakeCpuid(uint32_t leaf) {
  CpuidRegs r = {0, 0, 0, 0};
  if (leaf == 0) r.eax = g_fake.maxLeaf;
  if (leaf == 1) r = {0x600, 0, g_fake.ecx1, g_fake.edx1};
  if (leaf == 7 && g_fake.maxLeaf >= 7) r.ebx = g_fake.ebx7;
  return r;
}
uint64_t FakeXgetbv(uint32_t index) {
  ++g_xgetbvCalls;
  return index == 0 ? g_fake.xcr0 : 0;
}

constexpr uint32_t kEdxSse2 = 1u << 26;
constexpr uint32_t kEcxSsse3 = 1u << 9, kEcxSse41 = 1u << 19, kEcxOsxsave = 1u << 27,
                   kEcxAvx = 1u << 28;
constexpr uint32_t kEbxAvx2 = 1u << 5, kEbxAvx512f = 1u << 16, kEbxAvx512bw = 1u << 30;
constexpr uint64_t kXcrYmm = 0x7, kXcrZmm = 0xE7;

struct FeatureCase {
  const char* name;
  FakeFeatures cpu;
  uint32_t features;
};

const uint32_t kAllLeaf1 = kEcxSsse3 | kEcxSse41 | kEcxOsxsave | kEcxAvx;
const FeatureCase kFeatureCases[] = {
    {"sse2_only", {1, 0, kEdxSse2, 0, 0}, tzm::kFeatureSse2},
    {"ssse3_sse41", {1, kEcxSsse3 | kEcxSse41, kEdxSse2, 0, 0},
     tzm::kFeatureSse2 | tzm::kFeatureSsse3 | tzm::kFeatureSse41},
    // AVX2 needs the operating system to save the YMM registers.
    {"avx2", {7, kAllLeaf1, kEdxSse2, kEbxAvx2, kXcrYmm},
     tzm::kFeatureSse2 | tzm::kFeatureSsse3 | tzm::kFeatureSse41 | tzm::kFeatureAvx2},
    {"avx2_without_osxsave", {7, kAllLeaf1 & ~kEcxOsxsave, kEdxSse2, kEbxAvx2, kXcrYmm},
     tzm::kFeatureSse2 | tzm::kFeatureSsse3 | tzm::kFeatureSse41},
    {"avx2_ymm_not_saved", {7, kAllLeaf1, kEdxSse2, kEbxAvx2, 0x3},
     tzm::kFeatureSse2 | tzm::kFeatureSsse3 | tzm::kFeatureSse41},
    {"avx2_without_avx", {7, kAllLeaf1 & ~kEcxAvx, kEdxSse2, kEbxAvx2, kXcrYmm},
     tzm::kFeatureSse2 | tzm::kFeatureSsse3 | tzm::kFeatureSse41},
    {"leaf7_absent", {6, kAllLeaf1, kEdxSse2, kEbxAvx2, kXcrYmm},
     tzm::kFeatureSse2 | tzm::kFeatureSsse3 | tzm::kFeatureSse41},
    {"avx512bw", {7, kAllLeaf1, kEdxSse2, kEbxAvx2 | kEbxAvx512f | kEbxAvx512bw, kXcrZmm},
     tzm::kFeatureSse2 | tzm::kFeatureSsse3 | tzm::kFeatureSse41 | tzm::kFeatureAvx2 |
         tzm::kFeatureAvx512bw},
    {"avx512bw_zmm_not_saved",
     {7, kAllLeaf1, kEdxSse2, kEbxAvx2 | kEbxAvx512f | kEbxAvx512bw, kXcrYmm},
     tzm::kFeatureSse2 | tzm::kFeatureSsse3 | tzm::kFeatureSse41 | tzm::kFeatureAvx2},
};

void PrintTo(const FeatureCase& c, std::ostream* os) { *os << c.name; }

class FeatureTest : public ::testing::TestWithParam<FeatureCase> {};

TEST_P(FeatureTest, ReadFromCpuidAndXgetbv) {
#if TZM_ARCH_X86
  g_fake = GetParam().cpu;
  g_xgetbvCalls = 0;
  const tzm::CpuProbe probe = {FakeHasCpuid, FakeCpuid, FakeXgetbv};
  EXPECT_EQ(tzm::ReadProcessorFeatures(probe), GetParam().features);
  // XGETBV faults where the operating system has not enabled XSAVE.
  if ((g_fake.ecx1 & kEcxOsxsave) == 0) EXPECT_EQ(g_xgetbvCalls, 0);
  // A probe without XGETBV reports no AVX register state.
  const tzm::CpuProbe noXgetbv = {FakeHasCpuid, FakeCpuid, nullptr};
  EXPECT_EQ(tzm::ReadProcessorFeatures(noXgetbv) & (tzm::kFeatureAvx2 | tzm::kFeatureAvx512bw), 0u);
#else
  GTEST_SKIP() << "CPUID is x86";
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, FeatureTest, ::testing::ValuesIn(kFeatureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Schedules, PickTakesTheFirstTheFeaturesAllow) {
  const int kernels[3] = {0, 1, 2};
  const tzm::ScheduleList list = {{{"avx2", tzm::kFeatureAvx2, &kernels[0]},
                                   {"sse2", tzm::kFeatureSse2, &kernels[1]},
                                   {"scalar", 0, &kernels[2]}}};
  EXPECT_EQ(tzm::ScheduleListCount(list), 3);
  EXPECT_EQ(tzm::PickSchedule(list, tzm::kFeatureSse2 | tzm::kFeatureAvx2), 0);
  EXPECT_EQ(tzm::PickSchedule(list, tzm::kFeatureAvx2), 0);
  EXPECT_EQ(tzm::PickSchedule(list, tzm::kFeatureSse2 | tzm::kFeatureSsse3), 1);
  EXPECT_EQ(tzm::PickSchedule(list, 0), 2);
  const tzm::ScheduleList empty = {};
  EXPECT_EQ(tzm::PickSchedule(empty, 0), -1);
}

// Every class the build has lists at least one schedule for every export,
// and its last one needs nothing beyond the class; names are unique.
TEST(Schedules, EveryClassHasAScheduleThatNeedsNothingMore) {
  for (tzm::CpuClass cls : tzm_test::AllClasses()) {
    for (int32_t e = 0; e < tzm::kExportCount; ++e) {
      const tzm::Export ex = static_cast<tzm::Export>(e);
      const int32_t n = tzm::ScheduleCount(ex, cls);
      if (tzm::ClassImplementation(ex, cls) == nullptr) {
        EXPECT_EQ(n, 0);
        continue;
      }
      ASSERT_GT(n, 0) << tzm_test::ClassName(cls) << " export " << e;
      EXPECT_EQ(tzm::ScheduleAt(ex, cls, n - 1)->needs, 0u);
      for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(tzm::FindSchedule(ex, cls, tzm::ScheduleAt(ex, cls, i)->name), i);
      }
      EXPECT_EQ(tzm::ScheduleAt(ex, cls, n), nullptr);
    }
  }
}

// Binding a class binds, for each export, the first schedule this processor
// runs; forcing one the processor lacks changes nothing.
TEST(Schedules, BindingTakesTheBestThisProcessorRuns) {
  for (tzm::CpuClass cls : tzm_test::AllClasses()) {
    if (!tzm::ProcessorHasClass(cls)) continue;
    tzm_test::ScopedClass bound(cls);
    for (int32_t e = 0; e < tzm::kExportCount; ++e) {
      // Again for each export: the forcing below changes what is bound.
      ASSERT_TRUE(tzm::BindClass(cls) != 0);
      const tzm::Export ex = static_cast<tzm::Export>(e);
      int32_t best = 0;
      while (!tzm::ProcessorHasSchedule(ex, cls, best)) ++best;
      EXPECT_EQ(tzm::BoundSchedule(ex, cls), best) << tzm_test::ClassName(cls) << " export " << e;
      EXPECT_STREQ(tzm::BoundScheduleName(ex, cls), tzm::ScheduleAt(ex, cls, best)->name);
      for (int32_t i = 0; i < tzm::ScheduleCount(ex, cls); ++i) {
        EXPECT_EQ(tzm::ForceSchedule(ex, cls, i), tzm::ProcessorHasSchedule(ex, cls, i) ? 1 : 0);
      }
      EXPECT_EQ(tzm::ForceSchedule(ex, cls, -1), 0);
    }
  }
}

// The names the suites force (CMake's TZM_TEST_SCHEDULES) cover every
// schedule of the class tables, so that none goes untested.
TEST(Schedules, EveryScheduleIsForcedByOneSuiteRun) {
  const std::string forced = " " TZM_TEST_SCHEDULE_NAMES " ";
  for (tzm::CpuClass cls : tzm_test::AllClasses()) {
    for (int32_t e = 0; e < tzm::kExportCount; ++e) {
      const tzm::Export ex = static_cast<tzm::Export>(e);
      for (int32_t i = 0; i < tzm::ScheduleCount(ex, cls); ++i) {
        const std::string name = tzm::ScheduleAt(ex, cls, i)->name;
        // A class's only schedule is what its default run tests.
        if (tzm::ScheduleCount(ex, cls) == 1) continue;
        EXPECT_NE(forced.find(" " + name + " "), std::string::npos)
            << tzm_test::ClassName(cls) << " schedule " << name << " is in no suite run";
      }
    }
  }
}

}  // namespace
