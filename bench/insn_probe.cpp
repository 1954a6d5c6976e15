// A probe for counting instructions under an emulator: runs one export of
// the generic class, in one schedule, a given number of times on a
// benchmark-like picture, and nothing else. bench/insn-count runs it with 1
// and 2 calls under qemu-user and takes the difference, so setup and
// process start cancel out.
//
//   tzm_insn_probe SCHEDULE CALLS yuv420 W H
//   tzm_insn_probe SCHEDULE CALLS dct_fwd|dct_inv BLOCKS
//   tzm_insn_probe SCHEDULE CALLS linear|cubic|super SW SH DW DH
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "dispatch/inspect.h"
#include "tzm/tzm.h"

namespace {

int Usage() {
  fprintf(stderr,
          "usage: tzm_insn_probe SCHEDULE CALLS yuv420 W H | dct_fwd|dct_inv BLOCKS |"
          " linear|cubic|super SW SH DW DH\n");
  return 2;
}

bool Force(tzm::Export e, const char* schedule) {
  const int32_t index = tzm::FindSchedule(e, tzm::CpuClassGeneric, schedule);
  return index >= 0 && tzm::ForceSchedule(e, tzm::CpuClassGeneric, index) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const char* schedule = argv[1];
  const int calls = atoi(argv[2]);
  const std::string op = argv[3];
  std::vector<int32_t> n;
  for (int i = 4; i < argc; ++i) n.push_back(atoi(argv[i]));
  if (tzm::BindClass(tzm::CpuClassGeneric) == 0) return 1;
  Status status = StatusOk;
  if (op == "yuv420" && n.size() == 2) {
    if (!Force(tzm::ExportYuv420ToRgb, schedule)) return 1;
    const int32_t w = n[0], h = n[1], cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::vector<uint8_t> y(static_cast<size_t>(w) * h), u(static_cast<size_t>(cw) * ch),
        v(u.size()), rgb(3 * y.size());
    tzm_bench::FillPicture(y.data(), w, h, 1, w, 1);
    tzm_bench::FillPicture(u.data(), cw, ch, 1, cw, 2);
    tzm_bench::FillPicture(v.data(), cw, ch, 1, cw, 3);
    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    for (int c = 0; c < calls; ++c) status = tzmiYUV420ToRGB_8u_P3C3(planes, rgb.data(), {w, h});
  } else if ((op == "dct_fwd" || op == "dct_inv") && n.size() == 1) {
    const bool fwd = op == "dct_fwd";
    if (!Force(fwd ? tzm::ExportDctFwd : tzm::ExportDctInv, schedule)) return 1;
    std::vector<int16_t> blocks(64 * static_cast<size_t>(n[0]));
    if (fwd) {
      tzm_bench::FillDctSamples(blocks.data(), n[0], 4);
    } else {
      tzm_bench::FillDctCoefficients(blocks.data(), n[0], 4);
    }
    for (int c = 0; c < calls; ++c) {
      for (int32_t b = 0; b < n[0]; ++b) {
        status = fwd ? tzmiDCT8x8Fwd_16s_C1I(blocks.data() + 64 * b)
                     : tzmiDCT8x8Inv_16s_C1I(blocks.data() + 64 * b);
      }
    }
  } else if ((op == "linear" || op == "cubic" || op == "super") && n.size() == 4) {
    if (!Force(tzm::ExportResize, schedule)) return 1;
    const int32_t interpolation =
        op == "linear" ? InterpLinear : op == "cubic" ? InterpCubic : InterpSuper;
    const int32_t sw = n[0], sh = n[1], dw = n[2], dh = n[3];
    std::vector<uint8_t> src(3 * static_cast<size_t>(sw) * sh), dst(3 * static_cast<size_t>(dw) * dh);
    tzm_bench::FillPicture(src.data(), sw, sh, 3, 3 * sw, 5);
    const double xf = static_cast<double>(dw) / sw, yf = static_cast<double>(dh) / sh;
    for (int c = 0; c < calls; ++c) {
      status = tzmiResize_8u_C3R(src.data(), {sw, sh}, 3 * sw, {0, 0, sw, sh}, dst.data(), 3 * dw,
                                 {dw, dh}, xf, yf, interpolation);
    }
  } else {
    return Usage();
  }
  return status == StatusOk ? 0 : 1;
}
