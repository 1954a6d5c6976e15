// The vector schedules of 32-bit builds on a caller's stack aligned to 4
// bytes only (all a 32-bit Windows caller guarantees): each export of the
// generic class, with every schedule the processor runs forced, called with
// the stack pointer 0, 4, 8 and 12 bytes past a multiple of 16, gives the
// bytes of the aligned call. 64-bit builds have a 16-byte aligned stack by
// their ABI and skip it.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <random>
#include <vector>

#include "dispatch/inspect.h"
#include "test_support.h"
#include "tzm/tzm.h"

namespace {

#if defined(__i386__)
// One call: the function, its argument words, and the bytes to drop below a
// 16-byte boundary before pushing them.
struct MisalignedCall {
  const void* fn;
  const uint32_t* args;
  int32_t count;
  int32_t pad;
};

// Calls `call.fn` with its argument words on a stack whose pointer, at the
// call, is `misalign` bytes past a multiple of 16. Works for callee-pop and
// caller-pop functions alike: the stack pointer is restored from esi, which
// the callee preserves.
int32_t CallMisaligned(const void* fn, const uint32_t* args, int32_t count, int32_t misalign) {
  const MisalignedCall call = {fn, args, count, ((-misalign - 4 * count) % 16 + 16) % 16};
  int32_t result;
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"
      "andl $-16, %%esp\n\t"
      "subl 12(%%edi), %%esp\n\t"
      "movl 8(%%edi), %%ecx\n\t"
      "movl 4(%%edi), %%edx\n\t"
      "1:\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "pushl -4(%%edx,%%ecx,4)\n\t"
      "decl %%ecx\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "call *(%%edi)\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(result)
      : "D"(&call)
      : "ecx", "edx", "esi", "memory", "cc");
  return result;
}

uint32_t Word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The schedules of a class (the generic one unless named) for an export
// that this processor runs.
std::vector<int32_t> RunnableSchedules(tzm::Export e, tzm::CpuClass cls = tzm::CpuClassGeneric) {
  std::vector<int32_t> list;
  for (int32_t i = 0; i < tzm::ScheduleCount(e, cls); ++i) {
    if (tzm::ProcessorHasSchedule(e, cls, i)) list.push_back(i);
  }
  return list;
}

// The words of a double argument, low one first.
void PushDouble(std::vector<uint32_t>& words, double v) {
  uint32_t w[2];
  memcpy(w, &v, sizeof(w));
  words.push_back(w[0]);
  words.push_back(w[1]);
}
#endif

TEST(StackAlignment, GenericSchedulesOnAFourByteAlignedStack) {
#if !defined(__i386__)
  GTEST_SKIP() << "the 64-bit ABI aligns the stack to 16 bytes";
#else
  TZM_BIND_OR_SKIP(bound, tzm::CpuClassGeneric);
  std::mt19937 rng(29);
  // The DCTs: one block, transformed in place.
  for (const tzm::Export e : {tzm::ExportDctFwd, tzm::ExportDctInv}) {
    const void* const fn = e == tzm::ExportDctFwd ? reinterpret_cast<const void*>(&tzmiDCT8x8Fwd_16s_C1I)
                                                  : reinterpret_cast<const void*>(&tzmiDCT8x8Inv_16s_C1I);
    int16_t block[64];
    for (int16_t& v : block) v = static_cast<int16_t>(rng() % 512) - 256;
    for (const int32_t s : RunnableSchedules(e)) {
      ASSERT_EQ(tzm::ForceSchedule(e, tzm::CpuClassGeneric, s), 1);
      const char* const name = tzm::BoundScheduleName(e, tzm::CpuClassGeneric);
      int16_t want[64];
      memcpy(want, block, sizeof(want));
      const uint32_t wantArgs[1] = {Word(want)};
      ASSERT_EQ(CallMisaligned(fn, wantArgs, 1, 0), StatusOk) << name;
      for (const int32_t misalign : {4, 8, 12}) {
        int16_t got[64];
        memcpy(got, block, sizeof(got));
        const uint32_t args[1] = {Word(got)};
        ASSERT_EQ(CallMisaligned(fn, args, 1, misalign), StatusOk) << name;
        EXPECT_EQ(memcmp(got, want, sizeof(got)), 0) << name << ", stack +" << misalign;
      }
    }
  }
  // The colour conversion: a picture wide enough for every vector step.
  const int32_t width = 99, height = 5;
  std::vector<uint8_t> y(width * height), u(50 * 3), v(50 * 3);
  for (auto* plane : {&y, &u, &v})
    for (auto& b : *plane) b = static_cast<uint8_t>(rng());
  const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
  for (const int32_t s : RunnableSchedules(tzm::ExportYuv420ToRgb)) {
    ASSERT_EQ(tzm::ForceSchedule(tzm::ExportYuv420ToRgb, tzm::CpuClassGeneric, s), 1);
    const char* const name = tzm::BoundScheduleName(tzm::ExportYuv420ToRgb, tzm::CpuClassGeneric);
    std::vector<uint8_t> want(3 * width * height), got(want.size());
    const void* const fn = reinterpret_cast<const void*>(&tzmiYUV420ToRGB_8u_P3C3);
    const uint32_t wantArgs[4] = {Word(planes), Word(want.data()), static_cast<uint32_t>(width),
                                  static_cast<uint32_t>(height)};
    ASSERT_EQ(CallMisaligned(fn, wantArgs, 4, 0), StatusOk) << name;
    for (const int32_t misalign : {4, 8, 12}) {
      std::fill(got.begin(), got.end(), 0);
      const uint32_t args[4] = {Word(planes), Word(got.data()), static_cast<uint32_t>(width),
                                static_cast<uint32_t>(height)};
      ASSERT_EQ(CallMisaligned(fn, args, 4, misalign), StatusOk) << name;
      EXPECT_EQ(got, want) << name << ", stack +" << misalign;
    }
  }
#endif
}


