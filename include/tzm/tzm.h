/*
 * tzm: bit-exact image primitives.
 *
 * Four functions: the orthonormal 8x8 DCT of a 16-bit block (forward and
 * inverse, in place), the resize of an 8-bit three-channel image region, and
 * planar YUV 4:2:0 to packed RGB. Each has one implementation per processor
 * class; the library picks the best class once, when it is loaded.
 *
 * Every function returns a Status: 0 on success, negative on error, positive
 * for a warning. On any non-zero Status nothing has been written to the
 * caller's output.
 */
#ifndef TZM_TZM_H
#define TZM_TZM_H

#include <stdint.h>

/* Version of this header and of the library it belongs to. The build reads
 * these lines: they are the one place the release number is kept.
 * TZM_VERSION combines them as major * 10000 + minor * 100 + patch, so that
 * "#if TZM_VERSION >= 10000" tests for 1.0.0 or later. */
#define TZM_VERSION_MAJOR 1
#define TZM_VERSION_MINOR 0
#define TZM_VERSION_PATCH 0
#define TZM_VERSION (TZM_VERSION_MAJOR * 10000 + TZM_VERSION_MINOR * 100 + TZM_VERSION_PATCH)
#define TZM_VERSION_STRING "1.0.0"

#if defined(_WIN32) && !defined(_WIN64)
#define TZM_CALL __stdcall
#else
#define TZM_CALL
#endif

#if defined(_WIN32)
#define TZM_API
#elif defined(TZM_BUILDING_LIBRARY)
#define TZM_API __attribute__((visibility("default")))
#else
#define TZM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Names. Every public name has a TZM_-prefixed form: TZM_Status,
 * TZM_StatusOk..TZM_StatusBadFactor, TZM_InterpNearest..TZM_InterpSuper,
 * TZM_ImageSize and TZM_ImageRect. The short forms (Status, StatusOk, ...,
 * ImageSize, ImageRect) are the same types and enumerators of the same
 * enumerations, under the names the interface has always used. A host whose own names collide with them
 * defines TZM_NO_SHORT_NAMES before including this header and uses the
 * prefixed forms only. Status is declared only when no macro of that name
 * exists: <X11/Xlib.h> defines Status as int, the same 32-bit type. */

/* Result of every function. */
typedef int32_t TZM_Status;

enum {
  TZM_StatusOk = 0,                /* the operation was carried out */
  TZM_StatusRoiOutsideSource = 1,  /* warning: the ROI origin lies outside the source image */
  TZM_StatusBadSize = -6,          /* a width or height is zero or negative (resize: also a negative ROI origin) */
  TZM_StatusNullPointer = -8,      /* a required pointer is null */
  TZM_StatusNoMemory = -9,         /* a scratch allocation failed */
  TZM_StatusBadStep = -14,         /* a row stride is zero or negative */
  TZM_StatusBadInterpolation = -22,/* the interpolation code is not supported for the call */
  TZM_StatusBadFactor = -23        /* a scale factor is not greater than zero */
#ifndef TZM_NO_SHORT_NAMES
  ,
  StatusOk = TZM_StatusOk,
  StatusRoiOutsideSource = TZM_StatusRoiOutsideSource,
  StatusBadSize = TZM_StatusBadSize,
  StatusNullPointer = TZM_StatusNullPointer,
  StatusNoMemory = TZM_StatusNoMemory,
  StatusBadStep = TZM_StatusBadStep,
  StatusBadInterpolation = TZM_StatusBadInterpolation,
  StatusBadFactor = TZM_StatusBadFactor
#endif
};

/* Interpolation codes of tzmiResize_8u_C3R. */
enum {
  TZM_InterpNearest = 1, /* nearest neighbour */
  TZM_InterpLinear = 2,  /* bilinear, Q14 weights */
  TZM_InterpCubic = 4,   /* bicubic */
  TZM_InterpSuper = 8    /* area averaging; only when both factors are below 1 */
#ifndef TZM_NO_SHORT_NAMES
  ,
  InterpNearest = TZM_InterpNearest,
  InterpLinear = TZM_InterpLinear,
  InterpCubic = TZM_InterpCubic,
  InterpSuper = TZM_InterpSuper
#endif
};

/* Width and height in pixels, passed by value. */
typedef struct TZM_ImageSize {
  int32_t width;
  int32_t height;
} TZM_ImageSize;

/* Rectangle: column and row of the top-left pixel, then width and height. */
typedef struct TZM_ImageRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
} TZM_ImageRect;

#ifndef TZM_NO_SHORT_NAMES
#ifndef Status
typedef TZM_Status Status;
#endif
typedef TZM_ImageSize ImageSize;
typedef TZM_ImageRect ImageRect;
#endif

/* Forward 8x8 DCT-II, orthonormal, in place. block: 64 int16 values, row-major.
 * Returns StatusNullPointer for a null block, else StatusOk. */
TZM_API TZM_Status TZM_CALL tzmiDCT8x8Fwd_16s_C1I(int16_t* block);

/* Inverse 8x8 DCT, in place; the inverse of tzmiDCT8x8Fwd_16s_C1I. */
TZM_API TZM_Status TZM_CALL tzmiDCT8x8Inv_16s_C1I(int16_t* block);

/* Resize of an 8-bit, three-channel interleaved image.
 * src/srcStep: the whole source image and its row stride in bytes;
 * srcSize: its size; srcRoi: the region to resize (cropped to the image);
 * dst/dstStep/dstRoiSize: the destination region, written from dst;
 * xFactor, yFactor: scale factors; interpolation: one of the Interp codes.
 * The whole source image must be readable (pixels next to the ROI are read);
 * the destination written is dstRoiSize cut to the scaled ROI. */
TZM_API TZM_Status TZM_CALL tzmiResize_8u_C3R(const uint8_t* src, TZM_ImageSize srcSize, int32_t srcStep,
                                          TZM_ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                                          TZM_ImageSize dstRoiSize, double xFactor, double yFactor,
                                          int32_t interpolation);

/* Planar YUV 4:2:0 to packed RGB (bytes R, G, B per pixel).
 * planes: Y (width x height bytes), U and V ((width+1)/2 x (height+1)/2 bytes each);
 * dst: 3 x width x height bytes. Strides are fixed by the width. */
TZM_API TZM_Status TZM_CALL tzmiYUV420ToRGB_8u_P3C3(const uint8_t* const* planes, uint8_t* dst,
                                                TZM_ImageSize size);

#ifdef __cplusplus
}
#endif

#endif /* TZM_TZM_H */
