// Out-of-line parts of test_support.h.
#include "test_support.h"

#include <string.h>

namespace tzm_test {

GuardedBuffer::GuardedBuffer(size_t size, size_t guard, uint8_t pattern)
    : bytes_(size + 2 * guard, pattern), size_(size), guard_(guard), pattern_(pattern) {}

bool GuardedBuffer::GuardsIntact() const {
  for (size_t i = 0; i < guard_; ++i) {
    // One index walks both zones: with a guard of 64 and 10 usable bytes, i = 0 checks bytes 0 and
    // 74.
    if (bytes_[i] != pattern_ || bytes_[guard_ + size_ + i] != pattern_) return false;
  }
  return true;
}

// The processor check comes first, so a class it lacks never reaches BindClass. The destructor
// restores the load-time binding even when ok_ is false.
ScopedClass::ScopedClass(tzm::CpuClass cpuClass)
    : ok_(tzm::ProcessorHasClass(cpuClass) && tzm::BindClass(cpuClass) != 0) {}

ScopedClass::~ScopedClass() { tzm::RestoreLoadTimeBinding(); }

const char* ClassName(tzm::CpuClass cpuClass) { return tzm::CpuClassName(cpuClass); }

std::vector<tzm::CpuClass> AllClasses() {
  return {tzm::CpuClassGeneric, tzm::CpuClassMmx, tzm::CpuClassSse, tzm::CpuClassSse2};
}

}  // namespace tzm_test
