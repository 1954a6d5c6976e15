// Differential fuzzing of the classes and their schedules. One input gives
// one call of one export (mostly valid arguments, so that the arithmetic
// runs). Every schedule this processor runs of every class it runs makes the
// call on the same input:
// - the schedules of one class give that class's bytes exactly (the status
//   too), compared with the class's last schedule, the one every processor
//   of the class runs;
// - the classes stay within the documented differences from the generic
//   class: nearest and whole-factor super-sampling identical, linear equal to
//   generic or one lower, colour conversion within 1 per channel.
#include <math.h>
#include <stdio.h>

#include <vector>

#include "fuzz_input.h"
#include "tzm/tzm.h"

namespace {

using tzm::CpuClass;
using tzm::Export;

struct Output {
  Status status;
  std::vector<uint8_t> bytes;
};

// The arguments of one call, made from the input.
struct Call {
  Export e;
  // DCT
  int16_t block[64];
  // Resize (the source and destination sizes in pixels, packed rows)
  int32_t srcW, srcH, dstW, dstH;
  ImageRect roi;
  double xFactor, yFactor;
  int32_t interpolation;
  // Colour conversion
  int32_t width, height;
  std::vector<uint8_t> samples;  // source image, or the three planes one after another
};

Call MakeCall(tzm_fuzz::FuzzInput& in) {
  static const Export kExports[] = {tzm::ExportDctInv, tzm::ExportDctFwd, tzm::ExportResize,
                                    tzm::ExportYuv420ToRgb};
  Call c = {};
  c.e = kExports[in.Byte() % 4];
  switch (c.e) {
    case tzm::ExportDctInv:
    case tzm::ExportDctFwd:
      for (int16_t& v : c.block) v = static_cast<int16_t>(in.Byte() | (in.Byte() << 8));
      break;
    case tzm::ExportResize: {
      static const int32_t kInterp[] = {1, 2, 4, 8};
      c.interpolation = kInterp[in.Byte() % 4];
      c.srcW = in.Int(1, 90);
      c.srcH = in.Int(1, 40);
      c.roi = {in.Int(0, c.srcW - 1), in.Int(0, c.srcH - 1), in.Int(1, c.srcW), in.Int(1, c.srcH)};
      // Factors 1/16 .. 4 in small steps, and now and then any of the
      // special values; super-sampling only reduces.
      const bool special = in.Byte() < 16;
      c.xFactor = special ? in.Factor() : (1 + in.Int(0, 255)) / 64.0;
      c.yFactor = special ? in.Factor() : (1 + in.Int(0, 255)) / 64.0;
      if (!(c.xFactor > 0) || !(c.yFactor > 0) || c.xFactor * c.srcW > 400 ||
          c.yFactor * c.srcH > 200) {
        c.xFactor = 0.5;
        c.yFactor = 0.5;
      }
      c.dstW = in.Int(1, 400);
      c.dstH = in.Int(1, 200);
      c.samples.resize(3 * static_cast<size_t>(c.srcW) * c.srcH);
      break;
    }
    case tzm::ExportYuv420ToRgb:
      c.width = in.Int(1, 160);
      c.height = in.Int(1, 12);
      c.samples.resize(static_cast<size_t>(c.width) * c.height +
                       2 * static_cast<size_t>((c.width + 1) / 2) * ((c.height + 1) / 2));
      break;
  }
  for (size_t i = 0; i < c.samples.size(); ++i) {
    c.samples[i] = in.remaining() > 0 ? in.Byte() : static_cast<uint8_t>(i * 37 + 11);
  }
  return c;
}

// The call through class `cls`'s entry (with whatever schedule it runs now).
Output Run(const Call& c, CpuClass cls) {
  Output out = {StatusOk, {}};
  const tzm::AnyFn fn = tzm::ClassImplementation(c.e, cls);
  switch (c.e) {
    case tzm::ExportDctInv:
    case tzm::ExportDctFwd: {
      int16_t block[64];
      memcpy(block, c.block, sizeof(block));
      out.status = reinterpret_cast<tzm::DctFn>(fn)(block);
      out.bytes.assign(reinterpret_cast<uint8_t*>(block), reinterpret_cast<uint8_t*>(block + 64));
      break;
    }
    case tzm::ExportResize: {
      tzm_fuzz::Guarded dst(3 * static_cast<size_t>(c.dstW) * c.dstH, 9);
      out.status = reinterpret_cast<tzm::ResizeFn>(fn)(
          c.samples.data(), ImageSize{c.srcW, c.srcH}, 3 * c.srcW, c.roi, dst.data(), 3 * c.dstW,
          ImageSize{c.dstW, c.dstH}, c.xFactor, c.yFactor, c.interpolation);
      TZM_FUZZ_CHECK(dst.GuardsIntact());
      out.bytes.assign(dst.data(), dst.data() + dst.size());
      break;
    }
    case tzm::ExportYuv420ToRgb: {
      const size_t lumaBytes = static_cast<size_t>(c.width) * c.height;
      const size_t chromaBytes = static_cast<size_t>((c.width + 1) / 2) * ((c.height + 1) / 2);
      const uint8_t* planes[3] = {c.samples.data(), c.samples.data() + lumaBytes,
                                  c.samples.data() + lumaBytes + chromaBytes};
      tzm_fuzz::Guarded dst(3 * lumaBytes, 10);
      out.status = reinterpret_cast<tzm::Yuv420ToRgbFn>(fn)(planes, dst.data(),
                                                           ImageSize{c.width, c.height});
      TZM_FUZZ_CHECK(dst.GuardsIntact());
      out.bytes.assign(dst.data(), dst.data() + dst.size());
      break;
    }
  }
  return out;
}

// Every schedule of the class this processor runs against its last one;
// returns the class's output.
Output RunClass(const Call& c, CpuClass cls) {
  const int32_t count = tzm::ScheduleCount(c.e, cls);
  TZM_FUZZ_CHECK(tzm::ForceSchedule(c.e, cls, count - 1) == 1);
  const Output base = Run(c, cls);
  for (int32_t i = 0; i + 1 < count; ++i) {
    if (tzm::ForceSchedule(c.e, cls, i) == 0) continue;
    const Output got = Run(c, cls);
    if (got.status != base.status || got.bytes != base.bytes) {
      fprintf(stderr, "class %s, schedule %s differs from %s (export %d)\n", tzm::CpuClassName(cls),
              tzm::ScheduleAt(c.e, cls, i)->name, tzm::ScheduleAt(c.e, cls, count - 1)->name,
              static_cast<int>(c.e));
      TZM_FUZZ_CHECK(!"a schedule gives other bytes than its class");
    }
  }
  return base;
}

// Super-sampling by whole factors in both directions (mode 0), where every
// class gives the generic bytes.
bool WholeFactorSuper(const Call& c) {
  const double rx = 1.0 / c.xFactor, ry = 1.0 / c.yFactor;
  return c.interpolation == 8 && c.xFactor < 1 && c.yFactor < 1 && rx == floor(rx) &&
         ry == floor(ry);
}

void CheckAgainstGeneric(const Call& c, CpuClass cls, const Output& got, const Output& generic) {
  TZM_FUZZ_CHECK(got.status == generic.status);
  TZM_FUZZ_CHECK(got.bytes.size() == generic.bytes.size());
  if (got.status != StatusOk) {
    TZM_FUZZ_CHECK(got.bytes == generic.bytes);  // nothing written by either
    return;
  }
  for (size_t i = 0; i < got.bytes.size(); ++i) {
    const int d = static_cast<int>(got.bytes[i]) - static_cast<int>(generic.bytes[i]);
    if (c.e == tzm::ExportYuv420ToRgb) {
      TZM_FUZZ_CHECK(d >= -1 && d <= 1);
    } else if (c.e == tzm::ExportResize && c.interpolation == 1) {
      TZM_FUZZ_CHECK(d == 0);
    } else if (c.e == tzm::ExportResize && c.interpolation == 2 && c.srcW >= 2 && c.srcH >= 2) {
      // Bytes the call does not write keep their pattern in both.
      TZM_FUZZ_CHECK(d == 0 || d == -1);
    } else if (c.e == tzm::ExportResize && WholeFactorSuper(c)) {
      TZM_FUZZ_CHECK(d == 0);
    }
  }
  (void)cls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tzm_fuzz::FuzzInput in(data, size);
  const Call c = MakeCall(in);
  const Output generic = RunClass(c, tzm::CpuClassGeneric);
  for (int32_t k = 1; k < tzm::kCpuClassCount; ++k) {
    const CpuClass cls = static_cast<CpuClass>(k);
    if (!tzm::ProcessorHasClass(cls) || tzm::ClassImplementation(c.e, cls) == nullptr) continue;
    CheckAgainstGeneric(c, cls, RunClass(c, cls), generic);
  }
  // Leave every class with its best schedule again.
  for (int32_t k = 0; k < tzm::kCpuClassCount; ++k) {
    if (tzm::ProcessorHasClass(static_cast<CpuClass>(k))) tzm::BindClass(static_cast<CpuClass>(k));
  }
  tzm::RestoreLoadTimeBinding();
  return 0;
}
