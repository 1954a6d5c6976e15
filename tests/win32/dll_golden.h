// The golden call sets through ZandorexTZM.dll loaded at run time
// (tzm_dll_golden_test builds tests/golden_test.cpp with this header). Each
// export is looked up by name and by ordinal; an export's calls alternate
// between the two, so that every digest covers both. A class is bound in the
// DLL itself, for all four exports.
#ifndef TZM_TESTS_WIN32_DLL_GOLDEN_H
#define TZM_TESTS_WIN32_DLL_GOLDEN_H

#include "dll_support.h"
#include "dispatch/types.h"

namespace golden_exports {

// The export for the next call: even calls through the name, odd ones
// through the ordinal.
inline FARPROC Next(int index) {
  static unsigned calls[4];
  const tzm_dll::Dll& dll = tzm_dll::TheDll();
  return (calls[index]++ & 1) != 0 ? dll.byOrdinal[index] : dll.byName[index];
}

inline Status TZM_CALL DctFwd(int16_t* block) {
  return reinterpret_cast<tzm_dll::DctFn>(Next(tzm_dll::kFwd))(block);
}

inline Status TZM_CALL DctInv(int16_t* block) {
  return reinterpret_cast<tzm_dll::DctFn>(Next(tzm_dll::kInv))(block);
}

inline Status TZM_CALL Resize(const uint8_t* src, ImageSize srcSize, int32_t srcStep,
                              ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                              ImageSize dstRoiSize, double xFactor, double yFactor,
                              int32_t interpolation) {
  return reinterpret_cast<tzm_dll::ResizeFn>(Next(tzm_dll::kResize))(
      src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize, xFactor, yFactor, interpolation);
}

inline Status TZM_CALL Yuv420ToRgb(const uint8_t* const* planes, uint8_t* dst, ImageSize size) {
  return reinterpret_cast<tzm_dll::YuvFn>(Next(tzm_dll::kYuv))(planes, dst, size);
}

// Binds one class in the DLL for all four exports; ok() is false when the
// DLL did not load, has no implementation of the class or this processor
// cannot run it.
class ScopedClass {
 public:
  explicit ScopedClass(tzm::CpuClass cpuClass)
      : fwd_(tzm_dll::kFwd, cpuClass),
        inv_(tzm_dll::kInv, cpuClass),
        resize_(tzm_dll::kResize, cpuClass),
        yuv_(tzm_dll::kYuv, cpuClass) {}
  bool ok() const { return fwd_.ok() && inv_.ok() && resize_.ok() && yuv_.ok(); }

 private:
  tzm_dll::ScopedDllClass fwd_, inv_, resize_, yuv_;
};

}  // namespace golden_exports

#endif  // TZM_TESTS_WIN32_DLL_GOLDEN_H
