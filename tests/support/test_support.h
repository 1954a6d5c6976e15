// Helpers shared by the test suites: guarded buffers, binding one class for a
// scope, the class list and names for parameterised suites, the sanitizer
// probe, and the destination length every resize model starts from. What the
// suites ask of the dispatch layer itself (slots, implementations per class, whether
// this processor runs a class) is in dispatch/inspect.h.
#ifndef TZM_TESTS_TEST_SUPPORT_H
#define TZM_TESTS_TEST_SUPPORT_H

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "dispatch/arch.h"
#include "dispatch/dispatch.h"
#include "dispatch/inspect.h"
#include "dispatch/types.h"

// A vector class's function: its address on x86, where the vector classes are
// built, null elsewhere. Tests and models of one vector class are compiled
// only under TZM_ARCH_X86.
#if TZM_ARCH_X86
#define TZM_VECTOR_FN(fn) (&fn)
#else
#define TZM_VECTOR_FN(fn) nullptr
#endif

namespace tzm_test {

// True in builds with the address sanitizer: suites that rely on exactly
// sized buffers to catch over-reads say so, and long randomized runs shorten.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// True when the suites are cross-built to run under an emulator (qemu-user),
// some fifty times slower: the longest exhaustive and randomized tests run a
// reduced set of cases there.
#if defined(TZM_TEST_EMULATED)
constexpr bool kEmulated = true;
#else
constexpr bool kEmulated = false;
#endif

// The models' own names for the resize's constants, written apart from the
// library's (kResizeEpsilon, kQ14One) so that a change there shows up as a
// difference instead of moving the models with it: the tolerance 1e-7 added
// before truncations, and 1.0 in Q14.
constexpr double kModelEpsilon = 1e-7;
constexpr int32_t kModelQ14One = 16384;

// The destination length the resize uses along one axis: trunc(n x factor +
// 1e-7), at least 1, at most the requested length. Compared in double, so
// that huge factors give the requested length.
inline int32_t ScaledLength(int32_t n, double factor, int32_t requested) {
  const double t = trunc(static_cast<double>(n) * factor + kModelEpsilon);
  if (t < requested) return t > 1.0 ? static_cast<int32_t>(t) : 1;
  return requested;
}

// A byte buffer with guard zones before and after the usable part, filled
// with a pattern; Intact() tells whether anything outside was written.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t size, size_t guard = 64, uint8_t pattern = 0xA5);
  uint8_t* data() { return bytes_.data() + guard_; }
  const uint8_t* data() const { return bytes_.data() + guard_; }
  size_t size() const { return size_; }
  bool GuardsIntact() const;

 private:
  std::vector<uint8_t> bytes_;
  size_t size_;
  size_t guard_;
  uint8_t pattern_;
};

// The schedule under test: the environment variable TZM_TEST_SCHEDULE names
// one ("scalar", "sse2", "avx2", "neon", ...), and every class that has a
// schedule of that name, for any export, runs it in place of its best one.
// CTest runs each suite once as bound and once per schedule name, so that
// every schedule of every class meets the same models and digests. Null when
// unset.
const char* ScheduleUnderTest();

// Forces the schedule under test wherever a class has it and the processor
// runs it; nothing when none is set. Binding a class undoes it, so the
// helpers below apply it again.
void ApplyScheduleUnderTest();

// Whether the suites test class `cpuClass` here: the processor runs it, and,
// when a schedule is under test, the class has that schedule for at least one
// export and the processor runs that too (otherwise the run would only repeat
// the default one).
bool ClassRunsHere(tzm::CpuClass cpuClass);

// Binds one class for the lifetime of the object, with the schedule under
// test, and restores the class the waterfall picks for this processor
// afterwards. ok() is false when the class cannot be bound (an
// implementation missing, or the processor lacks it) or is not tested here
// (ClassRunsHere).
class ScopedClass {
 public:
  explicit ScopedClass(tzm::CpuClass cpuClass);
  ~ScopedClass();
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

const char* ClassName(tzm::CpuClass cpuClass);

// All four classes, for parameterised suites.
std::vector<tzm::CpuClass> AllClasses();

// gtest parameter-name generator: "generic", "mmx", "sse", "sse2".
struct ClassParamName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return ClassName(info.param);
  }
};

}  // namespace tzm_test

namespace tzm {

// How GoogleTest prints a class (a test parameter, a value in a failed
// check): by its name, "generic" to "sse2", rather than its number. Found by
// argument-dependent lookup, so it lives beside the enum's namespace.
inline void PrintTo(CpuClass cpuClass, std::ostream* os) { *os << tzm_test::ClassName(cpuClass); }

}  // namespace tzm

// Skips the test unless the class can be bound here; binds it otherwise.
#define TZM_BIND_OR_SKIP(scope, cls)                                                     \
  ::tzm_test::ScopedClass scope(cls);                                                    \
  if (!scope.ok()) GTEST_SKIP() << "class " << ::tzm_test::ClassName(cls) << " not bound"

#endif  // TZM_TESTS_TEST_SUPPORT_H
