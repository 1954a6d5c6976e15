// Stack use of every export in every class this processor runs: at most
// 8 KB per call, measured by painting the stack below the caller and looking
// for the deepest byte a call overwrote; and the same bytes on a thread with
// the smallest stack the system allows (16 KiB where it allows that), as a
// host's thread pool or coroutine gives.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <limits.h>
#include <pthread.h>
#endif

#include "dispatch/inspect.h"
#include "test_support.h"
#include "tzm/tzm.h"

namespace {

constexpr size_t kStackLimit = 8192;  // bytes one call may use

struct Inputs {
  std::vector<uint8_t> y, u, v;
  std::vector<int16_t> block;
  std::vector<uint8_t> image;
  Inputs() : y(300 * 40), u(150 * 20), v(150 * 20), block(64), image(3 * 300 * 40) {
    std::mt19937 rng(5);
    for (auto* p : {&y, &u, &v, &image})
      for (auto& b : *p) b = static_cast<uint8_t>(rng());
    for (auto& s : block) s = static_cast<int16_t>(static_cast<int>(rng() % 4096) - 2048);
  }
};

// One call of one implementation on the shared inputs, into its own output.
struct Job {
  std::string name;
  std::function<std::vector<uint8_t>()> run;
};

// Resize calls that reach every row kernel and its paths: enlargements and
// reductions, destination rows that overlap (a step shorter than the row),
// destinations wider than the kernels' per-call tables, and the
// super-sampling modes.
struct ResizeCase {
  const char* name;
  int32_t method;
  double xFactor, yFactor;
  int32_t dstWidth, dstHeight, dstStep;  // dstStep 0: 3 x dstWidth
};

const ResizeCase kResizeCases[] = {
    {"nearest", InterpNearest, 1.7, 1.3, 510, 52, 0},
    {"linear up", InterpLinear, 8.0, 2.5, 2400, 100, 0},
    {"linear down", InterpLinear, 0.45, 0.4, 135, 16, 0},
    {"linear overlapping rows", InterpLinear, 1.5, 1.5, 450, 60, 30},
    {"cubic up", InterpCubic, 8.0, 2.5, 2400, 100, 0},
    {"cubic down", InterpCubic, 0.6, 0.7, 180, 28, 0},
    {"cubic overlapping rows", InterpCubic, 1.5, 1.5, 450, 60, 30},
    {"super whole", InterpSuper, 0.5, 0.5, 150, 20, 0},
    {"super two thirds", InterpSuper, 2.0 / 3.0, 2.0 / 3.0, 200, 26, 0},
    {"super fractional", InterpSuper, 0.37, 0.45, 111, 18, 0},
};

std::vector<Job> Jobs(const Inputs& in) {
  std::vector<Job> jobs;
  for (tzm::CpuClass c : tzm_test::AllClasses()) {
    if (!tzm::ProcessorHasClass(c)) continue;
    const std::string cls = tzm_test::ClassName(c);
    for (const tzm::Export e : {tzm::ExportDctFwd, tzm::ExportDctInv}) {
      if (auto fn = reinterpret_cast<tzm::DctFn>(tzm::ClassImplementation(e, c))) {
        jobs.push_back({cls + (e == tzm::ExportDctFwd ? " dct forward" : " dct inverse"), [fn, &in] {
                          std::vector<int16_t> block = in.block;
                          std::vector<uint8_t> out(2 * block.size());
                          if (fn(block.data()) == StatusOk) memcpy(out.data(), block.data(), out.size());
                          return out;
                        }});
      }
    }
    if (auto fn = reinterpret_cast<tzm::Yuv420ToRgbFn>(
            tzm::ClassImplementation(tzm::ExportYuv420ToRgb, c))) {
      jobs.push_back({cls + " yuv420 to rgb", [fn, &in] {
                        std::vector<uint8_t> out(3 * 300 * 40);
                        const uint8_t* planes[3] = {in.y.data(), in.u.data(), in.v.data()};
                        if (fn(planes, out.data(), ImageSize{300, 40}) != StatusOk) out.clear();
                        return out;
                      }});
    }
    if (auto fn = reinterpret_cast<tzm::ResizeFn>(tzm::ClassImplementation(tzm::ExportResize, c))) {
      for (const ResizeCase& rc : kResizeCases) {
        jobs.push_back({cls + " resize " + rc.name, [fn, &in, rc] {
                          const int32_t step = rc.dstStep > 0 ? rc.dstStep : 3 * rc.dstWidth;
                          std::vector<uint8_t> out(
                              static_cast<size_t>(step) * (rc.dstHeight - 1) + 3 * rc.dstWidth);
                          if (fn(in.image.data(), ImageSize{300, 40}, 3 * 300,
                                 ImageRect{0, 0, 300, 40}, out.data(), step,
                                 ImageSize{rc.dstWidth, rc.dstHeight}, rc.xFactor, rc.yFactor,
                                 rc.method) != StatusOk) {
                            out.clear();
                          }
                          return out;
                        }});
      }
    }
  }
  return jobs;
}

// Painting: the bytes below the caller's frame are set to a pattern, the job
// runs, and the deepest byte that no longer holds the pattern tells how far
// the job's frames reached. Paint and job are called from the same frame, so
// the painted area starts where the job's frames start.
constexpr size_t kPaintBytes = 64 * 1024;

#if defined(__GNUC__)
#define TZM_TEST_NOINLINE __attribute__((noinline))
#else
#define TZM_TEST_NOINLINE
#endif

// Paints kPaintBytes below itself and returns the lowest painted address.
TZM_TEST_NOINLINE uintptr_t PaintStack(uint8_t pattern) {
  volatile uint8_t area[kPaintBytes];
  for (size_t i = 0; i < kPaintBytes; ++i) area[i] = pattern;
  return reinterpret_cast<uintptr_t>(&area[0]);
}

// The bytes between the first overwritten painted byte and the top of the area.
TZM_TEST_NOINLINE size_t PaintedBytesUsed(uintptr_t lowest, uint8_t pattern) {
  const volatile uint8_t* area = reinterpret_cast<const volatile uint8_t*>(lowest);
  size_t i = 0;
  while (i < kPaintBytes && area[i] == pattern) ++i;
  return kPaintBytes - i;
}

TZM_TEST_NOINLINE size_t StackUsedBy(const std::function<std::vector<uint8_t>()>& run,
                                     uint8_t pattern) {
  const uintptr_t lowest = PaintStack(pattern);
  run();
  return PaintedBytesUsed(lowest, pattern);
}

// The most either of two patterns shows (a job may happen to store the one).
size_t StackUse(const std::function<std::vector<uint8_t>()>& run) {
  const size_t a = StackUsedBy(run, 0xA5);
  const size_t b = StackUsedBy(run, 0x3C);
  return a > b ? a : b;
}

TEST(Stack, EveryCallOfEveryClassUsesAtMost8KB) {
  if (tzm_test::kSanitized) GTEST_SKIP() << "sanitizers enlarge every frame";
  const Inputs in;
  const std::vector<Job> jobs = Jobs(in);
  ASSERT_FALSE(jobs.empty());
  // The measurement itself: what a call that does nothing shows.
  const size_t empty = StackUse([] { return std::vector<uint8_t>(); });
  size_t peak = 0;
  std::string peakName;
  for (const Job& job : jobs) {
    const size_t used = StackUse(job.run);
    EXPECT_LE(used, kStackLimit + empty) << job.name << ": " << used - empty << " bytes";
    if (used > peak) peak = used, peakName = job.name;
  }
  std::cout << "peak stack use " << peak - empty << " bytes (" << peakName << ")\n";
}

#if !defined(_WIN32)
// The smallest stack a thread may have, and no less than 16 KiB.
size_t SmallStackSize() {
  const long minimum = PTHREAD_STACK_MIN;
  return minimum > 16384 ? static_cast<size_t>(minimum) : 16384;
}

struct SmallStackRun {
  const std::vector<Job>* jobs;
  std::vector<std::vector<uint8_t>> results;
};

void* RunJobs(void* arg) {
  auto* run = static_cast<SmallStackRun*>(arg);
  for (const Job& job : *run->jobs) run->results.push_back(job.run());
  return nullptr;
}

TEST(Stack, EveryCallOfEveryClassRunsOnASmallThreadStack) {
  const Inputs in;
  const std::vector<Job> jobs = Jobs(in);
  ASSERT_FALSE(jobs.empty());
  SmallStackRun run{&jobs, {}};
  run.results.reserve(jobs.size());  // no reallocation on the small stack's thread
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  const size_t size = tzm_test::kSanitized ? 4 * SmallStackSize() : SmallStackSize();
  if (pthread_attr_setstacksize(&attr, size) != 0) {
    pthread_attr_destroy(&attr);
    GTEST_SKIP() << "no thread with a stack of " << size << " bytes here";
  }
  pthread_t thread;
  const int created = pthread_create(&thread, &attr, RunJobs, &run);
  pthread_attr_destroy(&attr);
  if (created != 0) GTEST_SKIP() << "no thread with a stack of " << size << " bytes here";
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  ASSERT_EQ(run.results.size(), jobs.size());
  for (size_t j = 0; j < jobs.size(); ++j) {
    EXPECT_EQ(run.results[j], jobs[j].run()) << jobs[j].name;
  }
}
#endif

}  // namespace
