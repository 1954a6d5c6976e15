/* A host whose own names are the short names of tzm.h: with
 * TZM_NO_SHORT_NAMES the header declares only the prefixed forms. */
typedef struct ImageSize {
  float w, h;
} ImageSize;
typedef const char* Status;
struct ImageRect;
enum { StatusOk = 42, InterpLinear = 7 };

#define TZM_NO_SHORT_NAMES
#include <tzm/tzm.h>

TZM_Status RoundTrip(int16_t* block);
TZM_Status RoundTrip(int16_t* block) {
  TZM_Status status = tzmiDCT8x8Fwd_16s_C1I(block);
  if (status != TZM_StatusOk) return status;
  return tzmiDCT8x8Inv_16s_C1I(block);
}

TZM_Status Enlarge(const uint8_t* src, uint8_t* dst);
TZM_Status Enlarge(const uint8_t* src, uint8_t* dst) {
  TZM_ImageSize size = {2, 2}, twice = {4, 4};
  TZM_ImageRect roi = {0, 0, 2, 2};
  ImageSize own = {1.0f, 2.0f};
  Status message = "unused";
  (void)own;
  (void)message;
  return tzmiResize_8u_C3R(src, size, 6, roi, dst, 12, twice, 2.0, 2.0,
                           StatusOk == 42 && InterpLinear == 7 ? TZM_InterpLinear : 0);
}
