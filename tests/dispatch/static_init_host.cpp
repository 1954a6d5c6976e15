// A host program linked with the static library whose own initialisers call
// every export before main runs, in an order the library cannot choose:
//  - the earliest initialiser there is (ELF: .preinit_array, before any
//    constructor at all; elsewhere: a constructor of the earliest priority),
//    which finds nothing bound and makes each export's call the first one;
//  - the constructor of a global object, as a C++ host would write it.
// Every call must find its export bound and give what the same call gives in
// main. Exits 0 when all agree, 1 otherwise.
#include <stdio.h>
#include <string.h>

#include "dispatch/dispatch.h"
#include "dispatch/inspect.h"
#include "tzm/tzm.h"

namespace {

// What one phase saw. Plain data without constructors: zero-initialised
// before any code runs, so an initialiser that runs early can fill it.
struct Results {
  int ran;
  int slotsHeldResolvers;  // before its first call, nothing was bound yet
  Status status[4];
  int16_t fwd[64];
  int16_t inv[64];
  uint8_t resized[3 * 6 * 5];
  uint8_t rgb[3 * 5 * 3];
};

Results g_earliest;
Results g_globalObject;

bool SlotsHoldResolvers() {
  return tzm::LoadSlot(&tzm::g_slotDctInv) == reinterpret_cast<tzm::AnyFn>(&tzm::ResolveDctInv) &&
         tzm::LoadSlot(&tzm::g_slotDctFwd) == reinterpret_cast<tzm::AnyFn>(&tzm::ResolveDctFwd) &&
         tzm::LoadSlot(&tzm::g_slotResize) == reinterpret_cast<tzm::AnyFn>(&tzm::ResolveResize) &&
         tzm::LoadSlot(&tzm::g_slotYuv420ToRgb) ==
             reinterpret_cast<tzm::AnyFn>(&tzm::ResolveYuv420ToRgb);
}

// Calls every export once on fixed inputs. With `eachFirst`, the binding is
// undone before each call, so that every export's call is a first call.
void CallEveryExport(Results* r, bool eachFirst) {
  r->slotsHeldResolvers = SlotsHoldResolvers() ? 1 : 0;

  int16_t block[64];
  for (int i = 0; i < 64; ++i) block[i] = static_cast<int16_t>((i * 37) % 511 - 255);
  if (eachFirst) tzm::UnbindExports();
  r->status[0] = tzmiDCT8x8Fwd_16s_C1I(block);
  memcpy(r->fwd, block, sizeof(block));
  if (eachFirst) tzm::UnbindExports();
  r->status[1] = tzmiDCT8x8Inv_16s_C1I(block);
  memcpy(r->inv, block, sizeof(block));

  uint8_t image[3 * 4 * 3];
  for (int i = 0; i < 36; ++i) image[i] = static_cast<uint8_t>(i * 29 + 3);
  if (eachFirst) tzm::UnbindExports();
  r->status[2] = tzmiResize_8u_C3R(image, ImageSize{4, 3}, 12, ImageRect{0, 0, 4, 3}, r->resized,
                                   18, ImageSize{6, 5}, 1.5, 1.7, InterpLinear);

  uint8_t y[15], u[6], v[6];
  for (int i = 0; i < 15; ++i) y[i] = static_cast<uint8_t>(i * 17);
  for (int i = 0; i < 6; ++i) {
    u[i] = static_cast<uint8_t>(40 + i * 31);
    v[i] = static_cast<uint8_t>(230 - i * 23);
  }
  const uint8_t* planes[3] = {y, u, v};
  if (eachFirst) tzm::UnbindExports();
  r->status[3] = tzmiYUV420ToRGB_8u_P3C3(planes, r->rgb, ImageSize{5, 3});
  r->ran = 1;
}

#if defined(__ELF__)
void EarliestCalls(int, char**, char**) { CallEveryExport(&g_earliest, true); }
__attribute__((section(".preinit_array"), used)) void (*const kEarliest)(int, char**, char**) =
    EarliestCalls;
#else
__attribute__((constructor(101))) void EarliestCalls() { CallEveryExport(&g_earliest, true); }
#endif

struct CallsAtConstruction {
  CallsAtConstruction() { CallEveryExport(&g_globalObject, false); }
};
CallsAtConstruction g_calls;

int Compare(const char* phase, const Results& got, const Results& want) {
  int failures = 0;
  auto fail = [&](const char* what) {
    fprintf(stderr, "%s: %s\n", phase, what);
    ++failures;
  };
  if (got.ran == 0) fail("did not run");
  for (int e = 0; e < 4; ++e) {
    if (got.status[e] != StatusOk) fail("an export did not return StatusOk");
  }
  if (memcmp(got.fwd, want.fwd, sizeof(got.fwd)) != 0) fail("forward DCT differs");
  if (memcmp(got.inv, want.inv, sizeof(got.inv)) != 0) fail("inverse DCT differs");
  if (memcmp(got.resized, want.resized, sizeof(got.resized)) != 0) fail("resize differs");
  if (memcmp(got.rgb, want.rgb, sizeof(got.rgb)) != 0) fail("colour conversion differs");
  return failures;
}

}  // namespace

int main() {
  Results inMain;
  memset(&inMain, 0, sizeof(inMain));
  CallEveryExport(&inMain, false);
  int failures = Compare("main", inMain, inMain);
  failures += Compare("earliest initialiser", g_earliest, inMain);
  failures += Compare("global object", g_globalObject, inMain);
  if (g_earliest.slotsHeldResolvers == 0) {
    fprintf(stderr, "earliest initialiser: the exports were already bound\n");
    ++failures;
  }
  // Whatever ran first, the exports end bound to the load-time class.
  const int32_t loadTime = tzm::LoadTimeClass();
  for (int32_t e = 0; e < tzm::kExportCount; ++e) {
    const tzm::Export ex = static_cast<tzm::Export>(e);
    if (loadTime < 0 ||
        tzm::LoadSlot(tzm::ExportSlot(ex)) !=
            tzm::ClassImplementation(ex, static_cast<tzm::CpuClass>(loadTime))) {
      fprintf(stderr, "export %d is not bound to the load-time class\n", e);
      ++failures;
    }
  }
  if (failures == 0) printf("every export was bound before its first call\n");
  return failures == 0 ? 0 : 1;
}
