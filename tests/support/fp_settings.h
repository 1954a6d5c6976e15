// Floating-point settings a host may run with, for the tests that call the
// exports under each: the rounding modes, flush-to-zero with
// denormals-are-zero, exceptions trapped, exception flags already raised and,
// on 32-bit x86, the x87 unit at 64-bit and 24-bit precision. A snapshot of
// the whole state (control and flags) tells whether a call gave the caller's
// back.
#ifndef TZM_TESTS_FP_SETTINGS_H
#define TZM_TESTS_FP_SETTINGS_H

#include <fenv.h>
#include <stdint.h>
#include <stdio.h>

#include <ostream>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace tzm_test {

#if defined(__x86_64__) || defined(__i386__)
#define TZM_TEST_FP_X86 1

inline uint16_t X87Control() {
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

inline uint16_t X87Status() {
  uint16_t sw;
  __asm__ volatile("fnstsw %0" : "=m"(sw));
  return sw;
}

inline void SetX87Control(uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }

// The state a call must leave as it found it: MXCSR whole (control and
// flags), the x87 control word and the x87 exception and stack-fault flags.
struct FpSnapshot {
  uint32_t mxcsr;
  uint16_t x87Control;
  uint16_t x87Flags;
};

inline FpSnapshot ReadFpSnapshot() {
  return {_mm_getcsr(), X87Control(), static_cast<uint16_t>(X87Status() & 0x7F)};
}

inline bool operator==(const FpSnapshot& a, const FpSnapshot& b) {
  return a.mxcsr == b.mxcsr && a.x87Control == b.x87Control && a.x87Flags == b.x87Flags;
}

inline std::string Describe(const FpSnapshot& s) {
  char text[80];
  snprintf(text, sizeof text, "mxcsr %08x, x87 control %04x flags %02x",
           static_cast<unsigned>(s.mxcsr), s.x87Control, s.x87Flags);
  return text;
}

// The whole state, to put back after a test.
struct FpSaved {
  uint32_t mxcsr;
  uint16_t x87[14];
};

inline FpSaved SaveFp() {
  FpSaved s;
  s.mxcsr = _mm_getcsr();
  __asm__ volatile("fnstenv %0\n\tfldenv %0" : "=m"(s.x87));
  return s;
}

inline void RestoreFp(const FpSaved& s) {
  _mm_setcsr(s.mxcsr);
  __asm__ volatile("fldenv %0" : : "m"(s.x87));
}

#elif defined(__aarch64__)

inline uint64_t ReadFpcr() { return __builtin_aarch64_get_fpcr64(); }
inline uint64_t ReadFpsr() { return __builtin_aarch64_get_fpsr64(); }
inline void WriteFpcr(uint64_t v) { __builtin_aarch64_set_fpcr64(v); }
inline void WriteFpsr(uint64_t v) { __builtin_aarch64_set_fpsr64(v); }

struct FpSnapshot {
  uint64_t fpcr;
  uint64_t fpsr;
};

inline FpSnapshot ReadFpSnapshot() { return {ReadFpcr(), ReadFpsr()}; }

inline bool operator==(const FpSnapshot& a, const FpSnapshot& b) {
  return a.fpcr == b.fpcr && a.fpsr == b.fpsr;
}

inline std::string Describe(const FpSnapshot& s) {
  char text[64];
  snprintf(text, sizeof text, "fpcr %08llx, fpsr %08llx", static_cast<unsigned long long>(s.fpcr),
           static_cast<unsigned long long>(s.fpsr));
  return text;
}

using FpSaved = FpSnapshot;
inline FpSaved SaveFp() { return ReadFpSnapshot(); }
inline void RestoreFp(const FpSaved& s) {
  WriteFpcr(s.fpcr);
  WriteFpsr(s.fpsr);
}

#else

struct FpSnapshot {
  int rounding;
  int flags;
};

inline FpSnapshot ReadFpSnapshot() { return {fegetround(), fetestexcept(FE_ALL_EXCEPT)}; }

inline bool operator==(const FpSnapshot& a, const FpSnapshot& b) {
  return a.rounding == b.rounding && a.flags == b.flags;
}

inline std::string Describe(const FpSnapshot& s) {
  return "rounding " + std::to_string(s.rounding) + ", flags " + std::to_string(s.flags);
}

struct FpSaved {
  fenv_t env;
};
inline FpSaved SaveFp() {
  FpSaved s;
  fegetenv(&s.env);
  return s;
}
inline void RestoreFp(const FpSaved& s) { fesetenv(&s.env); }

#endif

// One setting, applied on top of the default environment with no flag
// raised; false when this platform has no such setting.
struct FpSetting {
  const char* name;
  bool (*apply)();
};

// Test names and failure messages show the setting's name.
inline void PrintTo(const FpSetting& setting, std::ostream* os) { *os << setting.name; }

inline bool RoundUpward() { return fesetround(FE_UPWARD) == 0 && fegetround() == FE_UPWARD; }
inline bool RoundDownward() { return fesetround(FE_DOWNWARD) == 0 && fegetround() == FE_DOWNWARD; }
inline bool RoundTowardZero() {
  return fesetround(FE_TOWARDZERO) == 0 && fegetround() == FE_TOWARDZERO;
}

inline bool FlushToZero() {
#if defined(TZM_TEST_FP_X86)
  _mm_setcsr(_mm_getcsr() | 0x8040);  // flush-to-zero (bit 15), denormals-are-zero (bit 6)
  return true;
#elif defined(__aarch64__)
  WriteFpcr(ReadFpcr() | (uint64_t{1} << 24));  // FZ
  return (ReadFpcr() >> 24 & 1) != 0;
#else
  return false;
#endif
}

// One flag raised, which a call does not raise itself: the call's own (an
// inexact result) must be taken back without losing this one.
inline bool DivisionByZeroRaised() {
  return feraiseexcept(FE_DIVBYZERO) == 0 && fetestexcept(FE_ALL_EXCEPT) == FE_DIVBYZERO;
}

inline bool EveryFlagRaised() {
  return feraiseexcept(FE_ALL_EXCEPT) == 0 && fetestexcept(FE_ALL_EXCEPT) == FE_ALL_EXCEPT;
}

// Invalid operation, division by zero and overflow trapped on both x86 units.
inline bool TrapsEnabled() {
#if defined(TZM_TEST_FP_X86)
  _mm_setcsr(_mm_getcsr() & ~((1u << 7) | (1u << 9) | (1u << 10)));
  SetX87Control(static_cast<uint16_t>(X87Control() & ~((1u << 0) | (1u << 2) | (1u << 3))));
  return true;
#else
  return false;  // trapping is optional on other processors
#endif
}

#if defined(__i386__)
inline bool X87Precision64() {
  SetX87Control(static_cast<uint16_t>(X87Control() | 0x300));
  return true;
}
inline bool X87Precision24() {
  SetX87Control(static_cast<uint16_t>(X87Control() & ~0x300));
  return true;
}
#endif

inline std::vector<FpSetting> HostFpSettings() {
  std::vector<FpSetting> s = {
      {"rounding_upward", RoundUpward},
      {"rounding_downward", RoundDownward},
      {"rounding_toward_zero", RoundTowardZero},
      {"flush_to_zero", FlushToZero},
      {"division_by_zero_raised", DivisionByZeroRaised},
      {"every_flag_raised", EveryFlagRaised},
      {"exceptions_trapped", TrapsEnabled},
  };
#if defined(__i386__)
  s.push_back({"x87_precision_64", X87Precision64});
  s.push_back({"x87_precision_24", X87Precision24});
#endif
  return s;
}

// Applies a setting for the lifetime of the object and puts the whole state
// back afterwards. ok() is false when the platform has no such setting.
class ScopedFpSetting {
 public:
  explicit ScopedFpSetting(const FpSetting& setting) : saved_(SaveFp()) {
    feclearexcept(FE_ALL_EXCEPT);
    ok_ = setting.apply();
  }
  ~ScopedFpSetting() { RestoreFp(saved_); }
  bool ok() const { return ok_; }

 private:
  FpSaved saved_;
  bool ok_;
};

}  // namespace tzm_test

#endif  // TZM_TESTS_FP_SETTINGS_H
