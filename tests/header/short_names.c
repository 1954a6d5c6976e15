/* A host that includes another library's header (TZM_HOST_HEADER) before or
 * after tzm.h and uses both the short and the prefixed names. Compiled as C
 * and as C++, it checks that the two forms are the same types and values. */
#ifdef TZM_HOST_HEADER
#include TZM_HOST_HEADER
#endif
#include <tzm/tzm.h>
#ifdef TZM_HOST_HEADER_AFTER
#include TZM_HOST_HEADER_AFTER
#endif

/* A negative array size fails the compilation where a check is false. */
#define TZM_CHECK(name, cond) typedef char name[(cond) ? 1 : -1]
TZM_CHECK(status_is_32_bits, sizeof(Status) == 4 && sizeof(TZM_Status) == 4);
TZM_CHECK(status_codes, StatusOk == TZM_StatusOk && StatusBadFactor == TZM_StatusBadFactor &&
                        StatusRoiOutsideSource == 1 && TZM_StatusBadSize == -6);
TZM_CHECK(interp_codes, InterpNearest == TZM_InterpNearest && InterpSuper == TZM_InterpSuper &&
                        TZM_InterpCubic == 4);
TZM_CHECK(versions, TZM_VERSION == TZM_VERSION_MAJOR * 10000 + TZM_VERSION_MINOR * 100 +
                                       TZM_VERSION_PATCH && sizeof(TZM_VERSION_STRING) > 5);

Status ConvertOnePixel(const uint8_t* const* planes, uint8_t* rgb);
Status ConvertOnePixel(const uint8_t* const* planes, uint8_t* rgb) {
  ImageSize size = {1, 1};
  TZM_ImageSize* same = &size;
  return tzmiYUV420ToRGB_8u_P3C3(planes, rgb, *same);
}

TZM_Status HalveRegion(const uint8_t* src, uint8_t* dst);
TZM_Status HalveRegion(const uint8_t* src, uint8_t* dst) {
  ImageSize size = {4, 4};
  ImageRect roi = {0, 0, 4, 4};
  TZM_ImageSize half = {2, 2};
  TZM_ImageRect* same = &roi;
  Status status = tzmiResize_8u_C3R(src, size, 12, *same, dst, 6, half, 0.5, 0.5, InterpSuper);
  return status == StatusOk ? TZM_StatusOk : status;
}
