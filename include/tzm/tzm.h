/*
 * tzm: bit-exact image primitives.
 *
 * Four functions: the orthonormal 8x8 DCT of a 16-bit block (forward and
 * inverse, in place), the resize of an 8-bit three-channel image region, and
 * planar YUV 4:2:0 to packed RGB. Each has one implementation per processor
 * class (generic, MMX, SSE, SSE2); the library picks the best class once,
 * when it is loaded, and every later call runs that class. Each function's
 * block below says what it computes and where the classes differ;
 * docs/reference.md gives the arithmetic in full.
 *
 * Every function returns a Status: 0 on success, negative on error, positive
 * for a warning. The checks of a function come in a fixed order and the
 * first that fails decides; all classes make the same checks. On any
 * non-zero Status nothing has been written to the caller's output.
 *
 * Preconditions, which no function checks (breaking one gives wrong bytes,
 * still reported as StatusOk, or worse):
 * - Buffers have the sizes given below. Any alignment is accepted.
 * - Inputs and outputs do not overlap. The DCT transforms its one block in
 *   place; the resize cannot (dst == src gives wrong bytes) and neither can
 *   the colour conversion.
 *
 * The host's floating-point settings do not matter. The resize computes its
 * geometry, its cubic weights and its super-sampling sums in floating point:
 * for the duration of the call it sets the environment that arithmetic is
 * written for (rounding to nearest, no flush-to-zero, exceptions masked, on
 * 32-bit x86 the x87 unit at 53-bit precision) and then gives the caller's
 * back, exception flags included. The DCT and the colour conversion use
 * integers only.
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
 * enumerations, under the names the interface has always used. A host
 * whose own names collide with them defines TZM_NO_SHORT_NAMES before
 * including this header and uses the prefixed forms only. Status is
 * declared only when no macro of that name exists: <X11/Xlib.h> defines
 * Status as int, the same 32-bit type. */

/* Result of every function. TZM_StatusBadSize: a width or height is zero or
 * negative (resize: also a negative ROI origin), or an image is too large to
 * be addressed (32-bit builds). */
typedef int32_t TZM_Status;

