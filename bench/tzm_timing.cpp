// A timing program without a benchmark framework, for targets that have
// none (the 32-bit Windows build, run under Wine) and for the same
// measurement on the host, so that both builds are timed alike.
//
// Every row (export and size) is measured in every class the processor runs
// and beside a memcpy of the same output. The samples are interleaved: one
// sample of each class in turn, then the next round (starting one further
// along), so that a slow spell of the machine touches every class alike. A sample is a fixed number of calls
// (chosen once per class and row so that a sample lasts about two
// milliseconds), and a row reports the median sample divided by its calls.
//
//   tzm_timing [--samples N] [--filter TEXT] [--class NAME] [--fastest] [--tsv] [--list]
//
// The table gives microseconds per call; --tsv prints one line per
// measurement instead: operation, size, implementation, microseconds.
// --class measures that one class only (and no copy), for profiling;
// --list prints the rows' names (operation/size) and measures nothing;
// --fastest reports the fastest sample instead of the median (on a machine
// shared with other work, the sample least disturbed by it).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include "bench_support.h"
#include "tzm/tzm.h"

namespace tzm_bench {
namespace {

constexpr double kSampleSeconds = 0.002;

double Seconds() {
#ifdef _WIN32
  static const double period = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1.0 / static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * period;
#else
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
#endif
}

// One row: a call of the export with the bound class, and the memcpy of its output.
struct Row {
  std::string operation;
  std::string size;
  tzm::Export which;
  std::function<Status()> call;
  size_t outputBytes;
};

// Keeps the compiler from dropping the copies.
volatile uint8_t g_sink;

struct Contender {
  std::string name;
  Variant variant;  // meaningless for the copy
  bool isCopy;
  int32_t calls;
  std::vector<double> samples;
};

double TimeCalls(const Row& row, Contender& c, AlignedBuffer& from, AlignedBuffer& to) {
  if (!c.isCopy) BindExport(row.which, c.variant);
  const double start = Seconds();
  for (int32_t k = 0; k < c.calls; ++k) {
    if (c.isCopy) {
      memcpy(to.data(), from.data(), row.outputBytes);
      g_sink = to.data()[k % row.outputBytes];
    } else {
      row.call();
    }
  }
  return Seconds() - start;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Measures one row; returns microseconds per call for each contender measured.
std::vector<std::pair<std::string, double>> MeasureRow(const Row& row, int32_t samples,
                                                       const std::string& only, bool fastest) {
  std::vector<Contender> contenders;
  for (const Variant& v : Variants(row.which)) {
    const std::string name = VariantName(v);
    if (!only.empty() && only != name) continue;
    const std::string why = BindExport(row.which, v);
    if (!why.empty()) continue;
    if (row.call() != StatusOk) {
      fprintf(stderr, "%s/%s: %s failed\n", row.operation.c_str(), row.size.c_str(),
              name.c_str());
      continue;
    }
    contenders.push_back({name, v, false, 1, {}});
  }
  if (only.empty()) contenders.push_back({"copy", Variant(tzm::CpuClassGeneric), true, 1, {}});
  AlignedBuffer from(row.outputBytes);
  AlignedBuffer to(row.outputBytes);
  memset(from.data(), 0x5A, row.outputBytes);
  memset(to.data(), 0, row.outputBytes);

  // Calls per sample from one warm call each.
  for (Contender& c : contenders) {
    TimeCalls(row, c, from, to);
    const double once = TimeCalls(row, c, from, to);
    c.calls = once >= kSampleSeconds ? 1 : static_cast<int32_t>(kSampleSeconds / (once + 1e-9)) + 1;
  }
  // Each round starts with the next contender, so that none always follows
  // the same one (the copy, for instance, leaves the caches full of its buffers).
  const size_t n = contenders.size();
  for (int32_t s = 0; s < samples; ++s) {
    for (size_t k = 0; k < n; ++k) {
      Contender& c = contenders[(k + static_cast<size_t>(s)) % n];
      c.samples.push_back(TimeCalls(row, c, from, to) / c.calls);
    }
  }
  tzm::RestoreLoadTimeBinding();
  std::vector<std::pair<std::string, double>> result;
  for (const Contender& c : contenders) {
    const double seconds =
        fastest ? *std::min_element(c.samples.begin(), c.samples.end()) : Median(c.samples);
    result.emplace_back(c.name, 1e6 * seconds);
  }
  return result;
}

std::vector<Row> MakeRows() {
  std::vector<Row> rows;
  for (const PictureSize size : kColorCases) {
    const I420Picture* picture = &SharedI420(size);
    auto rgb = std::make_shared<AlignedBuffer>(static_cast<size_t>(size.width) * size.height * 3);
    const ImageSize imageSize = {size.width, size.height};
    rows.push_back({"yuv420_to_rgb", SizeName(size.width, size.height), tzm::ExportYuv420ToRgb,
                    [picture, rgb, imageSize] {
                      return tzmiYUV420ToRGB_8u_P3C3(picture->planes, rgb->data(), imageSize);
                    },
                    rgb->size()});
  }
  for (const ResizeMethod method : kResizeMethods) {
    for (const ResizeCase c : kResizeCases) {
      if (method.interpolation == InterpSuper && !c.Reduces()) continue;
      const RgbPicture* src = &SharedRgb(c.srcWidth, c.srcHeight);
      const int32_t dstStep = c.dstWidth * 3;
      auto dst = std::make_shared<AlignedBuffer>(static_cast<size_t>(dstStep) * c.dstHeight);
      const int32_t interpolation = method.interpolation;
      rows.push_back({method.operation, SizeName(c.srcWidth, c.srcHeight, c.dstWidth, c.dstHeight),
                      tzm::ExportResize,
                      [src, dst, c, dstStep, interpolation] {
                        const ImageSize srcSize = {c.srcWidth, c.srcHeight};
                        const ImageRect srcRoi = {0, 0, c.srcWidth, c.srcHeight};
                        const ImageSize dstSize = {c.dstWidth, c.dstHeight};
                        return tzmiResize_8u_C3R(src->bytes.data(), srcSize, src->step, srcRoi,
                                                 dst->data(), dstStep, dstSize, c.XFactor(),
                                                 c.YFactor(), interpolation);
                      },
                      dst->size()});
    }
  }
  // The DCT transforms a batch in place again and again; both transforms are
  // orthonormal, so the values keep their magnitude.
  for (const bool forward : {true, false}) {
    auto batch = std::make_shared<AlignedBuffer>(static_cast<size_t>(kDctBatch) * 128);
    int16_t* const blocks = reinterpret_cast<int16_t*>(batch->data());
    if (forward) {
      FillDctSamples(blocks, kDctBatch, 11);
    } else {
      FillDctCoefficients(blocks, kDctBatch, 12);
    }
    rows.push_back({forward ? "dct_fwd" : "dct_inv", DctSizeName(),
                    forward ? tzm::ExportDctFwd : tzm::ExportDctInv,
                    [batch, blocks, forward] {
                      Status s = StatusOk;
                      for (int32_t b = 0; b < kDctBatch; ++b) {
                        s = forward ? tzmiDCT8x8Fwd_16s_C1I(blocks + 64 * b)
                                    : tzmiDCT8x8Inv_16s_C1I(blocks + 64 * b);
                      }
                      return s;
                    },
                    batch->size()});
  }
  return rows;
}

std::string FormatMicroseconds(double us) {
  char text[32];
  snprintf(text, sizeof text, us >= 1000 ? "%.0f" : us >= 10 ? "%.1f" : "%.2f", us);
  return text;
}

int Main(int argc, char** argv) {
  int32_t samples = 21;
  std::string filter;
  std::string only;
  bool tsv = false;
  bool list = false;
  bool fastest = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--samples" && i + 1 < argc) {
      samples = atoi(argv[++i]);
    } else if (arg == "--filter" && i + 1 < argc) {
      filter = argv[++i];
    } else if (arg == "--class" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--fastest") {
      fastest = true;
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "--tsv") {
      tsv = true;
    } else {
      fprintf(stderr, "usage: tzm_timing [--samples N] [--filter TEXT] [--class NAME] [--fastest] [--tsv] "
                      "[--list]\n");
      return 2;
    }
  }
  if (samples < 1) samples = 1;

