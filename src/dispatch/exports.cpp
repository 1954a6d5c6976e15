// The exported functions: each is one indirect call through its slot, which
// the compiler turns into a tail jump, so the bound implementation returns
// straight to the caller. The relaxed atomic load of the slot is a plain
// load on x86, folded into the jump.
#include "dispatch/dispatch.h"

#if !defined(_WIN32)
#include <stdlib.h>
#endif

#if defined(_WIN64)
// Windows x64 passes an ImageRect, sixteen bytes, as the address of a copy
// the caller made; the compiler's resize export would copy it once more and
// call instead of jumping on. So on 64-bit Windows the four exports are the
// jumps themselves, each through its slot (the C++ names of the slots in
// tzm, mangled; a wrong one fails the link). The implementations receive the
// caller's arguments, the address of the caller's copy included, exactly as
// the export did.
#define TZM_EXPORT_JUMP(name, slot)                                  \
  ".globl " #name "\n\t.def " #name "; .scl 2; .type 32; .endef\n\t" \
  ".p2align 4\n" #name ":\n\tjmp *" slot "(%rip)\n\t"
__asm__(".text\n\t"
        TZM_EXPORT_JUMP(tzmiDCT8x8Fwd_16s_C1I, "_ZN3tzm12g_slotDctFwdE")
        TZM_EXPORT_JUMP(tzmiDCT8x8Inv_16s_C1I, "_ZN3tzm12g_slotDctInvE")
        TZM_EXPORT_JUMP(tzmiResize_8u_C3R, "_ZN3tzm12g_slotResizeE")
        TZM_EXPORT_JUMP(tzmiYUV420ToRGB_8u_P3C3, "_ZN3tzm17g_slotYuv420ToRgbE"));
#else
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
#endif

#if !defined(_WIN32)
// The ELF load notification. It lives with the exports so that every program
// that links the static library runs it too. A host initialiser that runs
// before it and calls an export has the binding done by the resolver; this
// then finds it done.
__attribute__((constructor)) static void TzmLibraryLoad() {
  if (tzm::LibraryAttachOnce() == 0) abort();
}
#endif
