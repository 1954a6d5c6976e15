// The processor's features and the choice of a schedule per class and export.
#include "dispatch/schedule.h"

#include "color/yuv420.h"
#include "dct/dct.h"
#include "dispatch/arch.h"
#include "resize/resize.h"

namespace tzm {

// Both transforms share one list: a DCT schedule has a forward and an
// inverse core.
const ExportSchedules kExportSchedules[4] = {
    {kDctSchedules, g_dctBound},
    {kDctSchedules, g_dctBound},
    {kResizeSchedules, g_resizeBound},
    {kYuv420Schedules, g_yuv420Bound},
};

namespace {

constexpr uint32_t Bit(uint32_t word, int bit) { return (word >> bit) & 1u; }

// Not yet read: no real processor reports every bit.
constexpr uint32_t kFeaturesUnread = 0xFFFFFFFFu;
uint32_t g_features = kFeaturesUnread;

}  // namespace

uint32_t ReadProcessorFeatures(const CpuProbe& probe) {
#if TZM_ARCH_X86
  if (probe.hasCpuid() == 0) return 0;
  const uint32_t maxLeaf = probe.cpuid(0).eax;
  const CpuidRegs leaf1 = probe.cpuid(1);
  uint32_t features = 0;
  if (Bit(leaf1.edx, 26)) features |= kFeatureSse2;
  if (Bit(leaf1.ecx, 9)) features |= kFeatureSsse3;
  if (Bit(leaf1.ecx, 19)) features |= kFeatureSse41;
  // AVX registers are usable only when the operating system saves them:
  // OSXSAVE (ECX bit 27), then XCR0 bits 1 and 2 (SSE and YMM state), and for
  // AVX-512 also bits 5 to 7 (opmask, upper ZMM halves, ZMM16 to 31).
  const bool avx = Bit(leaf1.ecx, 27) && Bit(leaf1.ecx, 28);
  const uint64_t xcr0 = avx && probe.xgetbv != nullptr ? probe.xgetbv(0) : 0;
  const bool ymmState = (xcr0 & 0x6u) == 0x6u;
  const bool zmmState = ymmState && (xcr0 & 0xE0u) == 0xE0u;
  if (maxLeaf >= 7) {
    const CpuidRegs leaf7 = probe.cpuid(7);
    if (ymmState && Bit(leaf7.ebx, 5)) features |= kFeatureAvx2;
    if ((features & kFeatureAvx2) != 0 && zmmState && Bit(leaf7.ebx, 16) && Bit(leaf7.ebx, 30)) {
      features |= kFeatureAvx512bw;
    }
  }
  return features;
#elif defined(__aarch64__)
  (void)probe;
  return kFeatureNeon;  // Advanced SIMD is part of the architecture
#else
  (void)probe;
  return 0;
#endif
}

uint32_t ProcessorFeatures() {
  uint32_t features = __atomic_load_n(&g_features, __ATOMIC_RELAXED);
  if (features == kFeaturesUnread) {
    features = ReadProcessorFeatures(NativeCpuProbe());
    __atomic_store_n(&g_features, features, __ATOMIC_RELAXED);
  }
  return features;
}

int32_t ScheduleListCount(const ScheduleList& list) {
  int32_t n = 0;
  while (n < kMaxSchedules && list.list[n].name != nullptr) ++n;
  return n;
}

int32_t PickSchedule(const ScheduleList& list, uint32_t features) {
  const int32_t count = ScheduleListCount(list);
  for (int32_t i = 0; i < count; ++i) {
    if ((list.list[i].needs & ~features) == 0) return i;
  }
  return count - 1;
}

void BindSchedules(CpuClass cpuClass, uint32_t features) {
  if (cpuClass < CpuClassGeneric || cpuClass > CpuClassSse2) return;
  for (const ExportSchedules& e : kExportSchedules) {
    const ScheduleList& list = e.perClass[cpuClass];
    const int32_t index = PickSchedule(list, features);
    if (index >= 0) __atomic_store_n(&e.bound[cpuClass], list.list[index].kernels, __ATOMIC_RELAXED);
  }
}

}  // namespace tzm
