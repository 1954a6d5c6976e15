#include "test_support.h"

#include <string.h>

namespace tzm_test {

GuardedBuffer::GuardedBuffer(size_t size, size_t guard, uint8_t pattern)
    : bytes_(size + 2 * guard, pattern), size_(size), guard_(guard), pattern_(pattern) {}

bool GuardedBuffer::GuardsIntact() const {
  for (size_t i = 0; i < guard_; ++i) {
    if (bytes_[i] != pattern_ || bytes_[guard_ + size_ + i] != pattern_) return false;
  }
  return true;
}

// From the feature bits alone: the library's own classification also looks
// at the vendor, and a build machine of another vendor must still test every
// class it can run.
bool ProcessorSupports(tzm::CpuClass cpuClass) {
  const tzm::CpuProbe& probe = tzm::NativeCpuProbe();
  if (probe.hasCpuid() == 0) return cpuClass == tzm::CpuClassGeneric;
  const tzm::ProcessorInfo info = tzm::ReadProcessorInfo(probe.cpuid(1));
  switch (cpuClass) {
    case tzm::CpuClassGeneric:
      return true;
    case tzm::CpuClassMmx:
      return info.hasMmx;
    case tzm::CpuClassSse:
      return info.hasMmx && info.hasSse;
    case tzm::CpuClassSse2:
      return info.hasMmx && info.hasSse && info.hasSse2;
  }
  return false;
}

ScopedClass::ScopedClass(tzm::CpuClass cpuClass)
    : ok_(ProcessorSupports(cpuClass) && tzm::BindClass(cpuClass) != 0) {}

ScopedClass::~ScopedClass() {
  const int32_t native = tzm::WaterfallClass(tzm::kDispatchTable, tzm::kDispatchRecordCount,
                                             tzm::CpuTypeToClass(tzm::ClassifyProcessor()));
  if (native >= 0) tzm::BindClass(static_cast<tzm::CpuClass>(native));
}

const char* ClassName(tzm::CpuClass cpuClass) {
  switch (cpuClass) {
    case tzm::CpuClassGeneric:
      return "generic";
    case tzm::CpuClassMmx:
      return "mmx";
    case tzm::CpuClassSse:
      return "sse";
    case tzm::CpuClassSse2:
      return "sse2";
  }
  return "unknown";
}

std::vector<tzm::CpuClass> AllClasses() {
  return {tzm::CpuClassGeneric, tzm::CpuClassMmx, tzm::CpuClassSse, tzm::CpuClassSse2};
}

}  // namespace tzm_test
