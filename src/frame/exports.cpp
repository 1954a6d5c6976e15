// The exported functions: each is one indirect call through its slot, which
// the compiler turns into a tail jump, so the bound implementation returns
// straight to the caller. The relaxed atomic load of the slot is a plain
// load on x86, folded into the jump.
#include "frame/dispatch.h"

#if !defined(_WIN32)
#include <stdlib.h>
#endif

extern "C" {

TZM_API Status TZM_CALL tzmiDCT8x8Fwd_16s_C1I(int16_t* block) {
  return reinterpret_cast<tzm::DctFn>(tzm::LoadSlot(&tzm::g_slotDctFwd))(block);
}

TZM_API Status TZM_CALL tzmiDCT8x8Inv_16s_C1I(int16_t* block) {
  return reinterpret_cast<tzm::DctFn>(tzm::LoadSlot(&tzm::g_slotDctInv))(block);
}

TZM_API Status TZM_CALL tzmiResize_8u_C3R(const uint8_t* src, ImageSize srcSize, int32_t srcStep,
                                          ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                                          ImageSize dstRoiSize, double xFactor, double yFactor,
                                          int32_t interpolation) {
  return reinterpret_cast<tzm::ResizeFn>(tzm::LoadSlot(&tzm::g_slotResize))(
      src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize, xFactor, yFactor, interpolation);
}

TZM_API Status TZM_CALL tzmiYUV420ToRGB_8u_P3C3(const uint8_t* const* planes, uint8_t* dst,
                                                ImageSize size) {
  return reinterpret_cast<tzm::Yuv420ToRgbFn>(tzm::LoadSlot(&tzm::g_slotYuv420ToRgb))(planes, dst, size);
}

}  // extern "C"

#if !defined(_WIN32)
// The ELF load notification. It lives with the exports so that every program
// that links the static library runs it too. A host initialiser that runs
// before it and calls an export has the binding done by the resolver; this
// then finds it done.
__attribute__((constructor)) static void TzmLibraryLoad() {
  if (tzm::LibraryAttachOnce() == 0) abort();
}
#endif
