// Processor classification from CPUID leaves 0 and 1.
#include "dispatch/arch.h"
#include "dispatch/dispatch.h"

#if TZM_ARCH_X86
#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

#ifndef TZM_ACCEPTED_VENDOR
#define TZM_ACCEPTED_VENDOR "AuthenticAMD"
#endif

namespace tzm {
namespace {

static_assert(sizeof(TZM_ACCEPTED_VENDOR) == 13, "the accepted vendor string has twelve characters");

#if TZM_ARCH_X86
// CPUID exists when bit 21 of EFLAGS can be flipped.
int32_t NativeHasCpuid() {
  uintptr_t before = 0;
  uintptr_t after = 0;
#if defined(__x86_64__)
  // Step over the red zone before pushing: the compiler may keep locals there.
  __asm__ volatile(
      "subq $128, %%rsp\n\t"
      "pushfq\n\t"
      "popq %0\n\t"
      "movq %0, %1\n\t"
      "xorq $0x200000, %1\n\t"
      "pushq %1\n\t"
      "popfq\n\t"
      "pushfq\n\t"
      "popq %1\n\t"
      "pushq %0\n\t"
      "popfq\n\t"
      "addq $128, %%rsp\n\t"
      : "=&r"(before), "=&r"(after)
      :
      : "cc");
#elif defined(__i386__)
  __asm__ volatile(
      "pushfl\n\t"
      "popl %0\n\t"
      "movl %0, %1\n\t"
      "xorl $0x200000, %1\n\t"
      "pushl %1\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %1\n\t"
      "pushl %0\n\t"
      "popfl\n\t"
      : "=&r"(before), "=&r"(after)
      :
      : "cc");
#endif
  return ((before ^ after) & 0x200000u) != 0 ? 1 : 0;
}

// Sub-leaf 0 (ECX = 0): leaf 7 needs it, leaves 0 and 1 ignore it.
CpuidRegs NativeCpuid(uint32_t leaf) {
  CpuidRegs r = {0, 0, 0, 0};
#if defined(_MSC_VER)
  int regs[4];
  __cpuidex(regs, static_cast<int>(leaf), 0);
  r = {static_cast<uint32_t>(regs[0]), static_cast<uint32_t>(regs[1]),
       static_cast<uint32_t>(regs[2]), static_cast<uint32_t>(regs[3])};
#else
  __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
#endif
  return r;
}

// XGETBV, written as its bytes (0F 01 D0) so that the frame needs no
// instruction-set flag; only run when CPUID reports OSXSAVE.
uint64_t NativeXgetbv(uint32_t index) {
  uint32_t lo = 0;
  uint32_t hi = 0;
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(index));
  return (static_cast<uint64_t>(hi) << 32) | lo;
}
#else
// Other processors have no CPUID: they are classified as type 0.
int32_t NativeHasCpuid() { return 0; }

CpuidRegs NativeCpuid(uint32_t /*leaf*/) { return {0, 0, 0, 0}; }

uint64_t NativeXgetbv(uint32_t /*index*/) { return 0; }
#endif

const CpuProbe kNativeProbe = {NativeHasCpuid, NativeCpuid, NativeXgetbv};

// Four characters of the vendor string as CPUID returns them in a register:
// the first character in the low byte.
uint32_t VendorWord(int index) {
  const unsigned char* c = reinterpret_cast<const unsigned char*>(&TZM_ACCEPTED_VENDOR[4 * index]);
  return uint32_t{c[0]} | (uint32_t{c[1]} << 8) | (uint32_t{c[2]} << 16) | (uint32_t{c[3]} << 24);
}

}  // namespace

const CpuProbe& NativeCpuProbe() { return kNativeProbe; }

int32_t HasCpuid() { return kNativeProbe.hasCpuid(); }

// The vendor string comes back in EBX, EDX, ECX (four characters each);
// compared as ECX, EDX, EBX against the accepted string.
int32_t IsExpectedVendorWith(const CpuProbe& probe) {
  const CpuidRegs r = probe.cpuid(0);
  return (r.ecx == VendorWord(2) && r.edx == VendorWord(1) && r.ebx == VendorWord(0)) ? 1 : 0;
}

int32_t IsExpectedVendor() { return IsExpectedVendorWith(kNativeProbe); }

ProcessorInfo ReadProcessorInfo(const CpuidRegs& leaf1) {
  ProcessorInfo info;
  info.family = static_cast<int32_t>((leaf1.eax >> 8) & 0xF);
  info.hasMmx = ((leaf1.edx >> 23) & 1u) != 0;
  info.hasSse = ((leaf1.edx >> 25) & 1u) != 0;
  info.hasSse2 = ((leaf1.edx >> 26) & 1u) != 0;
  const uint32_t logicalCount = (leaf1.ebx >> 16) & 0xFFu;
  info.multiLogical = ((leaf1.edx >> 28) & 1u) != 0 && logicalCount > 1;
  return info;
}

CpuType ClassifyProcessorWith(const CpuProbe& probe) {
  if (probe.hasCpuid() == 0) return CpuTypeOther;
  if (IsExpectedVendorWith(probe) == 0) return CpuTypeOther;
  const ProcessorInfo info = ReadProcessorInfo(probe.cpuid(1));
  switch (info.family) {
    case 7:
      return CpuTypeFamily7;
    case 15:
      if (!info.hasSse2) return CpuTypeOther;
      return info.multiLogical ? CpuTypeSse2MultiLogical : CpuTypeSse2;
    case 5:
      return info.hasMmx ? CpuTypeFamily5Mmx : CpuTypeFamily5;
    case 6:
      if (info.hasSse2) return CpuTypeSse2;
      if (info.hasSse) return CpuTypeFamily6Sse;
      if (info.hasMmx) return CpuTypeFamily6Mmx;
      return CpuTypeFamily6;
    default:
      return CpuTypeOther;
  }
}

CpuType ClassifyProcessor() { return ClassifyProcessorWith(kNativeProbe); }

// A family-5 processor with MMX gets the generic class: the MMX class is
// built for the P6 base set (cmov, fcomi; see cmake/TzmClassFlags.cmake),
// which family 5 lacks.
CpuClass CpuTypeToClass(CpuType type) {
  switch (type) {
    case CpuTypeFamily6Mmx:
      return CpuClassMmx;
    case CpuTypeFamily6Sse:
      return CpuClassSse;
    case CpuTypeSse2:
    case CpuTypeSse2MultiLogical:
      return CpuClassSse2;
    default:
      return CpuClassGeneric;
  }
}

const char* CpuClassName(int32_t cpuClass) {
  switch (cpuClass) {
    case CpuClassGeneric:
      return "generic";
    case CpuClassMmx:
      return "mmx";
    case CpuClassSse:
      return "sse";
    case CpuClassSse2:
      return "sse2";
    default:
      return "none";
  }
}

}  // namespace tzm
