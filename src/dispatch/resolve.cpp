// The resolvers: the first value of every export slot. Whichever call comes
// first, even one from a host's static initialiser that runs before the
// library's load notification, binds every export once and goes on into the
// implementation just bound, with the caller's arguments; from then on the
// slots lead straight to the implementations. A refused binding ends the
// process, as a refused load does.
#include <stdlib.h>

#include "dispatch/dispatch.h"

namespace tzm {

namespace {

template <class Fn>
Fn BoundSlot(const AnyFn* slot) {
  if (LibraryAttachOnce() == 0) abort();
  return reinterpret_cast<Fn>(LoadSlot(slot));
}

}  // namespace

Status TZM_CALL ResolveDctInv(int16_t* block) { return BoundSlot<DctFn>(&g_slotDctInv)(block); }

Status TZM_CALL ResolveDctFwd(int16_t* block) { return BoundSlot<DctFn>(&g_slotDctFwd)(block); }

Status TZM_CALL ResolveResize(const uint8_t* src, ImageSize srcSize, int32_t srcStep,
                              ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                              ImageSize dstRoiSize, double xFactor, double yFactor,
                              int32_t interpolation) {
  return BoundSlot<ResizeFn>(&g_slotResize)(src, srcSize, srcStep, srcRoi, dst, dstStep,
                                            dstRoiSize, xFactor, yFactor, interpolation);
}

Status TZM_CALL ResolveYuv420ToRgb(const uint8_t* const* planes, uint8_t* dst, ImageSize size) {
  return BoundSlot<Yuv420ToRgbFn>(&g_slotYuv420ToRgb)(planes, dst, size);
}

}  // namespace tzm
