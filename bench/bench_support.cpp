/*
 * Supplies what the benchmarks need before timing starts: a dispatch binding for the chosen
 * variant, 64-byte aligned memory and repeatable test data. A variant listed at registration is
 * turned into a binding only when its benchmark runs, and a failure comes back as text for the
 * skip message. Pictures are generated on first request and then shared by size, while DCT batches
 * are written into memory the caller owns.
 */
#include "bench_support.h"

#include <stdlib.h>
#include <string.h>

#include <map>
#include <memory>
#include <random>
#include <utility>


namespace tzm_bench {
std::string VariantName(const Variant& v) {
  std::string name = ClassName(v.cpuClass);
  if (v.schedule != nullptr) name += std::string(".") + v.schedule;
  return name;
}

// Plain classes go in unfiltered, even those this processor lacks, because BindExport reports them
// later; forced schedules are filtered here.
std::vector<Variant> Variants(tzm::Export which) {
  static const tzm::CpuClass kClasses[] = {tzm::CpuClassGeneric, tzm::CpuClassMmx,
                                           tzm::CpuClassSse, tzm::CpuClassSse2};
  std::vector<Variant> variants;
  for (const tzm::CpuClass cls : kClasses) variants.emplace_back(cls);
  for (const tzm::CpuClass cls : kClasses) {
    const int32_t count = tzm::ScheduleCount(which, cls);
    // With a single schedule, forcing it would only repeat the plain class entry.
    if (count < 2) continue;
    for (int32_t i = 0; i < count; ++i) {
      if (tzm::ProcessorHasSchedule(which, cls, i)) {
        // Variant keeps this name as a bare pointer, so the string must outlive the registered
        // benchmarks.
        variants.emplace_back(cls, tzm::ScheduleAt(which, cls, i)->name);
      }
    }
  }
  return variants;
}

static std::string BindClassFor(tzm::Export which, tzm::CpuClass cpuClass);

// The class is bound first and its failure reason wins; a null schedule stops there and keeps the
// schedule that the binding selected.
std::string BindExport(tzm::Export which, const Variant& variant) {
  const std::string why = BindClassFor(which, variant.cpuClass);
  if (!why.empty() || variant.schedule == nullptr) return why;
  const int32_t index = tzm::FindSchedule(which, variant.cpuClass, variant.schedule);
  if (tzm::ForceSchedule(which, variant.cpuClass, index) == 0) {
    return std::string("this processor does not run schedule ") + VariantName(variant);
  }
  return std::string();
}

static std::string BindClassFor(tzm::Export which, tzm::CpuClass cpuClass) {
  if (!tzm::ProcessorHasClass(cpuClass)) {
    return std::string("this processor does not run the ") + ClassName(cpuClass) + " class";
  }
  // The whole column when the class is complete; otherwise only this
  // export's record, so a class can be measured export by export while others
  // are still missing.
  if (tzm::BindClass(cpuClass) != 0) return std::string();
  if (tzm::ExportRecord(which) == nullptr) return "this export is not in the dispatch table yet";
  if (tzm::BindExportClass(which, cpuClass) == 0) {
    return std::string("no ") + ClassName(cpuClass) + " implementation of this export yet";
  }
  return std::string();
}


const char* ClassName(tzm::CpuClass cpuClass) { return tzm::CpuClassName(cpuClass); }

// malloc plus manual alignment (aligned_alloc is missing on some targets):
// the raw pointer is kept just below the aligned address.
AlignedBuffer::AlignedBuffer(size_t size) : size_(size) {
  // Room for the saved pointer plus padding. With 8-byte pointers and raw at 0x1010, first is
  // 0x1018, data_ becomes 0x1040 and the raw pointer is stored at 0x1038.
  void* const raw = malloc(size + 64 + sizeof(void*));
  if (raw == nullptr) abort();
  const uintptr_t first = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
  data_ = reinterpret_cast<uint8_t*>((first + 63) & ~static_cast<uintptr_t>(63));
  memcpy(data_ - sizeof(void*), &raw, sizeof(void*));
}

static void FreeAligned(uint8_t* data) {
  // Default-constructed and moved-from buffers hold null and have no saved pointer below them to
  // read.
  if (data == nullptr) return;
  void* raw;
  memcpy(&raw, data - sizeof(void*), sizeof(void*));
  free(raw);
}

AlignedBuffer::~AlignedBuffer() { FreeAligned(data_); }

AlignedBuffer::AlignedBuffer(AlignedBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

AlignedBuffer& AlignedBuffer::operator=(AlignedBuffer&& other) noexcept {
  // Without this test a self-move would free the block and then keep pointing at it.
  if (this != &other) {
    FreeAligned(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

// Bytes between the end of a row's pixels and step are left untouched.
void FillPicture(uint8_t* data, int32_t width, int32_t height, int32_t channels, int32_t step,
                 uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-12, 12);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = data + static_cast<intptr_t>(y) * step;
    for (int32_t x = 0; x < width; ++x) {
      for (int32_t c = 0; c < channels; ++c) {
        // Ramps that wrap at 256, plus 90 on alternate 37x23 tiles. For channel 0 at y = 0, x = 40
        // gives 120 + 90 = 210, and x = 60 gives 270, which wraps to 14.
        const int base = (x * (3 + c) + y * (5 - c) + ((x / 37 + y / 23) & 1) * 90) & 255;
        int v = base + noise(rng);
        // Noise is clamped, not wrapped, so it adds no jumps between black and white.
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        row[x * channels + c] = static_cast<uint8_t>(v);
      }
    }
  }
}

std::string SizeName(int32_t width, int32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string SizeName(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight) {
  return SizeName(srcWidth, srcHeight) + "-" + SizeName(dstWidth, dstHeight);
}

}  // namespace tzm_bench

namespace tzm_bench {

std::string DctSizeName() { return std::to_string(kDctBatch) + "blocks"; }

// Chroma sides round up: 5x3 has 3x2 chroma planes and needs 15 + 2 * 6 = 27 bytes. The size of
// bytes is computed from chromaWidth and chromaHeight, so those fields must stay declared before
// it.
I420Picture::I420Picture(PictureSize pictureSize)
    : size(pictureSize),
      chromaWidth((pictureSize.width + 1) / 2),
      chromaHeight((pictureSize.height + 1) / 2),
      bytes(static_cast<size_t>(pictureSize.width) * pictureSize.height +
            2 * static_cast<size_t>(chromaWidth) * chromaHeight) {
  uint8_t* const y = bytes.data();
  uint8_t* const u = y + static_cast<size_t>(size.width) * size.height;
  uint8_t* const v = u + static_cast<size_t>(chromaWidth) * chromaHeight;
  FillPicture(y, size.width, size.height, 1, size.width, 1);
  FillPicture(u, chromaWidth, chromaHeight, 1, chromaWidth, 2);
  FillPicture(v, chromaWidth, chromaHeight, 1, chromaWidth, 3);
  planes[0] = y;
  planes[1] = u;
  planes[2] = v;
}

RgbPicture::RgbPicture(int32_t pictureWidth, int32_t pictureHeight, uint32_t seed)
    : width(pictureWidth),
      height(pictureHeight),
      step(pictureWidth * 3),
      bytes(static_cast<size_t>(step) * pictureHeight) {
  FillPicture(bytes.data(), width, height, 3, step, seed);
}

const I420Picture& SharedI420(PictureSize size) {
  static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<I420Picture>> pictures;
  // A new key creates a null slot, which the next line fills. Entries are never erased, so the
  // returned reference stays valid.
  std::unique_ptr<I420Picture>& slot = pictures[{size.width, size.height}];
  if (!slot) slot = std::make_unique<I420Picture>(size);
  return *slot;
}

const RgbPicture& SharedRgb(int32_t width, int32_t height) {
  static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<RgbPicture>> pictures;
  std::unique_ptr<RgbPicture>& slot = pictures[{width, height}];
  if (!slot) slot = std::make_unique<RgbPicture>(width, height, 7);
  return *slot;
}

void FillDctSamples(int16_t* blocks, int32_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-40, 40);
  for (int32_t b = 0; b < count; ++b) {
    // One level per block, from -200 to 199, under a shared slope and per-sample noise.
    const int base = static_cast<int>(rng() % 400) - 200;
    for (int32_t i = 0; i < 64; ++i) {
      int v = base + (i % 8) * 6 - (i / 8) * 4 + noise(rng);
      // The sum can reach 199 + 42 + 40 = 281 or -200 - 28 - 40 = -268, so it is limited to the
      // sample range.
      v = v < -256 ? -256 : (v > 255 ? 255 : v);
      blocks[b * 64 + i] = static_cast<int16_t>(v);
    }
  }
}

void FillDctCoefficients(int16_t* blocks, int32_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int32_t b = 0; b < count; ++b) {
    for (int32_t u = 0; u < 8; ++u) {
      for (int32_t v = 0; v < 8; ++v) {
        // The division binds tighter than the shift, so the range halves with every second step of
        // u + v: 1600 at (0,0), 200 at a sum of 7, and 12 at (7,7).
        const int range = 1600 >> (u + v) / 2;  // energy falls off with frequency
        // The cast to int comes before the subtraction because rng() is unsigned; a range of 12
        // gives 0..24, then -12..12.
        const int value = static_cast<int>(rng() % (2 * range + 1)) - range;
        blocks[b * 64 + u * 8 + v] = static_cast<int16_t>(value);
      }
    }
  }
}

}  // namespace tzm_bench
