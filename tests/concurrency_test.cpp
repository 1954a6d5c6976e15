// Every implementation of every export, called from many threads at once on
// disjoint outputs, gives the single-threaded results. Run under
// ThreadSanitizer in CI.
#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "dispatch/inspect.h"
#include "test_support.h"
#include "tzm/tzm.h"

namespace {

// Checks that the image and DCT routines return the same bytes when eight threads call them
// together as when one thread does. Inputs holds pseudo-random data from a fixed seed that is only
// read once built. Jobs and ExportJobs wrap calls in closures that allocate their own output and
// return it as bytes. Each test runs the jobs on the main thread first for the expected results,
// lets the workers compare against them, and reads the per-thread counts after joining.
struct Inputs {
  std::vector<uint8_t> y, u, v;
  std::vector<int16_t> blocks;
  std::vector<uint8_t> image;
  Inputs() : y(64 * 48), u(32 * 24), v(32 * 24), blocks(64 * 64), image(3 * 53 * 41) {
    std::mt19937 rng(7);
    for (auto* p : {&y, &u, &v, &image})
      for (auto& b : *p) b = static_cast<uint8_t>(rng());
    // Values span -256 to 255: a remainder of 0 gives -256, 511 gives 255. The inner cast makes
    // the subtraction signed.
    for (auto& s : blocks) s = static_cast<int16_t>(static_cast<int>(rng() % 512) - 256);
  }
};

// One job: runs one implementation on the shared inputs into its own output.
using Job = std::function<std::vector<uint8_t>()>;

// Builds a job for each class the processor has and each export that class implements; a null
// implementation adds none. The closures copy the function pointer but hold a reference to the
// inputs, so those must outlive the returned jobs.
std::vector<Job> Jobs(const Inputs& in) {
  std::vector<Job> jobs;
  for (tzm::CpuClass c : tzm_test::AllClasses()) {
    if (!tzm::ProcessorHasClass(c)) continue;
    if (auto fn = reinterpret_cast<tzm::Yuv420ToRgbFn>(
            tzm::ClassImplementation(tzm::ExportYuv420ToRgb, c))) {
      jobs.push_back([fn, &in] {
        std::vector<uint8_t> out(3 * 64 * 48);
        const uint8_t* planes[3] = {in.y.data(), in.u.data(), in.v.data()};
        EXPECT_EQ(fn(planes, out.data(), ImageSize{64, 48}), StatusOk);
        return out;
      });
    }
    for (const tzm::Export e : {tzm::ExportDctFwd, tzm::ExportDctInv}) {
      if (auto fn = reinterpret_cast<tzm::DctFn>(tzm::ClassImplementation(e, c))) {
        jobs.push_back([fn, &in] {
          // The transform overwrites its argument, so each call works on a private copy; the
          // shared blocks stay constant for the other threads.
          std::vector<int16_t> blocks = in.blocks;
          // 4096 coefficients make 64 calls, one per 8x8 block.
          for (size_t b = 0; b < blocks.size(); b += 64) EXPECT_EQ(fn(&blocks[b]), StatusOk);
          std::vector<uint8_t> out(blocks.size() * 2);
          memcpy(out.data(), blocks.data(), out.size());
          return out;
        });
      }
    }
    if (auto fn = reinterpret_cast<tzm::ResizeFn>(tzm::ClassImplementation(tzm::ExportResize, c))) {
      for (int32_t method : {InterpNearest, InterpLinear, InterpCubic, InterpSuper}) {
        jobs.push_back([fn, method, &in] {
          // InterpSuper runs as a reduction, the other methods as enlargements. Even the whole
          // 53x41 image times 1.7 is about 90x70, which fits the 100x80 destination.
          const double factor = method == InterpSuper ? 0.4 : 1.7;
          // Starts zeroed, so bytes the resize leaves unwritten still compare equal between runs.
          std::vector<uint8_t> out(3 * 100 * 80);
          EXPECT_EQ(fn(in.image.data(), ImageSize{53, 41}, 3 * 53, ImageRect{2, 3, 50, 37},
                       out.data(), 3 * 100, ImageSize{100, 80}, factor, factor, method),
                    StatusOk);
          return out;
        });
      }
    }
  }
  return jobs;
}

TEST(Concurrency, AllImplementationsFromManyThreadsMatchSingleThreadedRuns) {
  const Inputs in;
  const std::vector<Job> jobs = Jobs(in);
  ASSERT_FALSE(jobs.empty());
  std::vector<std::vector<uint8_t>> expected;
  for (const Job& job : jobs) expected.push_back(job());

  constexpr int kThreads = 8;
  constexpr int kRounds = 3;
  // One int per thread: distinct elements can be written concurrently without a lock.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (size_t j = 0; j < jobs.size(); ++j) {
          // Thread 3 starts at job 3 and wraps round, so different implementations overlap while
          // each thread still runs every job once a round.
          const size_t k = (j + static_cast<size_t>(t)) % jobs.size();  // different orders
          if (jobs[k]() != expected[k]) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// The exports as a host calls them, one job each.
std::vector<Job> ExportJobs(const Inputs& in) {
  return {
      [&in] {
        std::vector<int16_t> block(in.blocks.begin(), in.blocks.begin() + 64);
        EXPECT_EQ(tzmiDCT8x8Fwd_16s_C1I(block.data()), StatusOk);
        return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(block.data()),
                                    reinterpret_cast<uint8_t*>(block.data() + 64));
      },
      [&in] {
        std::vector<int16_t> block(in.blocks.begin() + 64, in.blocks.begin() + 128);
        EXPECT_EQ(tzmiDCT8x8Inv_16s_C1I(block.data()), StatusOk);
        return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(block.data()),
                                    reinterpret_cast<uint8_t*>(block.data() + 64));
      },
      [&in] {
        // Scaling 53x41 by 1.2 and 1.3 gives about 63.6x53.3, more than the 60x50 destination
        // holds, and the call must still return StatusOk.
        std::vector<uint8_t> out(3 * 60 * 50);
        EXPECT_EQ(tzmiResize_8u_C3R(in.image.data(), ImageSize{53, 41}, 3 * 53,
                                    ImageRect{0, 0, 53, 41}, out.data(), 3 * 60, ImageSize{60, 50},
                                    1.2, 1.3, InterpCubic),
                  StatusOk);
        return out;
      },
      [&in] {
        std::vector<uint8_t> out(3 * 64 * 48);
        const uint8_t* planes[3] = {in.y.data(), in.u.data(), in.v.data()};
        EXPECT_EQ(tzmiYUV420ToRGB_8u_P3C3(planes, out.data(), ImageSize{64, 48}), StatusOk);
        return out;
      },
  };
}

