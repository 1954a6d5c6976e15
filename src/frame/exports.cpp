// The exported functions: each is one indirect call through its slot, which
// the compiler turns into a tail jump, so the bound implementation returns
// straight to the caller.
#include "frame/dispatch.h"

#if !defined(_WIN32)
#include <stdlib.h>
#endif

extern "C" {

TZM_API Status TZM_CALL tzmiYUV420ToRGB_8u_P3C3(const uint8_t* const* planes, uint8_t* dst,
                                                ImageSize size) {
  return reinterpret_cast<tzm::Yuv420ToRgbFn>(tzm::g_slotYuv420ToRgb)(planes, dst, size);
}

}  // extern "C"

#if !defined(_WIN32)
// The ELF load notification. It lives with the exports so that every program
// that links the static library runs it too.
__attribute__((constructor)) static void TzmLibraryLoad() {
  if (tzm::LibraryAttach() == 0) abort();
}
#endif
