// Resize under memory pressure and with images beyond 32-bit byte offsets.
//
// Allocations are counted and failed on demand through the linker's malloc
// wrapping (this executable only), so every scratch request of every path
// can be made to fail in turn.
#include <gtest/gtest.h>
#include <stddef.h>
#include <stdlib.h>

#include <random>
#include <vector>

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

#include "test_support.h"
#include "tzm/tzm.h"

extern "C" {
void* __real_malloc(size_t size);
void __real_free(void* p);

static int g_failAt = 0;       // fail the n-th counted request; 0: never
static int g_requests = 0;     // counted requests since the last reset
static long g_outstanding = 0; // blocks obtained and not yet freed
static bool g_counting = false;

void* __wrap_malloc(size_t size) {
  if (!g_counting) return __real_malloc(size);
  ++g_requests;
  if (g_failAt != 0 && g_requests == g_failAt) return nullptr;
  void* p = __real_malloc(size);
  if (p != nullptr) ++g_outstanding;
  return p;
}

void __wrap_free(void* p) {
  if (g_counting && p != nullptr) --g_outstanding;
  __real_free(p);
}
}

namespace {

struct Counting {
  explicit Counting(int failAt) {
    g_failAt = failAt;
    g_requests = 0;
    g_outstanding = 0;
    g_counting = true;
  }
  ~Counting() { g_counting = false; }
};

struct Method {
  const char* name;
  int32_t code;
  double factor;
};
const Method kMethods[] = {{"nearest", InterpNearest, 1.5},
                           {"linear", InterpLinear, 1.5},
                           {"cubic", InterpCubic, 0.7},
                           {"super_whole", InterpSuper, 0.5},
                           {"super_fractional", InterpSuper, 0.4}};

class ResizeMemoryTest : public ::testing::TestWithParam<tzm::CpuClass> {};

TEST_P(ResizeMemoryTest, EveryFailedScratchRequestGivesNoMemoryLeaksNothingWritesNothing) {
  TZM_BIND_OR_SKIP(bound, GetParam());
  std::vector<uint8_t> src(3 * 30 * 20);
  std::mt19937 rng(3);
  for (auto& b : src) b = static_cast<uint8_t>(rng());
  for (const Method& m : kMethods) {
    std::vector<uint8_t> dst(3 * 50 * 40, 0x5A);
    int requests = 0;
    {
      Counting counting(0);
      ASSERT_EQ(tzmiResize_8u_C3R(src.data(), ImageSize{30, 20}, 90, ImageRect{0, 0, 30, 20},
                                  dst.data(), 150, ImageSize{50, 40}, m.factor, m.factor, m.code),
                StatusOk)
          << m.name;
      requests = g_requests;
      EXPECT_EQ(g_outstanding, 0) << m.name;
    }
    ASSERT_GT(requests, 0) << m.name;
    // A row kernel's own table of precomputed weights is the one request a
    // call can do without: its failure gives the bytes of the call that got
    // it. Every other failure is the call's.
    int doneWithout = 0;
    for (int failAt = 1; failAt <= requests; ++failAt) {
      std::vector<uint8_t> out(dst.size(), 0x5A);
      Counting counting(failAt);
      const Status s =
          tzmiResize_8u_C3R(src.data(), ImageSize{30, 20}, 90, ImageRect{0, 0, 30, 20},
                            out.data(), 150, ImageSize{50, 40}, m.factor, m.factor, m.code);
      EXPECT_EQ(g_outstanding, 0) << m.name << " request " << failAt;
      if (s == StatusOk) {
        ++doneWithout;
        EXPECT_EQ(out, dst) << m.name << " request " << failAt;
      } else {
        EXPECT_EQ(s, StatusNoMemory) << m.name << " request " << failAt;
        EXPECT_EQ(out, std::vector<uint8_t>(dst.size(), 0x5A)) << m.name << " request " << failAt;
      }
    }
    EXPECT_LE(doneWithout, 1) << m.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, ResizeMemoryTest, ::testing::ValuesIn(tzm_test::AllClasses()),
                         tzm_test::ClassParamName());

#if !defined(_WIN32)
// A 60000 x 20000 source (3.6 GB) in an anonymous mapping: only the pages of
// its bottom-right corner are ever touched. Its last rows lie more than 2^31
// bytes from the start. The corner is copied into a small image whose resize
// must give the same bytes.
TEST(ResizeLargeImage, OffsetsBeyond32BitsReadTheRightRows) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
  constexpr int32_t kWidth = 60000, kHeight = 20000, kStep = 3 * kWidth;
  constexpr int32_t kCorner = 24;
  const size_t bytes = static_cast<size_t>(kStep) * kHeight;
  void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
  if (map == MAP_FAILED) GTEST_SKIP() << "cannot map 3.6 GB of address space";
  uint8_t* big = static_cast<uint8_t*>(map);
  std::vector<uint8_t> small(3 * kCorner * kCorner);
  std::mt19937 rng(11);
  for (int r = 0; r < kCorner; ++r) {
    for (int c = 0; c < 3 * kCorner; ++c) {
      const uint8_t v = static_cast<uint8_t>(rng());
      big[static_cast<size_t>(kHeight - kCorner + r) * kStep + 3 * (kWidth - kCorner) + c] = v;
      small[static_cast<size_t>(r) * 3 * kCorner + c] = v;
    }
  }
  for (tzm::CpuClass cls : tzm_test::AllClasses()) {
    TZM_BIND_OR_SKIP(bound, cls);
    for (const Method& m : kMethods) {
      for (double factor : {m.factor, 2.0}) {
        if (m.code == InterpSuper && factor >= 1.0) continue;
        std::vector<uint8_t> fromBig(3 * 40 * 40, 0), fromSmall(3 * 40 * 40, 0);
        const int32_t off = kCorner / 2;
        ASSERT_EQ(tzmiResize_8u_C3R(big, ImageSize{kWidth, kHeight}, kStep,
                                    ImageRect{kWidth - off, kHeight - off, 20, 20}, fromBig.data(),
                                    120, ImageSize{40, 40}, factor, factor, m.code),
                  StatusOk);
        ASSERT_EQ(tzmiResize_8u_C3R(small.data(), ImageSize{kCorner, kCorner}, 3 * kCorner,
                                    ImageRect{off, off, 20, 20}, fromSmall.data(), 120,
                                    ImageSize{40, 40}, factor, factor, m.code),
                  StatusOk);
        EXPECT_EQ(fromBig, fromSmall) << tzm_test::ClassName(cls) << " " << m.name << " " << factor;
      }
    }
  }
  munmap(map, bytes);
}
#endif

}  // namespace
