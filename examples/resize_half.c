/* Halves a 4x2 picture with the tzm library, then the right half of it
 * alone, and checks the pixels.
 *
 * The resize's full prototype (tzm/tzm.h):
 *
 *   Status tzmiResize_8u_C3R(const uint8_t* src, ImageSize srcSize,
 *                            int32_t srcStep, ImageRect srcRoi,
 *                            uint8_t* dst, int32_t dstStep,
 *                            ImageSize dstRoiSize, double xFactor,
 *                            double yFactor, int32_t interpolation);
 *
 * src is the whole picture (srcSize pixels, srcStep bytes per row, 3 bytes
 * per pixel: R, G, B); srcRoi is the region resized, {x, y, width, height};
 * dst receives dstRoiSize pixels at dstStep bytes per row. Super-sampling
 * (InterpSuper) averages the source area of each output pixel and only
 * reduces: both factors must be below 1. With factors whose reciprocals are
 * whole numbers every processor class gives the same bytes. */
#include <stdio.h>
#include <tzm/tzm.h>

int main(void) {
  /* Two 2x2 blocks of one colour each: the left (200, 100, 50), the right
   * (10, 20, 30). */
  uint8_t src[2 * 4 * 3];
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      uint8_t* px = src + 3 * (4 * y + x);
      px[0] = x < 2 ? 200 : 10;
      px[1] = x < 2 ? 100 : 20;
      px[2] = x < 2 ? 50 : 30;
    }
  }
  const ImageSize srcSize = {4, 2};
  const int32_t srcStep = 3 * 4;

  /* The whole picture, halved both ways: 2x1 pixels. */
  const ImageRect whole = {0, 0, 4, 2};
  uint8_t half[3 * 2] = {0};
  const ImageSize halfSize = {2, 1};
  Status s = tzmiResize_8u_C3R(src, srcSize, srcStep, whole, half, 3 * 2, halfSize, 0.5, 0.5,
                               InterpSuper);
  if (s != StatusOk) {
    fprintf(stderr, "tzmiResize_8u_C3R returned %d\n", (int)s);
    return 1;
  }
  if (half[0] != 200 || half[1] != 100 || half[2] != 50 || half[3] != 10 || half[4] != 20 ||
      half[5] != 30) {
    fprintf(stderr, "unexpected pixels %d %d %d, %d %d %d\n", half[0], half[1], half[2], half[3],
            half[4], half[5]);
    return 1;
  }

  /* Only the right 2x2 block (the region from column 2), halved: 1 pixel. */
  const ImageRect right = {2, 0, 2, 2};
  uint8_t one[3] = {0};
  const ImageSize oneSize = {1, 1};
  s = tzmiResize_8u_C3R(src, srcSize, srcStep, right, one, 3, oneSize, 0.5, 0.5, InterpSuper);
  if (s != StatusOk || one[0] != 10 || one[1] != 20 || one[2] != 30) {
    fprintf(stderr, "region: status %d, pixel %d %d %d\n", (int)s, one[0], one[1], one[2]);
    return 1;
  }

  /* Super-sampling cannot enlarge: the call is refused, nothing written. */
  if (tzmiResize_8u_C3R(src, srcSize, srcStep, whole, half, 3 * 2, halfSize, 2.0, 2.0,
                        InterpSuper) != StatusBadInterpolation) {
    return 1;
  }
  printf("halved: %d %d %d | %d %d %d; right half: %d %d %d: ok\n", half[0], half[1], half[2],
         half[3], half[4], half[5], one[0], one[1], one[2]);
  return 0;
}
