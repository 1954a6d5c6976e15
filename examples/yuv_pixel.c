/* Converts a 2x2 YUV 4:2:0 picture with the tzm library and checks a pixel.
 *
 * All four pixels share one U and one V sample. Y = 81, U = 90, V = 240 is a
 * saturated red; the library's generic arithmetic gives R, G, B = 208, 30, 3,
 * and the SSE and SSE2 classes may differ from it by one per channel. */
#include <stdio.h>
#include <stdlib.h>
#include <tzm/tzm.h>

static int Near(int got, int want) { return abs(got - want) <= 1; }

int main(void) {
  const uint8_t y[4] = {81, 81, 81, 81};
  const uint8_t u[1] = {90};
  const uint8_t v[1] = {240};
  const uint8_t* planes[3] = {y, u, v};
  uint8_t rgb[3 * 4] = {0};
  ImageSize size = {2, 2};

  Status status = tzmiYUV420ToRGB_8u_P3C3(planes, rgb, size);
  if (status != StatusOk) {
    fprintf(stderr, "tzmiYUV420ToRGB_8u_P3C3 returned %d\n", (int)status);
    return 1;
  }
  /* The last pixel: bytes 9, 10, 11. */
  if (!Near(rgb[9], 208) || !Near(rgb[10], 30) || !Near(rgb[11], 3)) {
    fprintf(stderr, "unexpected pixel %d %d %d\n", rgb[9], rgb[10], rgb[11]);
    return 1;
  }
  /* A null plane is refused before anything is written. */
  planes[2] = NULL;
  if (tzmiYUV420ToRGB_8u_P3C3(planes, rgb, size) != StatusNullPointer) return 1;
  printf("pixel %d %d %d: ok\n", rgb[9], rgb[10], rgb[11]);
  return 0;
}