enum {
  TZM_StatusOk = 0,                /* the operation was carried out */
  TZM_StatusRoiOutsideSource = 1,  /* warning: the ROI origin lies outside the source image */
  TZM_StatusBadSize = -6,          /* a size is not positive or cannot be addressed */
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

/* tzmiDCT8x8Fwd_16s_C1I: forward 8x8 DCT-II with orthonormal scaling, in place.
 *
 * block: 64 int16_t (128 bytes, read and written), row-major: sample (y, x)
 *   at element 8y + x on entry, coefficient F(u, v) (u vertical, v
 *   horizontal frequency) at element 8u + v on return, where
 *     F(u,v) = 1/4 C(u) C(v) sum(y,x = 0..7) f(y,x) cos((2y+1)u pi/16) cos((2x+1)v pi/16),
 *   C(0) = 1/sqrt(2), C(k) = 1 for k > 0, rounded to integers by 32-bit
 *   fixed-point arithmetic. A flat block of value s gives F(0,0) = 8s and
 *   63 zeros.
 * Checks: block null: StatusNullPointer (nothing read or written); else StatusOk.
 * Range: the results are the rounded transform for samples in [-128, 127]
 *   in every class, in [-256, 255] in the vector classes. Beyond, nothing
 *   is checked: the generic class wraps around in two's complement (flat
 *   1000 gives F(0,0) = -192), the vector classes saturate some 16-bit
 *   steps and wrap others (flat 1000: -2048). Nothing outside the block is
 *   touched.
 * Classes: generic: on random 8-bit blocks the correctly rounded
 *   coefficient in about 98 % of cases and never 0.6 or more away from the
 *   exact value; some blocks of -128 and 127 give one 0.61 away (-15 for
 *   -14.39). MMX = SSE on every block; SSE2 = them for samples in
 *   [-1024, 1023]. The vector classes differ from generic by one unit in
 *   about 2.6 % of the coefficients of random 8-bit blocks. */
TZM_API TZM_Status TZM_CALL tzmiDCT8x8Fwd_16s_C1I(int16_t* block);

/* tzmiDCT8x8Inv_16s_C1I: inverse 8x8 DCT, in place; the inverse of
 * tzmiDCT8x8Fwd_16s_C1I with the same layout and scaling:
 *     f(y,x) = 1/4 sum(u,v = 0..7) C(u) C(v) F(u,v) cos((2y+1)u pi/16) cos((2x+1)v pi/16),
 *   rounded to integers. F(0,0) = d alone gives 64 samples floor(d/8 + 1/2)
 *   in the generic class (2040 gives 255).
 * block: 64 int16_t (128 bytes), coefficient F(u, v) at element 8u + v on
 *   entry, sample (y, x) at element 8y + x on return.
 * Checks: block null: StatusNullPointer (nothing read or written); else StatusOk.
 * Range: no wrap-around or saturation for the transform of samples in
 *   [-510, 510] (generic) or [-512, 511] (vector classes), nor in the
 *   generic class for a DC-only block with -4096 <= F(0,0) <= 4095. Beyond,
 *   the generic class wraps around (F(0,0) = 4096 alone gives -512), the
 *   vector classes saturate some steps (512). Forward then inverse changes
 *   about 8.5 % of the samples of random 8-bit blocks, by one; in a few
 *   blocks per million one sample changes by two.
 * Classes: MMX = SSE = SSE2 on every block. They differ from generic by
 *   one unit in about 1.6 % of the samples; a DC-only block with
 *   F(0,0) = 8k + 4 does not come out flat in them. */
TZM_API TZM_Status TZM_CALL tzmiDCT8x8Inv_16s_C1I(int16_t* block);

/* tzmiResize_8u_C3R: resize of a region of an 8-bit, three-channel
 * interleaved image (3 bytes per pixel).
 *
 * src, srcSize, srcStep: the whole source image (W x H pixels) and its row
 *   stride in bytes. srcRoi: the region to resize, cropped to the image at
 *   the right and bottom (w' = min(w, W - x), h' = min(h, H - y)).
 * dst, dstStep, dstRoiSize: the destination region, starting at dst, with
 *   its row stride; dw x dh pixels asked for.
 * xFactor, yFactor: horizontal and vertical scale. interpolation:
 *   InterpNearest, InterpLinear, InterpCubic, or InterpSuper when both
 *   factors are below 1.
 * Written: dw' x dh' pixels from dst, where dw' = trunc(w' xFactor + 1e-7)
 *   (at least 1) if that is less than dw, else dw; likewise dh'. The rest
 *   of the caller's destination is left alone.
 * Buffers: the whole source image is read (neighbours of the region are
 *   taps): (H - 1) srcStep + 3 W bytes from src; (dh - 1) dstStep + 3 dw
 *   bytes from dst must be writable.
 * Checks, in order:
 *   1. src or dst null: StatusNullPointer.
 *   2. W <= 0 or H <= 0: StatusBadSize.
 *   3. srcStep <= 0 or dstStep <= 0: StatusBadStep.
 *   4. x < 0, y < 0, w <= 0, h <= 0, dw <= 0 or dh <= 0: StatusBadSize.
 *   5. x >= W or y >= H: StatusRoiOutsideSource (a warning, nothing written).
 *   6. xFactor, then yFactor, not > 0 (NaN included): StatusBadFactor.
 *   7. interpolation not 1, 2 or 4 (8 passes only when both factors are
 *      below 1): StatusBadInterpolation. Super-sampling refuses instead,
 *      after checks 1 to 6, a factor whose reciprocal exceeds 2^24:
 *      StatusBadFactor.
 *   8. The source image, (H - 1) srcStep + 3 W bytes, or the destination
 *      written, (dh' - 1) dstStep + 3 dw' bytes, exceeds PTRDIFF_MAX
 *      (possible on 32-bit builds only): StatusBadSize.
 *   9. A scratch allocation fails: StatusNoMemory.
 * Methods: a source image (not region) narrower or lower than 2 pixels is
 *   resized with nearest neighbour, one narrower or lower than 4 with
 *   linear instead of cubic. Nearest: a copy of one source pixel. Linear:
 *   two taps per axis with Q14 weights. Cubic: the four-tap Lagrange cubic
 *   through the taps at -1, 0, 1, 2 (not the Keys kernel). Super: the mean
 *   of the 1/xFactor x 1/yFactor source area a pixel covers, cut pixels
 *   weighted by the share inside. Linear and cubic map the first and last
 *   pixel of the region's scaled extent onto its first and last source
 *   pixel (corner to corner).
 * Classes: nearest: all four identical. Linear: MMX = SSE = SSE2; generic
 *   rounds, they truncate (each byte equal to generic or one lower).
 *   Cubic: generic = MMX (double precision, truncated); SSE = SSE2 (single
 *   precision). Super: all four identical when 1/xFactor and 1/yFactor are
 *   whole numbers; otherwise generic = MMX, SSE = SSE2, within one of each
 *   other. */
TZM_API TZM_Status TZM_CALL tzmiResize_8u_C3R(const uint8_t* src, TZM_ImageSize srcSize,
                                              int32_t srcStep, TZM_ImageRect srcRoi, uint8_t* dst,
                                              int32_t dstStep, TZM_ImageSize dstRoiSize,
                                              double xFactor, double yFactor,
                                              int32_t interpolation);

/* tzmiYUV420ToRGB_8u_P3C3: planar YUV 4:2:0 to packed RGB.
 *
 * planes: planes[0] = Y, planes[1] = U, planes[2] = V. The strides are
 *   fixed, with no padding: Y is width x height bytes (stride width), U and
 *   V are each (width + 1) / 2 x (height + 1) / 2 bytes (integer division;
 *   stride (width + 1) / 2). A caller whose planes or output have padded
 *   rows either copies them into such planes first, or converts one row at
 *   a time: luma row r with chroma rows r / 2 as a picture of height 1,
 *   into its own output row. A single row is an odd last row, so that way
 *   every class gives the generic class's bytes. A C caller with
 *   uint8_t* planes[3] passes (const uint8_t* const*)planes; C does not
 *   convert uint8_t** to const uint8_t* const* by itself.
 * dst: 3 x width x height bytes, R, G, B per pixel, stride 3 x width.
 * Checks, in order: planes null, dst null: StatusNullPointer; width <= 0,
 *   height <= 0: StatusBadSize; planes[0], [1], [2] null: StatusNullPointer;
 *   3 x width x height above PTRDIFF_MAX, an output that cannot be
 *   addressed (32-bit builds only): StatusBadSize. (So a zero width with a
 *   null Y plane gives StatusBadSize.)
 * Arithmetic: one U and one V sample serve each 2 x 2 block (the last
 *   column or row of an odd size has its own). With du = U - 128 and
 *   dv = V - 128, generic and MMX compute
 *     R = sat(Y + floor( 74711 dv / 65536))
 *     G = sat(Y + floor((-38076 dv - 25821 du) / 65536))
 *     B = sat(Y + floor(133169 du / 65536))
 *   (1.14, 0.581, 0.394, 2.032; sat clamps to 0..255). Y is full range
 *   (0 black, 255 white): this is not the limited-range BT.601 matrix of
 *   video decoders, which maps 16..235 to 0..255. SSE and SSE2 compute
 *     c = sat(floor((2Y + floor(du kU / 4096) + floor(dv kV / 4096)) / 2))
 *   with their own 16-bit coefficients (SSE: R 9339 V; G -3228 U, -4760 V;
 *   B 16646 U; SSE2: 9338; -3227, -4759; 16645), except in the odd last
 *   column and row, which every class computes as generic.
 * Classes: generic = MMX on every input; SSE and SSE2 differ from generic
 *   by at most 1 per channel, and from each other. */
TZM_API TZM_Status TZM_CALL tzmiYUV420ToRGB_8u_P3C3(const uint8_t* const* planes, uint8_t* dst,
                                                    TZM_ImageSize size);

#ifdef __cplusplus
}
#endif

#endif /* TZM_TZM_H */
