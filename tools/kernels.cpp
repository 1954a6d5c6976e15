/*
 * Looks up the library's implementations of the tool's four operations and gathers them into
 * Kernels, either as the exports themselves or as one class's column of the dispatch table.
 * Pointers to the exports follow whatever the library has bound, so a later SelectClass changes
 * what they run, while those from ClassKernels stay with their class. The remaining functions turn
 * classes and statuses into text, parse class names and bind a class for the process.
 */
#include "kernels.h"

namespace tzm_tool {
namespace {

// The table record of an export, or null when this build has none.
const tzm::DispatchRecord* RecordOf(Export e) {
  return tzm::ExportRecord(static_cast<tzm::Export>(e));
}

// The table hands out type-erased pointers, so each index must be cast back to the signature of
// its own export; a mismatched pair would still compile, but calling through it would be
// undefined. A null entry stays null, which is what Has tests.
Kernels FromPointers(const tzm::AnyFn (&fn)[kExportCount]) {
  Kernels k;
  k.dctInv = reinterpret_cast<tzm::DctFn>(fn[kExportDctInv]);
  k.dctFwd = reinterpret_cast<tzm::DctFn>(fn[kExportDctFwd]);
  k.resize = reinterpret_cast<tzm::ResizeFn>(fn[kExportResize]);
  k.yuv = reinterpret_cast<tzm::Yuv420ToRgbFn>(fn[kExportYuv]);
  return k;
}

}  // namespace

const char* ExportName(Export e) {
  switch (e) {
    case kExportDctInv:
      return "tzmiDCT8x8Inv_16s_C1I";
    case kExportDctFwd:
      return "tzmiDCT8x8Fwd_16s_C1I";
    case kExportResize:
      return "tzmiResize_8u_C3R";
    case kExportYuv:
      return "tzmiYUV420ToRGB_8u_P3C3";
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return "?";
}

bool Kernels::Has(Export e) const {
  switch (e) {
    case kExportDctInv:
      return dctInv != nullptr;
    case kExportDctFwd:
      return dctFwd != nullptr;
    case kExportResize:
      return resize != nullptr;
    case kExportYuv:
      return yuv != nullptr;
  }
  return false;
}

Kernels BoundKernels() {
  // The exports themselves, whatever their slots hold: a slot not bound yet
  // holds its resolver, which binds on the first call. (Naming them also
  // links the library's load-time binding into the tool.)
  Kernels k;
  if (RecordOf(kExportDctInv) != nullptr) k.dctInv = &tzmiDCT8x8Inv_16s_C1I;
  if (RecordOf(kExportDctFwd) != nullptr) k.dctFwd = &tzmiDCT8x8Fwd_16s_C1I;
  if (RecordOf(kExportResize) != nullptr) k.resize = &tzmiResize_8u_C3R;
  if (RecordOf(kExportYuv) != nullptr) k.yuv = &tzmiYUV420ToRGB_8u_P3C3;
  return k;
}

Kernels ClassKernels(tzm::CpuClass cpuClass) {
  tzm::AnyFn fn[kExportCount];
  // The array starts uninitialised, so the loop has to fill every index before FromPointers reads
  // it.
  for (int e = 0; e < kExportCount; ++e) {
    fn[e] = tzm::ClassImplementation(static_cast<tzm::Export>(e), cpuClass);
  }
  return FromPointers(fn);
}

int32_t BoundClass() { return tzm::BoundClassOfExports(); }

std::vector<tzm::CpuClass> CompleteClasses() {
  std::vector<tzm::CpuClass> classes;
  for (int32_t c = 0; c < tzm::kCpuClassCount; ++c) {
    if (tzm::ClassComplete(static_cast<tzm::CpuClass>(c))) {
      classes.push_back(static_cast<tzm::CpuClass>(c));
    }
  }
  return classes;
}

const char* ClassName(int32_t cpuClass) { return tzm::CpuClassName(cpuClass); }

bool ParseClass(const std::string& name, tzm::CpuClass* cpuClass) {
  for (int32_t c = 0; c < tzm::kCpuClassCount; ++c) {
    // The match is exact, including letter case; when no name matches, *cpuClass is left as it
    // was.
    if (name == ClassName(c)) {
      *cpuClass = static_cast<tzm::CpuClass>(c);
      return true;
    }
  }
  return false;
}

std::string StatusText(Status s) {
  // These texts stand when no case matches, so an unlisted code n reads "unknown status (n): not a
  // code this library returns".
  const char* name = "unknown status";
  const char* meaning = "not a code this library returns";
  switch (s) {
    case StatusOk:
      name = "StatusOk", meaning = "the operation was carried out";
      break;
    case StatusRoiOutsideSource:
      name = "StatusRoiOutsideSource";
      meaning =
          "warning: the origin of the source ROI lies outside the source image; nothing "
          "written";
      break;
    case StatusBadSize:
      name = "StatusBadSize";
      meaning = "a width or height is zero or negative (for the resize also a negative ROI origin)";
      break;
    case StatusNullPointer:
      name = "StatusNullPointer", meaning = "a required pointer is null";
      break;
    case StatusNoMemory:
      name = "StatusNoMemory", meaning = "a scratch allocation failed";
      break;
    case StatusBadStep:
      name = "StatusBadStep", meaning = "a row stride is zero or negative";
      break;
    case StatusBadInterpolation:
      name = "StatusBadInterpolation";
      meaning = "the interpolation code is not supported for the call";
      break;
    case StatusBadFactor:
      name = "StatusBadFactor", meaning = "a scale factor is not greater than zero";
      break;
  }
  return std::string(name) + " (" + std::to_string(s) + "): " + meaning;
}

// Binding comes last, after the processor and every export have been checked, so a refusal by
// either check leaves the current binding alone.
bool SelectClass(tzm::CpuClass cpuClass, std::string* error) {
  if (!tzm::ProcessorHasClass(cpuClass)) {
    *error = std::string("this processor cannot run the ") + ClassName(cpuClass) +
             " class (its class is " + ClassName(tzm::NativeClass()) +
             ")";
    return false;
  }
  for (int e = 0; e < kExportCount; ++e) {
    // A missing implementation counts only if the export has a record: an export this build leaves
    // out altogether does not stop the class from being selected.
    if (!ClassKernels(cpuClass).Has(static_cast<Export>(e)) &&
        RecordOf(static_cast<Export>(e)) != nullptr) {
      *error = std::string("this build has no ") + ClassName(cpuClass) + " implementation of " +
               ExportName(static_cast<Export>(e));
      return false;
    }
  }
  // A zero result means that nothing could be bound.
  if (tzm::BindClass(cpuClass) == 0) {
    *error = std::string("the ") + ClassName(cpuClass) + " class cannot be bound";
    return false;
  }
  return true;
}

}  // namespace tzm_tool
