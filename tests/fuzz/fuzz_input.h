// Turns fuzzer bytes into call arguments, and buffers with guard zones.
#ifndef TZM_TESTS_FUZZ_FUZZ_INPUT_H
#define TZM_TESTS_FUZZ_FUZZ_INPUT_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <limits>
#include <vector>

#include "dispatch/dispatch.h"
#include "dispatch/inspect.h"

namespace tzm_fuzz {

// Reads little pieces of the input; past its end every read gives zero.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return v;
  }
  // A value in [lo, hi], mostly small, sometimes at the ends.
  int32_t Int(int32_t lo, int32_t hi) {
    const uint8_t kind = Byte();
    if (kind == 0) return lo;
    if (kind == 1) return hi;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    return static_cast<int32_t>(lo + static_cast<int64_t>(U32() % span));
  }
  // Any double, with the special values well represented.
  double Factor() {
    static const double kSpecial[] = {0.0,
                                      -0.0,
                                      -1.0,
                                      1.0,
                                      0.5,
                                      2.0,
                                      1.0 / 3.0,
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::denorm_min(),
                                      std::numeric_limits<double>::min(),
                                      1e-300,
                                      1e300,
                                      std::numeric_limits<double>::max(),
                                      3.0 - 5e-8};
    const uint8_t kind = Byte();
    if (kind < 64) return kSpecial[kind % (sizeof(kSpecial) / sizeof(kSpecial[0]))];
    if (kind < 128) {
      uint64_t bits = static_cast<uint64_t>(U32()) | (static_cast<uint64_t>(U32()) << 32);
      double d;
      memcpy(&d, &bits, sizeof(d));
      return d;
    }
    // 0.01 .. 10, the ordinary range.
    return 0.01 + (U32() % 1000000) * 1e-5;
  }
  size_t remaining() const { return size_ - (pos_ < size_ ? pos_ : size_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A heap buffer with guard zones; the usable part starts filled with a seed
// pattern, so that changes can be detected.
class Guarded {
 public:
  static constexpr size_t kGuard = 64;
  explicit Guarded(size_t size, uint8_t seed) : bytes_(size + 2 * kGuard), size_(size) {
    for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<uint8_t>(seed + i * 7);
    original_ = bytes_;
  }
  uint8_t* data() { return bytes_.data() + kGuard; }
  size_t size() const { return size_; }
  bool GuardsIntact() const {
    return memcmp(bytes_.data(), original_.data(), kGuard) == 0 &&
           memcmp(bytes_.data() + kGuard + size_, original_.data() + kGuard + size_, kGuard) == 0;
  }
  bool Unchanged() const { return bytes_ == original_; }
  bool ByteChanged(size_t i) const { return bytes_[kGuard + i] != original_[kGuard + i]; }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> original_;
  size_t size_;
};

// Binds the class chosen by the input, or the best class below it that this
// processor runs and the build has.
inline void BindFuzzClass(uint8_t byte) {
  int32_t wanted = byte % tzm::kCpuClassCount;
  while (wanted > 0 && !(tzm::ProcessorHasClass(static_cast<tzm::CpuClass>(wanted)) &&
                         tzm::BindClass(static_cast<tzm::CpuClass>(wanted)) != 0))
    --wanted;
  if (wanted == 0) tzm::BindClass(tzm::CpuClassGeneric);
}

#define TZM_FUZZ_CHECK(cond)                                                   \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      abort();                                                                 \
    }                                                                          \
  } while (0)

}  // namespace tzm_fuzz

#endif  // TZM_TESTS_FUZZ_FUZZ_INPUT_H
