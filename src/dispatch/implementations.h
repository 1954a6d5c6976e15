// The implementations of the four exports, one set per processor class.
// Each has exactly the signature and calling convention of its export.
#ifndef TZM_DISPATCH_IMPLEMENTATIONS_H
#define TZM_DISPATCH_IMPLEMENTATIONS_H

#include "dispatch/types.h"

#define TZM_DECLARE_CLASS_EXPORTS(ns)                                                          \
  namespace ns {                                                                               \
  Status TZM_CALL Dct8x8Fwd(int16_t* block);                                                   \
  Status TZM_CALL Dct8x8Inv(int16_t* block);                                                   \
  Status TZM_CALL Resize(const uint8_t* src, ImageSize srcSize, int32_t srcStep,               \
                         ImageRect srcRoi, uint8_t* dst, int32_t dstStep, ImageSize dstRoiSize, \
                         double xFactor, double yFactor, int32_t interpolation);              \
  Status TZM_CALL Yuv420ToRgb(const uint8_t* const* planes, uint8_t* dst, ImageSize size);     \
  }

namespace tzm {
TZM_DECLARE_CLASS_EXPORTS(generic)
TZM_DECLARE_CLASS_EXPORTS(mmx)
TZM_DECLARE_CLASS_EXPORTS(sse)
TZM_DECLARE_CLASS_EXPORTS(sse2)
}  // namespace tzm

#undef TZM_DECLARE_CLASS_EXPORTS

#endif  // TZM_DISPATCH_IMPLEMENTATIONS_H