// The SSE2 class's schedules the same way: the DCTs and the resize methods
// whose rows have schedules of their own, on a picture wide enough for every
// vector step and its tails.
TEST(StackAlignment, Sse2SchedulesOnAFourByteAlignedStack) {
#if !defined(__i386__)
  GTEST_SKIP() << "the 64-bit ABI aligns the stack to 16 bytes";
#else
  TZM_BIND_OR_SKIP(bound, tzm::CpuClassSse2);
  const tzm::CpuClass cls = tzm::CpuClassSse2;
  std::mt19937 rng(31);
  for (const tzm::Export e : {tzm::ExportDctFwd, tzm::ExportDctInv}) {
    const void* const fn = e == tzm::ExportDctFwd ? reinterpret_cast<const void*>(&tzmiDCT8x8Fwd_16s_C1I)
                                                  : reinterpret_cast<const void*>(&tzmiDCT8x8Inv_16s_C1I);
    int16_t block[64];
    for (int16_t& v : block) v = static_cast<int16_t>(rng() % 512) - 256;
    for (const int32_t s : RunnableSchedules(e, cls)) {
      ASSERT_EQ(tzm::ForceSchedule(e, cls, s), 1);
      const char* const name = tzm::BoundScheduleName(e, cls);
      int16_t want[64];
      memcpy(want, block, sizeof(want));
      const uint32_t wantArgs[1] = {Word(want)};
      ASSERT_EQ(CallMisaligned(fn, wantArgs, 1, 0), StatusOk) << name;
      for (const int32_t misalign : {4, 8, 12}) {
        int16_t got[64];
        memcpy(got, block, sizeof(got));
        const uint32_t args[1] = {Word(got)};
        ASSERT_EQ(CallMisaligned(fn, args, 1, misalign), StatusOk) << name;
        EXPECT_EQ(memcmp(got, want, sizeof(got)), 0) << name << ", stack +" << misalign;
      }
    }
  }
  // The resize: a 77 x 9 source, reduced, enlarged and halved.
  const int32_t width = 77, height = 9, step = 3 * width + 5;
  std::vector<uint8_t> src(static_cast<size_t>(step) * height);
  for (auto& b : src) b = static_cast<uint8_t>(rng());
  const struct {
    int32_t interpolation;
    double factor;
  } kCalls[] = {{InterpLinear, 0.5}, {InterpLinear, 1.7}, {InterpCubic, 0.7},
                {InterpCubic, 2.3},  {InterpSuper, 0.5},  {InterpSuper, 0.4}};
  const void* const resize = reinterpret_cast<const void*>(&tzmiResize_8u_C3R);
  for (const int32_t s : RunnableSchedules(tzm::ExportResize, cls)) {
    ASSERT_EQ(tzm::ForceSchedule(tzm::ExportResize, cls, s), 1);
    const char* const name = tzm::BoundScheduleName(tzm::ExportResize, cls);
    for (const auto& call : kCalls) {
      const int32_t dw = 200, dh = 24, dstStep = 3 * dw;
      std::vector<uint8_t> want(static_cast<size_t>(dstStep) * dh), got(want.size());
      const auto args = [&](uint8_t* dst) {
        std::vector<uint32_t> w = {Word(src.data()), static_cast<uint32_t>(width),
                                   static_cast<uint32_t>(height), static_cast<uint32_t>(step), 0, 0,
                                   static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                   Word(dst), static_cast<uint32_t>(dstStep),
                                   static_cast<uint32_t>(dw), static_cast<uint32_t>(dh)};
        PushDouble(w, call.factor);
        PushDouble(w, call.factor);
        w.push_back(static_cast<uint32_t>(call.interpolation));
        return w;
      };
      const std::vector<uint32_t> wantArgs = args(want.data());
      ASSERT_EQ(CallMisaligned(resize, wantArgs.data(), static_cast<int32_t>(wantArgs.size()), 0),
                StatusOk)
          << name;
      for (const int32_t misalign : {4, 8, 12}) {
        std::fill(got.begin(), got.end(), 0);
        const std::vector<uint32_t> a = args(got.data());
        ASSERT_EQ(CallMisaligned(resize, a.data(), static_cast<int32_t>(a.size()), misalign),
                  StatusOk)
            << name;
        EXPECT_EQ(got, want) << name << " method " << call.interpolation << " factor "
                             << call.factor << ", stack +" << misalign;
      }
    }
  }
#endif
}

}  // namespace