// Threads that make their first calls at once, before anything is bound (as
// in a host whose threads start from static initialisers): every call meets
// a bound implementation and gives the result of a bound call, and the
// exports end bound to the load-time class.
TEST(Concurrency, FirstCallsFromManyThreadsAtOnce) {
  const Inputs in;
  const std::vector<Job> jobs = ExportJobs(in);
  std::vector<std::vector<uint8_t>> expected;
  for (const Job& job : jobs) expected.push_back(job());
  const int32_t loadTime = tzm::LoadTimeClass();
  ASSERT_GE(loadTime, 0);

  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    tzm::UnbindExports();
    std::atomic<int> waiting{kThreads};
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        // Start together; each thread begins with another export.
        waiting.fetch_sub(1);
        while (waiting.load() > 0) std::this_thread::yield();
        for (size_t j = 0; j < jobs.size(); ++j) {
          const size_t k = (j + static_cast<size_t>(t)) % jobs.size();
          if (jobs[k]() != expected[k]) ++mismatches[t];
        }
      });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) ASSERT_EQ(mismatches[t], 0) << "round " << round;
    for (int32_t e = 0; e < tzm::kExportCount; ++e) {
      const tzm::Export ex = static_cast<tzm::Export>(e);
      ASSERT_EQ(tzm::LoadSlot(tzm::ExportSlot(ex)),
                tzm::ClassImplementation(ex, static_cast<tzm::CpuClass>(loadTime)))
          << "round " << round << " export " << e;
    }
  }
}

#if !defined(_WIN32)
// A host that forks while its threads make their first calls: the child may
// start while a thread of the parent holds the binding lock, a thread that
// does not exist in the child. The child's own first call must bind all the
// same. Each round unbinds the exports, forks, and lets two threads make
// first calls while the fork copies the process: each starts after a delay
// that sweeps the time a fork takes, so that some rounds catch a binding
// under way. The child makes a first call of its own, with an alarm to end
// it should the call hang, and reports through its exit code.
TEST(Concurrency, ChildForkedDuringFirstCallsBindsInItsFirstCall) {
  using Clock = std::chrono::steady_clock;
  const Inputs in;
  const std::vector<Job> jobs = ExportJobs(in);
  int16_t want[64];
  memcpy(want, in.blocks.data(), sizeof want);
  ASSERT_EQ(tzmiDCT8x8Fwd_16s_C1I(want), StatusOk);

  constexpr int kThreads = 2;
  // Under an emulator a fork takes some ten times longer.
  const int kRounds = tzm_test::kEmulated ? 300 : 2000;
  std::atomic<int> round{-1};
  std::atomic<int> finished{0};
  std::atomic<bool> stop{false};
  std::atomic<int64_t> forkStart{0};  // Clock ticks in nanoseconds
  std::atomic<int64_t> forkTime{50000};  // what a fork takes, in nanoseconds
  auto now = [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      int seen = -1;
      while (true) {
        int r;
        while ((r = round.load()) == seen && !stop.load()) {
        }
        if (stop.load()) return;
        seen = r;
        const uint32_t mix = static_cast<uint32_t>(r * kThreads + t) * 2654435761u;
        const int64_t delay = static_cast<int64_t>(mix >> 8) % (forkTime.load() + 1);
        while (now() < forkStart.load() + delay) {
        }
        jobs[static_cast<size_t>(t + r) % jobs.size()]();
        finished.fetch_add(1);
      }
    });
  }
  int hung = 0, failed = 0, firstBad = -1;
  for (int r = 0; r < kRounds && hung + failed == 0; ++r) {
    tzm::UnbindExports();
    finished.store(0);
    const int64_t started = now();
    forkStart.store(started);
    round.store(r);
    const pid_t child = fork();
    if (child == 0) {
      alarm(5);
      int16_t block[64];
      memcpy(block, in.blocks.data(), sizeof block);
      const bool ok =
          tzmiDCT8x8Fwd_16s_C1I(block) == StatusOk && memcmp(block, want, sizeof block) == 0;
      _exit(ok ? 0 : 1);
    }
    ASSERT_GT(child, 0) << "fork";
    forkTime.store((forkTime.load() * 7 + (now() - started)) / 8);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
      ++hung;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ++failed;
    }
    if (hung + failed > 0) firstBad = r;
    while (finished.load() < kThreads) std::this_thread::yield();
  }
  stop.store(true);
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(hung, 0) << "the child's first call hung (round " << firstBad << ")";
  EXPECT_EQ(failed, 0) << "the child's first call failed (round " << firstBad << ")";
}
#endif

}  // namespace
