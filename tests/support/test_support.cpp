// Out-of-line parts of test_support.h.
#include "test_support.h"

#include <stdlib.h>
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

const char* ScheduleUnderTest() {
  const char* const name = getenv("TZM_TEST_SCHEDULE");
  return name != nullptr && name[0] != '\0' ? name : nullptr;
}

namespace {

// Whether the processor runs the schedule under test in class `cpuClass` for
// at least one export.
bool ClassHasScheduleUnderTest(tzm::CpuClass cpuClass, const char* name) {
  for (int32_t e = 0; e < tzm::kExportCount; ++e) {
    const tzm::Export ex = static_cast<tzm::Export>(e);
    if (tzm::ProcessorHasSchedule(ex, cpuClass, tzm::FindSchedule(ex, cpuClass, name))) return true;
  }
  return false;
}

// A global object: the schedule under test is in force before any test runs.
struct ScheduleAtStart {
  ScheduleAtStart() { ApplyScheduleUnderTest(); }
} g_scheduleAtStart;

}  // namespace

void ApplyScheduleUnderTest() {
  const char* const name = ScheduleUnderTest();
  if (name == nullptr) return;
  tzm::LibraryAttachOnce();  // binding first, so that it does not undo the forcing later
  for (int32_t c = 0; c < tzm::kCpuClassCount; ++c) {
    for (int32_t e = 0; e < tzm::kExportCount; ++e) {
      const tzm::Export ex = static_cast<tzm::Export>(e);
      const tzm::CpuClass cls = static_cast<tzm::CpuClass>(c);
      tzm::ForceSchedule(ex, cls, tzm::FindSchedule(ex, cls, name));
    }
  }
}

bool ClassRunsHere(tzm::CpuClass cpuClass) {
  if (!tzm::ProcessorHasClass(cpuClass)) return false;
  const char* const name = ScheduleUnderTest();
  return name == nullptr || ClassHasScheduleUnderTest(cpuClass, name);
}

ScopedClass::ScopedClass(tzm::CpuClass cpuClass)
    : ok_(ClassRunsHere(cpuClass) && tzm::BindClass(cpuClass) != 0) {
  ApplyScheduleUnderTest();
}

ScopedClass::~ScopedClass() {
  tzm::RestoreLoadTimeBinding();
  ApplyScheduleUnderTest();
}

const char* ClassName(tzm::CpuClass cpuClass) { return tzm::CpuClassName(cpuClass); }

std::vector<tzm::CpuClass> AllClasses() {
  return {tzm::CpuClassGeneric, tzm::CpuClassMmx, tzm::CpuClassSse, tzm::CpuClassSse2};
}

}  // namespace tzm_test
