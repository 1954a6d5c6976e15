// Fuzzes tzmiYUV420ToRGB_8u_P3C3 with exactly sized planes and a guarded output.
#include <stdio.h>

#include "fuzz_input.h"
#include "tzm/tzm.h"

// Builds one YUV-to-RGB call from the fuzz bytes, with a class choice, null-pointer flags and
// sizes that may be zero or negative. It checks the returned status, that the input planes stay as
// they were and that a failed call leaves the output alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tzm_fuzz::FuzzInput in(data, size);
  tzm_fuzz::BindFuzzClass(in.Byte());
  const uint8_t flags = in.Byte();
  const int32_t width = in.Int(-4, 200);
  const int32_t height = in.Int(-4, 40);
  const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  const size_t h = height > 0 ? static_cast<size_t>(height) : 0;
  // Chroma rounds up: width 5 gives cw = 3. Non-positive sizes give empty buffers, though the call
  // still receives the raw values.
  const size_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  tzm_fuzz::Guarded y(w * h, 1), u(cw * ch, 2), v(cw * ch, 3), out(3 * w * h, 4);
  const uint8_t* planes[3] = {(flags & 4) ? nullptr : y.data(), (flags & 8) ? nullptr : u.data(),
                              (flags & 16) ? nullptr : v.data()};
  const Status s = tzmiYUV420ToRGB_8u_P3C3((flags & 1) ? nullptr : planes,
                                           (flags & 2) ? nullptr : out.data(),
                                           ImageSize{width, height});
  TZM_FUZZ_CHECK(s == StatusOk || s == StatusNullPointer || s == StatusBadSize);
  TZM_FUZZ_CHECK(out.GuardsIntact());
  TZM_FUZZ_CHECK(y.Unchanged() && u.Unchanged() && v.Unchanged());
  if (s != StatusOk) TZM_FUZZ_CHECK(out.Unchanged());
  return 0;
}