  if (list) {
    for (const Row& row : MakeRows()) printf("%s/%s\n", row.operation.c_str(), row.size.c_str());
    return 0;
  }
  if (!tsv) {
    printf("%s of %d interleaved samples, microseconds per call (%d-bit build)\n\n",
           fastest ? "fastest" : "median", samples, static_cast<int>(8 * sizeof(void*)));
    printf("%-16s %-20s %10s %10s %10s %10s %10s\n", "operation", "size", "generic", "mmx", "sse",
           "sse2", "copy");
  }
  for (const Row& row : MakeRows()) {
    const std::string name = row.operation + "/" + row.size;
    if (!filter.empty() && name.find(filter) == std::string::npos) continue;
    const auto result = MeasureRow(row, samples, only, fastest);
    if (tsv) {
      for (const auto& r : result) {
        printf("%s\t%s\t%s\t%.3f\n", row.operation.c_str(), row.size.c_str(), r.first.c_str(),
               r.second);
      }
    } else {
      printf("%-16s %-20s", row.operation.c_str(), row.size.c_str());
      for (const char* column : {"generic", "mmx", "sse", "sse2", "copy"}) {
        std::string cell = "-";
        for (const auto& r : result) {
          if (r.first == column) cell = FormatMicroseconds(r.second);
        }
        printf(" %10s", cell.c_str());
      }
      printf("\n");
    }
    fflush(stdout);
  }
  return 0;
}

}  // namespace
}  // namespace tzm_bench

int main(int argc, char** argv) { return tzm_bench::Main(argc, argv); }
